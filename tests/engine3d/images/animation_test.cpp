// Cell animations: the frames each mode steps through, the step timing, and
// the cell of a frame in the texture's grid and in a sprite strip.
#include "imagefixture.h"

#include "platform/base/pascal.h"

#include <set>
#include <vector>

namespace {

using AnimationTest = ImageTest;

// Speed 100 at 30 frames per second: one step on every update.
TEST_F(AnimationTest, ModesStepThroughTheirFrames) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::int8_t speed;
        std::int16_t frames, start;
        std::vector<int> seen;             // the start frame, then after each update
        std::vector<std::uint8_t> states;  // after each update
    } cases[] = {
        {"loop from 1", AnimLoop, 100, 4, 1, {1, 2, 3, 1, 2, 3}, {3, 3, 0, 3, 3}},
        {"ping-pong", AnimPingPong, 100, 4, 0, {0, 1, 2, 3, 2, 1, 0, 1}, {5, 5, 5, 4, 4, 4, 5}},
        {"once, then ended", AnimOnceForward, 100, 3, 0, {0, 1, 2, 2, 2}, {3, 3, 1, 1}},
        {"once, then held", AnimOnceForwardHold, 100, 3, 0, {0, 1, 2, 2}, {3, 3, 2}},
        {"backwards to the start", AnimOnceBackward, 100, 4, 1, {3, 2, 1, 1}, {3, 3, 1}},
        {"random of two alternates", AnimRandom, 100, 2, 0, {0, 1, 0, 1, 0, 1}, {3, 3, 3, 3, 3}},
        {"random of one stays", AnimRandom, 100, 1, 0, {0, 0, 0}, {3, 3}},
        {"speed 0 never steps", AnimLoop, 0, 4, 0, {0, 0, 0, 0}, {3, 3, 3}},
        {"still", AnimStill, 100, 4, 2, {2, 2, 2}, {3, 3}},
    };
    engine->FrameTime = 1.0 / 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnimation a(std::int16_t(cells), c.frames, 4, 1);
        a.SetMode(c.mode);
        a.SetSpeed(c.speed);
        a.Start(c.start);
        std::vector<int> seen{a.GetFrame()};
        std::vector<std::uint8_t> states;
        for (std::size_t k = 1; k < c.seen.size(); ++k) {
            states.push_back(a.Update());
            seen.push_back(a.GetFrame());
            if (c.mode != AnimStill) {
                EXPECT_EQ(a.Changed, seen[k] != seen[k - 1]);
            }
        }
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(states, c.states);
    }
}

// At most one step a frame, and the rest of the time is dropped: at 30 a
// second one frame's time is not above 1/30, so 30 cells a second step every
// second frame.
TEST_F(AnimationTest, StepsFollowTheSpeedUpToTheFrameRate) {
    struct Case {
        std::int8_t speed;
        double fps;
        std::set<int> gaps;  // updates from one step to the next
    } cases[] = {{5, 60, {12, 13}}, {100, 30, {1}}, {30, 30, {2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.speed) << " at " << c.fps);
        engine->FrameTime = 1.0 / c.fps;
        TAnimation a(std::int16_t(cells), 100, 10, 10);
        a.SetMode(AnimLoop);
        a.SetSpeed(c.speed);
        std::set<int> gaps;
        int last = 0;
        for (int n = 1; n <= 120; ++n) {
            const int before = a.GetFrame();
            a.Update();
            if (a.GetFrame() == before) continue;
            if (last > 0) gaps.insert(n - last);
            last = n;
        }
        ASSERT_FALSE(gaps.empty());
        for (int gap : gaps) EXPECT_TRUE(c.gaps.count(gap)) << gap;
    }
}

TEST_F(AnimationTest, CellsOfTheGridAndOfTheStrip) {
    TAnimation a(std::int16_t(cells), 8, 4, 2);
    EXPECT_EQ(a.TextureWidth, 256);
    EXPECT_EQ(a.CellWidth, 64);
    EXPECT_EQ(a.CellHeight, 32);
    a.Start(5);
    std::int32_t column = -1, row = -1;
    a.GetCellPos(column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    a.Start(3);
    RECT r{};
    a.GetCellRect(r);
    EXPECT_EQ(r.left, 192);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 256);
    EXPECT_EQ(r.bottom, 64);
}

TEST_F(AnimationTest, TexturesGridsAndFramesOutOfRange) {
    EXPECT_THROW(TAnimation(-1, 4, 1, 1), RangeError);
    EXPECT_THROW(TAnimation(std::int16_t(engine->Textures.size()), 4, 1, 1), RangeError);
    EXPECT_THROW(TAnimation(std::int16_t(cells), 4, 0, 1), RangeError);
    EXPECT_THROW(TAnimation(std::int16_t(cells), 4, 1, 0), RangeError);
    TAnimation a(std::int16_t(cells), 300, 4, 1);
    EXPECT_THROW(a.Start(128), RangeError);
    a.SetMode(AnimOnceBackward);
    EXPECT_THROW(a.Start(0), RangeError);  // its last frame, 299, is no frame number
    // SetTexture ignores what names no texture.
    a.SetTexture(-1);
    a.SetTexture(999);
    EXPECT_EQ(a.GetTexture(), cells);
}

}  // namespace
