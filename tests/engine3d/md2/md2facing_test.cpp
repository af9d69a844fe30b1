// The triangles a figure is drawn with in one view (FacingTriangles): the
// back faces surely culled, the facets that cover no pixel centre and the
// triangles beyond a side of the view or the scissor go, everything the
// device might draw stays.
#include "engine3d/objects/md2facing.h"

#include "platform/base/d3dxmath.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace {

struct TCorner {
    float x, y, z;
    float pad;  // a stride beyond the position, as the mesh's vertices have
};

// The eye at (0, 0, -5) looking along +z, 90 degrees across, 100 x 100.
struct TView {
    D3DXMATRIX Clip;
    D3DVIEWPORT9 Viewport{0, 0, 100, 100, 0, 1};
    TView() {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 1, 100);
        D3DXMatrixMultiply(&Clip, &view, &projection);
    }
};

std::vector<std::uint16_t> Kept(const std::vector<TCorner>& corners, DWORD cull) {
    const TView v;
    std::vector<std::uint16_t> out;
    FacingTriangles(corners.data(), sizeof(TCorner), std::uint32_t(corners.size() / 3), v.Clip,
                    v.Viewport, cull, out);
    return out;
}

TEST(MD2Facing, KeepsWhatTheDeviceMayDrawAndDropsWhatItSurelyCulls) {
    // Left-handed: clockwise as the eye sees it faces the eye.
    const std::vector<TCorner> front = {{-1, -1, 0, 0}, {-1, 1, 0, 0}, {1, -1, 0, 0}};
    const std::vector<TCorner> back = {{-1, -1, 0, 0}, {1, -1, 0, 0}, {-1, 1, 0, 0}};
    struct Case {
        const char* name;
        std::vector<TCorner> corners;
        DWORD cull;
        bool kept;
    } cases[] = {
        {"facing the eye", front, D3DCULL_CCW, true},
        {"turned away", back, D3DCULL_CCW, false},
        {"turned away, the other cull mode", back, D3DCULL_CW, true},
        {"facing the eye, the other cull mode", front, D3DCULL_CW, false},
        {"no culling", back, D3DCULL_NONE, true},
        // Nearly edge-on (its plane a thousandth off the eye): the device's
        // rounding could turn it either way, whichever way it is culled.
        {"edge-on", {{-1, 0, 0, 0}, {1, 0, 0, 0}, {-1, 0.001f, 1, 0}}, D3DCULL_CCW, true},
        {"edge-on, the other cull mode", {{-1, 0, 0, 0}, {1, 0, 0, 0}, {-1, 0.001f, 1, 0}}, D3DCULL_CW,
         true},
        // Reaching out of the view: clipping may cut it into slivers.
        {"turned away, past the viewport's edge", {{-1, -1, 0, 0}, {9, -1, 0, 0}, {-1, 1, 0, 0}},
         D3DCULL_CCW, true},
        {"turned away, behind the eye", {{-1, -1, -6, 0}, {1, -1, 0, 0}, {-1, 1, 0, 0}}, D3DCULL_CCW,
         true},
        {"turned away, before the near plane", {{-0.1f, -0.1f, -4.5f, 0}, {1, -1, 0, 0}, {-1, 1, 0, 0}},
         D3DCULL_CCW, true},
        {"three corners at one place", {{1, 2, 3, 0}, {1, 2, 3, 0}, {1, 2, 3, 0}}, D3DCULL_NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kept(c.corners, c.cull).size(), c.kept ? 1u : 0u);
    }
    // Turned further off the eye, the same triangle is culled one way.
    const std::vector<TCorner> tilted = {{-1, 0, 0, 0}, {1, 0, 0, 0}, {-1, 0.3f, 1, 0}};
    EXPECT_EQ(Kept(tilted, D3DCULL_CCW).size() + Kept(tilted, D3DCULL_CW).size(), 1u);
}

// A triangle facing the eye with its corners at these screen points of the
// view (pixel centres at whole coordinates, 10 pixels a unit at z = 0).
std::vector<TCorner> OnScreen(std::initializer_list<std::array<double, 2>> corners) {
    std::vector<TCorner> out;
    for (const auto& c : corners) out.push_back({float((c[0] - 50) / 10), float((50 - c[1]) / 10), 0, 0});
    return out;
}

TEST(MD2Facing, DropsFacetsThatCoverNoPixelCentreAndKeepsThoseThatMay) {
    struct Case {
        const char* name;
        std::vector<TCorner> corners;
        bool kept;
    } cases[] = {
        {"a facet between four centres", OnScreen({{50.2, 50.8}, {50.2, 50.2}, {50.8, 50.8}}), false},
        {"a sliver along a row, between two rows of centres",
         OnScreen({{47.5, 50.8}, {47.5, 50.2}, {53.5, 50.8}}), false},
        // The long side passes a centre (50, 50) by 0.21 pixel outside ...
        {"a centre in the box, outside the long side",
         OnScreen({{50.9, 49.4}, {50.9, 50.9}, {49.4, 50.9}}), false},
        // ... by 0.07 pixel inside, and by 0.014 outside: the corners' rounding
        // could bring it in.
        {"a centre just inside", OnScreen({{50.9, 49.0}, {50.9, 50.9}, {49.0, 50.9}}), true},
        {"a centre just outside", OnScreen({{50.9, 49.12}, {50.9, 50.9}, {49.12, 50.9}}), true},
        {"a corner on a centre", OnScreen({{50, 50}, {50.6, 50.2}, {50.3, 50.8}}), true},
        {"a centre a hundredth outside the short side",
         OnScreen({{50.01, 50.6}, {50.01, 49.6}, {50.8, 50.6}}), true},
        {"a facet over many centres", OnScreen({{40, 60}, {40, 40}, {60, 60}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // It faces the eye: the cull that keeps it is the one tested.
        EXPECT_EQ(Kept(c.corners, D3DCULL_CCW).size(), c.kept ? 1u : 0u);
        // Without culling the device draws the whole mesh (no lists), and the
        // culling the other way drops it as turned away whatever its size.
        EXPECT_EQ(Kept(c.corners, D3DCULL_CW).size(), 0u);
    }
}

TEST(MD2Facing, DropsTrianglesBeyondASideOfTheViewOrTheScissor) {
    const TView v;
    const auto kept = [&](const std::vector<TCorner>& corners, const RECT* scissor) {
        std::vector<std::uint16_t> out;
        FacingTriangles(corners.data(), sizeof(TCorner), std::uint32_t(corners.size() / 3), v.Clip,
                        v.Viewport, D3DCULL_CCW, out, scissor);
        return out.size();
    };
    const RECT middle{30, 30, 70, 70};
    struct Case {
        const char* name;
        std::vector<TCorner> corners;
        const RECT* scissor;
        bool kept;
    } cases[] = {
        {"left of the view", OnScreen({{-40, 60}, {-40, 40}, {-20, 60}}), nullptr, false},
        {"right of the view", OnScreen({{120, 60}, {120, 40}, {140, 60}}), nullptr, false},
        {"above the view", OnScreen({{40, -20}, {40, -40}, {60, -20}}), nullptr, false},
        {"below the view", OnScreen({{40, 140}, {40, 120}, {60, 140}}), nullptr, false},
        {"reaching into the view by a pixel", OnScreen({{-40, 60}, {-40, 40}, {1, 60}}), nullptr, true},
        {"within a pixel of its edge", OnScreen({{-40, 60}, {-40, 40}, {-0.5, 60}}), nullptr, true},
        // A corner behind the eye, all three left of the view.
        {"left of the view, reaching behind the eye",
         {{-9, -1, 0, 0}, {-9, 1, 0, 0}, {-30, -1, -30, 0}}, nullptr, false},
        // Behind the eye on the other side: its clip coordinates lie on the
        // view's side of the left plane, so the test keeps it.
        {"a corner behind the eye across the view", {{-9, -1, 0, 0}, {-9, 1, 0, 0}, {30, -1, -30, 0}},
         nullptr, true},
        {"left of the scissor", OnScreen({{10, 60}, {10, 40}, {25, 60}}), &middle, false},
        {"below the scissor", OnScreen({{40, 90}, {40, 75}, {60, 90}}), &middle, false},
        {"across the scissor's edge", OnScreen({{10, 60}, {10, 40}, {35, 60}}), &middle, true},
        {"inside the scissor", OnScreen({{40, 60}, {40, 40}, {60, 60}}), &middle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kept(c.corners, c.scissor), c.kept ? 1u : 0u);
    }
    const RECT none{50, 50, 50, 60};
    EXPECT_EQ(kept(OnScreen({{40, 60}, {40, 40}, {60, 60}}), &none), 0u) << "an empty scissor";
}

TEST(MD2Facing, ListsEachKeptTriangleByItsFirstVertexInTheMeshOrder) {
    const std::vector<TCorner> corners = {
        {-1, -1, 0, 0}, {1, -1, 0, 0}, {-1, 1, 0, 0},   // away
        {-1, -1, 0, 0}, {-1, 1, 0, 0}, {1, -1, 0, 0},   // facing
        {0, 0, 0, 0},   {0, 0, 0, 0},  {0, 0, 0, 0},    // an empty slot
        {-1, -1, 1, 0}, {-1, 1, 1, 0}, {1, -1, 1, 0},   // facing
    };
    EXPECT_EQ(Kept(corners, D3DCULL_CCW), (std::vector<std::uint16_t>{3, 9}));
}

}  // namespace
