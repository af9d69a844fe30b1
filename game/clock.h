// The clocks of the game. Waits and the players' clocks measure with a steady
// clock (milliseconds), so a turn across midnight or a change of the system
// time counts right; while an engine is initialised, waits read its frame
// clock instead. The time of day is only for what is saved and sent.
#pragma once

#include <cstdint>

#include "platform/base/pascal.h"

namespace game {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t SteadyMilliseconds() = 0;
    virtual TDateTime TimeOfDay() = 0;
};

// The system's clocks.
Clock& SystemClock();
// The clock the game reads; the system clock unless a test set another.
Clock& GameClock();
// Null puts the system clock back.
void SetGameClock(Clock* clock);

// Seconds of the clock that waits run on: the engine's frame clock while an
// engine is initialised, else the game clock.
double WaitClockSeconds();
// The game clock in days (the unit of the players' used times).
double ClockDays();

constexpr double MillisecondsPerDay = 86400000.0;

}  // namespace game
