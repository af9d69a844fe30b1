/*
 * Checks matrices, quaternions, planes and ray hits against hand-computed values and against each
 * other. Points are row vectors, so in a product the left factor acts first and a translation sits
 * in the fourth row. The tested functions write through their first pointer, and the matrix
 * builders also return it, which lets a call stand directly inside Transform. The tests share no
 * state beyond the constants and the comparison helpers.
 */
#include "platform/base/d3dxmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// An absolute tolerance. Callers widen it for larger results and pass 0 where the values must
// match exactly.
constexpr float kEps = 1e-5f;

void ExpectVec(const D3DVECTOR& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

void ExpectMatrix(const D3DMATRIX& a, const D3DMATRIX& b, float eps = kEps) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "at " << i << "," << j;
}

// Treats v as a point: w is taken as 1 and the result is divided by the new w, so translations and
// projections both take effect.
D3DXVECTOR3 Transform(const D3DVECTOR& v, const D3DMATRIX& m) {
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

}  // namespace

TEST(D3DXMath, RotationsAreLeftHandedForRowVectors) {
    D3DXMATRIX m;
    // Left-handed: +90 degrees about y turns +x into -z, about x turns +y into +z,
    // about z turns +x into +y.
    ExpectVec(Transform({1, 0, 0}, *D3DXMatrixRotationY(&m, kPi / 2)), 0, 0, -1);
    ExpectVec(Transform({0, 1, 0}, *D3DXMatrixRotationX(&m, kPi / 2)), 0, 0, 1);
    ExpectVec(Transform({1, 0, 0}, *D3DXMatrixRotationZ(&m, kPi / 2)), 0, 1, 0);
}

TEST(D3DXMath, YawPitchRollMatrixAndQuaternionAgree) {
    const float angles[][3] = {
        {0.3f, -0.7f, 1.1f}, {kPi / 2, 0, 0}, {0, 0, 0}, {-2.0f, 0.5f, -0.25f}};
    for (const auto& a : angles) {
        D3DXMATRIX byAngles, byQuat, rz, rx, ry;
        D3DXMatrixRotationYawPitchRoll(&byAngles, a[0], a[1], a[2]);
        // roll first, then pitch, then yaw
        D3DXMatrixRotationZ(&rz, a[2]);
        D3DXMatrixRotationX(&rx, a[1]);
        D3DXMatrixRotationY(&ry, a[0]);
        ExpectMatrix(byAngles, rz * rx * ry);
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
        // Only a unit quaternion gives a pure rotation matrix, so the length is checked before the
        // conversion.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, kEps);
        D3DXMatrixRotationQuaternion(&byQuat, &q);
        ExpectMatrix(byQuat, byAngles);
    }
    // Hand-computed: yaw 90 degrees is (0, sin 45, 0, cos 45).
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, kPi / 2, 0, 0);
    // A quaternion holds half the angle, hence 45 degrees for a turn of 90.
    EXPECT_NEAR(q.y, std::sqrt(0.5f), kEps);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), kEps);
}

TEST(D3DXMath, LookAtAndPerspectiveMapDepthToZeroOne) {
    D3DXMATRIX view, proj;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // Identity rotation, translated by +10 in z.
    D3DXMATRIX expected(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1);
    ExpectMatrix(view, expected);

    D3DXMatrixPerspectiveFovLH(&proj, kPi / 2, 2.0f, 1.0f, 100.0f);
    // The height scale is 1 / tan(45 degrees) = 1, and the aspect of 2 halves it for the width.
    // Depth uses far / (far - near) = 100 / 99, and _43 is that times -near.
    EXPECT_NEAR(proj._11, 0.5f, kEps);
    EXPECT_NEAR(proj._22, 1.0f, kEps);
    EXPECT_NEAR(proj._33, 100.0f / 99.0f, kEps);
    EXPECT_NEAR(proj._34, 1.0f, kEps);
    EXPECT_NEAR(proj._43, -100.0f / 99.0f, kEps);
    EXPECT_EQ(proj._44, 0.0f);
    ExpectVec(Transform({0, 0, 1}, proj), 0, 0, 0);
    // Before the division z is (100 * 100 - 100) / 99 = 100, and w is 100 too, which gives depth
    // 1.
    ExpectVec(Transform({0, 0, 100}, proj), 0, 0, 1);
    ExpectVec(Transform({2, 1, 1}, proj), 1, 1, 0);

    D3DXMATRIX off, fov;
    // A 90 degree view at distance 1 is 2 high and, with aspect 2, 4 wide: exactly these bounds.
    D3DXMatrixPerspectiveOffCenterLH(&off, -2, 2, -1, 1, 1, 100);
    D3DXMatrixPerspectiveFovLH(&fov, kPi / 2, 2.0f, 1.0f, 100.0f);
    ExpectMatrix(off, fov);
    // Now the view axis runs through the lower left corner of the window, so (0, 0, 1) lands at
    // (-1, -1).
    D3DXMatrixPerspectiveOffCenterLH(&off, 0, 2, 0, 1, 1, 100);
    ExpectVec(Transform({0, 0, 1}, off), -1, -1, 0);
    ExpectVec(Transform({2, 1, 1}, off), 1, 1, 0);
}

TEST(D3DXMath, InverseMultiplyScalingTranslation) {
    D3DXMATRIX s, t, r, m, inv, prod, id;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 1, -2, 5);
    D3DXMatrixRotationYawPitchRoll(&r, 0.4f, 0.2f, -0.9f);
    D3DXMatrixMultiply(&m, &s, &r);
    D3DXMatrixMultiply(&m, &m, &t);  // aliasing output and input
    // Scaling gives (2, 3, 4), then the shift by (1, -2, 5) gives (3, 1, 9).
    ExpectVec(Transform({1, 1, 1}, *D3DXMatrixMultiply(&prod, &s, &t)), 3, 1, 9);

    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    // 2 * 3 * 4 from the scaling; rotation and translation leave the determinant alone.
    EXPECT_NEAR(det, 24.0f, 1e-3f);
    D3DXMatrixIdentity(&id);
    ExpectMatrix(m * inv, id, 1e-5f);

    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched = id;
    // A matrix without an inverse gives null and leaves the output as it was, but the determinant
    // is still written.
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    ExpectMatrix(untouched, id, 0);
}

TEST(D3DXMath, VectorTransformsAndNormalize) {
    D3DXMATRIX m, t;
    D3DXMatrixRotationZ(&m, kPi / 2);
    D3DXMatrixTranslation(&t, 5, 5, 5);
    m *= t;
    D3DXVECTOR3 v(1, 0, 0), r;
    // A direction is only rotated; the point below is also moved by (5, 5, 5).
    D3DXVec3TransformNormal(&r, &v, &m);
    ExpectVec(r, 0, 1, 0);
    D3DXVec3TransformCoord(&r, &v, &m);
    ExpectVec(r, 5, 6, 5);

    D3DXVECTOR3 zero(0, 0, 0), n(1, 1, 1);
    // The zero vector has no direction and comes back as zero. n starts at (1, 1, 1) to show that
    // it is written.
    D3DXVec3Normalize(&n, &zero);
    ExpectVec(n, 0, 0, 0, 0);
    const D3DXVECTOR3 a(3, 0, 4);
    // The length is 5, so the parts are 3 / 5 and 4 / 5.
    D3DXVec3Normalize(&n, &a);
    ExpectVec(n, 0.6f, 0, 0.8f);
}

TEST(D3DXMath, UnprojectInvertsTheViewportMapping) {
    D3DXMATRIX view, proj, world;
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, kPi / 2, 1.0f, 1.0f, 100.0f);
    D3DXMatrixIdentity(&world);
    const D3DVIEWPORT9 vp{0, 0, 200, 100, 0.0f, 1.0f};

    // The centre of the screen at depth 0 is the eye's point on the near plane.
    D3DXVECTOR3 screen(100, 50, 0), out;
    D3DXVec3Unproject(&out, &screen, &vp, &proj, &view, &world);
    ExpectVec(out, 0, 0, -9, 1e-4f);
    // Top-left corner at depth 0: x = -1, y = +1 in clip space (the near plane is 2 x 2).
    screen = D3DXVECTOR3(0, 0, 0);
    // A null world matrix counts as the identity.
    D3DXVec3Unproject(&out, &screen, &vp, &proj, &view, nullptr);
    ExpectVec(out, -1, 1, -9, 1e-4f);
    // Depth 1 reaches the far plane.
    screen = D3DXVECTOR3(100, 50, 1);
    D3DXVec3Unproject(&out, &screen, &vp, &proj, &view, &world);
    // The far plane is 100 in front of the eye at z = -10. The tolerance is wider because depths
    // near 1 cover long distances, which magnifies rounding.
    ExpectVec(out, 0, 0, 90, 1e-2f);
}

TEST(D3DXMath, PlanesAndReflection) {
    D3DXPLANE p;
    const D3DXVECTOR3 point(0, 2, 0), normal(0, 1, 0);
    D3DXPlaneFromPointNormal(&p, &point, &normal);
    EXPECT_FLOAT_EQ(p.a, 0);
    EXPECT_FLOAT_EQ(p.b, 1);
    // d is minus the dot product of normal and point. With a unit normal, the value for q below is
    // its signed distance: 5 - 2 = 3.
    EXPECT_FLOAT_EQ(p.d, -2);
    const D3DXVECTOR3 q(1, 5, 3);
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&p, &q), 3);

    D3DXMATRIX mirror;
    const D3DXPLANE unnormalised(0, 2, 0, -4);  // the same plane y = 2
    D3DXMatrixReflect(&mirror, &unnormalised);
    // The plane is normalised first; y = 5 lies 3 above it and goes to 3 below, 2 - 3 = -1.
    ExpectVec(Transform(q, mirror), 1, -1, 3);
}

TEST(D3DXMath, RayAgainstTriangleAndBox) {
    const D3DXVECTOR3 p0(0, 0, 5), p1(1, 0, 5), p2(0, 1, 5);
    const D3DXVECTOR3 origin(0.25f, 0.5f, 0), dir(0, 0, 2);
    float u = -1, v = -1, dist = -1;
    ASSERT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &origin, &dir, &u, &v, &dist));
    // u and v weigh p1 and p2: the hit (0.25, 0.5, 5) is p0 + u * (p1 - p0) + v * (p2 - p0).
    EXPECT_NEAR(u, 0.25f, kEps);
    EXPECT_NEAR(v, 0.5f, kEps);
    EXPECT_NEAR(dist, 2.5f, kEps);  // in units of the direction's length
    // The first ray would need a negative distance; the second meets the plane where u + v = 1.6
    // is over 1.
    const D3DXVECTOR3 back(0, 0, -1), outside(0.8f, 0.8f, 0);
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &origin, &back, &u, &v, &dist));
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &outside, &dir, &u, &v, &dist));
    const D3DXVECTOR3 along(1, 0, 0);
    // A ray parallel to the plane never meets it. The result pointers may be null here.
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &origin, &along, nullptr, nullptr, nullptr));

    const D3DXVECTOR3 mn(-1, -1, -1), mx(1, 1, 1);
    struct Ray {
        D3DXVECTOR3 pos, dir;
        bool hit;
    };
    const Ray rays[] = {
        {{0, 0, -5}, {0, 0, 1}, true},    // straight at it
        {{0, 0, -5}, {0, 0, -1}, false},  // away from it
        {{0, 0, 0}, {1, 0, 0}, true},     // from inside
        {{0, 2, -5}, {0, 0, 1}, false},   // passes above
        {{-5, -5, -5}, {1, 1, 1}, true},  // diagonal through the corners
        {{0, 1, -5}, {0, 0, 1}, true},    // grazes the top face
    };
    for (const Ray& r : rays)
        EXPECT_EQ(D3DXBoxBoundProbe(&mn, &mx, &r.pos, &r.dir), r.hit)
            << r.pos.x << " " << r.pos.y << " " << r.pos.z;
}

TEST(D3DXMath, AxisRotationsAndQuaternionProducts) {
    D3DXMATRIX byAxis, byX, fromQuat;
    const D3DXVECTOR3 xAxis(2, 0, 0);  // normalised first
    D3DXMatrixRotationAxis(&byAxis, &xAxis, 0.7f);
    D3DXMatrixRotationX(&byX, 0.7f);
    ExpectMatrix(byAxis, byX);

    const D3DXVECTOR3 axis(1, 2, -3);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, 1.3f);
    D3DXMatrixRotationAxis(&byAxis, &axis, 1.3f);
    D3DXMatrixRotationQuaternion(&fromQuat, &q);
    ExpectMatrix(byAxis, fromQuat);
    // Points on the axis stay where they are.
    ExpectVec(Transform(axis, byAxis), 1, 2, -3, 1e-5f);

    // Matrix to quaternion and back, through every branch of the conversion.
    const float angles[][3] = {
        {0.1f, 0.2f, 0.3f}, {3.0f, 0.1f, 0}, {0, 3.0f, 0.1f}, {0.1f, 0, 3.0f}, {kPi, 0, 0}};
    for (const auto& a : angles) {
        D3DXMATRIX m, back;
        D3DXMatrixRotationYawPitchRoll(&m, a[0], a[1], a[2]);
        // Matrices are compared, not quaternions, because q and -q mean the same rotation. The
        // half turn makes w about 0, so a conversion that divides by w alone would fail.
        D3DXQuaternionRotationMatrix(&q, &m);
        D3DXMatrixRotationQuaternion(&back, &q);
        ExpectMatrix(back, m, 1e-5f);
    }

    // The product applies the first rotation first.
    D3DXQUATERNION q1, q2, prod;
    D3DXQuaternionRotationYawPitchRoll(&q1, 0.5f, 0, 0);
    D3DXQuaternionRotationYawPitchRoll(&q2, 0, 0.9f, 0);
    D3DXQuaternionMultiply(&prod, &q1, &q2);
    D3DXMATRIX m1, m2, mp;
    D3DXMatrixRotationQuaternion(&m1, &q1);
    D3DXMatrixRotationQuaternion(&m2, &q2);
    D3DXMatrixRotationQuaternion(&mp, &prod);
    // Yaw and pitch turn about different axes and don't commute, so swapped factors would be
    // noticed.
    ExpectMatrix(mp, m1 * m2);
}
