// Monotonic millisecond clock.
#ifndef GEN2006_CLOCK_H
#define GEN2006_CLOCK_H

#include <cstdint>

namespace sloam {

int64_t gettime();

} // namespace sloam

#endif
