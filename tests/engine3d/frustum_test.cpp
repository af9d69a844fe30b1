#include "engine3d/core/frustum.h"

#include <gtest/gtest.h>

#include <cmath>

#include <numbers>

namespace {

class FrustumTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3DXMATRIX view, proj;
        D3DXMatrixIdentity(&view);
        D3DXMatrixPerspectiveFovLH(&proj, std::numbers::pi_v<float> / 2, 1.0f, 1.0f, 100.0f);
        ExtractFrustumPlanes(view, proj, planes);
    }
    TFrustumPlanes planes;
};

}  // namespace

TEST_F(FrustumTest, DepthsAlongTheViewAxis) {
    struct Case {
        float depth;
        bool inside;
    };
    // The near plane lies at 100 / 199 = 0.5025, short of the near distance 1.
    const Case cases[] = {{50, true},    {99.9f, true}, {0.6f, true},   {0.51f, true},
                          {0.4f, false}, {-1, false},   {100.1f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(PointInFrustum(TD3DVector(0, 0, c.depth), planes), c.inside) << c.depth;
        EXPECT_EQ(SphereInFrustum(TD3DVector(0, 0, c.depth), planes, 0.0001f) != 0, c.inside)
            << c.depth;
    }
    EXPECT_NEAR(-planes[5].w / planes[5].z, 100.0f / 199.0f, 1e-5f);
}

TEST_F(FrustumTest, PlanesFaceInward) {
    // Order: right, left, bottom, top, far, near.
    EXPECT_LT(planes[0].x, 0);
    EXPECT_GT(planes[1].x, 0);
    EXPECT_GT(planes[2].y, 0);
    EXPECT_LT(planes[3].y, 0);
    EXPECT_LT(planes[4].z, 0);
    EXPECT_GT(planes[5].z, 0);
    for (const TD3DVector4& p : planes) EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-5f);
}

// The cube -1..1 as six planes, so that "on the plane" is exact.
static void CubePlanes(TFrustumPlanes& p) {
    p[0] = TD3DVector4(-1, 0, 0, 1);  // right: x < 1
    p[1] = TD3DVector4(1, 0, 0, 1);   // left: x > -1
    p[2] = TD3DVector4(0, 1, 0, 1);
    p[3] = TD3DVector4(0, -1, 0, 1);
    p[4] = TD3DVector4(0, 0, -1, 1);
    p[5] = TD3DVector4(0, 0, 1, 1);  // near: z > -1
}

TEST(Frustum, PointOnAPlaneIsOutside) {
    TFrustumPlanes cube;
    CubePlanes(cube);
    EXPECT_FALSE(PointInFrustum(TD3DVector(-1, 0, 0), cube));
    EXPECT_FALSE(PointInFrustum(TD3DVector(0, 0, 1), cube));
    EXPECT_TRUE(PointInFrustum(TD3DVector(-0.99f, 0, 0), cube));
}

TEST(Frustum, SpheresAgainstAPlane) {
    TFrustumPlanes cube;
    CubePlanes(cube);
    // Centre exactly Radius behind the left plane: outside; a little less: inside.
    EXPECT_EQ(SphereInFrustum(TD3DVector(-3, 0, 0), cube, 2), 0.0f);
    EXPECT_GT(SphereInFrustum(TD3DVector(-2.99f, 0, 0), cube, 2), 0.0f);
    // Inside: the near plane's distance plus the radius.
    EXPECT_FLOAT_EQ(SphereInFrustum(TD3DVector(0, 0, 0.5f), cube, 0.25f), 1.5f + 0.25f);
}

TEST_F(FrustumTest, Boxes) {
    EXPECT_FALSE(
        BoxInFrustum(TD3DVector(-30, -1, 9), TD3DVector(-20, 1, 11), planes));  // wholly left
    EXPECT_TRUE(BoxInFrustum(TD3DVector(-1, -1, 9), TD3DVector(1, 1, 11), planes));
    EXPECT_TRUE(BoxInFrustum(TD3DVector(-30, -1, 9), TD3DVector(0, 1, 11), planes));  // straddles
    EXPECT_FALSE(
        BoxInFrustum(TD3DVector(-1, -1, 200), TD3DVector(1, 1, 300), planes));  // beyond far
}

TEST(Frustum, DegeneratePlaneFailsEveryTest) {
    D3DXMATRIX zero{};
    TFrustumPlanes planes;
    ExtractFrustumPlanes(zero, zero, planes);
    EXPECT_FALSE(PointInFrustum(TD3DVector(0, 0, 1), planes));
    EXPECT_EQ(SphereInFrustum(TD3DVector(0, 0, 1), planes, 1), 0.0f);
    EXPECT_FALSE(BoxInFrustum(TD3DVector(0, 0, 0), TD3DVector(1, 1, 1), planes));
}
