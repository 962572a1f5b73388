/*
 * Keeps one append-only text log per hidden folder of claimed files. Each record is one line, and
 * any later job or purge mark line points back to a record by its id. AppendHistory,
 * MarkHistoryJob and MarkHistoryPurged only ever append whole lines. ReadHistory replays a log in
 * order and folds each mark into the newest earlier record with that id. DropHistoryBefore
 * compacts a log by rewriting the surviving records and their final marks, and ReadAllHistory
 * merges the logs of the distinct folders that HistoryFolders finds, newest first.
 */
#include "service/historylog.h"

#include "platform/durablefiles.h"
#include "platform/filestatus.h"
#include "service/claim.h"
#include "service/folderscan.h"
#include "settings/settings.h"

#include <algorithm>

namespace {

// A dot name: the claim and the purge never take it for a claimed file.
constexpr char kLogName[] = ".history";

// The text after the last slash, or the whole path when it has none; "dir/hid/f.ps" gives "f.ps".
std::string Basename(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trailing slash: "dir/hid/f.ps" gives "dir/hid/", and "f.ps" gives an empty string.
std::string Dirname(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::string HistoryLogPath(const std::string &hiddenFolder)
{
    return hiddenFolder + "/" + kLogName;
}

bool AppendHistory(const std::string &hiddenFolder, HistoryRecord *record)
{
    // A zero time means the caller left it unset, so the record is stamped with the wall clock.
    if (record->time == 0)
        record->time = std::time(nullptr);
    // The id is made only after the time is fixed, from the completed record and the folder.
    record->id = MakeHistoryId(hiddenFolder, *record);
    record->folder = hiddenFolder;
    std::string text = HistoryLine(*record) + '\n';
    // A job handed to a print server is followed from the start: the mark
    // goes with the record, in the same write.
    if (record->jobId != 0)
        text += JobMarkLine(record->id, record->time, record->jobId, record->jobState) + '\n';
    // Record and job mark go in one call, so the log never holds a followed record without its
    // mark.
    return AppendWholeLines(HistoryLogPath(hiddenFolder), text);
}

bool MarkHistoryJob(const std::string &hiddenFolder, const std::string &id, int jobId,
                    JobState state)
{
    // The mark carries the current time; ReadHistory applies the last mark read for an id, so this
    // state replaces any earlier one.
    return AppendWholeLines(HistoryLogPath(hiddenFolder),
                            JobMarkLine(id, std::time(nullptr), jobId, state) + '\n');
}

void MarkHistoryPurged(const std::string &claimedPath)
{
    const std::string folder = Dirname(claimedPath);
    if (folder.empty())
        return;
    // Drops the trailing slash so the folder matches what HistoryLogPath is given: "dir/hid/f.ps"
    // gives "dir/hid". A path without a slash marks nothing.
    const std::string hidden = folder.substr(0, folder.size() - 1);
    const std::string name = Basename(claimedPath);
    std::string marks;
    // Several records can share a claimed name, and each unpurged one gets its own mark; records
    // already purged are skipped, so a repeated purge adds no duplicate marks.
    for (const HistoryRecord &r : ReadHistory(hidden))
        if (r.claimedName == name && !r.purged)
            marks += PurgeMarkLine(r.id, std::time(nullptr)) + '\n';
    // When nothing matched, the log is left untouched.
    if (!marks.empty())
        AppendWholeLines(HistoryLogPath(hidden), marks);
}

std::vector<HistoryRecord> ReadHistory(const std::string &hiddenFolder)
{
    std::vector<HistoryRecord> records;
    const std::string text = ReadFileNoFollow(HistoryLogPath(hiddenFolder));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline is still offered to the parsers, which decide whether it
        // is whole.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // When end is the text's size, start goes past it and the loop ends.
        start = end + 1;
        HistoryRecord record;
        if (ParseHistoryLine(line, &record)) {
            // The folder comes from where the log was read; JobFollower later writes marks back
            // through it.
            record.folder = hiddenFolder;
            records.push_back(std::move(record));
            continue;
        }
        std::string marked;
        int jobId = 0;
        JobState state = JobState::None;
        // A job mark sets the job id and state of the newest earlier record with its id. A mark
        // whose record has not appeared yet is ignored.
        if (ParseJobMark(line, &marked, &jobId, &state)) {
            for (auto r = records.rbegin(); r != records.rend(); ++r)
                if (r->id == marked) {
                    r->jobId = jobId;
                    r->jobState = state;
                    break;
                }
            continue;
        }
        // A line that is none of the three kinds, such as a torn one, is dropped.
        if (ParsePurgeMark(line, &marked)) {
            // Marks follow their records; the newest are looked at first.
            for (auto r = records.rbegin(); r != records.rend(); ++r)
                if (r->id == marked) {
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
    const bool anyOld = std::any_of(records.begin(), records.end(),
                                    [&](const HistoryRecord &r) { return r.time < oldest; });
    // No record is old enough, so the log is not rewritten at all.
    if (!anyOld)
        return;
    std::string text;
    // Only records at or after oldest survive. Each is written with at most one job mark and one
    // purge mark holding its final state, both stamped with the record's own time.
    for (const HistoryRecord &r : records) {
        if (r.time < oldest)
            continue;
        text += HistoryLine(r) + '\n';
        if (r.jobId != 0)
            text += JobMarkLine(r.id, r.time, r.jobId, r.jobState) + '\n';
        if (r.purged)
            text += PurgeMarkLine(r.id, r.time) + '\n';
    }
    // Written beside the log and renamed over it: a crash leaves one or the other.
    const std::string log = HistoryLogPath(hiddenFolder);
    ReplaceThroughTemporary(log, log + ".new", text);
}

std::vector<std::string> HistoryFolders()
{
    std::vector<std::string> folders;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (int i = 0; i < kPathCount; ++i) {
        const std::string pattern = Setting(SettingId(Key::Path1 + i)).text;
        // An unset pattern slot adds no folder.
        if (pattern.empty())
            continue;
        const std::string hidden = SplitPattern(pattern).folder + kClaimFolder;
        // Two spellings of one folder list its history once.
        FileStatus st;
        // A pattern whose hidden folder does not exist yet, or is not a folder, has no history to
        // list.
        if (StatusOf(hidden, &st) != 0 || st.kind != FileKind::Folder)
            continue;
        const std::pair<dev_t, ino_t> key{st.identity.device, st.identity.inode};
        // The first pattern naming a folder wins; later ones with the same device and inode are
        // skipped.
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
    // Newest first. Stable, so records with equal times keep folder order and then written order.
    std::stable_sort(all.begin(), all.end(), [](const HistoryRecord &a, const HistoryRecord &b) {
        return a.time > b.time;
    });
    return all;
}

bool FindHistoryRecord(const std::string &id, HistoryRecord *record)
{
    // Reads every log on each call. The first hit is the newest record with that id.
    for (HistoryRecord &r : ReadAllHistory())
        if (r.id == id) {
            *record = std::move(r);
            return true;
        }
    return false;
}
