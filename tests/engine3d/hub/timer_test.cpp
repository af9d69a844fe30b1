// The engine timer's modes on both clock branches, driven by hand.
#include "hubfixture.h"

namespace {

class TimerTest : public NullEngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TimerTest, ModeTable) {
    const bool counter = GetParam();
    EngineClockTest::SetPerformanceCounter(counter);
    EngineClockTest::SetManual(true);
    EngineClockTest::SetManualSeconds(10.0);
    TEngine& e = Make();
    struct Step {
        double advance;
        std::uint8_t mode;
        double expected;
    } steps[] = {
        {0, 0, 0},      {0, 1, 0},   {0, 2, 0}, {1.0, 6, 1.0},  // application time
        {0, 5, 11.0},                                           // absolute time
        {0, 3, 0},                                              // stop at 11
        {2.0, 5, 13.0},                                         // the live clock while stopped
        {0, 6, 1.0},                                            // the stop time
        {0, 4, 0},      {0, 6, 1.1},  // advance: the stop time moves on by 0.1 s
        {0, 2, 0},                    // start: the stopped 1.9 s are left out
        {0.5, 6, 1.6},  {0, 7, 0.5},  // elapsed since the start
        {0, 7, 0.0},                  // twice in a row: nothing elapsed
        {0, 9, 0},                    // other modes do nothing
    };
    for (const auto& s : steps) {
        EngineClockTest::AdvanceManual(s.advance);
        EXPECT_NEAR(e.GetTime(s.mode), s.expected, 1e-6)
            << "mode " << int(s.mode) << " at " << (counter ? "counter" : "milliseconds");
    }
    EXPECT_EQ(e.Timer.UsingQPF, counter);
    EXPECT_DOUBLE_EQ(e.GetFrameTime(), 13.5);
}

TEST_P(TimerTest, ElapsedTwiceOnTheLiveClockIsSmall) {
    EngineClockTest::SetPerformanceCounter(GetParam());
    TEngine& e = Make();
    e.GetTime(0);
    e.GetTime(1);
    e.GetTime(2);
    e.GetTime(7);
    double second = e.GetTime(7);
    EXPECT_GE(second, 0.0);
    EXPECT_LT(second, 1.0);
}

INSTANTIATE_TEST_SUITE_P(BothClocks, TimerTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Counter" : "Milliseconds"; });

TEST(TimerInit, InitStartsTheTimerOnTheNullDevice) {
    EngineClockTest::Reset();
    D3D9NullSettings s;
    D3D9UseNullDevice(&s);
    EngineClockTest::SetManual(true);
    EngineClockTest::SetManualSeconds(100);
    auto* e = new TEngine();
    e->Init(nullptr);
    EngineClockTest::AdvanceManual(0.25);
    EXPECT_NEAR(e->GetTime(6), 0.25, 1e-9);
    delete e;
    GameEngine = nullptr;
    D3D9UseNullDevice(nullptr);
    EngineClockTest::Reset();
}

}  // namespace
