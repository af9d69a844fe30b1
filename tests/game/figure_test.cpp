// TFigur on the null-device engine: timed moves with their notices, the
// overshoot rule, scale, the threat blink, the rigid body.
#include <cmath>

#include "engine3d/core/enginetimer.h"
#include "engine3d/core/physics.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/terrain.h"
#include "figure_fixture.h"
#include "game/environment.h"
#include "game/figure_models.h"
#include "game/options.h"

using namespace game;

namespace {

struct TNotice {
    int Figure;
    TBoardPos Cell;
    bool Moving;
};
std::vector<TNotice> NearNotices, ArriveNotices;

void RecordNear(int figure, TBoardPos cell) {
    NearNotices.push_back({figure, cell, Figures[std::size_t(figure)]->IsMoving()});
}
void RecordArrive(int figure, TBoardPos cell) {
    ArriveNotices.push_back({figure, cell, Figures[std::size_t(figure)]->IsMoving()});
}

float Distance(const D3DVECTOR& a, const D3DVECTOR& b) {
    const TD3DVector d = TD3DVector(a) - TD3DVector(b);
    return D3DXVec3Length(&d);
}

class FigureMoveTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        WriteStaticModels();
        NearNotices.clear();
        ArriveNotices.clear();
    }
    // A white pawn of set 2 on its square, with the recording notices.
    TFigur& Pawn(TBoardPos home) {
        TFigur& f = Add(0, 1, home);
        EXPECT_TRUE(CreateFigureModel(f.Index, 2, 0, 1));
        f.OnNear = RecordNear;
        f.OnArrive = RecordArrive;
        return f;
    }
};

}  // namespace

// The move ends on the target square's centre; OnNear fires once before the
// arrival, OnArrive once after it, both with board coordinates (the grid
// cell less the layout's offset).
TEST_F(FigureMoveTest, MoveToCellArrivesWithOneNearAndOneArrival) {
    struct Case {
        TPos Offset;
        TBoardPos From, To;
        float Speed;
    } cases[] = {
        {{0, 0}, {4, 6}, {4, 4}, -1}, {{1, 1}, {2, 5}, {5, 2}, -1}, {{0, 0}, {0, 7}, {0, 0}, 2.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.To.X) + "," + std::to_string(c.To.Y));
        Figures.clear();
        NearNotices.clear();
        ArriveNotices.clear();
        BoardLayout.CellOffset = c.Offset;
        TFigur& f = Pawn(c.From);
        const TBoardPos grid{c.To.X + c.Offset.X, c.To.Y + c.Offset.Y};
        const TD3DVector target = SquareCentre(grid.X, grid.Y);
        f.MoveToCell(grid, true, c.Speed);
        ASSERT_TRUE(f.IsMoving());
        int frames = 0;
        while (f.IsMoving() && frames < 2000) {
            Step();
            ++frames;
        }
        EXPECT_LT(frames, 2000);
        ASSERT_EQ(NearNotices.size(), 1u);
        EXPECT_TRUE(NearNotices[0].Moving);
        EXPECT_EQ(NearNotices[0].Cell, c.To);
        ASSERT_EQ(ArriveNotices.size(), 1u);
        EXPECT_FALSE(ArriveNotices[0].Moving);
        EXPECT_EQ(ArriveNotices[0].Figure, f.Index);
        EXPECT_EQ(ArriveNotices[0].Cell, c.To);
        EXPECT_EQ(f.GetBoardPos(), c.To);
        EXPECT_LT(Distance(f.GetPosition(), target), 1e-4f);
        EXPECT_LT(Distance(Model(f)->Position, target), 1e-4f);
        Step(10);
        EXPECT_EQ(NearNotices.size(), 1u);
        EXPECT_EQ(ArriveNotices.size(), 1u);
    }
}

// A step that passes the target ends on it exactly in that frame and arrives
// in the next; a figure without OnNear is never notified near the target.
TEST_F(FigureMoveTest, OvershootEndsOnTheTargetAndArrivesNextFrame) {
    TFigur& f = Pawn({4, 6});
    f.OnNear = nullptr;
    const TD3DVector target = SquareCentre(4, 5);
    f.MoveToCell({4, 5}, false, 100.0f);
    Step();
    EXPECT_TRUE(f.IsMoving());
    EXPECT_TRUE(ArriveNotices.empty());
    EXPECT_EQ(f.GetPosition(), target);
    Step();
    EXPECT_FALSE(f.IsMoving());
    ASSERT_EQ(ArriveNotices.size(), 1u);
    EXPECT_EQ(ArriveNotices[0].Cell, (TBoardPos{4, 5}));
    EXPECT_TRUE(NearNotices.empty());
}

// Paused, a moving figure stands; resumed it goes on. A move to a free point
// reports (-1, -1) less the offset.
TEST_F(FigureMoveTest, PausedMoveStandsAndFreePointArrivesWithoutSquare) {
    TFigur& f = Pawn({4, 6});
    const TD3DVector start = f.GetPosition();
    const TD3DVector point = start + TD3DVector(0, 1, 0);
    f.MoveToPoint(point, 1.0f);
    f.PauseMove(true);
    Step(20);
    EXPECT_EQ(f.GetPosition(), start);
    f.PauseMove(false);
    int frames = 0;
    while (f.IsMoving() && frames++ < 500) Step();
    ASSERT_EQ(ArriveNotices.size(), 1u);
    EXPECT_EQ(ArriveNotices[0].Cell, (TBoardPos{-1, -1}));
    EXPECT_LT(Distance(f.GetPosition(), point), 1e-4f);
    EXPECT_EQ(f.GetBoardPos(), (TBoardPos{4, 6}));
}

// A change within 0.01 of the scale last applied changes nothing, not even
// the field.
TEST_F(FigureMoveTest, ScaleWithinAHundredthChangesNothing) {
    TFigur& f = Pawn({4, 6});
    ASSERT_FLOAT_EQ(f.Scale, 1.0f);
    const TD3DVector base = Model(f)->Scale;
    struct Case {
        float S;
        bool Changes;
    } cases[] = {{1.005f, false}, {0.995f, false}, {1.02f, true}, {1.4f, true}, {1.395f, false}};
    float applied = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.S);
        f.SetScale(c.S);
        if (c.Changes) applied = c.S;
        EXPECT_FLOAT_EQ(f.Scale, applied);
        EXPECT_FLOAT_EQ(Model(f)->Scale.y, base.y * applied);
    }
}

// The threat mark toggles once more than a full second of engine time has
// passed since the last toggle.
TEST_F(FigureMoveTest, ThreatMarkBlinksOnlyAfterMoreThanOneSecond) {
    TFigur& f = Pawn({4, 6});
    auto* mesh = static_cast<TD3DObject*>(Model(f));
    f.SetThreatMark(true);
    EXPECT_TRUE(mesh->Highlighted);
    struct Case {
        double Advance;
        bool BlinkOn;
    } cases[] = {{0.5, true}, {0.5, true}, {0.25, false}, {1.0, false}, {0.25, true}};
    for (const Case& c : cases) {
        EngineClockTest::AdvanceManual(c.Advance);
        Step();
        EXPECT_EQ(f.BlinkOn, c.BlinkOn) << c.Advance;
        EXPECT_EQ(mesh->Highlighted, c.BlinkOn) << c.Advance;
    }
    f.SetThreatMark(false);
    EngineClockTest::AdvanceManual(5);
    Step();
    EXPECT_FALSE(mesh->Highlighted);
}

// Dropped half a unit above the board, the body falls, rests on the surface
// and disables itself within five seconds; the foot point follows the body
// all the way.
TEST_F(FigureMoveTest, DroppedBodyRestsAndDisablesWithTheFootOnTheBody) {
    GameOptions.PhysicsOn = true;
    // Outside the set-up mode the game's contacts keep a touching body awake.
    window->SetButtonDown(TButton::SetPos, true);
    ASSERT_TRUE(BoardSurface()->CreateTriMeshPhysics(false));
    TFigur& f = Pawn({3, 3});
    f.CreatePhysics();
    ASSERT_NE(f.Body, nullptr);
    ASSERT_NE(f.Geom, nullptr);
    const TD3DVector ground = SquareCentre(3, 3);
    f.SetPosition(ground + TD3DVector(0, 0.5f, 0));
    const float height = f.GetSize().y;
    ASSERT_GT(height, 0.3f);

    int steps = 0;
    bool fell = false;
    while (dBodyIsEnabled(f.Body) && steps < int(5.0 / PhysicsStepSize)) {
        PhysicsFrames(1);
        ++steps;
        const dReal* g = dGeomGetPosition(f.Geom);
        // The geom's centre stands half the box above the foot point.
        EXPECT_NEAR(f.GetPosition().y, float(g[1]) - height / 2, 0.011f) << steps;
        EXPECT_LT(Distance(Model(f)->Position, f.GetPosition()), 1e-5f) << steps;
        if (f.GetPosition().y < ground.y + 0.25f) fell = true;
    }
    EXPECT_TRUE(fell);
    EXPECT_FALSE(dBodyIsEnabled(f.Body)) << "still moving after " << steps << " steps";
    EXPECT_NEAR(f.GetPosition().y, ground.y, 0.03f);
    EXPECT_NEAR(f.GetPosition().x, ground.x, 0.03f);
    EXPECT_NEAR(f.GetPosition().z, ground.z, 0.03f);

    // A second SetPhysics(True) neither makes a new body nor places it.
    const dBodyID body = f.Body;
    const TD3DVector before(float(dBodyGetPosition(body)[0]), float(dBodyGetPosition(body)[1]),
                            float(dBodyGetPosition(body)[2]));
    f.Position = ground + TD3DVector(0, 2, 0);
    f.SetPhysics(true);
    EXPECT_EQ(f.Body, body);
    EXPECT_FLOAT_EQ(float(dBodyGetPosition(body)[1]), before.y);
    // Off: the box stays as a fixed obstacle.
    f.SetPhysics(false);
    EXPECT_EQ(f.Body, nullptr);
    EXPECT_NE(f.Geom, nullptr);
    EXPECT_EQ(dGeomGetBody(f.Geom), nullptr);
}

// The box is 0.8 of the model's width and depth and its full height; the
// body weighs 0.1 whatever its size, and a figure without a model gets a
// body too.
TEST_F(FigureMoveTest, BoxAndBodyFollowTheModelSize) {
    GameOptions.PhysicsOn = true;
    TFigur& f = Pawn({3, 3});
    f.CreatePhysics();
    const TD3DVector s = f.GetSize();
    dVector3 lengths;
    dGeomBoxGetLengths(f.Geom, lengths);
    EXPECT_NEAR(lengths[0], 0.8 * s.x, 1e-5);
    EXPECT_NEAR(lengths[1], s.y, 1e-5);
    EXPECT_NEAR(lengths[2], 0.8 * s.z, 1e-5);
    dMass m;
    dBodyGetMass(f.Body, &m);
    EXPECT_NEAR(m.mass, 0.1, 1e-9);

    TFigur& bare = Add(0, 1, {2, 2});
    bare.CreatePhysics();
    ASSERT_NE(bare.Body, nullptr);
    dBodyGetMass(bare.Body, &m);
    EXPECT_NEAR(m.mass, 0.1, 1e-9);
    bare.DestroyPhysics();
    EXPECT_EQ(bare.Body, nullptr);
    EXPECT_EQ(bare.Geom, nullptr);
}
