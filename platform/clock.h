#pragma once

// The monotonic clock the service times its waits with, as a seam: the real
// one counts seconds since an arbitrary start; tests pass one they turn.

#include <ctime>
#include <functional>

// Seconds on a monotonic clock.
using Clock = std::function<double()>;

// The system's steady clock in seconds.
double SteadySeconds();

// clock, or the steady clock when none is given.
Clock SteadyUnlessGiven(Clock clock);

// The time of day as file time stamps have it, to tell a file's age.
timespec WallClockNow();
