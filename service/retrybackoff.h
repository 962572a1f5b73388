#pragma once

// How long a file whose job failed waits before its next try: 15 s, doubling
// with every failure in a row up to 5 minutes. A dead print server or a full
// PDF folder then costs one rendering per wait instead of one per tick, and
// the window stays usable between the questions whether to try again.

#include "platform/clock.h"

#include <string>
#include <unordered_map>

class RetryBackoff {
public:
    explicit RetryBackoff(Clock clock = {});

    static constexpr double kFirstWait = 15;
    static constexpr double kLongestWait = 300;

    // The job on name failed: its next try waits.
    void Failed(const std::string &name);
    // Whether name still waits for its next try.
    bool Waiting(const std::string &name) const;
    // name printed or left the queue: its next failure starts over.
    void Forget(const std::string &name) { waits_.erase(name); }

private:
    struct Wait {
        double until = 0;
        double length = 0;
    };
    Clock clock_;
    std::unordered_map<std::string, Wait> waits_;
};
