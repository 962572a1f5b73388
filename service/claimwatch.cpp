#include "service/claimwatch.h"

#include "engine/doctables.h"
#include "platform/contentsum.h"
#include "service/settle.h"

#include <algorithm>
#include <chrono>

namespace {

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Bytes after a form feed that only end the page print nothing: a tail of
// them alone is no new printout.
bool AllBlank(int fd, off_t from, off_t to)
{
    char block[4096];
    for (off_t at = from; at < to;) {
        int error = 0;
        const long got = PeekFileBytes(
            fd, at, block, std::size_t(std::min<off_t>(off_t(sizeof block), to - at)), &error);
        if (got <= 0)
            return false;
        for (long i = 0; i < got; ++i) {
            const auto c = static_cast<unsigned char>(block[i]);
            if (c > 32 || !kBlankSet[c])
                return false;
        }
        at += got;
    }
    return true;
}

} // namespace

ClaimWatch::ClaimWatch(Clock clock) : clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {}

void ClaimWatch::Add(const ClaimRecord &record, off_t end, const QByteArray &sum)
{
    Entry entry;
    entry.record = record;
    entry.end = end;
    entry.sum = sum;
    entry.seen = record.identity;
    entry.lastChange = clock_();
    entries_.push_back(std::move(entry));
}

bool ClaimWatch::Watching(const std::string &claimedPath) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry &e) { return e.record.claimedPath == claimedPath; });
}

std::vector<std::string> ClaimWatch::Check(const Matches &matches)
{
    std::vector<std::string> queued;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (CheckOne(*it, matches, &queued))
            ++it;
        else
            it = entries_.erase(it);
    }
    return queued;
}

bool ClaimWatch::CheckOne(Entry &entry, const Matches &matches, std::vector<std::string> *queued)
{
    const std::string &path = entry.record.claimedPath;
    FileIdentity now;
    if (!IdentityOf(path, &now))
        return false;
    if (!(now == entry.seen)) {
        entry.seen = now;
        entry.lastChange = clock_();
    }
    bool known = false;
    if (HeldOpenForWritingAt(path, &known) || ModifiedWithinSettleTime(now.modified))
        return true;
    if (now.size == entry.end && now.modified.tv_sec == entry.record.identity.modified.tv_sec
        && now.modified.tv_nsec == entry.record.identity.modified.tv_nsec)
        return clock_() - entry.lastChange < kQuietSeconds;

    int error = 0;
    FileIdentity opened;
    const int fd = OpenPrintFile(path, &error, &opened);
    if (fd < 0)
        return error == kLocked ? clock_() - entry.lastChange < kQuietSeconds : false;
    QByteArray prefix;
    const bool grew =
        opened.size >= entry.end && SumOfFirstBytes(fd, entry.end, &prefix) && prefix == entry.sum;
    const off_t from = grew ? entry.end : 0;
    if (opened.size > from && !(grew && AllBlank(fd, from, opened.size))) {
        const std::string name = WriteBeside(entry.record.queuedName, fd, from, opened.size,
                                             opened.modified, matches, &error);
        if (name.empty()) {
            // Tried again at the next tick, say once the folder has room.
            CloseFile(fd);
            return true;
        }
        queued->push_back(name);
    }
    SumOfFirstBytes(fd, opened.size, &entry.sum);
    entry.end = opened.size;
    entry.record.identity = opened;
    entry.seen = opened;
    entry.lastChange = clock_();
    CloseFile(fd);
    return true;
}
