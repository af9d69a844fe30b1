// The mirror texture's texels that the board's quad cannot read: against a
// look-up of every pixel of the view worked out on its own (each pixel's
// ray met with the quad's plane), from cameras round, above, close to and
// low over the board.
#include "engine3d/objects/mirrortexels.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The game's board mirror over scene 1's board, with its texture coordinates.
const TVertexPNT Quad[4] = {
    {-2.66f, -0.142f, 5.16f, 0, 1, 0, 1, 0},
    {1.66f, -0.142f, 5.16f, 0, 1, 0, 0, 0},
    {1.66f, -0.145f, 0.84f, 0, 1, 0, 0, 1},
    {-2.66f, -0.145f, 0.84f, 0, 1, 0, 1, 1},
};
constexpr int Side = 2048;
constexpr double Margin = 0.25;  // the mirror's

struct TView {
    const char* Name;
    D3DXVECTOR3 Eye, At, Up;
    int Width, Height;
    double LeastClosed;  // the share of the texels closed at least (from straight
                         // on about two thirds, askew little: the blocks are upright)
};

const TView Views[] = {
    {"from the white side",
     {-0.5f, 9.0f, -13.0f},
     {-0.5f, -0.14f, 3.0f},
     {0, 1, 0},
     1024,
     768,
     0.3},
    {"from the white side, 800 x 600",
     {-0.5f, 9.0f, -13.0f},
     {-0.5f, -0.14f, 3.0f},
     {0, 1, 0},
     800,
     600,
     0.4},
    {"nearer", {-0.5f, 3.4f, -3.6f}, {-0.5f, -0.14f, 3.0f}, {0, 1, 0}, 1024, 768, 0.05},
    {"from a corner", {10.5f, 8.0f, -8.0f}, {-0.5f, -0.14f, 3.0f}, {0, 1, 0}, 1024, 768, 0.01},
    {"close over the board", {-0.2f, 1.2f, 1.4f}, {-0.8f, -0.14f, 3.4f}, {0, 1, 0}, 800, 600, 0},
    {"from above", {-0.5f, 9.0f, 3.0f}, {-0.5f, -0.14f, 3.0f}, {0, 0, 1}, 1024, 768, 0},
    {"low over the table", {-0.5f, 0.4f, -7.0f}, {-0.5f, -0.14f, 3.0f}, {0, 1, 0}, 1024, 768, 0.5},
    {"turned about the look",
     {-0.5f, 3.4f, -3.6f},
     {-0.5f, -0.14f, 3.0f},
     {0.4f, 1, 0},
     1024,
     768,
     0.2},
};

struct TSetup {
    D3DXMATRIX ViewProjection;
    D3DXVECTOR3 Right, Up, Look;
    double ScaleX, ScaleY;
};

TSetup CameraSetup(const TView& v) {
    TSetup s;
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &v.Eye, &v.At, &v.Up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.2617994f, float(v.Width) / float(v.Height), 0.1f,
                               100.0f);
    D3DXMatrixMultiply(&s.ViewProjection, &view, &projection);
    s.Right = {view._11, view._21, view._31};
    s.Up = {view._12, view._22, view._32};
    s.Look = {view._13, view._23, view._33};
    s.ScaleX = projection._11;
    s.ScaleY = projection._22;
    return s;
}

// The texture coordinates where pixel (i, j)'s ray meets the quad's plane
// (pixel centres on whole coordinates); false off the quad.
bool LookUp(const TView& v, const TSetup& s, int i, int j, double& tu, double& tv) {
    const double nx = (2.0 * i / v.Width - 1) / s.ScaleX, ny = (1 - 2.0 * j / v.Height) / s.ScaleY;
    double dir[3], o[3], eu[3], ev[3];
    const double eye[3] = {v.Eye.x, v.Eye.y, v.Eye.z};
    const float* r = &s.Right.x;
    const float* u = &s.Up.x;
    const float* l = &s.Look.x;
    for (int k = 0; k < 3; ++k) dir[k] = r[k] * nx + u[k] * ny + l[k];
    const float* p1 = &Quad[1].x;
    const float* p0 = &Quad[0].x;
    const float* p2 = &Quad[2].x;
    for (int k = 0; k < 3; ++k) {
        o[k] = p1[k];
        eu[k] = double(p0[k]) - p1[k];
        ev[k] = double(p2[k]) - p1[k];
    }
    const double n[3] = {eu[1] * ev[2] - eu[2] * ev[1], eu[2] * ev[0] - eu[0] * ev[2],
                         eu[0] * ev[1] - eu[1] * ev[0]};
    const double dn = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
    if (std::fabs(dn) < 1e-12) return false;
    const double t =
        (n[0] * (o[0] - eye[0]) + n[1] * (o[1] - eye[1]) + n[2] * (o[2] - eye[2])) / dn;
    if (t <= 0) return false;
    double q[3];
    for (int k = 0; k < 3; ++k) q[k] = eye[k] + t * dir[k] - o[k];
    const double su = (q[0] * eu[0] + q[1] * eu[1] + q[2] * eu[2]) /
                      (eu[0] * eu[0] + eu[1] * eu[1] + eu[2] * eu[2]);
    const double sv = (q[0] * ev[0] + q[1] * ev[1] + q[2] * ev[2]) /
                      (ev[0] * ev[0] + ev[1] * ev[1] + ev[2] * ev[2]);
    if (su < 0 || su > 1 || sv < 0 || sv > 1) return false;
    tu = su * Side - 0.5;
    tv = sv * Side - 0.5;
    return true;
}

// The texels that some pixel's bilinear look-up reads (a wrapping one at
// the edges), a byte per texel.
std::vector<char> ReadTexels(const TView& v) {
    const TSetup s = CameraSetup(v);
    std::vector<char> read(std::size_t(Side) * Side, 0);
    for (int j = 0; j < v.Height; ++j)
        for (int i = 0; i < v.Width; ++i) {
            double tu, tv;
            if (!LookUp(v, s, i, j, tu, tv)) continue;
            const int u = int(std::floor(tu)), w = int(std::floor(tv));
            for (int du = 0; du < 2; ++du)
                for (int dv = 0; dv < 2; ++dv)
                    read[std::size_t((w + dv + Side) % Side) * Side + (u + du + Side) % Side] = 1;
        }
    return read;
}

TEST(MirrorTexels, NoClosedTexelIsReadFromAnyView) {
    for (const TView& v : Views) {
        SCOPED_TRACE(v.Name);
        const std::vector<TTexelPolygon> polygons = UnreadTexels(
            CameraSetup(v).ViewProjection, Quad, v.Width, v.Height, Side, Side, Margin);
        const std::vector<TTexelRect> rects = ClosedBlocks(polygons);
        const std::vector<char> read = ReadTexels(v);
        std::size_t closed = 0, wrong = 0;
        for (const TTexelRect& r : rects) {
            EXPECT_EQ(r.U0 % 4, 0);
            EXPECT_EQ(r.U1 % 4, 0);
            EXPECT_EQ(r.V0 % 2, 0);
            EXPECT_EQ(r.V1 % 2, 0);
            ASSERT_GE(r.U0, 2);
            ASSERT_LE(r.U1, Side - 2);
            ASSERT_GE(r.V0, 2);
            ASSERT_LE(r.V1, Side - 2);
            for (int w = r.V0; w < r.V1; ++w)
                for (int u = r.U0; u < r.U1; ++u) {
                    ++closed;
                    wrong += read[std::size_t(w) * Side + u] != 0;
                }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GE(double(closed) / (double(Side) * Side), v.LeastClosed) << closed << " closed";
        // The rectangles do not overlap.
        std::vector<char> seen(std::size_t(Side) * Side, 0);
        std::size_t twice = 0;
        for (const TTexelRect& r : rects)
            for (int w = r.V0; w < r.V1; ++w)
                for (int u = r.U0; u < r.U1; ++u) twice += seen[std::size_t(w) * Side + u]++ != 0;
        EXPECT_EQ(twice, 0u);
    }
}

TEST(MirrorTexels, TheOpenedRectanglesAreTheRestOfTheTexture) {
    for (const TView& v : Views) {
        SCOPED_TRACE(v.Name);
        const std::vector<TTexelRect> closed = ClosedBlocks(UnreadTexels(
            CameraSetup(v).ViewProjection, Quad, v.Width, v.Height, Side, Side, Margin));
        const std::vector<TTexelRect> open = OpenBlocks(closed, Side, Side);
        // Every texel once, closed or opened.
        std::vector<char> count(std::size_t(Side) * Side, 0);
        for (const std::vector<TTexelRect>* rects : {&closed, &open})
            for (const TTexelRect& r : *rects) {
                ASSERT_TRUE(r.U0 >= 0 && r.U0 < r.U1 && r.U1 <= Side);
                ASSERT_TRUE(r.V0 >= 0 && r.V0 < r.V1 && r.V1 <= Side);
                for (int w = r.V0; w < r.V1; ++w)
                    for (int u = r.U0; u < r.U1; ++u) ++count[std::size_t(w) * Side + u];
            }
        std::size_t wrong = 0;
        for (char c : count) wrong += c != 1;
        EXPECT_EQ(wrong, 0u);
        // Bands of the same columns are merged: no two rectangles that
        // could be one.
        for (std::size_t i = 0; i < open.size(); ++i)
            for (std::size_t j = 0; j < open.size(); ++j)
                EXPECT_FALSE(open[i].U0 == open[j].U0 && open[i].U1 == open[j].U1 &&
                             open[i].V1 == open[j].V0);
    }
    // Odd sizes, nothing closed, everything closed.
    const std::vector<TTexelRect> whole = OpenBlocks({}, 10, 7);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_TRUE(whole[0].U0 == 0 && whole[0].V0 == 0 && whole[0].U1 == 10 && whole[0].V1 == 7);
    EXPECT_TRUE(OpenBlocks({{0, 0, 8, 8}}, 8, 8).empty());
    const std::vector<TTexelRect> sides = OpenBlocks({{4, 2, 8, 6}}, 12, 8);
    ASSERT_EQ(sides.size(), 4u);  // above, left, right, below
    EXPECT_TRUE(sides[0].U0 == 0 && sides[0].V0 == 0 && sides[0].U1 == 12 && sides[0].V1 == 2);
    EXPECT_TRUE(sides[1].U0 == 0 && sides[1].V0 == 2 && sides[1].U1 == 4 && sides[1].V1 == 6);
    EXPECT_TRUE(sides[2].U0 == 8 && sides[2].V0 == 2 && sides[2].U1 == 12 && sides[2].V1 == 6);
    EXPECT_TRUE(sides[3].U0 == 0 && sides[3].V0 == 6 && sides[3].U1 == 12 && sides[3].V1 == 8);
}

// The opened texels' look-up against a texel-by-texel count of the
// rectangles, for boxes of every size over the default view's bands, and a
// point behind the eye that leaves the answer open.
TEST(MirrorTexels, TheOpenedLookUpMeetsWhatTheRectanglesHold) {
    const TView& v = Views[0];
    const std::vector<TTexelRect> open = OpenBlocks(
        ClosedBlocks(UnreadTexels(CameraSetup(v).ViewProjection, Quad, v.Width, v.Height, Side,
                                  Side, Margin)),
        Side, Side);
    TOpenedTexels opened;
    opened.Assign(open);
    ASSERT_FALSE(opened.Empty());
    std::vector<int> sums(std::size_t(Side + 1) * (Side + 1), 0);  // summed-area table
    const auto at = [&](int u, int w) -> int& { return sums[std::size_t(w) * (Side + 1) + u]; };
    std::vector<char> inside(std::size_t(Side) * Side, 0);
    for (const TTexelRect& r : open)
        for (int w = r.V0; w < r.V1; ++w)
            for (int u = r.U0; u < r.U1; ++u) inside[std::size_t(w) * Side + u] = 1;
    for (int w = 0; w < Side; ++w)
        for (int u = 0; u < Side; ++u)
            at(u + 1, w + 1) = inside[std::size_t(w) * Side + u] + at(u, w + 1) + at(u + 1, w) - at(u, w);
    unsigned seed = 7;
    const auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    int met = 0, missed = 0;
    for (int i = 0; i < 20000; ++i) {
        const int u0 = next(Side) - 8, w0 = next(Side) - 8;
        const int u1 = u0 + 1 + next(i % 2 ? 6 : 200), w1 = w0 + 1 + next(i % 3 ? 5 : 60);
        const int cu0 = std::clamp(u0, 0, Side), cu1 = std::clamp(u1, 0, Side);
        const int cw0 = std::clamp(w0, 0, Side), cw1 = std::clamp(w1, 0, Side);
        const bool expected = at(cu1, cw1) - at(cu0, cw1) - at(cu1, cw0) + at(cu0, cw0) > 0;
        ASSERT_EQ(opened.Meets(u0, w0, u1, w1), expected) << u0 << "," << w0 << " " << u1 << "," << w1;
        (expected ? met : missed) += 1;
    }
    EXPECT_GT(met, 1000);
    EXPECT_GT(missed, 1000);  // the gaps between the bands are met too
    // A point at the eye's plane: whatever the others, it may meet.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    identity._44 = 0;
    const double points[2][3] = {{0, 0, 0}, {0.5, 0.5, 0}};
    EXPECT_TRUE(opened.MayMeet(points, 2, identity, Side, Side));
    opened.Clear();
    EXPECT_FALSE(opened.Meets(0, 0, Side, Side));
    EXPECT_EQ(opened.Tag(), 0u);
}

TEST(MirrorTexels, TheRectanglesLieWithinThePolygons) {
    const TView& v = Views[2];
    const std::vector<TTexelPolygon> polygons =
        UnreadTexels(CameraSetup(v).ViewProjection, Quad, v.Width, v.Height, Side, Side, Margin);
    ASSERT_FALSE(polygons.empty());
    for (const TTexelPolygon& p : polygons) {
        for (const TTexelRect& r : ClosedBlocks({p}))
            for (const TTexelPoint& c : {TTexelPoint{double(r.U0), double(r.V0)},
                                         TTexelPoint{double(r.U1 - 1), double(r.V0)},
                                         TTexelPoint{double(r.U0), double(r.V1 - 1)},
                                         TTexelPoint{double(r.U1 - 1), double(r.V1 - 1)}}) {
                // Inside the convex polygon: on the same side of every edge.
                int sign = 0;
                for (std::size_t i = 0; i < p.size(); ++i) {
                    const TTexelPoint& a = p[i];
                    const TTexelPoint& b = p[(i + 1) % p.size()];
                    const double cross = (b.U - a.U) * (c.V - a.V) - (b.V - a.V) * (c.U - a.U);
                    if (std::fabs(cross) < 1e-9) continue;
                    const int s = cross > 0 ? 1 : -1;
                    EXPECT_TRUE(sign == 0 || s == sign) << c.U << ", " << c.V;
                    sign = s;
                }
            }
    }
}

// The bounds hold every texel read, a wrapping look-up's too; from close
// over the board and from above they are a part of the texture.
TEST(MirrorTexels, TheReadBoundsHoldEveryTexelRead) {
    struct TShare {
        const char* Name;
        double AtMost;
    };
    const TShare shares[] = {{"from the white side", 1.0}, {"close over the board", 0.12},
                             {"from above", 0.45},         {"nearer", 1.0}};
    for (const TView& v : Views) {
        SCOPED_TRACE(v.Name);
        const TTexelRect b =
            ReadBounds(CameraSetup(v).ViewProjection, Quad, v.Width, v.Height, Side, Side, Margin);
        ASSERT_TRUE(b.U0 >= 0 && b.U0 < b.U1 && b.U1 <= Side);
        ASSERT_TRUE(b.V0 >= 0 && b.V0 < b.V1 && b.V1 <= Side);
        const std::vector<char> read = ReadTexels(v);
        std::size_t outside = 0;
        for (int w = 0; w < Side; ++w)
            for (int u = 0; u < Side; ++u)
                outside += read[std::size_t(w) * Side + u] && (u < b.U0 || u >= b.U1 ||
                                                               w < b.V0 || w >= b.V1);
        EXPECT_EQ(outside, 0u);
        const double share = double(b.U1 - b.U0) * (b.V1 - b.V0) / (double(Side) * Side);
        for (const TShare& s : shares) {
            if (std::string(s.Name) == v.Name) {
                EXPECT_LE(share, s.AtMost);
            }
        }
    }
    // The whole texture where nothing can be worked out.
    const TView behind{"", {-0.5f, 0.3f, 3.0f}, {-0.5f, 0.2f, 9.0f}, {0, 1, 0}, 800, 600, 0};
    const TTexelRect whole =
        ReadBounds(CameraSetup(behind).ViewProjection, Quad, 800, 600, Side, Side, Margin);
    EXPECT_TRUE(whole.U0 == 0 && whole.V0 == 0 && whole.U1 == Side && whole.V1 == Side);
}

TEST(MirrorTexels, NothingIsClosedWhereItCannotBeWorkedOut) {
    // A corner behind the eye: the eye over the board, looking along it.
    const TView behind{"", {-0.5f, 0.3f, 3.0f}, {-0.5f, 0.2f, 9.0f}, {0, 1, 0}, 800, 600, 0};
    EXPECT_TRUE(UnreadTexels(CameraSetup(behind).ViewProjection, Quad, 800, 600, Side, Side, Margin)
                    .empty());
    // No view, no texture, a quad without extent in its texture.
    const TSetup s = CameraSetup(Views[0]);
    EXPECT_TRUE(UnreadTexels(s.ViewProjection, Quad, 0, 600, Side, Side, Margin).empty());
    EXPECT_TRUE(UnreadTexels(s.ViewProjection, Quad, 800, 600, 0, 0, 0.5).empty());
    TVertexPNT flat[4] = {Quad[0], Quad[1], Quad[2], Quad[3]};
    for (TVertexPNT& q : flat) q.tv = 0;
    EXPECT_TRUE(UnreadTexels(s.ViewProjection, flat, 800, 600, Side, Side, Margin).empty());
}

}  // namespace
