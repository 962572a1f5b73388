/*
 * Deletes claimed files from hidden folders by age and by total size. List picks out the files
 * named with a claim timestamp, takes each one's change time as its claim time and sorts them
 * oldest first. Tick walks each folder from its oldest file, deleting while a file is past the
 * kept days or the folder is over its byte limit. It stops after kPerTick deletions and leaves in
 * nextExpiry_ when the oldest remaining file will age out.
 */
#include "service/historypurge.h"

#include "platform/filestatus.h"
#include "service/claim.h"

#include <algorithm>
#include <limits>

namespace {

// Only claimed files are purged: their names begin with the time of the claim,
// "yyyyMMdd-HHmmss-"; whatever else lies in the folder is left alone.
bool ClaimedName(std::string_view name)
{
    // Needs more than 16 characters: the 15-character stamp, its dash and at least one character
    // of the name.
    if (name.size() <= 16)
        return false;
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = name[i];
        // Dashes at positions 8 and 15 and digits everywhere else, as in "yyyyMMdd-HHmmss-".
        const bool dash = i == 8 || i == 15;
        if (dash ? c != '-' : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

} // namespace

std::vector<HistoryPurge::Claimed> HistoryPurge::List(const std::string &folder)
{
    std::vector<Claimed> files;
    const std::string hidden = folder + kClaimFolder;
    ListFolder(hidden, [&](std::string_view name, EntryKind) {
        if (!ClaimedName(name))
            return;
        const std::string path = hidden + "/" + std::string(name);
        FileStatus st;
        // Entries that LinkStatusOf fails on or that are not regular files are skipped.
        if (LinkStatusOf(path, &st) != 0 || st.kind != FileKind::Regular)
            return;
        // A rename stamps the change time: the moment of the claim.
        files.push_back({path, std::time_t(st.changed), static_cast<long long>(st.identity.size)});
    });
    // Ties on claim time are broken by path, so the order is the same on every tick.
    std::sort(files.begin(), files.end(), [](const Claimed &a, const Claimed &b) {
        return a.claimed != b.claimed ? a.claimed < b.claimed : a.path < b.path;
    });
    return files;
}

std::vector<std::string> HistoryPurge::Tick(const std::vector<std::string> &folders, int days,
                                            long long mb,
                                            const std::function<bool(const std::string &)> &keep,
                                            std::time_t now)
{
    std::vector<std::string> deleted;
    // Negative days count as 0; 7 days keep 604800 seconds, so oldest is now minus 604800.
    const std::time_t kept = std::time_t(std::max(days, 0)) * kSecondsPerDay;
    const std::time_t oldest = now - kept;
    // Reset each tick; it stays at the maximum when no remaining file will expire.
    nextExpiry_ = std::numeric_limits<std::time_t>::max();
    // 100 MB gives a limit of 104857600 bytes; 0 or less gives a limit of 0, so any folder holding
    // bytes is over it.
    const long long limit = std::max(mb, 0LL) * 1024 * 1024;
    for (const std::string &folder : folders) {
        const std::vector<Claimed> files = List(folder);
        long long total = 0;
        for (const Claimed &file : files)
            total += file.bytes;
        bool oldestLeft = false;
        for (const Claimed &file : files) {
            // The cap counts deletions across all folders of the tick, not per folder.
            if (int(deleted.size()) >= kPerTick)
                return deleted;
            // Zero or negative days make every claimed file too old.
            const bool tooOld = days <= 0 || file.claimed < oldest;
            // The list is oldest first, so the first file within both limits ends this folder. A
            // file claimed at T with 7 days kept expires at T plus 604800.
            if (!tooOld && total <= limit) {
                if (!oldestLeft)
                    nextExpiry_ = std::min(nextExpiry_, file.claimed + kept);
                break;
            }
            // A kept or undeletable file stays and its bytes still count, and the walk goes on to
            // newer files. Only the first such file sets the expiry.
            if (!keep(file.path) && DeleteFileAt(file.path) == 0) {
                deleted.push_back(file.path);
                total -= file.bytes;
                continue;
            }
            if (!oldestLeft)
                nextExpiry_ = std::min(nextExpiry_, file.claimed + kept);
            oldestLeft = true;
        }
    }
    return deleted;
}
