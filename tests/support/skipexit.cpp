#include "skipexit.h"

#include <gtest/gtest.h>

// A clean run with any skipped test becomes kSkippedExit; other results pass through unchanged.
int WithSkips(int result)
{
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    if (result == 0 && unit.skipped_test_count() > 0)
        return kSkippedExit;
    return result;
}
