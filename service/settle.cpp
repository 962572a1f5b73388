/*
 * Compares a file's modification time with the wall clock against the settling time, in either
 * direction. MsUntilSettled reads the clock again after that check, so it clamps the time left
 * into 0 … kSettleNs before turning it into milliseconds.
 */
#include "service/settle.h"

#include "platform/clock.h"

#include <algorithm>

namespace {

long long Nanoseconds(const timespec &t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

} // namespace

bool ModifiedWithinSettleTime(const timespec &modified)
{
    const timespec now = WallClockNow();
    const long long age = Nanoseconds(now) - Nanoseconds(modified);
    return age < kSettleNs && age > -kSettleNs;
}

int MsUntilSettled(const timespec &modified)
{
    if (!ModifiedWithinSettleTime(modified))
        return 0;
    const timespec now = WallClockNow();
    const long long left = kSettleNs - (Nanoseconds(now) - Nanoseconds(modified));
    // Adds one millisecond, so a file still settling never gets 0: 500 ms left gives 501, and a
    // stamp up to two seconds ahead is clamped to 2001.
    return int(std::min(std::max(left, 0LL), kSettleNs) / 1'000'000) + 1;
}
