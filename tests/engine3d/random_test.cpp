/*
 * Checks that equal seeds replay equal draws and that values keep their ranges, Next from 0 up to
 * but excluding 1. Seeding SharedRandom restarts the draws of Random().
 */
#include "engine3d/core/random.h"

#include <gtest/gtest.h>

#include <set>

TEST(Random, SameSeedGivesSameDraws) {
    TRandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const double x = a.Next();
        EXPECT_EQ(x, b.Next());
        differs |= x != c.Next();
    }
    EXPECT_TRUE(differs);
}

TEST(Random, ValuesStayInTheirRanges) {
    TRandom r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const double x = r.Next();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        const int n = r.Below(6);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 6);
        seen.insert(n);
    }
    // Below(6) reaches each value from 0 to 5; zero and negative bounds give 0.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(r.Below(0), 0);
    EXPECT_EQ(r.Below(-3), 0);
    EXPECT_EQ(r.Below(1), 0);
}

TEST(Random, SharedGeneratorCanBeSeeded) {
    SharedRandom().SetSeed(5);
    const double first = Random();
    SharedRandom().SetSeed(5);
    EXPECT_EQ(Random(), first);
}
