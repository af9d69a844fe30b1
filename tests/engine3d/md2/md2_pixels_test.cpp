// An MD2 object on the OpenGL device (128 x 128, under xvfb-run): a white
// rectangle whose second key frame is twice as tall, and the blend between;
// a lit box turned several ways, drawn with its back faces left out before
// the device (the engine's shortcuts) and without, the same to the bit; so
// is a fine ball drawn small, whose facets mostly fall between pixel centres,
// whole in the view and cut by its edge.
// Skipped without a display or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/objectclasses.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/md2writer.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xwriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

using namespace fixtures;

namespace {

constexpr int kSize = 128;

// A light from above on the left and the model at the origin, standing at
// its first key frame; null when the object cannot be made.
TD3DMD2* AddLitModel(TGLScene& scene, const char* file) {
    TEngine& e = scene.Engine();
    scene.AddLight(D3DVECTOR{0, 0, 0}, D3DVECTOR{0.3f, -0.5f, 0.8f}, D3DCOLORVALUE{1, 1, 1, 1},
                   D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1});
    const std::int32_t index =
        e.AddMD2Object(file, "", D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 1, 0);
    if (index < 0) return nullptr;
    TD3DMD2& o = *e.MD2Objects[std::size_t(index)];
    o.SetAnimation(0, -1, 0, 0, 0);
    return &o;
}

// Lit rows of the middle column.
int Height(const QImage& image) {
    int rows = 0;
    for (int y = 0; y < kSize; ++y)
        if (qRed(image.pixel(kSize / 2, y)) > 128) ++rows;
    return rows;
}

TEST(MD2PixelTest, ARectangleStretchingBetweenKeyFramesIsTallerAtFrameOne) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    const auto folder = MakeTestProgramFolder("md2-gl");
    MD2File m;
    for (float height : {1.0f, 2.0f}) {
        MD2Frame f;
        f.Scale = {1.0f / 255, height / 255, 1};
        f.Translate = {-0.5f, 0, 0};
        f.Vertices = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 0, 0}};
        m.Frames.push_back(f);
    }
    // Top left, bottom left, top right, bottom right: facing -z.
    m.Commands = {{true, {{0, 0, 2}, {0, 1, 0}, {1, 0, 3}, {1, 1, 1}}}};
    ASSERT_TRUE(WriteBytes((folder / "Data" / "stretch.md2").string(), MD2Bytes(m)));

    TGLScene scene(kSize, kSize);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    const std::int32_t index =
        e.AddMD2Object("stretch.md2", "", D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 1, 0);
    ASSERT_GE(index, 0);
    TD3DMD2& o = *e.MD2Objects[std::size_t(index)];
    o.SetSpecular(false);  // unlit: the corners' white
    scene.LookAt(D3DVECTOR{0, 1, -4}, D3DVECTOR{0, 1, 0});
    const auto at = [&](float frame) {
        o.SetAnimation(0, -1, frame, frame, 0);
        o.FramePosition = frame;
        return Height(scene.Frame());
    };
    const int low = at(0), high = at(1), between = at(0.5f);
    EXPECT_GT(low, 10);
    EXPECT_NEAR(high, 2 * low, 3);
    EXPECT_NEAR(between, low * 3 / 2, 3);
}

TEST(MD2PixelTest, TheFacingListsLeaveTheLitBoxAsItIs) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    const auto folder = MakeTestProgramFolder("md2-facing-gl");
    MD2File m;
    MD2Frame f;
    f.Scale = {1.0f / 255, 1.0f / 255, 1.0f / 255};
    f.Translate = {-0.5f, -0.5f, -0.5f};
    for (int c = 0; c < 8; ++c)
        f.Vertices.push_back({std::uint8_t(c & 1 ? 255 : 0), std::uint8_t(c & 2 ? 255 : 0),
                              std::uint8_t(c & 4 ? 255 : 0), 0});
    m.Frames.push_back(f);
    // Each side as two fans of three corners: a closed box.
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : sides)
        for (const std::array<int, 3> t :
             {std::array<int, 3>{q[0], q[1], q[2]}, {q[0], q[2], q[3]}})
            m.Commands.push_back({false, {{0, 0, t[0]}, {0, 0, t[1]}, {0, 0, t[2]}}});
    ASSERT_TRUE(WriteBytes((folder / "Data" / "box.md2").string(), MD2Bytes(m)));

    TGLScene scene(kSize, kSize);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    TD3DMD2* model = AddLitModel(scene, "box.md2");
    ASSERT_TRUE(model);
    TD3DMD2& o = *model;
    scene.LookAt(D3DVECTOR{0, 0.5f, -2.5f}, D3DVECTOR{0, 0, 0});
    // The third frame of a view: the lists are made the second time it comes.
    const auto third = [&](bool shortcuts) {
        e.FrameShortcuts = shortcuts;
        scene.Frame();
        scene.Frame();
        return scene.Frame();
    };
    for (const float yaw : {0.0f, 0.4f, 1.2f, 2.5f, -0.9f})
        for (const float pitch : {0.0f, 0.7f, -1.3f}) {
            SCOPED_TRACE("yaw " + std::to_string(yaw) + ", pitch " + std::to_string(pitch));
            D3DXMATRIX turn;
            D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, 0.3f);
            o.SetOrientation(turn);
            const QImage plain = third(false), fast = third(true);
            ASSERT_FALSE(plain.isNull());
            ASSERT_EQ(plain.size(), fast.size());
            EXPECT_EQ(DifferingPixels(plain, fast), 0);
            EXPECT_GE(Shades(plain), 3u) << "the background and two lit sides at least";
        }
}

TEST(MD2PixelTest, TheFacingListsLeaveASmallFineBallAsItIs) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    const auto folder = MakeTestProgramFolder("md2-ball-gl");
    // A ball of 24 rings of 48 corners on the model's byte grid: 2,208
    // facets over some 600 pixels, most of them between pixel centres.
    constexpr int Rings = 24, Round = 48;
    MD2File m;
    MD2Frame f;
    f.Scale = {1.0f / 255, 1.0f / 255, 1.0f / 255};
    f.Translate = {-0.5f, -0.5f, -0.5f};
    const auto grid = [](double v) { return std::uint8_t(std::lround(127.5 + 127.5 * v)); };
    for (int r = 0; r <= Rings; ++r)
        for (int k = 0; k < Round; ++k) {
            const double a = 3.14159265358979 * r / Rings, b = 2 * 3.14159265358979 * k / Round;
            f.Vertices.push_back({grid(std::sin(a) * std::cos(b)), grid(std::cos(a)),
                                  grid(std::sin(a) * std::sin(b)), 0});
        }
    m.Frames.push_back(f);
    for (int r = 0; r < Rings; ++r) {
        MD2Command strip;
        for (int k = 0; k <= Round; ++k) {
            const int at = k % Round;
            strip.Vertices.push_back({0, 0, (r + 1) * Round + at});
            strip.Vertices.push_back({0, 0, r * Round + at});
        }
        m.Commands.push_back(strip);
    }
    ASSERT_TRUE(WriteBytes((folder / "Data" / "ball.md2").string(), MD2Bytes(m)));

    TGLScene scene(kSize, kSize);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    TD3DMD2* model = AddLitModel(scene, "ball.md2");
    ASSERT_TRUE(model);
    TD3DMD2& o = *model;
    // The third frame of a view, and the triangles the device drew in it.
    const auto third = [&](bool shortcuts, UINT& triangles) {
        e.FrameShortcuts = shortcuts;
        scene.Frame();
        scene.Frame();
        const UINT before = D3D9GetTestStats(e.Device).primitives;
        QImage image = scene.Frame();
        triangles = D3D9GetTestStats(e.Device).primitives - before;
        return image;
    };
    // Whole in the view, and cut by its left edge (the view 0.8 high).
    for (const float distance : {6.0f, 9.0f, 14.0f})
        for (const float yaw : {0.0f, 0.7f, 2.1f})
            for (const float aside : {0.0f, 0.45f * distance}) {
                SCOPED_TRACE("distance " + std::to_string(distance) + ", yaw " +
                             std::to_string(yaw) + ", aside " + std::to_string(aside));
                scene.LookAt(D3DVECTOR{aside, 0.4f * distance, -distance}, D3DVECTOR{aside, 0, 0});
                D3DXMATRIX turn;
                D3DXMatrixRotationYawPitchRoll(&turn, yaw, 0.4f, 0.2f);
                o.SetOrientation(turn);
                UINT whole = 0, listed = 0;
                const QImage plain = third(false, whole), fast = third(true, listed);
                ASSERT_FALSE(plain.isNull());
                ASSERT_EQ(plain.size(), fast.size());
                int lit = 0, edge = 0;
                for (int y = 0; y < kSize; ++y)
                    for (int x = 0; x < kSize; ++x) {
                        lit += qGray(plain.pixel(x, y)) > 0;
                        edge += x == 0 && qGray(plain.pixel(x, y)) > 0;
                    }
                EXPECT_EQ(DifferingPixels(plain, fast), 0);
                EXPECT_GT(lit, 25);
                if (aside > 0) {
                    EXPECT_GT(edge, 2) << "cut by the view's edge";
                }
                // Fewer than the front half: the facets between centres are left out.
                EXPECT_LT(2 * listed, whole);
            }
}

}  // namespace
