/*
 * Steps one 32-bit state and scales each result to a fraction or an integer range, so equal seeds
 * replay equal draws.
 */
#include "engine3d/core/random.h"

#include "platform/base/timing.h"

// A 32-bit linear congruential step; the high bits carry the value.
std::uint32_t TRandom::step() {
    seed_ = seed_ * 134775813u + 1u;
    return seed_;
}

void TRandom::Randomize() {
    std::int64_t counter = 0;
    if (QueryPerformanceCounter(&counter) && counter != 0)
        seed_ = static_cast<std::uint32_t>(counter ^ (counter >> 32));
    else
        seed_ = GetTickCount();
}

double TRandom::Next() {
    return static_cast<double>(step()) / 4294967296.0;
}

std::int32_t TRandom::Below(std::int32_t range) {
    // Returns without a step, so the sequence stays where it was.
    if (range <= 0) return 0;
    // The high 32 bits of the product are the result: a step of 0x80000000 with range 6 gives 3.
    const std::uint64_t wide =
        static_cast<std::uint64_t>(step()) * static_cast<std::uint32_t>(range);
    return static_cast<std::int32_t>(wide >> 32);
}

TRandom& SharedRandom() {
    static TRandom generator;
    return generator;
}
