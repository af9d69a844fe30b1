// Geoms, bodies and joints of render objects in the engine's world.
#include "fixture.h"

#include "engine3d/objects/simpleobj.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

using PhysicsObjectTest = EngineTest;

// The flat square (0..10, 0, 0..10) as two triangles, with 16- or 32-bit
// indices.
ID3DXMesh* SquareMesh(IDirect3DDevice9* device, bool wide) {
    // Returns null when creation fails. Otherwise the caller holds the reference and has to
    // release it.
    ID3DXMesh* mesh = nullptr;
    const DWORD options = D3DXMESH_MANAGED | (wide ? D3DXMESH_32BIT : 0);
    if (FAILED(D3DXCreateMeshFVF(2, 4, options, D3DFVF_XYZ, device, &mesh))) return nullptr;
    float* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // D3DFVF_XYZ means three floats per vertex and nothing else, so the twelve values can be
    // copied in one go.
    const float corners[12] = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10};
    std::copy(std::begin(corners), std::end(corners), v);
    mesh->UnlockVertexBuffer();
    // In this order the cross product of a triangle's first two edges from vertex 0 points up:
    // (10, 0, 10) x (10, 0, 0) gives (0, 100, 0). Both triangles thus face the rays dropped on
    // them.
    const std::uint32_t tris[6] = {0, 2, 1, 0, 3, 2};
    void* ib = nullptr;
    mesh->LockIndexBuffer(0, &ib);
    for (int i = 0; i < 6; ++i) {
        // The write must match the buffer's index width; 32-bit values would run past the end of a
        // 16-bit buffer.
        if (wide)
            static_cast<std::uint32_t*>(ib)[i] = tris[i];
        else
            static_cast<std::uint16_t*>(ib)[i] = std::uint16_t(tris[i]);
    }
    mesh->UnlockIndexBuffer();
    return mesh;
}

// Where a downward ray from (x, 5, z) meets G, or -1.
float DropRay(dGeomID g, float x, float z) {
    // Created in no space, so it takes no part in the world's own collision pass, and nothing but
    // the call below destroys it.
    dGeomID ray = dCreateRay(nullptr, 10);
    dGeomRaySet(ray, x, 5, z, 0, -1, 0);
    dContactGeom c;
    const int n = dCollide(ray, g, 1, &c, sizeof(c));
    dGeomDestroy(ray);
    return n > 0 ? float(c.pos[1]) : -1;
}

}  // namespace

TEST_F(PhysicsObjectTest, DroppedBoxComesToRestOnTheGround) {
    // Physics kind 1 makes an infinite plane, so the size of this flat box does not limit the
    // ground.
    TTestObject* ground = Make(Box(100, 0, 100));
    ASSERT_TRUE(ground->CreatePhysics(1, false));
    EXPECT_EQ(ground->Body, nullptr);
    TTestObject* box = Make(Box(1, 1, 1), 1);
    box->SetPosition(TD3DVector(0, 4, 0));
    // Tilted about three axes so that the box has to topple onto a face and cannot simply land
    // flat.
    box->SetRotation(TD3DVector(0.3f, 0.2f, 0.1f));
    ASSERT_TRUE(box->CreatePhysics(2, true));
    ASSERT_NE(box->Body, nullptr);
    EXPECT_EQ(dBodyGetAutoDisableFlag(box->Body), 0);  // left to the owner
    // As the game sets up its pieces.
    dBodySetAutoDisableFlag(box->Body, 1);
    dBodySetAutoDisableLinearThreshold(box->Body, 0.5);
    dBodySetAutoDisableAngularThreshold(box->Body, 1.0);
    dBodySetAutoDisableSteps(box->Body, 50);
    // Lets Update take the object's placement from the body.
    box->PhysicsDriven = true;
    int steps = 0;
    // Ends once ODE puts the body to sleep, which needs 50 steps in a row below both speed
    // thresholds. The bound of 2000 keeps a body that stays awake from hanging the test.
    while (dBodyIsEnabled(box->Body) && steps < 2000) {
        Step({box});
        ++steps;
    }
    EXPECT_LT(steps, 2000) << "never came to rest";
    // A unit cube resting on a face has its centre half a side above the ground.
    EXPECT_NEAR(box->Position.y, 0.5f, 0.05f);
    EXPECT_NEAR(box->World._42, box->Position.y, 1e-6f);
    EXPECT_NEAR(box->WorldBox.MinY, 0, 0.05f);
    // Resting on a face: one local axis points straight up.
    const float up =
        std::max({std::fabs(box->RotationMatrix._12), std::fabs(box->RotationMatrix._22),
                  std::fabs(box->RotationMatrix._32)});
    EXPECT_NEAR(up, 1, 0.01f);
}

// ODE cylinders run along their own z axis, whereas the long side of this box is y. Unturned, the
// cylinder lies down with its centre one radius up, 0.5; pitched by a quarter turn it stands with
// its centre at half its length, 1.0.
TEST_F(PhysicsObjectTest, CylinderStandsOnItsLocalZAxis) {
    struct Case {
        const char* name;
        float pitch;
        float restHeight;
    };
    // Box 1 x 2 x 1: radius 0.5, length 2 along the geom's z axis.
    const Case cases[] = {
        {"unturned: lies on its side", 0, 0.5f},
        {"pitched upright: stands on its end", -Pi / 2, 1.0f},
    };
    TTestObject* ground = Make(Box(100, 0, 100));
    ASSERT_TRUE(ground->CreatePhysics(1, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestObject* o = Make(Box(1, 2, 1), 1);
        o->SetRotation(TD3DVector(c.pitch, 0, 0));
        o->SetPosition(TD3DVector(0, 3, 0));
        ASSERT_TRUE(o->CreatePhysics(4, true));
        EXPECT_EQ(dGeomGetClass(o->Physics.Geom), dCylinderClass);
        dReal radius = 0, length = 0;
        dGeomCylinderGetParams(o->Physics.Geom, &radius, &length);
        EXPECT_DOUBLE_EQ(radius, 0.5);
        EXPECT_DOUBLE_EQ(length, 2.0);
        o->PhysicsDriven = true;
        for (int i = 0; i < 150; ++i) Step({o});
        EXPECT_NEAR(o->Position.y, c.restHeight, 0.03f);
        // Points into the body's own data, so it has to be read before FreeJoints destroys the
        // body.
        const dReal* v = dBodyGetLinearVel(o->Body);
        EXPECT_LT(std::fabs(v[1]), 0.05);
        // Frees the body and the geom as well as the joints. The object itself lives until
        // TearDown, and its cylinder would otherwise be in the way of the next case.
        o->FreeJoints();
    }
}

TEST_F(PhysicsObjectTest, GeomsAndBodiesFollowTheObject) {
    struct Case {
        const char* name;
        std::function<void(TTestObject&)> run;
    };
    // Each case gets a fresh object with a unit box, so a case can change size, mass or physics
    // without affecting the next.
    const Case cases[] = {
        {"box lengths from LocalBox x Scale, total mass Mass",
         [](TTestObject& o) {
             // Box, scale and mass are set first because CreatePhysics reads them: 2 x 1, 1 x 2
             // and 1 x 1 give lengths 2, 2 and 1.
             o.LocalBox = Box(2, 1, 1);
             o.SetScale(TD3DVector(1, 2, 1));
             o.Mass = 3;
             ASSERT_TRUE(o.CreatePhysics(2, true));
             dVector3 l;
             dGeomBoxGetLengths(o.Physics.Geom, l);
             EXPECT_DOUBLE_EQ(l[0], 2);
             EXPECT_DOUBLE_EQ(l[1], 2);
             EXPECT_DOUBLE_EQ(l[2], 1);
             dMass m;
             dBodyGetMass(o.Body, &m);
             EXPECT_NEAR(m.mass, 3, 1e-6);
             EXPECT_EQ(dGeomGetBody(o.Physics.Geom), o.Body);
             // Geom and body both point back at the object's Info, so a collision can be traced to
             // its object. The object must stay at its address while they exist.
             EXPECT_EQ(dGeomGetData(o.Physics.Geom), &o.Info);
             EXPECT_EQ(dBodyGetData(o.Body), &o.Info);
             // SetScale resizes the geom, ScaleBy does not.
             o.SetScale(TD3DVector(2, 2, 2));
             dGeomBoxGetLengths(o.Physics.Geom, l);
             EXPECT_DOUBLE_EQ(l[0], 4);
             // Brings the scale back to 1 while the geom keeps its length of 4, so after ScaleBy
             // the drawn size and the collision size differ.
             o.ScaleBy(TD3DVector(0.5f, 0.5f, 0.5f));
             dGeomBoxGetLengths(o.Physics.Geom, l);
             EXPECT_DOUBLE_EQ(l[0], 4);
         }},
        {"a flat box still gets a valid body of mass Mass",
         [](TTestObject& o) {
             // A box without thickness has no volume, and scaling a zero mass up to 2.5 would
             // divide by zero. The checks below make sure that the mass and the inertia stay
             // finite and valid.
             o.LocalBox = Box(2, 0, 2);
             o.Mass = 2.5f;
             ASSERT_TRUE(o.CreatePhysics(2, true));
             dMass m;
             dBodyGetMass(o.Body, &m);
             EXPECT_NEAR(m.mass, 2.5, 1e-6);
             EXPECT_TRUE(dMassCheck(&m));
             for (int i = 0; i < 12; ++i) EXPECT_TRUE(std::isfinite(m.I[i]));
         }},
        {"a plane at Position.y follows a move, without a body",
         [](TTestObject& o) {
             o.SetPosition(TD3DVector(0, 1.5f, 0));
             ASSERT_TRUE(o.CreatePhysics(1, true));
             // A body was asked for, but ODE planes cannot be attached to one.
             EXPECT_EQ(o.Body, nullptr);
             dVector4 p;
             dGeomPlaneGetParams(o.Physics.Geom, p);
             // The parameters are a normal and a distance: normal y = 1 and distance 1.5 describe
             // the level plane y = 1.5. Moving the object sideways does not change it.
             EXPECT_DOUBLE_EQ(p[1], 1);
             EXPECT_DOUBLE_EQ(p[3], 1.5);
             o.SetPosition(TD3DVector(7, 4.5f, 0));
             dGeomPlaneGetParams(o.Physics.Geom, p);
             EXPECT_DOUBLE_EQ(p[3], 4.5);
         }},
        {"sphere radius from the largest side",
         [](TTestObject& o) {
             o.LocalBox = Box(1, 3, 2);
             ASSERT_TRUE(o.CreatePhysics(3, true));
             // Half of the largest side: 3 / 2.
             EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(o.Physics.Geom), 1.5);
         }},
        {"unknown kinds and a mesh without BuildTriMesh give no geom",
         [](TTestObject& o) {
             EXPECT_FALSE(o.CreatePhysics(6, true));
             // Kind 5 calls BuildTriMesh, which does nothing here because the fixture's mesh is
             // null.
             EXPECT_FALSE(o.CreatePhysics(5, true));
             EXPECT_EQ(o.Physics.Geom, nullptr);
         }},
        {"joints need a body; kinds 1 to 4 only",
         [](TTestObject& o) {
             const TD3DVector a(0, 1, 0), x(1, 0, 0), z(0, 0, 1);
             // Refused without a body, and no half-made entry is left in Joints.
             EXPECT_EQ(o.AddJoint(1, a, x, z), -1);
             EXPECT_TRUE(o.Joints.empty());
             ASSERT_TRUE(o.CreatePhysics(2, true));
             const int expected[] = {dJointTypeBall, dJointTypeHinge, dJointTypeSlider,
                                     dJointTypeUniversal};
             for (std::uint8_t k = 1; k <= 4; ++k) {
                 // The return value is the joint's index in Joints, which is one less than the
                 // kind here because the list starts empty.
                 EXPECT_EQ(o.AddJoint(k, a, x, z), k - 1);
                 EXPECT_EQ(dJointGetType(o.Joints.back().Joint), expected[k - 1]);
                 EXPECT_EQ(dJointGetBody(o.Joints.back().Joint, 0), o.Body);
                 // With no second body the joint ties the object to the world itself.
                 EXPECT_EQ(dJointGetBody(o.Joints.back().Joint, 1), nullptr);
             }
             EXPECT_EQ(o.AddJoint(5, a, x, z), -1);
             EXPECT_EQ(o.Joints.size(), 4u);
             dVector3 anchor;
             // Index 1 holds the kind 2 joint, the hinge; this getter must not be used on another
             // joint type.
             dJointGetHingeAnchor(o.Joints[1].Joint, anchor);
             EXPECT_DOUBLE_EQ(anchor[1], 1);
             // Goes further than its name: the body and the geom are gone too.
             o.FreeJoints();
             EXPECT_TRUE(o.Joints.empty());
             EXPECT_EQ(o.Body, nullptr);
             EXPECT_EQ(o.Physics.Geom, nullptr);
         }},
        {"a new geom keeps the body",
         [](TTestObject& o) {
             ASSERT_TRUE(o.CreatePhysics(2, true));
             const dBodyID body = o.Body;
             // Swaps the box for a sphere and attaches it to the existing body, so the body's
             // velocity and joints need not be set up again.
             ASSERT_TRUE(o.CreatePhysics(3, true));
             EXPECT_EQ(o.Body, body);
             EXPECT_EQ(dGeomGetBody(o.Physics.Geom), body);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives on the stack, so its physics is freed at the end of the case while the engine's
        // world still exists.
        TTestObject o(1, 1, Box(1, 1, 1));
        c.run(o);
    }
}

TEST_F(PhysicsObjectTest, TheBodyStepTakesPlacementOnlyWhenItMovedEnough) {
    TTestObject* o = Make(Box(1, 1, 1));
    o->SetPosition(TD3DVector(1, 2, 3));
    ASSERT_TRUE(o->CreatePhysics(2, true));
    // Copies taken before the body moves. The byte comparison below then shows that the matrices
    // were left alone, not rebuilt to nearly the same values.
    const D3DXMATRIX world = o->World;
    const TBoundingBox box = o->WorldBox;
    const int builds = o->matrixBuilds;

    // Placed by hand and read with UpdatePhysics, without a world step, so gravity cannot add to
    // the offset. The shift of 0.005 in x and y is too small to be taken over.
    dBodySetPosition(o->Body, 1.005, 2.005, 3);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, 0.004);  // turns (1, 1, 1) by less than 0.01
    dBodySetRotation(o->Body, r);
    o->UpdatePhysics();
    EXPECT_EQ(o->Position, TD3DVector(1, 2, 3));
    EXPECT_EQ(std::memcmp(&o->World, &world, sizeof(world)), 0);
    EXPECT_EQ(std::memcmp(&o->WorldBox, &box, sizeof(box)), 0);
    EXPECT_EQ(o->matrixBuilds, builds);

    dRFromAxisAndAngle(r, 0, 1, 0, 0.1);  // a turn alone counts as moved
    dBodySetRotation(o->Body, r);
    o->UpdatePhysics();
    // Once the turn counts as a move, the whole placement is taken, including the small shift that
    // was ignored before.
    EXPECT_NEAR(o->Position.x, 1.005f, 1e-6f);
    EXPECT_NEAR(o->RotationMatrix._13, -std::sin(0.1f), 1e-6f);
    EXPECT_EQ(o->Rotation, TD3DVector(0, 0, 0));  // the angles stay
    // Exactly one rebuild for the accepted placement and none for the ignored one.
    EXPECT_EQ(o->matrixBuilds, builds + 1);
    EXPECT_NEAR(o->World._41, 1.005f, 1e-6f);
}

TEST_F(PhysicsObjectTest, RollingResistanceAndDampingSlowABody) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        float rolling, linearDamping, angularDamping;
        bool spinSlows, driftSlows;
    };
    const Case cases[] = {
        {"sphere: rolling resistance", 3, 1, 0, 0, true, false},
        {"box: no rolling resistance", 2, 1, 0, 0, false, false},
        {"box: damping", 2, 1, 0.5f, 0.5f, true, true},
    };
    // Without gravity or ground the body keeps its speed unless damping or rolling resistance
    // takes some away.
    dWorldSetGravity(engine->World, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestObject* o = Make(Box(1, 1, 1));
        o->RollingResistance = c.rolling;
        o->LinearDamping = c.linearDamping;
        o->AngularDamping = c.angularDamping;
        ASSERT_TRUE(o->CreatePhysics(c.kind, true));
        o->PhysicsDriven = true;
        dBodySetAngularVel(o->Body, 0, 5, 0);
        dBodySetLinearVel(o->Body, 1, 0, 0);
        for (int i = 0; i < 20; ++i) Step({o});
        const double spin = dBodyGetAngularVel(o->Body)[1];
        const double drift = dBodyGetLinearVel(o->Body)[0];
        if (c.spinSlows) {
            // The spin has to drop below its starting value of 5 but must not stop or reverse.
            EXPECT_LT(spin, 4.9);
            EXPECT_GT(spin, 0);
        } else {
            EXPECT_NEAR(spin, 5, 1e-6);
        }
        if (c.driftSlows)
            EXPECT_LT(drift, 0.99);
        else
            EXPECT_NEAR(drift, 1, 1e-6);
        // The objects are all made at the origin, so a geom left over here would collide with the
        // next case's body.
        o->FreeJoints();
    }
}

TEST_F(PhysicsObjectTest, TriangleMeshFromSixteenAndThirtyTwoBitMeshes) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "32-bit indices" : "16-bit indices");
        // The box is given the extent of the mesh: flat, and 0 to 10 in x and z.
        TTestObject* o = Make(MakeBoundingBox(0, 10, 0, 0, 0, 10));
        o->SetPosition(TD3DVector(0, 1, 0));
        // Must be set before CreatePhysics, whose kind 5 builds the geom from it through
        // BuildTriMesh.
        o->mesh = SquareMesh(engine->Device, wide);
        ASSERT_NE(o->mesh, nullptr);
        ASSERT_TRUE(o->CreatePhysics(5, false));
        ASSERT_EQ(dGeomGetClass(o->Physics.Geom), dTriMeshClass);
        EXPECT_EQ(o->Physics.VertexCount, 4);
        EXPECT_EQ(o->Physics.IndexCount, 6);
        // The indices are held as 32-bit values for both kinds of mesh. Entry 4 of {0, 2, 1, 0, 3,
        // 2} is 3.
        EXPECT_EQ(static_cast<const std::uint32_t*>(o->Physics.Indices)[4], 3u);
        EXPECT_EQ(dGeomGetData(o->Physics.Geom), &o->Info);
        // The mesh lies at the object's height over 0..10 in x and z.
        EXPECT_NEAR(DropRay(o->Physics.Geom, 2, 8), 1, 1e-5f);
        // The shared edge runs along x = z, so (2, 8) falls in one triangle and (8, 2) in the
        // other; together they show that both were built.
        EXPECT_NEAR(DropRay(o->Physics.Geom, 8, 2), 1, 1e-5f);
        EXPECT_EQ(DropRay(o->Physics.Geom, 12, 5), -1);
        o->FreePhysics();
        EXPECT_EQ(o->Physics.Geom, nullptr);
        EXPECT_EQ(o->Physics.Indices, nullptr);
        o->mesh->Release();
        // The fixture does not release the mesh itself, and the null keeps a later BuildTriMesh
        // from using the released one.
        o->mesh = nullptr;
    }
}

TEST_F(PhysicsObjectTest, CreationNeedsTheEngineWorld) {
    TTestObject* o = Make(Box(1, 1, 1));
    EXPECT_TRUE(engine->DestroyPhysicsWorld());
    // The result tells whether there was a world to destroy, so a second call is harmless and
    // returns false.
    EXPECT_FALSE(engine->DestroyPhysicsWorld());
    EXPECT_EQ(engine->World, nullptr);
    EXPECT_EQ(engine->Space, nullptr);
    EXPECT_FALSE(o->CreatePhysics(2, true));
    EXPECT_FALSE(o->CreateTriMeshPhysics(true));
    EXPECT_EQ(o->Physics.Geom, nullptr);
    EXPECT_EQ(o->Body, nullptr);

    // A new world after the old one closed the library (a new game after
    // freeing all objects): bodies fall in it as before.
    engine->CreatePhysicsWorld();
    ASSERT_NE(engine->World, nullptr);
    EXPECT_EQ(ActivePhysicsWorld, &engine->Physics);
    TTestObject* ground = Make(Box(10, 0, 10));
    ASSERT_TRUE(ground->CreatePhysics(1, false));
    o->SetPosition(TD3DVector(0, 2, 0));
    // The object was made before the old world went away and can still get physics in the new one.
    ASSERT_TRUE(o->CreatePhysics(2, true));
    o->PhysicsDriven = true;
    for (int i = 0; i < 100; ++i) Step({o});
    EXPECT_NEAR(o->Position.y, 0.5f, 0.05f);
}

TEST_F(PhysicsObjectTest, TheShapeCubeShowsTheGeomAndSurvivesANewGeom) {
    TTestObject* o = Make(Box(2, 1, 1));
    o->SetPosition(TD3DVector(0, 3, 0));
    o->ShowPhysicsShape(true);  // no geom yet: nothing
    EXPECT_EQ(o->Physics.ShapeIndex, -1);
    ASSERT_TRUE(o->CreatePhysics(2, true));
    o->ShowPhysicsShape(true);
    // The index is a slot in the engine's SimpleObjects, with -1 for no shape.
    ASSERT_GE(o->Physics.ShapeIndex, 0);
    EXPECT_TRUE(o->ShowShape);
    TSimpleObj* cube = engine->SimpleObjects.at(std::size_t(o->Physics.ShapeIndex));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->Colour, 0xFF00FFFFu);
    EXPECT_FALSE(cube->Pickable);
    EXPECT_FALSE(cube->Specular);
    EXPECT_FALSE(cube->CastsShadow);
    EXPECT_FALSE(cube->Wireframe);
    // The geom is 2 wide and 1 high around (0, 3, 0), so x starts at -1 and the top lies at 3.5.
    EXPECT_NEAR(cube->WorldBox.MinX, -1, 1e-5f);
    EXPECT_NEAR(cube->WorldBox.MaxY, 3.5f, 1e-5f);

    // Moving the object moves the cube with the geom.
    o->SetPosition(TD3DVector(0, 5, 0));
    EXPECT_NEAR(cube->WorldBox.MaxY, 5.5f, 1e-5f);
    // A new geom shows its shape again.
    ASSERT_TRUE(o->CreatePhysics(3, true));
    ASSERT_GE(o->Physics.ShapeIndex, 0);
    // Looked up again because the new geom may have brought a new cube; the old pointer must not
    // be used past CreatePhysics.
    cube = engine->SimpleObjects.at(std::size_t(o->Physics.ShapeIndex));
    EXPECT_NEAR(cube->WorldBox.MaxY - cube->WorldBox.MinY, 2, 1e-5f);  // sphere of radius 1

    // Kept before hiding, which resets ShapeIndex to -1 and would lose the slot.
    const std::int32_t slot = o->Physics.ShapeIndex;
    o->ShowPhysicsShape(false);
    EXPECT_EQ(o->Physics.ShapeIndex, -1);
    EXPECT_FALSE(o->ShowShape);
    // The slot is set to null and stays in the list, so the indices of other solids remain valid.
    EXPECT_EQ(engine->SimpleObjects[std::size_t(slot)], nullptr);
}
