// The simple solids draw their mesh with their colour and pick against it.
#include "hubfixture.h"

#include "engine3d/objects/simpleobj.h"

namespace {

using SimpleSolidTest = NullEngineTest;

TEST_F(SimpleSolidTest, SolidsDrawAndPickTheirMesh) {
    TEngine& e = MakeInitialised();
    // Both solids are locals, so they are destroyed before TearDown deletes the engine whose
    // device they draw on. The cube is 2 wide around z = 5, with faces at 4 and 6.
    TSObjCube cube(0, D3DVECTOR{0, 0, 5}, D3DVECTOR{0, 0, 0}, D3DVECTOR{2, 2, 2}, 0xFFFF0000);
    TSObjSphere sphere(1, D3DVECTOR{10, 0, 0}, 4.0f, 0xFF00FF00, 12, 8);
    ASSERT_NE(cube.Mesh, nullptr);
    ASSERT_NE(sphere.Mesh, nullptr);

    const UINT before = D3D9GetTestStats(e.Device).drawCalls;
    // Six sides of two triangles each.
    EXPECT_EQ(cube.RenderEffects(), 12);  // the box's faces
    EXPECT_GT(D3D9GetTestStats(e.Device).drawCalls, before);
    D3DMATERIAL9 m{};
    e.Device->GetMaterial(&m);
    EXPECT_FLOAT_EQ(m.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(m.Diffuse.g, 0.0f);

    struct Case {
        TSimpleObj* solid;
        D3DVECTOR from, to;
        bool hit;
        float distance;
    } cases[] = {
        {&cube, {0, 0, 0}, {0, 0, 10}, true, 4.0f},    // front face at z = 4
        {&cube, {0, 0, 10}, {0, 0, 0}, true, 4.0f},    // back face at z = 6
        {&cube, {3, 0, 0}, {3, 0, 10}, false, 0},      // passes beside it
        {&sphere, {0, 0, 0}, {10, 0, 0}, true, 8.0f},  // radius 2 after scaling
        {&sphere, {10, 5, 0}, {10, -5, 0}, true, 3.0f}, {&sphere, {0, 3, 0}, {20, 3, 0}, false, 0},
    };
    // Distances run from the start of the ray. The sphere's 4.0 is a diameter, so a ray from the
    // origin to its centre at x = 10 meets it at 10 - 2 = 8.
    for (const auto& c : cases) {
        TD3DVector point{};
        float distance = -1;
        bool hit = c.solid->Pick(c.from, c.to, false, false, point, distance);
        EXPECT_EQ(hit, c.hit) << "solid " << c.solid->Info.Index << " from " << c.from.x << "," << c.from.y
                              << "," << c.from.z;
        if (hit && c.hit) {
            // The tolerance allows for the sphere being a mesh of flat faces, which lie slightly
            // inside the true radius.
            EXPECT_NEAR(distance, c.distance, 0.05f);
        }
    }
    cube.Visible = false;
    TD3DVector point{};
    float distance = 0;
    // The same ray hit at distance 4 above, so only Visible can make it miss.
    EXPECT_FALSE(cube.Pick(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 10}, false, false, point, distance));
}

}  // namespace
