// The engine timer (GetTime and its modes) on the counter or, without one,
// on the millisecond clock.
#include "engine3d/core/engine.h"

// Mode 0 must come first, as it clears the timer and picks the clock for all later calls. Modes 1
// to 4 reset, start, stop and step the timer and return 0; modes 5 to 7 return seconds.
double TEngine::GetTime(std::uint8_t mode) {
    TEngineTimer& t = Timer;
    if (mode == 0) {
        t = TEngineTimer{};
        std::int64_t frequency = 0;
        t.UsingQPF = EngineClock::QueryFrequency(frequency);
        t.TicksPerSec = t.UsingQPF ? frequency : 0;
        return 0;
    }
    if (t.UsingQPF) {
        // While the timer is stopped, time stands still at StopTime. Modes 2 and 5 need the
        // running clock, one to measure the pause and the other to give absolute time.
        std::int64_t now =
            (t.StopTime != 0 && mode != 2 && mode != 5) ? t.StopTime : EngineClock::Counter();
        const double f = double(t.TicksPerSec);
        switch (mode) {
            case 1:
                t.BaseTime = t.LastElapsedTime = now;
                t.StopTime = 0;
                t.Stopped = false;
                return 0;
            case 2:
                // Moves the base by the length of the pause: base 100, stopped at 400, started at
                // 1000 gives base 700, so mode 6 goes on from 300 ticks.
                if (t.Stopped) t.BaseTime += now - t.StopTime;
                t.StopTime = 0;
                t.LastElapsedTime = now;
                t.Stopped = false;
                return 0;
            case 3:
                t.StopTime = now;
                t.LastElapsedTime = now;
                t.Stopped = true;
                return 0;
            case 4:
                // Steps a stopped timer by a tenth of a second.
                t.StopTime += t.TicksPerSec / 10;
                return 0;
            case 5:
                return double(now) / f;
            case 6:
                return double(now - t.BaseTime) / f;
            case 7: {
                double elapsed = double(now - t.LastElapsedTime) / f;
                // Each call starts a new interval, so a second caller within a frame would shorten
                // the FrameTime that UpdateFrameStatistics reads.
                t.LastElapsedTime = now;
                return elapsed;
            }
            default:
                return 0;
        }
    }
    // The same modes without a counter, kept in seconds in the fields ending in D.
    double now =
        (t.StopTimeD != 0 && mode != 2 && mode != 5) ? t.StopTimeD : EngineClock::Seconds();
    switch (mode) {
        case 1:
            t.BaseTimeD = t.LastElapsedTimeD = now;
            t.StopTimeD = 0;
            t.Stopped = false;
            return 0;
        case 2:
            if (t.Stopped) t.BaseTimeD += now - t.StopTimeD;
            t.StopTimeD = 0;
            t.LastElapsedTimeD = now;
            t.Stopped = false;
            return 0;
        case 3:
            t.StopTimeD = now;
            t.LastElapsedTimeD = now;
            t.Stopped = true;
            return 0;
        case 4:
            t.StopTimeD += 0.1;
            return 0;
        case 5:
            return now;
        case 6:
            return now - t.BaseTimeD;
        case 7: {
            double elapsed = now - t.LastElapsedTimeD;
            t.LastElapsedTimeD = now;
            return elapsed;
        }
        default:
            return 0;
    }
}
