// The engine timer's state and its clock sources. The clock runs on
// std::chrono::steady_clock: a nanosecond performance counter, or, where the
// counter is said to be missing, a millisecond clock read as Double seconds.
// Tests switch the counter off and may drive the clock by hand.
#pragma once

#include <cstdint>

struct TEngineTimer {
    bool UsingQPF = false;  // the performance counter is in use
    bool Stopped = false;
    std::int64_t TicksPerSec = 0;
    std::int64_t StopTime = 0;
    std::int64_t LastElapsedTime = 0;
    std::int64_t BaseTime = 0;
    double StopTimeD = 0;  // the same three without a counter
    double LastElapsedTimeD = 0;
    double BaseTimeD = 0;
};

namespace EngineClock {
// Whether asking for the counter frequency succeeds (true unless a test
// said otherwise).
bool QueryFrequency(std::int64_t& ticksPerSecond);
std::int64_t Counter();
// timeGetTime x 0.001.
double Seconds();
}  // namespace EngineClock

// Test switches of the clock; not for the program itself.
namespace EngineClockTest {
// False: the frequency query fails, so the timer takes its millisecond branch.
void SetPerformanceCounter(bool available);
// On: both clocks read the hand-driven time below instead of steady_clock.
void SetManual(bool on);
void SetManualSeconds(double seconds);
void AdvanceManual(double seconds);
// Back to the defaults (counter available, clock not manual, time 0).
void Reset();
}  // namespace EngineClockTest
