// The Windows clocks the engine reads: a high-resolution counter with its
// frequency, and the millisecond clock. All run on the monotonic clock.
#pragma once

#include <cstdint>

// Always available here; the counter ticks in nanoseconds.
bool QueryPerformanceCounter(std::int64_t* count);
bool QueryPerformanceFrequency(std::int64_t* frequency);
// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t timeGetTime();
std::uint32_t GetTickCount();
