/*
 * Supplies the steady clock in seconds, the clock used when none is given, and the wall clock
 * time.
 */
#include "platform/clock.h"

#include <chrono>
#include <utility>

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An empty function counts as not given.
Clock SteadyUnlessGiven(Clock clock) { return clock ? std::move(clock) : Clock(SteadySeconds); }

timespec WallClockNow()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}
