/*
 * Keeps a retry deadline per name on the injected clock.
 */
#include "service/retrybackoff.h"

#include <algorithm>

RetryBackoff::RetryBackoff(Clock clock) : clock_(SteadyUnlessGiven(std::move(clock))) {}

void RetryBackoff::Failed(const std::string &name)
{
    Wait &wait = waits_[name];
    // A zero length marks a first failure; waits then run 15, 30, 60, 120, 240 and stay at 300
    // seconds.
    wait.length = wait.length == 0 ? kFirstWait : std::min(wait.length * 2, kLongestWait);
    wait.until = clock_() + wait.length;
}

bool RetryBackoff::Waiting(const std::string &name) const
{
    const auto it = waits_.find(name);
    return it != waits_.end() && clock_() < it->second.until;
}
