/*
 * Checks that the performance counter and the millisecond clock both advance by at least the time
 * slept, and that a null pointer is refused. The counter runs in nanoseconds, so 20 ms are
 * 1000000000 / 50 = 20000000 ticks.
 */
#include "platform/base/timing.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Timing, CountersAdvanceConsistently) {
    std::int64_t freq = 0, a = 0, b = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    EXPECT_EQ(freq, 1000000000);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    const std::uint32_t ms0 = timeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    const std::uint32_t ms1 = timeGetTime();
    EXPECT_GE(b - a, freq / 50);  // at least the 20 ms slept
    EXPECT_GE(ms1 - ms0, 20u);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}
