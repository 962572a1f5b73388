#include "service/claimwatch.h"

#include "engine/doctables.h"
#include "platform/contentsum.h"
#include "service/settle.h"

#include <algorithm>

namespace {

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

ClaimWatch::ClaimWatch(Clock clock) : clock_(SteadyUnlessGiven(std::move(clock))) {}

void ClaimWatch::Add(const ClaimRecord &record, off_t end, const QByteArray &sum, bool seen)
{
    Entry entry;
    entry.record = record;
    entry.end = end;
    entry.sum = sum;
    entry.seen = record.identity;
    entry.lastChange = clock_();
    entry.polled = !seen;
    const std::string path = record.claimedPath;
    if (entry.polled)
        polled_.push_back(path);
    Entry &added = entries_[path] = std::move(entry);
    // Looked at once at the next tick: a writer may have written between the
    // claim and the moment the watch began to see its folder.
    Schedule(path, added, added.lastChange);
}

void ClaimWatch::Touched(const std::string &claimedPath)
{
    if (entries_.count(claimedPath) != 0)
        touched_.push_back(claimedPath);
}

void ClaimWatch::Schedule(const std::string &path, Entry &entry, double due)
{
    entry.due = due;
    agenda_.emplace(due, path);
}

std::vector<std::string> ClaimWatch::Check(const Matches &matches, bool everything)
{
    std::vector<std::string> queued;
    const double now = clock_();
    std::vector<std::string> due;
    due.swap(touched_);
    // Entries done with leave their polled place behind; it goes here.
    std::erase_if(polled_, [this](const std::string &path) {
        const auto it = entries_.find(path);
        return it == entries_.end() || !it->second.polled;
    });
    if (everything) {
        for (const auto &[path, entry] : entries_)
            due.push_back(path);
    } else {
        due.insert(due.end(), polled_.begin(), polled_.end());
    }
    while (!agenda_.empty() && agenda_.begin()->first <= now) {
        const auto first = agenda_.begin();
        const auto entry = entries_.find(first->second);
        // Only the entry's latest place on the agenda counts.
        if (entry != entries_.end() && entry->second.due == first->first)
            due.push_back(first->second);
        agenda_.erase(first);
    }
    for (const std::string &path : due) {
        const auto it = entries_.find(path);
        if (it == entries_.end())
            continue;
        Entry &entry = it->second;
        const State state = CheckOne(entry, matches, &queued);
        if (state == State::Done) {
            entries_.erase(it);
            continue;
        }
        // Settled and unheld: nothing more until its quiet time is up, unless
        // the watch sees it change.
        const double next =
            state == State::Busy ? now + kBusySeconds : entry.lastChange + kQuietSeconds;
        if (next != entry.due)
            Schedule(path, entry, next);
    }
    if (agenda_.size() > 4 * entries_.size() + 64) {
        // Places left behind by rescheduling would pile up in a long run.
        agenda_.clear();
        for (auto &[path, entry] : entries_)
            agenda_.emplace(entry.due, path);
    }
    return queued;
}

ClaimWatch::State ClaimWatch::CheckOne(Entry &entry, const Matches &matches,
                                       std::vector<std::string> *queued)
{
    const std::string &path = entry.record.claimedPath;
    FileIdentity now;
    if (!IdentityOf(path, &now))
        return State::Done;
    if (!(now == entry.seen)) {
        entry.seen = now;
        entry.lastChange = clock_();
    }
    bool known = false;
    if (HeldOpenForWritingAt(path, &known) || ModifiedWithinSettleTime(now.modified))
        return State::Busy;
    if (now.size == entry.end && now.modified.tv_sec == entry.record.identity.modified.tv_sec
        && now.modified.tv_nsec == entry.record.identity.modified.tv_nsec)
        return clock_() - entry.lastChange < kQuietSeconds ? State::Settled : State::Done;

    int error = 0;
    FileIdentity opened;
    const int fd = OpenPrintFile(path, &error, &opened);
    if (fd < 0)
        return error == kLocked && clock_() - entry.lastChange < kQuietSeconds ? State::Busy
                                                                               : State::Done;
    QByteArray prefix;
    const bool grew =
        opened.size >= entry.end && SumOfFirstBytes(fd, entry.end, &prefix) && prefix == entry.sum;
    const off_t from = grew ? entry.end : 0;
    if (opened.size > from && !(grew && AllBlank(fd, from, opened.size))) {
        const std::string name = WriteBeside(entry.record.queuedName, fd, from, opened.size,
                                             opened.modified, matches, &error);
        if (name.empty()) {
            // Tried again soon, say once the folder has room.
            CloseFile(fd);
            return State::Busy;
        }
        queued->push_back(name);
    }
    SumOfFirstBytes(fd, opened.size, &entry.sum);
    entry.end = opened.size;
    entry.record.identity = opened;
    entry.seen = opened;
    entry.lastChange = clock_();
    CloseFile(fd);
    return State::Settled;
}
