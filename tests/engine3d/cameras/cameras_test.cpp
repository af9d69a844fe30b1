// Projection, camera placement, moves and turns, the ground and world-box
// constraint, the target camera and the follow update.
#include "camfixture.h"

#include "platform/d3d9/glwindow.h"

#include <QGuiApplication>
#include <cmath>

namespace {

// Checks the engine's cameras by setting up fields of a camera, calling one engine method and
// comparing the resulting position, rotation or matrices with values worked out by hand. Most
// tests take a fresh engine from the fixture and work on its current camera through Cam(). Steps
// depend on the camera's Speed times the engine's SmoothFrameTime, so tests that move or turn set
// both first. Within a test the calls build on each other: a move starts where the last one ended.
constexpr float Pi = 3.14159265f;

// An eps of 0 demands exact equality, used where a value should be copied and not computed.
void ExpectVec(const D3DVECTOR& a, const D3DVECTOR& b, float eps, const char* what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST_F(CameraEngineTest, SetCameraPositionOnlyForCamerasOfTheList) {
    engine->AddCamera();  // two cameras: 0 current, 1
    struct Case {
        // With two cameras, 2 is the first index past the end. Index 1 is not the current camera
        // but must still be set.
        std::int32_t index;
        bool changes;
    } cases[] = {{-1, false}, {2, false}, {100, false}, {0, true}, {1, true}};
    for (const Case& c : cases) {
        // Both cameras are reset for each case, so a change left from an earlier case cannot pass
        // for a new one.
        for (TKamera* k : engine->Cameras) {
            k->Position = TD3DVector(1, 2, 3);
            k->PreviousPosition = TD3DVector(0, 0, 0);
        }
        engine->SetCameraPosition(c.index, D3DVECTOR{7, 8, 9}, true);
        for (std::size_t i = 0; i < engine->Cameras.size(); ++i) {
            const bool target = c.changes && std::int32_t(i) == c.index;
            const TKamera& k = *engine->Cameras[i];
            ExpectVec(k.Position, target ? TD3DVector(7, 8, 9) : TD3DVector(1, 2, 3), 0,
                      "position");
            // The camera that changes must hand its old position (1, 2, 3) on to PreviousPosition;
            // the other keeps zeros.
            ExpectVec(k.PreviousPosition, target ? TD3DVector(1, 2, 3) : TD3DVector(0, 0, 0), 0,
                      "previous position");
        }
    }
}

TEST_F(CameraEngineTest, ProjectionTakesTheAspectOfTheView) {
    engine->SetProjection(0.2f, 150.0f, 0.2617994f);
    // The angle is the full vertical field of view, 15 degrees in radians, so half of it enters
    // the tangent: yScale is about 7.596 and _11 half of that, 3.798.
    const float yScale = 1.0f / std::tan(0.2617994f / 2);
    EXPECT_NEAR(engine->Projection._22, yScale, 1e-4);
    EXPECT_NEAR(engine->Projection._11, yScale / 2.0f, 1e-4);  // 200 / 100
    EXPECT_NEAR(engine->Projection._33, 150.0f / (150.0f - 0.2f), 1e-5);
    // GetViewSize fills in only right and bottom; the 5 and 6 show that left and top are left as
    // they were.
    RECT r{5, 6, 0, 0};
    engine->GetViewSize(r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    // The projection must also reach the device, not just the engine's own copy.
    D3DXMATRIX device;
    engine->Device->GetTransform(D3DTS_PROJECTION, &device);
    EXPECT_EQ(device._11, engine->Projection._11);
}

// With a render control the view is the control's size.
TEST(CameraWindow, ControlOfTwiceItsHeightGivesAspectTwo) {
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so both are
    // locals declared before it.
    int argc = 1;
    char arg0[] = "engine3d_cameras_tests";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    // This test does not use the fixture, so it selects the null device before Init and undoes
    // that itself at the end.
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    GLWindow window;
    window.resize(200, 100);
    auto* engine = new TEngine();
    engine->Init(&window);
    ASSERT_TRUE(engine->Initialised);
    RECT r{};
    engine->GetViewSize(r);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    // _22 / _11 is the aspect ratio: 200 / 100 = 2, whatever the field of view.
    EXPECT_NEAR(engine->Projection._22 / engine->Projection._11, 2.0f, 1e-5);
    delete engine;
    GameEngine = nullptr;
    D3D9UseNullDevice(nullptr);
}

// The view built from the camera's axes is the one LookAt builds for the
// same eye and direction; the frustum follows it.
TEST_F(CameraEngineTest, ViewMatchesLookAtAndRefreshesTheFrustum) {
    engine->MoveCamera(D3DVECTOR{3, 4, -5}, D3DVECTOR{0.3f, 1.1f, 0}, true);
    const TKamera& c = Cam();
    // Look is a direction, so adding it to the position gives the point that LookAt needs.
    const TD3DVector at = c.Position + c.Look;
    D3DXMATRIX look;
    D3DXMatrixLookAtLH(&look, &c.Position, &at, &c.Up);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(engine->View(r, k), look(r, k), 1e-5) << r << k;
    TFrustumPlanes planes;
    // The expected planes come from the LookAt matrix, so planes left over from before the move
    // would not match.
    ExtractFrustumPlanes(look, engine->Projection, planes);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(engine->FrustumPlanes[i].x, planes[i].x, 1e-4);
        EXPECT_NEAR(engine->FrustumPlanes[i].w, planes[i].w, 1e-3);
    }
    // A point straight ahead is inside, one behind the camera is not.
    EXPECT_TRUE(engine->PointInFrustum(c.Position + c.Look * 10));
    EXPECT_FALSE(engine->PointInFrustum(c.Position - c.Look * 10));
}

TEST_F(CameraEngineTest, TurnsAndMovesScaleWithSpeedAndFrameTime) {
    TKamera& c = Cam();
    c.Speed = 5.0f;
    engine->SmoothFrameTime = 0.02;
    engine->RotateCamera(3);
    // A turn is 0.1 x Speed x frame time: 0.1 x 5 x 0.02 = 0.01 radians.
    EXPECT_NEAR(c.Rotation.y, 0.01f, 1e-6);
    engine->RotateCamera(1);
    EXPECT_NEAR(c.Rotation.x, 0.01f, 1e-6);
    engine->RotateCamera(6);
    EXPECT_NEAR(c.Rotation.z, -0.01f, 1e-6);
    engine->RotateCamera(9);  // nothing
    EXPECT_NEAR(c.Rotation.y, 0.01f, 1e-6);

    // Clears the turns made above, so that forward is exactly +z and left is -x in the moves
    // below.
    engine->SetCurrentCameraRotation(D3DVECTOR{0, 0, 0}, true);
    engine->SetCurrentCameraPosition(D3DVECTOR{0, 1, 0}, true);
    engine->MoveCameraDir(1);  // forward: +z, 5 x 0.02
    ExpectVec(c.Position, TD3DVector(0, 1, 0.1f), 1e-6, "forward");
    ExpectVec(c.PreviousPosition, TD3DVector(0, 1, 0), 0, "previous");
    engine->MoveCameraDir(3);  // left
    ExpectVec(c.Position, TD3DVector(-0.1f, 1, 0.1f), 1e-6, "left");
    engine->MoveCameraDir(5);  // up
    ExpectVec(c.Position, TD3DVector(-0.1f, 1.1f, 0.1f), 1e-6, "up");
}

TEST_F(CameraEngineTest, WorldBoxStopsTheCameraAtItsEdge) {
    TKamera& c = Cam();
    engine->MoveCamera(D3DVECTOR{9999, 1, 0}, D3DVECTOR{0, Pi / 2, 0}, true);  // looking along +x
    c.Speed = 500.0f;
    engine->SmoothFrameTime = 1.0;
    engine->MoveCameraDir(1);
    // The step is 500 x 1, which would end at 10499; the box cuts it to exactly 10000.
    EXPECT_EQ(c.Position.x, 10000.0f);
    EXPECT_TRUE(engine->PointInWorldBox(c.Position));
    D3DVECTOR below{0, -100.5f, 0};
    // ConstrainCamera corrects its argument in place and returns whether it had to change it.
    EXPECT_TRUE(engine->ConstrainCamera(below));
    EXPECT_EQ(below.y, -100.0f);
    D3DVECTOR inside{1, 2, 3};
    EXPECT_FALSE(engine->ConstrainCamera(inside));
}

TEST_F(CameraEngineTest, GroundConstraints) {
    AddTerrain(-10, 10, -10, 10, 5.0f);
    TKamera& c = Cam();
    c.TargetKind = 9;

    // A free camera below the ground of a terrain target is lifted and stops.
    c.Position = TD3DVector(0, 3, 0);
    // Speed and command start non-zero so that the stop can be seen.
    c.Speed = 4;
    c.MoveCommand = 1;
    EXPECT_TRUE(engine->ConstrainCamera(c.Position));
    EXPECT_FLOAT_EQ(c.Position.y, 5.0f + c.MinGroundClearance);
    EXPECT_EQ(c.Speed, 0);
    EXPECT_EQ(c.MoveCommand, 0);
    // High enough: left alone.
    c.Position = TD3DVector(0, 7, 0);
    EXPECT_FALSE(engine->ConstrainCamera(c.Position));

    // A walking camera that steps off the last terrain goes back.
    c.Mode = 2;
    c.GroundHeight = 1.7f;
    engine->MoveCamera(D3DVECTOR{9.95f, 6.7f, 0}, D3DVECTOR{0, Pi / 2, 0}, true);
    // The constraint above set Speed to 0, so it is set again; otherwise the camera would not
    // step. The step is 5 x 0.02 = 0.1.
    c.Speed = 5;
    engine->SmoothFrameTime = 0.02;
    engine->MoveCameraDir(1);  // to x = 10.05, off the terrain
    ExpectVec(c.Position, TD3DVector(9.95f, 6.7f, 0), 1e-5, "walked back");
    // On the terrain it walks at its height above the ground.
    engine->MoveCamera(D3DVECTOR{0, 20, 0}, D3DVECTOR{0, Pi / 2, 0}, true);
    engine->MoveCameraDir(1);
    // The camera starts at height 20 and is brought down to 6.7, so walking lowers it as well as
    // lifting it.
    EXPECT_NEAR(c.Position.y, 5.0f + 1.7f, 1e-5);

    // Without a terrain target, GroundHeight keeps it above any ground.
    c.Mode = 0;
    c.TargetKind = 0;
    c.Position = TD3DVector(1, 2, 1);
    EXPECT_TRUE(engine->ConstrainCamera(c.Position));
    EXPECT_FLOAT_EQ(c.Position.y, 5.0f + 1.7f);
}

// A target camera places itself from its target object and follows it only
// when it moved by more than 0.001.
TEST_F(CameraEngineTest, TargetCameraFollowsItsObject) {
    auto* object = new TRecordingD3DObject(-1, D3DVECTOR{2, 0, 3}, D3DVECTOR{0, 0, 0}, 0, 0);
    engine->D3DObjects.push_back(object);
    // The start point differs from the object's position, so the check below shows that the object
    // wins.
    const D3DVECTOR start{0, 0, 0};
    engine->CenterCameraOn(1, &start, 2.0f, 50.0f, 100000);
    TKamera& c = Cam();
    EXPECT_EQ(c.Mode, 1);
    EXPECT_EQ(c.TargetKind, 1);
    EXPECT_EQ(c.TargetIndex, 0);
    ExpectVec(c.TargetPoint, TD3DVector(2, 0, 3), 1e-6, "centred on the object");

    struct Case {
        float shift;
        bool follows;
    } cases[] = {{0.0005f, false}, {0.002f, true}};
    // The shifts add up: the first leaves the object 0.0005 ahead of the target point, so in the
    // second it is 0.0025 away, still clearly over the limit.
    for (const Case& k : cases) {
        const TD3DVector before = c.TargetPoint;
        const TD3DVector rotation = c.Rotation;
        object->SetPosition(object->Position + TD3DVector(k.shift, 0, 0));
        engine->CenterCameraOnPosition();
        EXPECT_EQ(!(c.TargetPoint == before), k.follows) << k.shift;
        if (k.follows) {
            EXPECT_NEAR(c.TargetPoint.x, object->Position.x, 1e-6);
            // The camera has to turn to keep facing a target that moved sideways.
            EXPECT_FALSE(c.Rotation == rotation);
        }
    }
    // An id that names nothing clears the target object.
    engine->CenterCameraOn(1, nullptr, 2.0f, 50.0f, -1);
    EXPECT_EQ(c.TargetKind, 0);
    EXPECT_EQ(c.TargetIndex, -1);
}

TEST_F(CameraEngineTest, FollowingCameraOrbitsAndKeepsItsDistance) {
    TKamera& c = Cam();
    c.Mode = 1;
    c.TargetPoint = TD3DVector(1, 0, 2);
    c.MinDistance = 1.0f;
    c.MaxDistance = 100.0f;
    // The camera is 10 behind the target on the ground plane and 5 above it, so it is about 11.18
    // away and its yaw starts at 0.
    engine->SetCurrentCameraPosition(D3DVECTOR{1, 5, -8}, true);
    ASSERT_TRUE(engine->UpdateCameraFollow(0));
    // Distance between the unit vector towards the target and Look; 0 means the camera faces the
    // target exactly.
    auto lookError = [&] { return VecLength(VecNormalize(c.TargetPoint - c.Position) - c.Look); };
    EXPECT_LT(lookError(), 1e-4);

    c.Speed = 5.0f;
    engine->SmoothFrameTime = 0.1;
    for (std::uint8_t move : {3, 3, 4, 3, 3, 3}) {
        ASSERT_TRUE(engine->UpdateCameraFollow(move));
        // Distance from the target on the ground plane only; orbiting must keep both this and the
        // height.
        const float h = std::hypot(c.Position.x - 1, c.Position.z - 2);
        EXPECT_NEAR(h, 10.0f, 1e-4);
        EXPECT_NEAR(c.Position.y, 5.0f, 1e-5);
        EXPECT_LT(lookError(), 1e-4);
        EXPECT_EQ(c.LastMoveCommand, move);
    }
    // Five moves of 3 less one of 4 leave four steps of 0.05 radians, 0.2 in all.
    EXPECT_NEAR(c.Rotation.y, 0.1f * 5 * 0.1f * 4, 1e-4);  // four left, one right

    // Moving in stops at MinDistance.
    for (int i = 0; i < 30; ++i) engine->UpdateCameraFollow(1);  // steps of 0.5
    // Thirty steps of 0.5 would cover 15, more than the distance of about 11.18, so the camera
    // must have been held at MinDistance and not passed through the target.
    EXPECT_GE(VecLength(c.Position - c.TargetPoint), c.MinDistance - 1e-4f);
    EXPECT_LT(VecLength(c.Position - c.TargetPoint), c.MinDistance + 1e-3f);
    EXPECT_LT(lookError(), 1e-3);

    // A free camera does not follow.
    c.Mode = 0;
    EXPECT_FALSE(engine->UpdateCameraFollow(0));
}

TEST_F(CameraEngineTest, CameraStraightAboveItsTargetStaysFinite) {
    TKamera& c = Cam();
    c.Mode = 1;
    c.MinDistance = 1;
    c.MaxDistance = 100;
    c.TargetPoint = TD3DVector(2, 0, 2);
    c.Rotation = TD3DVector(0.2f, 0.7f, 0);
    // Straight above there is no horizontal direction to take a yaw from. The second case is also
    // closer than MinDistance, and in the third the camera sits on the target, so there is no
    // direction at all.
    struct Case {
        TD3DVector position;
    } cases[] = {{{2, 10, 2}}, {{2, 0.5f, 2}}, {{2, 0, 2}}};
    for (const Case& k : cases) {
        c.Position = k.position;
        c.Rotation.y = 0.7f;
        ASSERT_TRUE(engine->UpdateCameraFollow(0));
        EXPECT_FALSE(std::isnan(c.Rotation.x) || std::isnan(c.Rotation.y));
        // With no yaw to compute, the old one must stay, while the pitch goes to a quarter turn,
        // straight down.
        EXPECT_FLOAT_EQ(c.Rotation.y, 0.7f);
        EXPECT_NEAR(c.Rotation.x, Pi / 2, 1e-6);
        for (int r = 0; r < 4; ++r)
            for (int k2 = 0; k2 < 4; ++k2) EXPECT_FALSE(std::isnan(engine->View(r, k2)));
    }
}

}  // namespace
