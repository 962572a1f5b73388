#pragma once

// Keeps the hidden folders of claimed files within HistoryDays and HistoryMB:
// the oldest claims go first, a few per tick, so a large backlog never holds
// up the queue.

#include <ctime>
#include <functional>
#include <string>
#include <vector>

inline constexpr std::time_t kSecondsPerDay = 86400;

class HistoryPurge {
public:
    // Files deleted at most per tick.
    static constexpr int kPerTick = 8;

    // Purges the hidden folders of folders (each a pattern's folder part, ""
    // for the current folder). A file for which keep is true (still watched)
    // stays. now is the wall clock in seconds; returns the paths deleted.
    std::vector<std::string> Tick(const std::vector<std::string> &folders, int days, long long mb,
                                  const std::function<bool(const std::string &)> &keep,
                                  std::time_t now);
    // When the oldest file the last Tick left is past the days kept (wall
    // clock seconds): until then only new claims can give it work.
    std::time_t NextExpiry() const { return nextExpiry_; }

private:
    struct Claimed {
        std::string path;
        std::time_t claimed;
        long long bytes;
    };
    // The files of one hidden folder, oldest claim first.
    static std::vector<Claimed> List(const std::string &folder);
    std::time_t nextExpiry_ = 0;
};
