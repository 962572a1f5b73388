#pragma once

// The settling time: a file modified this recently may still be written to. A
// writer that opens, appends and closes again looks finished to every
// open-file check between its writes.

#include <ctime>

inline constexpr long long kSettleNs = 2'000'000'000LL;

// Modified within the settling time of now. A time stamp ahead of the clock by
// no more than that counts too (a writer on a server with a clock slightly
// ahead); one far in the future cannot belong to a write going on now and must
// not hold up the queue for good.
bool ModifiedWithinSettleTime(const timespec &modified);
// Milliseconds until a file modified then has settled; 0 when it has.
int MsUntilSettled(const timespec &modified);
