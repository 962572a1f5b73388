/*
 * Reads and writes the per-folder history logs of printouts. HistoryLine and ParseHistoryLine turn
 * records into tab-separated lines and back. AppendHistory stamps a record with its time and ID
 * and appends its line. MarkHistoryPurged appends three-field purge marks, which ReadHistory
 * applies to the newest earlier record with the same ID. DropHistoryBefore rewrites a log without
 * its old records. HistoryFolders lists each hidden folder once by device and inode,
 * ReadAllHistory merges their logs newest first, and CopyBackForReprint copies a claimed file back
 * into its watched folder under a free name.
 */
#include "service/history.h"

#include "platform/durablefiles.h"
#include "platform/files.h"
#include "platform/printresult.h"
#include "service/folderscan.h"
#include "settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPatternCount = 5;
constexpr char kHiddenFolder[] = ".velotyp";
constexpr char kLogName[] = ".history";
constexpr char kPurgedWord[] = "purged";
// A record line has exactly this many tab-separated fields; a line of another length is tried as a
// purge mark or skipped.
constexpr std::size_t kRecordFields = 9;

// Indexed by HistoryResult: a result is written as the word at its position and parsed back from
// that position.
const char *const kResultWords[] = {"printed", "discarded", "deleted", "changed"};

std::vector<std::string> SplitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // Given npos as the length, substr takes the rest of the line. The field count is the tab
        // count plus one: an empty line gives one empty field, and "a\t" gives two fields.
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::string TimeText(std::time_t time)
{
    std::tm local{};
    // Local time with its numeric UTC offset, so ParseTime gets back the same instant when read in
    // any other time zone.
    localtime_r(&time, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

bool ParseTime(const std::string &text, std::time_t *time)
{
    std::tm tm{};
    const char *end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S %z", &tm);
    if (!end || *end != '\0')
        return false;
    // timegm reads the fields as UTC, and subtracting the parsed offset (seconds east of UTC)
    // gives the instant: 12:00:00 at +0200 becomes 10:00:00 UTC. Trailing text after the offset is
    // refused above.
    const long offset = tm.tm_gmtoff;
    *time = timegm(&tm) - offset;
    return true;
}

bool ParseNumber(const std::string &text, long long *value)
{
    // At most 18 digits keeps n * 10 + 9 below the long long limit. Signs, spaces and empty text
    // are refused.
    if (text.empty() || text.size() > 18)
        return false;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    *value = n;
    return true;
}

// FNV-1a: the ID only has to tell the records of a few thousand jobs apart and
// stay the same for good, since it is written with the record.
std::string MakeId(const std::string &folder, const HistoryRecord &record)
{
    std::uint64_t hash = 14695981039346656037ULL;
    // NUL bytes separate the parts, so moving text from the claimed name into the queued name
    // still changes the key.
    const std::string key = folder + '\0' + record.claimedName + '\0' + record.queuedName + '\0'
                            + std::to_string(record.time);
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[9];
    // The 64-bit hash is folded to 32 bits by XORing its halves and printed as eight lowercase hex
    // digits, the ID length that ParseHistoryLine requires.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
    return text;
}

std::string Basename(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Dirname(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // Keeps the trailing '/', as SplitPattern's folder does. A name with no slash gives an empty
    // folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "NAME-n.EXT" for "NAME.EXT"; the first candidate is the name itself.
std::string Candidate(const std::string &name, int n)
{
    if (n == 0)
        return name;
    // The number goes before the last dot: "a.prn" with 2 gives "a-2.prn". A name with no dot, or
    // whose only dot is its first character, gets it at the end: ".x" gives ".x-2".
    const std::size_t dot = name.rfind('.');
    const std::string suffix = "-" + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

const char *HistoryResultWord(HistoryResult result)
{
    // result indexes kResultWords directly, so it must be a value that has a word there.
    return kResultWords[static_cast<int>(result)];
}

std::string HistoryRecord::ClaimedPath() const
{
    // An empty claimed name, a hidden one or one with a slash gives an empty path, so "..", "." or
    // a nested name never leads out of the hidden folder.
    if (claimedName.empty() || claimedName[0] == '.' || claimedName.find('/') != std::string::npos
        || folder.empty())
        return std::string();
    return folder + "/" + claimedName;
}

std::string HistoryLogPath(const std::string &hiddenFolder)
{
    return hiddenFolder + "/" + kLogName;
}

std::string EscapeHistoryField(const std::string &field)
{
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UnescapeHistoryField(const std::string &field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A trailing lone backslash is kept as it is. After a backslash, t, n and r become control
        // characters and any other character stands for itself, so "\\\\" gives one backslash.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::string HistoryLine(const HistoryRecord &r)
{
    // The field order is fixed, and ParseHistoryLine reads by position. The time and the two
    // numbers are not escaped since they never hold a tab or line feed.
    return r.id + '\t' + TimeText(r.time) + '\t' + HistoryResultWord(r.result) + '\t'
           + EscapeHistoryField(r.queuedName) + '\t' + std::to_string(r.bytes) + '\t'
           + std::to_string(r.pages) + '\t' + EscapeHistoryField(r.printer) + '\t'
           + EscapeHistoryField(r.claimedName) + '\t' + EscapeHistoryField(r.pdfPath);
}

bool ParseHistoryLine(const std::string &line, HistoryRecord *record)
{
    const std::vector<std::string> f = SplitTabs(line);
    // A line without nine fields, or whose ID is not eight characters long, is no record;
    // ReadHistory then tries it as a purge mark.
    if (f.size() != kRecordFields || f[0].size() != 8)
        return false;
    HistoryRecord r;
    r.id = f[0];
    if (!ParseTime(f[1], &r.time))
        return false;
    const auto word = std::find_if(std::begin(kResultWords), std::end(kResultWords),
                                   [&](const char *w) { return f[2] == w; });
    if (word == std::end(kResultWords))
        return false;
    r.result = static_cast<HistoryResult>(word - std::begin(kResultWords));
    long long pages = 0;
    // Pages above a billion are refused so that the cast to int below is exact; bytes is bounded
    // by ParseNumber's 18 digits.
    if (!ParseNumber(f[4], &r.bytes) || !ParseNumber(f[5], &pages) || pages > 1'000'000'000)
        return false;
    r.pages = static_cast<int>(pages);
    r.queuedName = UnescapeHistoryField(f[3]);
    r.printer = UnescapeHistoryField(f[6]);
    r.claimedName = UnescapeHistoryField(f[7]);
    r.pdfPath = UnescapeHistoryField(f[8]);
    *record = std::move(r);
    return true;
}

bool AppendHistory(const std::string &hiddenFolder, HistoryRecord *record)
{
    // A zero time means now. The time is set before the ID because the ID hashes it, so two
    // appends of one record at different times get different IDs.
    if (record->time == 0)
        record->time = std::time(nullptr);
    record->id = MakeId(hiddenFolder, *record);
    // Set on the caller's record too, so ClaimedPath works on it right after the append.
    record->folder = hiddenFolder;
    return AppendWholeLines(HistoryLogPath(hiddenFolder), HistoryLine(*record) + '\n');
}

void MarkHistoryPurged(const std::string &claimedPath)
{
    const std::string folder = Dirname(claimedPath);
    if (folder.empty())
        return;
    // The claimed file's folder is the hidden folder. Its trailing '/' is dropped so the log path
    // and the records' folder are spelled as ReadHistory spells them.
    const std::string hidden = folder.substr(0, folder.size() - 1);
    const std::string name = Basename(claimedPath);
    std::string marks;
    for (const HistoryRecord &r : ReadHistory(hidden))
        if (r.claimedName == name && !r.purged)
            marks += r.id + '\t' + TimeText(std::time(nullptr)) + '\t' + kPurgedWord + '\n';
    if (!marks.empty())
        AppendWholeLines(HistoryLogPath(hidden), marks);
}

std::vector<HistoryRecord> ReadHistory(const std::string &hiddenFolder)
{
    std::vector<HistoryRecord> records;
    const std::string text = ReadFileNoFollow(HistoryLogPath(hiddenFolder));
    std::size_t start = 0;
    // Lines are split on line feeds. A last line without one is still read, and an empty or
    // unreadable log gives no records.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        HistoryRecord record;
        if (ParseHistoryLine(line, &record)) {
            record.folder = hiddenFolder;
            records.push_back(std::move(record));
            continue;
        }
        const std::vector<std::string> f = SplitTabs(line);
        // Lines that are neither records nor purge marks are skipped. A mark whose ID matches no
        // earlier record changes nothing.
        if (f.size() == 3 && f[2] == kPurgedWord) {
            // Marks follow their records; the newest are looked at first.
            for (auto r = records.rbegin(); r != records.rend(); ++r)
                if (r->id == f[0]) {
                    r->purged = true;
                    break;
                }
        }
    }
    return records;
}

void DropHistoryBefore(const std::string &hiddenFolder, std::time_t oldest)
{
    const std::vector<HistoryRecord> records = ReadHistory(hiddenFolder);
    // Nothing is rewritten unless some record is older than oldest, so a log of recent lines is
    // left as it is.
    const bool anyOld = std::any_of(records.begin(), records.end(),
                                    [&](const HistoryRecord &r) { return r.time < oldest; });
    if (!anyOld)
        return;
    std::string text;
    for (const HistoryRecord &r : records) {
        if (r.time < oldest)
            continue;
        text += HistoryLine(r) + '\n';
        if (r.purged)
            text += r.id + '\t' + TimeText(r.time) + '\t' + kPurgedWord + '\n';
    }
    // Written beside the log and renamed over it: a crash leaves one or the other.
    const std::string log = HistoryLogPath(hiddenFolder);
    ReplaceThroughTemporary(log, log + ".new", text);
}

std::vector<std::string> HistoryFolders()
{
    std::vector<std::string> folders;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (int i = 0; i < kPatternCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        if (pattern.empty())
            continue;
        // The folder part ends in '/' or is empty, so a mask alone puts the hidden folder in the
        // current folder.
        const std::string hidden = SplitPattern(pattern).folder + kHiddenFolder;
        // Two spellings of one folder list its history once.
        FileStatus st;
        if (StatusOf(hidden, &st) != 0 || st.kind != FileKind::Folder)
            continue;
        // Device and inode identify the folder, so "q/" and "/home/q/" give the same key and only
        // the first spelling is listed.
        const std::pair<dev_t, ino_t> key{st.identity.device, st.identity.inode};
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        folders.push_back(hidden);
    }
    return folders;
}

std::vector<HistoryRecord> ReadAllHistory()
{
    std::vector<HistoryRecord> all;
    for (const std::string &folder : HistoryFolders()) {
        std::vector<HistoryRecord> records = ReadHistory(folder);
        all.insert(all.end(), std::make_move_iterator(records.begin()),
                   std::make_move_iterator(records.end()));
    }
    // Newest first; stable_sort keeps records with equal times in folder order, then in log order.
    std::stable_sort(all.begin(), all.end(), [](const HistoryRecord &a, const HistoryRecord &b) {
        return a.time > b.time;
    });
    return all;
}

bool FindHistoryRecord(const std::string &id, HistoryRecord *record)
{
    // Every log is read again for each lookup, and the newest record with the ID is returned.
    for (HistoryRecord &r : ReadAllHistory())
        if (r.id == id) {
            *record = std::move(r);
            return true;
        }
    return false;
}

int CopyBackForReprint(const HistoryRecord &record, std::string *copy)
{
    const std::string source = record.ClaimedPath();
    // A record with no usable claimed path, or whose claimed file was purged, counts as missing.
    if (source.empty() || record.purged)
        return kMissing;
    // The folder the file was queued from is the hidden folder's parent.
    const std::string folder =
        record.folder.substr(0, record.folder.size() - (sizeof kHiddenFolder - 1));
    // Only a regular file inside the hidden folder, never through a link.
    const std::string name = Basename(record.queuedName);
    // Candidate gives the names to try: the queued file's base name first, then numbered ones.
    return CopyUnderFreeName(
        source, folder, [&](int n) { return Candidate(name, n); }, copy);
}
