/*
 * Supplies the current time from std::chrono::steady_clock or from a hand-driven value. The
 * variables below are shared state that the EngineClockTest functions write and the EngineClock
 * functions read on every call, so a switch takes effect at the next reading.
 */
#include "engine3d/core/enginetimer.h"

#include <chrono>
#include <cmath>

namespace {

bool counterAvailable = true;
bool manual = false;
double manualSeconds = 0;

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

namespace EngineClock {

bool QueryFrequency(std::int64_t& ticksPerSecond) {
    if (!counterAvailable) {
        ticksPerSecond = 0;
        return false;
    }
    // Must match the unit of Counter, which returns nanoseconds in both modes.
    ticksPerSecond = 1000000000;
    return true;
}

std::int64_t Counter() {
    if (manual) return std::int64_t(std::llround(manualSeconds * 1e9));
    return SteadyNanoseconds();
}

double Seconds() {
    // A millisecond clock that wraps at 2^32 like timeGetTime.
    if (manual) return double(std::uint32_t(std::llround(manualSeconds * 1000.0))) * 0.001;
    // The 32-bit cast makes the count wrap: after 4294967296 ms, about 49.7 days, the result
    // starts again at 0.
    return double(std::uint32_t(SteadyNanoseconds() / 1000000)) * 0.001;
}

}  // namespace EngineClock

namespace EngineClockTest {

void SetPerformanceCounter(bool available) {
    counterAvailable = available;
}
void SetManual(bool on) {
    manual = on;
}
void SetManualSeconds(double seconds) {
    manualSeconds = seconds;
}
void AdvanceManual(double seconds) {
    manualSeconds += seconds;
}
void Reset() {
    counterAvailable = true;
    manual = false;
    manualSeconds = 0;
}

}  // namespace EngineClockTest
