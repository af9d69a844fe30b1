/*
 * Answers time reads through one replaceable Clock pointer, with a function-local system clock
 * standing behind it while the pointer is null.
 */
#include "game/clock.h"

#include <chrono>

#include "engine3d/core/engine.h"

namespace game {

namespace {

class TSystemClock : public Clock {
public:
    std::int64_t SteadyMilliseconds() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    TDateTime TimeOfDay() override { return Time(); }
};

Clock* gClock = nullptr;

}  // namespace

Clock& SystemClock() {
    static TSystemClock clock;
    return clock;
}

Clock& GameClock() {
    return gClock ? *gClock : SystemClock();
}

void SetGameClock(Clock* clock) {
    // Just the pointer is kept, so the clock must outlive its use here.
    gClock = clock;
}

double WaitClockSeconds() {
    if (GameEngine && GameEngine->Initialised) return GameEngine->GetFrameTime();
    return double(GameClock().SteadyMilliseconds()) / 1000.0;
}

double ClockDays() {
    // 43200000 ms divided by 86400000 gives 0.5 days.
    return double(GameClock().SteadyMilliseconds()) / MillisecondsPerDay;
}

}  // namespace game
