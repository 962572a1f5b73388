#pragma once

// The folders this instance polls, each under its claim folder's lock: a
// folder another instance serves is left to it, so no file prints twice.

#include <QString>

#include <map>
#include <string>

class ServedFolders {
public:
    ServedFolders() = default;
    ~ServedFolders();
    ServedFolders(const ServedFolders &) = delete;
    ServedFolders &operator=(const ServedFolders &) = delete;

    // Whether this instance may poll folder (ending in '/'); takes its lock
    // when nobody holds it. A folder whose lock cannot be made at all is
    // polled: nothing can be claimed there, by anyone.
    bool MayPoll(const std::string &folder);
    // Whether this instance holds the lock of folder (ending in '/').
    bool Serves(const std::string &folder) const { return held_.count(folder) != 0; }
    // Why folder is not polled, for the status line; empty when it is.
    QString WhyNot(const std::string &folder) const;

private:
    // folder → the lock's descriptor; -1 for another spelling of a folder held
    std::map<std::string, int> held_;
    std::map<std::pair<unsigned long long, unsigned long long>, std::string> heldFiles_;
    std::map<std::string, long> others_; // folder → the holder (0: unknown)
};
