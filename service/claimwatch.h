#pragma once

// Claimed files under watch. A writer may still hold a claimed file, or reopen
// it by a name it resolved before the claim, and go on writing: once no writer
// holds it and it has settled, what it holds beyond the bytes accounted for
// is put back beside its old name to be printed (the new tail when the
// accounted bytes are unchanged, else the whole file). A file stays watched a
// while after its last change, since writers that cannot be seen (another
// user's, on which no lease can be taken) may pause.
//
// A watched file is looked at when the folder watch reports it changed, once
// after its claim, while a writer holds it or it settles, and once more when
// its quiet time is up; in a folder whose changes the watch cannot see, at
// every tick. A file that settled costs nothing until then.

#include "platform/clock.h"
#include "service/claim.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class ClaimWatch {
public:
    // Whether the print patterns match a full name.
    using Matches = std::function<bool(const std::string &)>;

    explicit ClaimWatch(Clock clock = {});

    // Watches a claimed file whose bytes [0, end) with checksum sum have been
    // printed (or were handed over by the user). seen: whether the folder
    // watch reports its changes.
    void Add(const ClaimRecord &record, off_t end, const QByteArray &sum, bool seen = false);
    // Takes in the claimed paths the folder watch saw change.
    void Touched(const std::string &claimedPath);
    // Looks at every watched file that is due (all of them with everything);
    // returns the names written to be printed.
    std::vector<std::string> Check(const Matches &matches, bool everything = false);
    bool Watching(const std::string &claimedPath) const { return entries_.count(claimedPath) != 0; }
    bool Empty() const { return entries_.empty(); }

    // How long a file is watched after its last change.
    static constexpr double kQuietSeconds = 60;
    // How often a file a writer holds, or one still settling, is looked at.
    static constexpr double kBusySeconds = 1;

private:
    struct Entry {
        ClaimRecord record;
        off_t end = 0;
        QByteArray sum;
        FileIdentity seen;     // the file as last looked at
        double lastChange = 0; // clock when it last changed
        double due = 0;        // clock when it is to be looked at next
        bool polled = false;   // looked at every tick: its changes do not show
    };
    enum class State { Done, Busy, Settled };
    // Done: the entry is done with; Busy: a writer holds the file, it is
    // still settling, or its new bytes could not be put back yet.
    State CheckOne(Entry &entry, const Matches &matches, std::vector<std::string> *queued);
    void Schedule(const std::string &path, Entry &entry, double due);

    Clock clock_;
    std::unordered_map<std::string, Entry> entries_;
    // Entries by the time they are due; an entry rescheduled leaves its old
    // place behind, which is skipped when reached.
    std::multimap<double, std::string> agenda_;
    std::vector<std::string> touched_;
    // The entries looked at every tick, so that a tick does not walk all.
    std::vector<std::string> polled_;
};
