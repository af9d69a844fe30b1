/*
 * Checks the physics layer over ODE: the default contact parameters, the softness conversion, the
 * world's creation and destruction, the contacts made for pairs of geoms and the conversion of
 * rotations between D3DX and ODE. The first two need no world and run as plain tests; the others
 * use a fixture that builds a world and registers geoms for later freeing. Contacts are reached at
 * three depths: MakeContacts alone fills an array, NearCallback turns contacts into joints, and
 * StepPhysicsWorld runs the whole cycle. The contact parameters are a global shared by the tests,
 * so the fixture puts them back after each one.
 */
#include "engine3d/core/physics.h"

#include "engine3d/core/global.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A world of its own per test; geoms carry object records like the render
// objects' geoms do.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreatePhysicsWorld(w);
        // ContactParams outlives the fixture, so it is copied before the defaults go in; a test
        // may then change single fields without affecting the next one.
        saved = ContactParams;
        SetDefaultContactParams(ContactParams);
    }
    void TearDown() override {
        // Geoms go first: a mesh geom still refers to its mesh data, and the geoms lie in the
        // space that the world's destruction takes away.
        for (dGeomID g : geoms) dGeomDestroy(g);
        for (dTriMeshDataID d : meshData) dGeomTriMeshDataDestroy(d);
        DestroyPhysicsWorld(w);
        ContactParams = saved;
    }
    // Hands the geom to TearDown for freeing and, unless told otherwise, ties an object record to
    // it. Without a record MakeContacts gives nothing for the pair. The records are held by
    // pointer, so their addresses in the geoms stay valid when the vector grows.
    dGeomID Keep(dGeomID g, bool withRecord = true) {
        geoms.push_back(g);
        if (withRecord) {
            records.push_back(std::make_unique<TObjectInfo>());
            dGeomSetData(g, records.back().get());
        }
        return g;
    }
    // The mass is that of a unit cube of density 1, whatever the geom's real size, so a larger
    // geom gets too little inertia for a realistic step. Once attached, the geom follows the
    // body's position.
    dBodyID BodyFor(dGeomID g, double x, double y, double z) {
        dBodyID b = dBodyCreate(w.World);
        dMass m;
        dMassSetBox(&m, 1, 1, 1, 1);
        dBodySetMass(b, &m);
        dGeomSetBody(g, b);
        dBodySetPosition(b, x, y, z);
        return b;
    }
    // A flat square grid of two triangles per cell at height 0.
    dGeomID GroundMesh(int cells) {
        // ODE keeps pointers to the vertex and index arrays instead of copying them, so they live
        // in the fixture. A second call in the same test would overwrite the first mesh's data.
        vertices.clear();
        indices.clear();
        for (int i = 0; i <= cells; ++i)
            for (int j = 0; j <= cells; ++j) {
                // The grid is centred on the origin: 20 cells give x and z from -10 to 10.
                vertices.push_back(i - cells / 2.0f);
                vertices.push_back(0);
                vertices.push_back(j - cells / 2.0f);
            }
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                // Corners a and b lie along z, c and d one row further along x. With 20 cells the
                // first cell has a = 0, b = 1, c = 21, d = 22, giving triangles 0, 1, 21 and 1,
                // 22, 21; both wind so that their normals point up.
                const dTriIndex a = i * (cells + 1) + j, b = a + 1, c = a + cells + 1, d = c + 1;
                indices.insert(indices.end(), {a, b, c, b, d, c});
            }
        dTriMeshDataID data = dGeomTriMeshDataCreate();
        meshData.push_back(data);
        // ODE wants the number of vertices but the number of indices, not of triangles: 20 cells
        // give 441 vertices and 2400 indices.
        dGeomTriMeshDataBuildSingle(data, vertices.data(), 3 * sizeof(float),
                                    static_cast<int>(vertices.size() / 3), indices.data(),
                                    static_cast<int>(indices.size()), 3 * sizeof(dTriIndex));
        return Keep(dCreateTriMesh(w.Space, data, nullptr, nullptr, nullptr));
    }
    // Counts only joints attached to this body. Contact joints stay attached until their group is
    // emptied, so a count must be taken before that.
    static int ContactJoints(dBodyID b) {
        int n = 0;
        for (int i = 0; i < dBodyGetNumJoints(b); ++i)
            if (dJointGetType(dBodyGetJoint(b, i)) == dJointTypeContact) ++n;
        return n;
    }

    TPhysicsWorld w;
    TContactParams saved{};
    std::vector<dGeomID> geoms;
    std::vector<std::unique_ptr<TObjectInfo>> records;
    std::vector<dTriMeshDataID> meshData;
    std::vector<float> vertices;
    std::vector<dTriIndex> indices;
};

}  // namespace

TEST(ContactParamsTest, DefaultsByPosition) {
    TContactParams p;
    SetDefaultContactParams(p);
    const float expected[12] = {10000, 0, 0, 0.6f, 0.0005f, 0, 10000, 0, 0, 0.2f, 5e-7f, 0};
    // Reads the record as twelve consecutive floats, the static values in the first six places and
    // the dynamic ones in the last six. Reordering or inserting a field breaks this test.
    const float* raw = reinterpret_cast<const float*>(&p);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(raw[i], expected[i]) << "position " << i;
    EXPECT_EQ(&p.StaticBounce - &p.StaticMu, 5);
    EXPECT_EQ(&p.DynamicMu - &p.StaticMu, 6);
    EXPECT_EQ(&p.DynamicSlip2 - &p.StaticMu, 8);
}

TEST(ContactSoftnessTest, SpringConstantsGiveBackErpAndCfm) {
    struct Case {
        float erp, cfm;
    };
    const Case cases[] = {{0.2f, 5e-7f}, {0.6f, 0.0005f}, {1.0f, 1e-5f}, {0.0f, 0.01f}};
    for (const Case& c : cases) {
        // Starting from -1 shows up an output that was never written.
        dReal erp = -1, cfm = -1;
        ContactSoftness(c.erp, c.cfm, PhysicsStepSize, erp, cfm);
        EXPECT_NEAR(erp, c.erp, 1e-5) << c.erp << " " << c.cfm;
        // Compared as a ratio, because a CFM of 5e-7 would pass any absolute tolerance of 1e-5,
        // even if it came back as 0.
        EXPECT_NEAR(cfm / c.cfm, 1.0, 1e-5) << c.erp << " " << c.cfm;
    }
    // A zero CFM (the record cleared by the engine's Init) must not divide by
    // zero: ODE would get NaN and every body touching would fly apart.
    dReal erp = -1, cfm = -1;
    ContactSoftness(0, 0, PhysicsStepSize, erp, cfm);
    EXPECT_EQ(erp, 0);
    EXPECT_EQ(cfm, 0);
}

TEST_F(PhysicsTest, WorldIsCreatedWithAutoDisableAndTheEngineDefaults) {
    ASSERT_NE(w.World, nullptr);
    ASSERT_NE(w.Space, nullptr);
    ASSERT_NE(w.ContactGroup, nullptr);
    EXPECT_EQ(ActivePhysicsWorld, &w);
    EXPECT_NE(dWorldGetAutoDisableFlag(w.World), 0);
    EXPECT_DOUBLE_EQ(dWorldGetAutoDisableAngularThreshold(w.World), 10.0);
    EXPECT_EQ(dWorldGetAutoDisableSteps(w.World), 5);
    dVector3 g;
    dWorldGetGravity(w.World, g);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[1], -10.0);
    EXPECT_EQ(g[2], 0);
    EXPECT_DOUBLE_EQ(dWorldGetERP(w.World), 0.6);
    EXPECT_DOUBLE_EQ(dWorldGetCFM(w.World), 1e-5);
    // With cleanup off, destroying the space leaves its geoms alive for their owners to free.
    EXPECT_EQ(dSpaceGetCleanup(w.Space), 0);
    EXPECT_EQ(dSpaceGetClass(w.Space), dHashSpaceClass);
}

TEST_F(PhysicsTest, CreatingAgainReplacesTheWorld) {
    // A geom that outlives its space (its owner frees it later) must stay usable.
    dGeomID box = dCreateBox(w.Space, 1, 1, 1);
    // The old world is still alive here. The box is deliberately not passed to Keep, since the
    // test frees it itself.
    CreatePhysicsWorld(w);
    EXPECT_NE(w.World, nullptr);
    EXPECT_EQ(dGeomGetSpace(box), nullptr);
    dGeomDestroy(box);
    EXPECT_TRUE(DestroyPhysicsWorld(w));
    EXPECT_FALSE(DestroyPhysicsWorld(w));
    EXPECT_EQ(ActivePhysicsWorld, nullptr);
    EXPECT_EQ(w.World, nullptr);
    EXPECT_EQ(w.Space, nullptr);
    EXPECT_EQ(w.ContactGroup, nullptr);
    CreatePhysicsWorld(w);  // for TearDown
}

TEST_F(PhysicsTest, DroppedBoxComesToRestOnThePlane) {
    Keep(dCreatePlane(w.Space, 0, 1, 0, 0));
    const dGeomID boxGeom = Keep(dCreateBox(w.Space, 1, 1, 1));
    const dBodyID box = BodyFor(boxGeom, 0, 3, 0);
    int steps = 0;
    // Auto-disable ends the loop once the box has come to rest; the limit only keeps a box that
    // never settles from hanging the test.
    while (dBodyIsEnabled(box) && steps < 1000) {
        StepPhysicsWorld(w, &NearCallback);
        ++steps;
    }
    EXPECT_LT(steps, 1000) << "the body was never disabled";
    const dReal* p = dBodyGetPosition(box);
    EXPECT_NEAR(p[0], 0, 1e-3);
    // Half the box's height above the plane, with some room for the soft contact.
    EXPECT_NEAR(p[1], 0.5, 0.01);
    EXPECT_NEAR(p[2], 0, 1e-3);
    // The step leaves no contact joints behind.
    EXPECT_EQ(ContactJoints(box), 0);
}

TEST_F(PhysicsTest, NearCallbackChoosesTheSurfaceByBodies) {
    struct Case {
        const char* name;
        bool secondIsPlane;  // else a second box body resting on the first
        int mode;
        float erp, cfm;
    };
    // The defaults for these fields do not all differ between the static and dynamic halves, so
    // distinct values show which half was read.
    ContactParams.DynamicFds = 0.25f;
    ContactParams.StaticFds = 0.5f;
    ContactParams.DynamicBounce = 0.3f;
    const Case cases[] = {
        {"body on body", false, dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM,
         0.2f, 5e-7f},
        {"body on plane", true, dContactSoftERP | dContactSoftCFM | dContactApprox1, 0.6f, 0.0005f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dGeomID a = Keep(dCreateBox(w.Space, 1, 1, 1));
        // The box's underside is at -0.05: 0.05 deep in the plane, or just meeting the top of the
        // second box, whose centre is at -0.55.
        const dBodyID bodyA = BodyFor(a, 0, 0.45, 0);
        dGeomID b;
        if (c.secondIsPlane) {
            b = Keep(dCreatePlane(w.Space, 0, 1, 0, 0));
        } else {
            b = Keep(dCreateBox(w.Space, 1, 1, 1));
            BodyFor(b, 0, -0.55, 0);
        }
        dContact contacts[MaxContactsPerPair];
        const int n = MakeContacts(a, b, contacts);
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; ++i) {
            const dSurfaceParameters& s = contacts[i].surface;
            // An exact match also means that flags not listed are off: ODE ignores the bounce in
            // both cases and the slips on the plane, although the fields are filled.
            EXPECT_EQ(s.mode, c.mode);
            EXPECT_EQ(s.mu, 10000.0);
            const double fds = c.secondIsPlane ? 0.5 : 0.25;
            EXPECT_EQ(s.slip1, fds);
            EXPECT_EQ(s.slip2, fds);
            EXPECT_NEAR(s.soft_erp, c.erp, 1e-5);
            EXPECT_NEAR(s.soft_cfm / c.cfm, 1.0, 1e-5);
            EXPECT_NEAR(s.bounce, c.secondIsPlane ? 0.0 : 0.3, 1e-6);
        }
        // The callback makes one joint per contact, attached to the body.
        NearCallback(nullptr, a, b);
        EXPECT_EQ(ContactJoints(bodyA), n);
        // Each case must start with an empty space. Clearing the list as well keeps TearDown from
        // destroying the same geoms twice.
        dJointGroupEmpty(w.ContactGroup);
        for (dGeomID g : geoms) dGeomDestroy(g);
        geoms.clear();
    }
}

TEST_F(PhysicsTest, PairsWithoutRecordOrBodyMakeNoJoints) {
    struct Case {
        const char* name;
        bool boxRecord, planeRecord, boxBody;
    };
    const Case cases[] = {
        {"box without record", false, true, true},
        {"plane without record", true, false, true},
        {"no body at all", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dGeomID box = Keep(dCreateBox(w.Space, 1, 1, 1), c.boxRecord);
        const dGeomID plane = Keep(dCreatePlane(w.Space, 0, 1, 0, 0), c.planeRecord);
        dBodyID body = nullptr;
        if (c.boxBody)
            body = BodyFor(box, 0, 0.45, 0);
        else
            dGeomSetPosition(box, 0, 0.45, 0);
        dContact contacts[MaxContactsPerPair];
        dContact probe;
        // ODE itself finds the pair touching, so the zero from MakeContacts below is a refusal and
        // not a miss.
        ASSERT_GT(dCollide(box, plane, 1, &probe.geom, sizeof(dContact)), 0);
        EXPECT_EQ(MakeContacts(box, plane, contacts), 0);
        NearCallback(nullptr, box, plane);
        if (body) {
            EXPECT_EQ(ContactJoints(body), 0);
        }
        dJointGroupEmpty(w.ContactGroup);
        for (dGeomID g : geoms) dGeomDestroy(g);
        geoms.clear();
    }
}

TEST_F(PhysicsTest, MoreThanAHundredContactsAreCutToAHundred) {
    const dGeomID ground = GroundMesh(20);
    const dGeomID slab = Keep(dCreateBox(w.Space, 18, 1, 18));
    const dBodyID body = BodyFor(slab, 0, 0.45, 0);
    dContact many[200];
    // Confirms that the pair really offers more contacts than the limit. The stride is that of
    // dContact, because ODE writes only the geom part inside each element.
    ASSERT_GT(dCollide(slab, ground, 200, &many[0].geom, sizeof(dContact)), 100);
    // Collides without stepping, since a step would leave no contact joints to count.
    dSpaceCollide(w.Space, nullptr, &NearCallback);
    EXPECT_EQ(ContactJoints(body), MaxContactsPerPair);
}

TEST_F(PhysicsTest, RotationConversionMatchesOurRowVectors) {
    struct Case {
        float yaw, pitch, roll;
    };
    const Case cases[] = {
        {0, 0, 0}, {0.7f, 0, 0}, {0, -1.1f, 0}, {0, 0, 2.5f}, {0.3f, 1.2f, -0.8f}};
    const dBodyID body = dBodyCreate(w.World);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, c.yaw, c.pitch, c.roll);
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &q);
        dMatrix3 r;
        // D3DX multiplies a row vector by the matrix, ODE a matrix by a column vector, so the 3x3
        // part is transposed on the way. ODE stores rows of four, which makes elements 3, 7 and 11
        // padding.
        EXPECT_TRUE(D3DToODERotation(m, r));
        EXPECT_EQ(r[3], 0);
        EXPECT_EQ(r[7], 0);
        EXPECT_EQ(r[11], 0);
        dBodySetRotation(body, r);
        // Three different components reveal swapped axes or a missing transpose; the unrotated
        // case alone would not.
        const D3DXVECTOR3 local(1, 2, 3);
        D3DXVECTOR3 ours;
        D3DXVec3TransformCoord(&ours, &local, &m);
        dVector3 theirs;
        // The body is still at the origin, so the result is the rotation alone.
        dBodyGetRelPointPos(body, local.x, local.y, local.z, theirs);
        EXPECT_NEAR(theirs[0], ours.x, 1e-5);
        EXPECT_NEAR(theirs[1], ours.y, 1e-5);
        EXPECT_NEAR(theirs[2], ours.z, 1e-5);

        // Back again: the upper 3x3 returns, m14..m34 cleared, the fourth
        // row left as it was.
        D3DXMATRIX back;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) back.m[i][j] = 9;
        EXPECT_TRUE(D3DToODERotation3(dBodyGetRotation(body), back));
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(back.m[i][j], m.m[i][j], 1e-6);
            EXPECT_EQ(back.m[i][3], 0);
        }
        for (int j = 0; j < 4; ++j) EXPECT_EQ(back.m[3][j], 9);
    }
    dBodyDestroy(body);
}
