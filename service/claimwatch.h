#pragma once

// Claimed files under watch. A writer may still hold a claimed file, or reopen
// it by a name it resolved before the claim, and go on writing: once no writer
// holds it and it has settled, what it holds beyond the bytes accounted for
// is put back beside its old name to be printed (the new tail when the
// accounted bytes are unchanged, else the whole file). A file stays watched a
// while after its last change, since writers that cannot be seen (another
// user's, on which no lease can be taken) may pause.

#include "platform/clock.h"
#include "service/claim.h"

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

class ClaimWatch {
public:
    // Whether the print patterns match a full name.
    using Matches = std::function<bool(const std::string &)>;

    explicit ClaimWatch(Clock clock = {});

    // Watches a claimed file whose bytes [0, end) with checksum sum have been
    // printed (or were handed over by the user).
    void Add(const ClaimRecord &record, off_t end, const QByteArray &sum);
    // Looks at every watched file once; returns the names written to be
    // printed.
    std::vector<std::string> Check(const Matches &matches);
    bool Watching(const std::string &claimedPath) const;
    bool Empty() const { return entries_.empty(); }

    // How long a file is watched after its last change.
    static constexpr double kQuietSeconds = 60;

private:
    struct Entry {
        ClaimRecord record;
        off_t end = 0;
        QByteArray sum;
        FileIdentity seen;     // the file as last looked at
        double lastChange = 0; // clock when it last changed
    };
    // Returns false when the entry is done with.
    bool CheckOne(Entry &entry, const Matches &matches, std::vector<std::string> *queued);

    Clock clock_;
    std::vector<Entry> entries_;
};
