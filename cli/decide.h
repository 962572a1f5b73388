#pragma once

// velotyp-print --release and --discard: the user's decision on a file its
// route holds, taken to the instance that serves its folder, or carried out
// here when none does.

struct Options;

// The exit status: 0 done, 1 the print failed, 2 no such file, 3 nothing
// changed for another reason (each said on standard error).
int DecideHeldFile(const Options &options);
