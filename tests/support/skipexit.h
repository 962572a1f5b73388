#pragma once

// The exit status of a test program: CTest shows a program whose tests all
// passed or were skipped, with at least one skipped, as skipped (status 77,
// the SKIP_RETURN_CODE of velotyp_add_test). A failure always wins.

constexpr int kSkippedExit = 77;

// result: what RUN_ALL_TESTS returned.
int WithSkips(int result);
