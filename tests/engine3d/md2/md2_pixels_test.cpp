// An MD2 object on the OpenGL device (128 x 128, under xvfb-run): a white
// rectangle whose second key frame is twice as tall, and the blend between.
// Skipped without a display or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/objectclasses.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/md2writer.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xwriter.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

constexpr int kSize = 128;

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

}  // namespace
