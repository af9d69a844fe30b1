// Transposition table: sizes, bounds, replacement order, long sessions, clearing.
#include <gtest/gtest.h>

#include "tt.h"
#include "test_util.h"
#include "uci.h"

using namespace sloam;

namespace {

struct Probe {
    bool hit;
    int move, lower_depth, upper_depth, lower, upper, flag;
};

Probe probe(uint64_t key)
{
    Probe p = {false, 0, 0, 0, -32767, 32767, 0};
    int move = -1;
    trans_probe(&tt, key, &move, &p.lower_depth, &p.upper_depth, &p.lower, &p.upper, &p.flag);
    p.hit = move != -1;
    p.move = p.hit ? move : 0;
    return p;
}

// Keys that share one bucket.
uint64_t key(int k) { return 5 + uint64_t(k) * (tt.mask + 1); }

class TransTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engineReady();
        init_trans(4);
        tt.date = 0;
    }
    void TearDown() override
    {
        init_trans(4);
        tt.date = 0;
    }
};

} // namespace

TEST_F(TransTableTest, SizeForEachHashValue)
{
    struct Case {
        int mb;
        uint32_t positions;
    } cases[] = {{1, 1u << 20}, {2, 1u << 20}, {3, 1u << 20}, {16, 1u << 20}, {4, 262144},
                 {5, 262144},   {8, 524288},   {12, 524288}, {64, 1u << 22}};
    for (auto &c : cases) {
        init_trans(c.mb);
        EXPECT_EQ(tt.count, c.positions + 3) << c.mb;
        EXPECT_EQ(tt.mask, c.positions - 1) << c.mb;
        EXPECT_EQ(tt.used, 0u);
    }
}

TEST_F(TransTableTest, BoundsAndDepths)
{
    trans_store(&tt, key(1), 0, 4, 120, 32767, 0);
    Probe p = probe(key(1));
    ASSERT_TRUE(p.hit);
    EXPECT_EQ(p.lower, 120);
    EXPECT_EQ(p.lower_depth, 4);
    EXPECT_EQ(p.upper, 32767);
    EXPECT_EQ(p.upper_depth, 0);

    // A shallower result keeps the deeper bounds and move.
    trans_store(&tt, key(2), 1234, 6, -50, 50, 0);
    trans_store(&tt, key(2), 999, 3, -10, 10, 1);
    p = probe(key(2));
    EXPECT_EQ(p.move, 1234);
    EXPECT_EQ(p.lower, -50);
    EXPECT_EQ(p.upper, 50);
    EXPECT_EQ(p.lower_depth, 6);
    EXPECT_EQ(p.flag, 1);

    // An upper bound at the same or a greater depth replaces the stored one.
    trans_store(&tt, key(2), 0, 6, -32767, 30, 0);
    p = probe(key(2));
    EXPECT_EQ(p.upper, 30);
    EXPECT_EQ(p.lower, -50);
    EXPECT_EQ(p.move, 1234);
    EXPECT_EQ(trans_hashfull(&tt), int(2ull * 1000 / tt.count));
}

TEST_F(TransTableTest, ReplacementOrder)
{
    // Four positions fill the bucket; the shallowest of the current date goes first.
    int depths[4] = {5, 3, 7, 4};
    for (int k = 0; k < 4; k++) trans_store(&tt, key(k), 100 + k, depths[k], 0, 32767, 0);
    trans_store(&tt, key(4), 104, 9, 0, 32767, 0);
    EXPECT_FALSE(probe(key(1)).hit);
    for (int k : {0, 2, 3, 4}) EXPECT_TRUE(probe(key(k)).hit) << k;

    // An entry of an older search goes before any of the current one, whatever its depth.
    tt.date = 1;
    for (int k : {0, 2, 3}) trans_store(&tt, key(k), 0, 1, 0, 32767, 0);
    trans_store(&tt, key(5), 105, 1, 0, 32767, 0);
    EXPECT_FALSE(probe(key(4)).hit);
    for (int k : {0, 2, 3, 5}) EXPECT_TRUE(probe(key(k)).hit) << k;
}

// A game that never sends ucinewgame takes the date past 512 and round its 10 bits;
// a new position must still find an entry, and the oldest one is taken.
TEST_F(TransTableTest, LongSessionStillStores)
{
    for (uint32_t date : {511u, 512u, 700u, 1023u, 1500u, 5000u}) {
        tt.date = date - 3;
        trans_store(&tt, key(10), 1, 2, 0, 32767, 0);
        tt.date = date - 1;
        trans_store(&tt, key(11), 2, 2, 0, 32767, 0);
        trans_store(&tt, key(12), 3, 2, 0, 32767, 0);
        trans_store(&tt, key(13), 4, 2, 0, 32767, 0);
        tt.date = date;
        trans_store(&tt, key(14), 5, 2, 0, 32767, 0);
        EXPECT_TRUE(probe(key(14)).hit) << date;
        EXPECT_FALSE(probe(key(10)).hit) << date;
        for (int k : {11, 12, 13}) EXPECT_TRUE(probe(key(k)).hit) << date;
        init_trans(4);
    }
}

TEST_F(TransTableTest, NewGameEmptiesTheTable)
{
    for (int k = 0; k < 3; k++) trans_store(&tt, key(k), 7, 3, 0, 100, 0);
    tt.date = 40;
    uci_newgame();
    EXPECT_EQ(tt.date, 0u);
    for (int k = 0; k < 3; k++) EXPECT_FALSE(probe(key(k)).hit);
    EXPECT_EQ(tt.used, 0u);
}
