// The per-frame update on a hand-driven clock: frame statistics, keys,
// wheel and drags as camera commands, speed decay and the fixed-step physics.
#include "camfixture.h"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// Counts collision passes: two overlapping static spheres give one call of
// the near callback per physics step.
int nearCalls = 0;
bool nearThrows = false;
void CountingNear(void*, dGeomID, dGeomID) {
    ++nearCalls;
    if (nearThrows) throw std::runtime_error("near callback failed");
}

class UpdateTest : public CameraEngineTest {
protected:
    void SetUp() override {
        CameraEngineTest::SetUp();
        nearCalls = 0;
        nearThrows = false;
    }
    void TearDown() override {
        if (a) dGeomDestroy(a);
        if (b) dGeomDestroy(b);
        CameraEngineTest::TearDown();
    }
    void MakeWorld() {
        CreatePhysicsWorld(engine->Physics);
        engine->World = engine->Physics.World;
        engine->Space = engine->Physics.Space;
        a = dCreateSphere(engine->Space, 1);
        b = dCreateSphere(engine->Space, 1);
        dGeomSetPosition(b, 0.5, 0, 0);
        engine->ContactCallback = CountingNear;
    }
    // Steps run by one frame of the given length.
    int StepsOf(double seconds) {
        const int before = nearCalls;
        Frame(seconds);
        return nearCalls - before;
    }
    dGeomID a = nullptr, b = nullptr;
};

TEST_F(UpdateTest, PhysicsRunsInFixedSteps) {
    MakeWorld();
    struct Case {
        const char* name;
        std::vector<double> frames;
        std::vector<int> steps;
        double carried;
    } cases[] = {
        {"long frame clamped", {0.1}, {1}, 0.02},
        {"short frames add up",
         {0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01},
         {0, 0, 1, 0, 0, 1, 0, 0, 1, 0},
         0.01},
        {"two long frames", {0.05, 0.05}, {1, 2}, 0.01},
    };
    for (const Case& c : cases) {
        engine->PhysicsAccumulator = 0;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(StepsOf(c.frames[i]), c.steps[i]) << c.name << " frame " << i;
        EXPECT_NEAR(engine->PhysicsAccumulator, c.carried, 1e-6) << c.name;
    }
}

// A failing near callback drops the time of its frames, so that a working
// one afterwards does not run a burst of steps.
TEST_F(UpdateTest, FailingNearCallbackDropsItsFrames) {
    MakeWorld();
    int updates = 0;
    static int* counter = nullptr;
    counter = &updates;
    engine->OnUpdate = [] { ++*counter; };
    nearThrows = true;
    for (int i = 0; i < 100; ++i) Frame(0.05);
    EXPECT_EQ(updates, 100);  // the frame goes on
    EXPECT_EQ(engine->PhysicsAccumulator, 0);
    nearThrows = false;
    const int steps = StepsOf(0.05);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 2);
    EXPECT_LE(StepsOf(0.05), 2);
    // No world: nothing to step.
    engine->World = nullptr;
    EXPECT_EQ(StepsOf(0.05), 0);
}

// Keys, wheel and drags for one frame of 0.02 s from rest; the camera's
// move shows which command it got (speed 5 less one decay of 15 x 0.02).
TEST_F(UpdateTest, InputBecomesCameraCommands) {
    const float step = (5.0f - 15.0f * 0.02f) * 0.02f;
    struct Case {
        const char* name;
        std::function<void()> input;
        TD3DVector move;  // in camera axes: right, up, forward
        std::function<bool()> after;
    } cases[] = {
        {"up and down arrows: up wins",
         [] { CameraKeys[0] = CameraKeys[1] = true; },
         {0, 0, 1},
         [] { return CameraKeys[0] && !CameraKeys[1]; }},
        {"down arrow", [] { CameraKeys[1] = true; }, {0, 0, -1}, [] { return !CameraKeys[0]; }},
        {"wheel away",
         [] { MouseState.Wheel = 120; },
         {0, 0, 1},
         [] { return MouseState.Wheel == 0; }},
        {"wheel toward",
         [] { MouseState.Wheel = -120; },
         {0, 0, -1},
         [] { return MouseState.Wheel == 0; }},
        {"letter A", [] { CameraKeys[4] = true; }, {0, 1, 0}, [] { return true; }},
        {"drag right",
         [] {
             MouseState.RightDown = true;
             MouseState.PrevX = 10, MouseState.PrevY = 10;
             MouseState.X = 15, MouseState.Y = 12;
         },
         {1, 0, 0},
         [] { return MouseState.PrevX == 15 && MouseState.PrevY == 12; }},
        {"drag of one pixel",
         [] {
             MouseState.RightDown = true;
             MouseState.PrevX = 10, MouseState.PrevY = 10;
             MouseState.X = 11, MouseState.Y = 11;
         },
         {0, 0, 0},
         [] { return true; }},
        {"drag up with the left button",
         [] {
             MouseState.RightDown = MouseState.LeftDown = true;
             MouseState.PrevX = 10, MouseState.PrevY = 10;
             MouseState.X = 11, MouseState.Y = 4;
         },
         {0, 1, 0},
         [] { return true; }},
        {"drag up",
         [] {
             MouseState.RightDown = true;
             MouseState.PrevX = 10, MouseState.PrevY = 10;
             MouseState.X = 11, MouseState.Y = 4;
         },
         {0, 0, 1},
         [] { return true; }},
    };
    for (const Case& c : cases) {
        TKamera& cam = Cam();
        engine->MoveCamera(D3DVECTOR{0, 5, 0}, D3DVECTOR{0, 0.4f, 0}, true);
        cam.Speed = 0;
        for (bool& k : CameraKeys) k = false;
        MouseState = TMouseState{};
        Frame(0.02);  // settles the smoothed frame time
        ASSERT_NEAR(engine->SmoothFrameTime, 0.02, 1e-9);
        cam.Speed = 0;
        engine->MoveCamera(D3DVECTOR{0, 5, 0}, D3DVECTOR{0, 0.4f, 0}, true);
        const TD3DVector right = cam.Right, up = cam.Up, look = cam.Look;
        c.input();
        Frame(0.02);
        const TD3DVector d = cam.Position - TD3DVector(0, 5, 0);
        EXPECT_NEAR(VecDot(d, right), c.move.x * step, 1e-5) << c.name;
        EXPECT_NEAR(VecDot(d, up), c.move.y * step, 1e-5) << c.name;
        EXPECT_NEAR(VecDot(d, look), c.move.z * step, 1e-5) << c.name;
        EXPECT_TRUE(c.after()) << c.name;
        EXPECT_EQ(cam.MoveCommand, 0) << c.name;
    }
}

TEST_F(UpdateTest, SpeedRunsDownAfterTheKeys) {
    TKamera& cam = Cam();
    Frame(0.02);
    CameraKeys[3] = true;  // right arrow: turn 3 for a free camera
    const float yaw = cam.Rotation.y;
    Frame(0.02);
    EXPECT_NEAR(cam.Speed, 5.0f - 15.0f * 0.02f, 1e-5);  // no move command: one decay
    EXPECT_NEAR(cam.Rotation.y - yaw, 0.1f * cam.Speed * 0.02f, 1e-6);
    CameraKeys[3] = false;
    // Neither command: the move and the turn step each take one decay.
    Frame(0.02);
    EXPECT_NEAR(cam.Speed, 5.0f - 3 * 15.0f * 0.02f, 1e-5);
    for (int i = 0; i < 10; ++i) Frame(0.02);
    EXPECT_EQ(cam.Speed, 0);
}

// A following camera orbits on the side arrows and glides on in its last
// direction while it slows down.
TEST_F(UpdateTest, FollowingCameraOrbitsAndGlides) {
    TKamera& cam = Cam();
    cam.Mode = 1;
    cam.TargetPoint = TD3DVector(0, 0, 0);
    cam.MinDistance = 1;
    cam.MaxDistance = 100;
    engine->SetCurrentCameraPosition(D3DVECTOR{0, 4, -6}, true);
    Frame(0.02);
    ASSERT_TRUE(engine->UpdateCameraFollow(0));
    CameraKeys[2] = true;  // left arrow: orbit left
    float yaw = cam.Rotation.y;
    Frame(0.02);
    EXPECT_EQ(cam.LastMoveCommand, 3);
    EXPECT_NEAR(cam.Rotation.y - yaw, 0.1f * cam.Speed * 0.02f, 1e-5);
    CameraKeys[2] = false;
    for (int i = 0; i < 3; ++i) {
        yaw = cam.Rotation.y;
        Frame(0.02);
        EXPECT_GT(cam.Rotation.y, yaw) << i;  // still gliding left
        EXPECT_NEAR(std::hypot(cam.Position.x, cam.Position.z), 6.0f, 1e-4);
    }
    for (int i = 0; i < 10; ++i) Frame(0.02);
    EXPECT_EQ(cam.Speed, 0);
    yaw = cam.Rotation.y;
    Frame(0.02);
    EXPECT_EQ(cam.Rotation.y, yaw);
}

TEST_F(UpdateTest, FrameStatisticsAndTheLowFrameRateCall) {
    static std::vector<int> calls;
    static int checks = 0;
    calls.clear();
    checks = 0;
    engine->OnLowFrameRate = [](float fps) {
        EXPECT_NEAR(fps, 4.0f, 1e-4);
        calls.push_back(checks + 1);  // inside the check not yet counted
    };
    double last = engine->LastFpsTime;
    for (int frame = 0; frame < 4 * 30; ++frame) {
        EngineClockTest::AdvanceManual(0.25);
        engine->UpdateFrameStatistics();
        // The first frame only starts the second count.
        if (last != 0 && engine->LastFpsTime != last) ++checks;
        last = engine->LastFpsTime;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], 22);
    EXPECT_NEAR(engine->FPS, 4.0f, 1e-4);
    EXPECT_NEAR(engine->TotalTime, 30.0, 1e-6);

    // Without the procedure the counter stays.
    engine->OnLowFrameRate = nullptr;
    engine->LowFpsChecks = 3;
    for (int frame = 0; frame < 40; ++frame) {
        EngineClockTest::AdvanceManual(0.25);
        engine->UpdateFrameStatistics();
    }
    EXPECT_EQ(engine->LowFpsChecks, 3);
}

TEST_F(UpdateTest, SmoothFrameTimeFallsBackAfterAJump) {
    struct Step {
        double frame, smooth;
    } steps[] = {
        {0.2, 0.2},   {0.2, 0.2},
        {0.2, 0.2},   {0.3, 0.225},  // the mean while it stays near the frame time
        {0.01, 0.01},                // the mean 0.182 is too far off: the frame time
    };
    for (const Step& st : steps) {
        EngineClockTest::AdvanceManual(st.frame);
        engine->UpdateFrameStatistics();
        EXPECT_NEAR(engine->FrameTime, st.frame, 1e-9);
        EXPECT_NEAR(engine->SmoothFrameTime, st.smooth, 1e-9) << st.frame;
    }
}

}  // namespace
