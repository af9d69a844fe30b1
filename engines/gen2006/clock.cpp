// A 64-bit monotonic clock, so that time differences never wrap.
#include "clock.h"

#include <ctime>

namespace sloam {

int64_t gettime()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace sloam
