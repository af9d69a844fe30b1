// The world's handles and ODE's own state survive destroying and creating
// the world again (double frees and leaks show in the sanitizer build).
#include "engine3d/core/physics.h"

#include "engine3d/core/global.h"

#include <gtest/gtest.h>

TEST(PhysicsLifecycleTest, CreateDestroyTwiceCreateAgainAndStep) {
    TPhysicsWorld w;
    CreatePhysicsWorld(w);
    ASSERT_NE(w.World, nullptr);
    // Contacts left in the group when the world goes.
    TObjectInfo planeInfo, boxInfo;
    dGeomID plane = dCreatePlane(w.Space, 0, 1, 0, 0);
    dGeomSetData(plane, &planeInfo);
    dGeomID box = dCreateBox(w.Space, 1, 1, 1);
    dGeomSetData(box, &boxInfo);
    dBodyID body = dBodyCreate(w.World);
    dGeomSetBody(box, body);
    dBodySetPosition(body, 0, 0.49, 0);
    SetDefaultContactParams(ContactParams);
    dSpaceCollide(w.Space, nullptr, &NearCallback);
    dGeomDestroy(box);
    dGeomDestroy(plane);
    EXPECT_TRUE(DestroyPhysicsWorld(w));
    EXPECT_FALSE(DestroyPhysicsWorld(w));

    // A new world after the old one closed ODE: a falling box lands.
    CreatePhysicsWorld(w);
    plane = dCreatePlane(w.Space, 0, 1, 0, 0);
    dGeomSetData(plane, &planeInfo);
    box = dCreateBox(w.Space, 1, 1, 1);
    dGeomSetData(box, &boxInfo);
    body = dBodyCreate(w.World);
    dMass m;
    dMassSetBox(&m, 1, 1, 1, 1);
    dBodySetMass(body, &m);
    dGeomSetBody(box, body);
    dBodySetPosition(body, 0, 2, 0);
    for (int i = 0; i < 100; ++i) StepPhysicsWorld(w, &NearCallback);
    EXPECT_NEAR(dBodyGetPosition(body)[1], 0.5, 0.02);
    dGeomDestroy(box);
    dGeomDestroy(plane);
    EXPECT_TRUE(DestroyPhysicsWorld(w));
}
