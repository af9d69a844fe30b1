/*
 * Serves the counter and both millisecond clocks from one steady_clock reading in nanoseconds, so
 * they share the same start.
 */
#include "platform/base/timing.h"

#include <chrono>

namespace {

std::int64_t Nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool QueryPerformanceCounter(std::int64_t* count) {
    if (!count) return false;
    *count = Nanoseconds();
    return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
    if (!frequency) return false;
    *frequency = 1000000000;
    return true;
}

std::uint32_t timeGetTime() {
    // The cast keeps the low 32 bits: 4294967301 ms reads as 5.
    return static_cast<std::uint32_t>(Nanoseconds() / 1000000);
}

std::uint32_t GetTickCount() {
    return timeGetTime();
}
