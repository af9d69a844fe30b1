// The scene's static geometry and the game's near callback with real ODE on
// the null-device engine.
#include "board3d_fixture.h"

#include <cmath>

#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/environment.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"

using namespace game;

namespace {

class ScenePhysicsTest : public Board3DTest {
protected:
    void SetUp() override {
        Board3DTest::SetUp();
        GameOptions.PhysicsOn = true;
        GroundLevel = -2.0f;
        // A table slab under the board, its top 0.1 below the surface.
        TableBounds = MakeBoundingBox(-4, 4, -1.0f, -0.1f, -4, 4);
        TableObject = TObjectInfo{};
        TableObject.Index = -1;
    }
    void TearDown() override {
        DestroyScenePhysics();
        TableBounds = TBoundingBox{};
        GroundLevel = -6.4f;
        Board3DTest::TearDown();
    }
    // The figure alone in the scene: every other one without a body.
    TFigur& Lone(const char* square) {
        TFigur& f = At(square);
        for (auto& other : Figures)
            if (other.get() != &f) other->DestroyPhysics();
        return f;
    }
    float BodySpeed(const TFigur& f) const {
        const dReal* v = dBodyGetLinearVel(f.Body);
        return float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    }
};

}  // namespace

// A figure dropped on the ground plane, on the table box and on the board
// comes to rest on it; outside the set-up mode it never sleeps.
TEST_F(ScenePhysicsTest, DroppedFigureRestsOnGroundTableAndBoard) {
    struct Case {
        const char* Name;
        float X, Z, Floor;
    };
    const Case cases[] = {
        {"ground", 6.0f, 0.0f, -2.0f},
        {"table", 3.0f, 0.0f, -0.1f},
        {"board", 0.27f, 0.27f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CreateScenePhysics();
        ASSERT_NE(GroundPlaneGeom, nullptr);
        ASSERT_NE(TableBoxGeom, nullptr);
        TFigur& f = Lone("e2");
        ASSERT_NE(f.Body, nullptr);
        f.SetOnBoard(false);
        f.SetPosition(TD3DVector(c.X, c.Floor + 0.5f, c.Z));
        PhysicsFrames(int(4.0 / PhysicsStepSize));
        EXPECT_NEAR(f.GetPosition().y, c.Floor, 0.03f);
        EXPECT_NEAR(f.GetPosition().x, c.X, 0.05f);
        EXPECT_LT(BodySpeed(f), 0.05f);
        EXPECT_TRUE(dBodyIsEnabled(f.Body));
    }
}

// In the set-up mode the contacts leave a resting body asleep.
TEST_F(ScenePhysicsTest, SetUpModeLetsRestingBodiesSleep) {
    window->SetButtonDown(TButton::SetPos, true);
    CreateScenePhysics();
    TFigur& f = Lone("e2");
    f.SetOnBoard(false);
    f.SetPosition(TD3DVector(6.0f, -1.5f, 0.0f));
    PhysicsFrames(int(5.0 / PhysicsStepSize));
    EXPECT_FALSE(dBodyIsEnabled(f.Body));
    window->SetButtonDown(TButton::SetPos, false);
    PhysicsFrames(1);
    EXPECT_TRUE(dBodyIsEnabled(f.Body));
}

// The contact values by the pair's kind, read from the contacts and from the
// joints the callback attaches.
TEST_F(ScenePhysicsTest, ContactValuesOfSceneAndFigurePairs) {
    ContactParams = TContactParams{0.4f, 0.01f, 0.02f, 0.6f, 0.1f,      0.3f,
                                   1.5f, 0.03f, 0.04f, 0.2f, 0.000001f, 0.5f};
    CreateScenePhysics();
    TFigur& a = At("e2");
    TFigur& b = At("d2");
    // b stands half inside a.
    b.SetPosition(a.GetPosition() + TD3DVector(0.05f, 0, 0));
    a.SetPosition(a.GetPosition() + TD3DVector(0, -0.01f, 0));
    struct Case {
        const char* Name;
        dGeomID G1, G2;
        float Mu, Slip1, Slip2, Erp, Cfm;
        int Bodies;
    };
    const Case cases[] = {
        {"figure and ground", a.Geom, GroundPlaneGeom, 0, 0, 0, 0, 0, 0},
        {"figure and board", a.Geom, BoardSurface()->Physics.Geom, 0.4f, 0.01f, 0.01f, 0.6f, 0.1f,
         1},
        {"two figures", a.Geom, b.Geom, 1.5f, 0.03f, 0.04f, 0.2f, 0.000001f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.G1, nullptr);
        ASSERT_NE(c.G2, nullptr);
        dContact contacts[MaxContactsPerPair];
        dBodyID b1 = nullptr, b2 = nullptr;
        const int n = MakeGameContacts(c.G1, c.G2, contacts, b1, b2);
        if (c.Bodies == 0) {
            // The figure stands above the floor.
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; ++i) {
            const dSurfaceParameters& s = contacts[i].surface;
            EXPECT_EQ(s.mode, dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM);
            EXPECT_FLOAT_EQ(float(s.mu), c.Mu);
            EXPECT_FLOAT_EQ(float(s.slip1), c.Slip1);
            EXPECT_FLOAT_EQ(float(s.slip2), c.Slip2);
            EXPECT_FLOAT_EQ(float(s.soft_erp), c.Erp);
            EXPECT_FLOAT_EQ(float(s.soft_cfm), c.Cfm);
            EXPECT_EQ(s.bounce, 0);
        }
        const int before = dBodyGetNumJoints(a.Body);
        GameNearCallback(nullptr, c.G1, c.G2);
        ASSERT_EQ(dBodyGetNumJoints(a.Body), before + n);
        const dJointID j = dBodyGetJoint(a.Body, 0);
        EXPECT_EQ(dJointGetType(j), dJointTypeContact);
        EXPECT_EQ(dJointGetBody(j, 0) != nullptr && dJointGetBody(j, 1) != nullptr, c.Bodies == 2);
        dJointGroupEmpty(engine->Physics.ContactGroup);
    }
}

// Two bodies joined by a ball joint get no contact with each other.
TEST_F(ScenePhysicsTest, JoinedBodiesGetNoContact) {
    CreateScenePhysics();
    TFigur& a = At("e2");
    TFigur& b = At("d2");
    b.SetPosition(a.GetPosition() + TD3DVector(0.05f, 0, 0));
    const dJointID ball = dJointCreateBall(engine->World, nullptr);
    dJointAttach(ball, a.Body, b.Body);
    dContact contacts[MaxContactsPerPair];
    dBodyID b1 = nullptr, b2 = nullptr;
    EXPECT_EQ(MakeGameContacts(a.Geom, b.Geom, contacts, b1, b2), 0);
    GameNearCallback(nullptr, a.Geom, b.Geom);
    EXPECT_EQ(dBodyGetNumJoints(a.Body), 1);
    dJointDestroy(ball);
}

// What CreateScenePhysics builds, by the physics switch and the table.
TEST_F(ScenePhysicsTest, CreateScenePhysicsByPhysicsAndTable) {
    const std::int32_t table =
        engine->AddTerrain("", D3DVECTOR{-6, -1, -6}, 4, 4, 3, 3, 1, 1, false, 5);
    ASSERT_GE(table, 0);
    struct Case {
        bool PhysicsOn, TableObject;
        bool Ground, TableBox, TableGeom, Bodies;
    };
    const Case cases[] = {
        {true, false, true, true, false, true},
        {true, true, true, false, true, true},
        {false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.PhysicsOn << c.TableObject);
        GameOptions.PhysicsOn = c.PhysicsOn;
        TableObject = TObjectInfo{};
        TableObject.Index = -1;
        if (c.TableObject) engine->Terrains[std::size_t(table)]->GetObjectInfo(TableObject);
        // Pushed off its square: every figure goes back on its square.
        At("e2").SetPosition(At("e2").GetPosition() + TD3DVector(0.2f, 0, 0));
        CreateScenePhysics();
        EXPECT_EQ(GroundPlaneGeom != nullptr, c.Ground);
        EXPECT_EQ(TableBoxGeom != nullptr, c.TableBox);
        EXPECT_EQ(engine->Terrains[std::size_t(table)]->Physics.Geom != nullptr, c.TableGeom);
        EXPECT_EQ(BoardSurface()->Physics.Geom != nullptr, c.PhysicsOn);
        for (auto& f : Figures) EXPECT_EQ(f->Body != nullptr, c.Bodies);
        const TD3DVector off = At("e2").GetPosition() - SquareCentre(4, 6);
        EXPECT_LT(D3DXVec3Length(&off), 1e-4f);
        DestroyScenePhysics();
        EXPECT_EQ(GroundPlaneGeom, nullptr);
        EXPECT_EQ(TableBoxGeom, nullptr);
        EXPECT_EQ(engine->Terrains[std::size_t(table)]->Physics.Geom, nullptr);
        for (auto& f : Figures) EXPECT_EQ(f->Geom, nullptr);
    }
}

// After DestroyScenePhysics the engine's world can go and a new one carries
// a new scene.
TEST_F(ScenePhysicsTest, NewWorldAfterDestroyScenePhysics) {
    CreateScenePhysics();
    PhysicsFrames(3);
    DestroyScenePhysics();
    ASSERT_TRUE(engine->DestroyPhysicsWorld());
    engine->CreatePhysicsWorld();
    ASSERT_NE(engine->World, nullptr);
    CreateScenePhysics();
    TFigur& f = Lone("e2");
    f.SetOnBoard(false);
    f.SetPosition(TD3DVector(6.0f, -1.5f, 0.0f));
    PhysicsFrames(int(3.0 / PhysicsStepSize));
    EXPECT_NEAR(f.GetPosition().y, GroundLevel, 0.03f);
}
