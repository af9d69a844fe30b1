// A simple solid on the OpenGL device (128 x 128, under xvfb-run): a sphere
// with a checker texture shows both of its colours. Skipped without a
// display or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/simpleobj.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixtures;

namespace {

// Renders one textured sphere off a real OpenGL scene and reads the frame back as an image. A
// checker bitmap goes to disk, the sphere loads it by name, and the centre of the picture is then
// searched for both checker colours.
constexpr int kSize = 128;

TEST(SolidPixelTest, ATexturedSphereShowsItsTexture) {
    if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
    RegisterLibraryClasses();
    const std::filesystem::path folder = MakeTestProgramFolder("solids-gl");
    std::filesystem::create_directories(folder / "Textures");
    // The bitmap has to be on disk before LoadTexture below, which is given the bare file name.
    Checker(64, 64, 8, QColor(255, 255, 255), QColor(0, 0, 255))
        .save(QString::fromStdString((folder / "Textures" / "checker.bmp").string()), "BMP");
    TGLScene scene(kSize, kSize);
    ASSERT_TRUE(scene.Ready());
    TEngine& e = scene.Engine();
    const std::int32_t index = e.AddSphere(D3DVECTOR{0, 2, 0}, 0xFFFFFFFF, 2, true, 32, 16);
    ASSERT_GE(index, 0);
    TSimpleObj& sphere = *e.SimpleObjects[std::size_t(index)];
    sphere.LoadTexture("checker.bmp");
    ASSERT_GE(sphere.TextureIndex, 0);
    sphere.SetSpecular(false);  // unlit: the texture as it is
    scene.LookAt(D3DVECTOR{0, 2, -4}, D3DVECTOR{0, 2, 0});
    const QImage image = scene.Frame();
    ASSERT_FALSE(image.isNull());
    // The mask drops alpha, so black passes whatever its opacity.
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0u) << "background";
    int white = 0, blue = 0;
    // The window is 40 x 40, or 1600 pixels, around the centre. The thresholds leave a gap between
    // the colours, so a blend such as (128, 128, 255) counts for neither.
    for (int y = kSize / 2 - 20; y < kSize / 2 + 20; ++y)
        for (int x = kSize / 2 - 20; x < kSize / 2 + 20; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) ++white;
            if (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) > 200) ++blue;
        }
    EXPECT_GT(white, 100);
    EXPECT_GT(blue, 100);
}

}  // namespace
