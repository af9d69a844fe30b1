// The program's one seedable random source: a value in [0, 1), an integer
// below n, and seeding (fixed for tests, or from the clock). Used on the main
// thread only: particles, scene effects and the game draw from it, so that a
// test that seeds it sees the same draws every run.
#pragma once

#include <cstdint>

class TRandom {
public:
    explicit TRandom(std::uint32_t seed = 0) : seed_(seed) {}

    void SetSeed(std::uint32_t seed) { seed_ = seed; }
    std::uint32_t Seed() const { return seed_; }
    // Seeds from the high-resolution counter.
    void Randomize();

    // Uniform in [0, 1).
    double Next();
    // Uniform in 0 .. range - 1; 0 for a range of 0 or less.
    std::int32_t Below(std::int32_t range);

private:
    std::uint32_t step();
    std::uint32_t seed_;
};

// The shared generator.
TRandom& SharedRandom();

// Shorthands on the shared generator.
inline double Random() {
    return SharedRandom().Next();
}
inline std::int32_t Random(std::int32_t range) {
    return SharedRandom().Below(range);
}
inline void Randomize() {
    SharedRandom().Randomize();
}
