/*
 * Formats and parses the lines of the history log: records of nine to eleven tab-separated fields,
 * purge marks and job marks, with the escaping and time text they share. HistoryLine writes the
 * optional REASON and HOW fields only when they are set, and ParseHistoryLine takes all three
 * record lengths, so nine-field lines still parse. Mark lines are told apart from records by their
 * field count and by a keyword in the third field. MakeHistoryId derives a record's eight-digit ID
 * from its folder, its names and its time.
 */
#include "service/historyformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kPurgedWord[] = "purged";
constexpr std::size_t kRecordFields = 9;
constexpr std::size_t kRecordFieldsWithReason = kRecordFields + 1;
// 9 fields for a plain record, 10 with REASON and 11 with HOW. HOW always comes after a REASON
// field, even an empty one.
constexpr std::size_t kRecordFieldsWithHow = kRecordFieldsWithReason + 1;

// Indexed by HistoryResult, Refused included; a result's word is the one at its position.
const char *const kResultWords[] = {"printed", "discarded", "deleted", "changed", "refused"};

constexpr char kJobWord[] = "job";
// Indexed by JobState, in the order of the enum.
const char *const kJobStateWords[] = {"none", "sent", "completed", "failed", "canceled"};

std::vector<std::string> SplitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::string TimeText(std::time_t time)
{
    std::tm local{};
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
    const long offset = tm.tm_gmtoff;
    *time = timegm(&tm) - offset;
    return true;
}

bool ParseNumber(const std::string &text, long long *value)
{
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

} // namespace

std::string EscpPinsHow(int pins)
{
    // Only a positive pin count has a HOW word: 9 gives "escp9", and 0 gives an empty string.
    return pins > 0 ? "escp" + std::to_string(pins) : std::string();
}

int PinsOfHow(const std::string &how)
{
    // Only 9 and 24 are recognised, so "escp12" gives 0 even though EscpPinsHow(12) writes it.
    for (int pins : {9, 24})
        if (how == EscpPinsHow(pins))
            return pins;
    return 0;
}

const char *HistoryResultWord(HistoryResult result)
{
    return kResultWords[static_cast<int>(result)];
}

std::string HistoryRecord::ClaimedPath() const
{
    if (claimedName.empty() || claimedName[0] == '.' || claimedName.find('/') != std::string::npos
        || folder.empty())
        return std::string();
    return folder + "/" + claimedName;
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
    return r.id + '\t' + TimeText(r.time) + '\t' + HistoryResultWord(r.result) + '\t'
           + EscapeHistoryField(r.queuedName) + '\t' + std::to_string(r.bytes) + '\t'
           + std::to_string(r.pages) + '\t' + EscapeHistoryField(r.printer) + '\t'
           + EscapeHistoryField(r.claimedName) + '\t' + EscapeHistoryField(r.pdfPath)
           + (r.reason.empty() && r.how.empty() ? std::string()
                                                : '\t' + EscapeHistoryField(r.reason))
           + (r.how.empty() ? std::string() : '\t' + EscapeHistoryField(r.how));
}

bool ParseHistoryLine(const std::string &line, HistoryRecord *record)
{
    const std::vector<std::string> f = SplitTabs(line);
    // Purge marks have 3 fields and job marks 5, never a record's count, so no mark line can parse
    // as a record.
    if ((f.size() != kRecordFields && f.size() != kRecordFieldsWithReason
         && f.size() != kRecordFieldsWithHow)
        || f[0].size() != 8)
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
    // Pages above a billion are refused so that the cast to int is exact.
    if (!ParseNumber(f[4], &r.bytes) || !ParseNumber(f[5], &pages) || pages > 1'000'000'000)
        return false;
    r.pages = static_cast<int>(pages);
    r.queuedName = UnescapeHistoryField(f[3]);
    r.printer = UnescapeHistoryField(f[6]);
    r.claimedName = UnescapeHistoryField(f[7]);
    r.pdfPath = UnescapeHistoryField(f[8]);
    // REASON and HOW stay empty when their fields are absent.
    if (f.size() >= kRecordFieldsWithReason)
        r.reason = UnescapeHistoryField(f[9]);
    if (f.size() == kRecordFieldsWithHow)
        r.how = UnescapeHistoryField(f[10]);
    *record = std::move(r);
    return true;
}

std::string PurgeMarkLine(const std::string &id, std::time_t time)
{
    // The mark carries the time of marking, not the record's time.
    return id + '\t' + TimeText(time) + '\t' + kPurgedWord;
}

bool ParsePurgeMark(const std::string &line, std::string *id)
{
    const std::vector<std::string> f = SplitTabs(line);
    // Only the field count and the keyword are checked; the ID and the time are taken as they
    // stand.
    if (f.size() != 3 || f[2] != kPurgedWord)
        return false;
    *id = f[0];
    return true;
}

const char *JobStateWord(JobState state) { return kJobStateWords[static_cast<int>(state)]; }

const char *JobStateCaption(JobState state)
{
    static const char *const captions[] = {"", "odoslaná", "vytlačená", "zlyhala", "zrušená"};
    // None has an empty caption, so no state is shown for a record with no job.
    return captions[static_cast<int>(state)];
}

std::string JobMarkLine(const std::string &id, std::time_t time, int jobId, JobState state)
{
    return id + '\t' + TimeText(time) + '\t' + kJobWord + '\t' + std::to_string(jobId) + '\t'
           + JobStateWord(state);
}

bool ParseJobMark(const std::string &line, std::string *id, int *jobId, JobState *state)
{
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 5 || f[2] != kJobWord)
        return false;
    long long number = 0;
    // Job numbers must lie between 1 and 2147483647 so that the cast to int is exact; 0, which
    // means no job, is refused.
    if (!ParseNumber(f[3], &number) || number <= 0 || number > 0x7fffffff)
        return false;
    const auto word = std::find_if(std::begin(kJobStateWords), std::end(kJobStateWords),
                                   [&](const char *w) { return f[4] == w; });
    // A state word not in kJobStateWords makes the whole line no job mark.
    if (word == std::end(kJobStateWords))
        return false;
    *id = f[0];
    *jobId = static_cast<int>(number);
    *state = static_cast<JobState>(word - std::begin(kJobStateWords));
    return true;
}

// FNV-1a: the ID only has to tell the records of a few thousand jobs apart and
// stay the same for good, since it is written with the record.
std::string MakeHistoryId(const std::string &folder, const HistoryRecord &record)
{
    std::uint64_t hash = 14695981039346656037ULL;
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
