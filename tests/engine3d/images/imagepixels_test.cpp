// Images on the OpenGL device (128 x 128, under xvfb-run): a white texture
// tinted red in the three blend modes over a grey background, and a quad
// drawn through an effect. Skipped without a display or GL 3.3 core
// context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/objectclasses.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace fixtures;

namespace {

constexpr int kSize = 128;

class ImagePixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
        RegisterLibraryClasses();
        folder = MakeTestProgramFolder("images-gl");
        std::filesystem::create_directories(folder / "Textures");
        std::filesystem::create_directories(folder / "Shader");
        std::filesystem::copy_file(
            std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
            folder / "Shader" / "lights.fx");
        Picture(16, 16, Qt::white, Qt::white)
            .save(QString::fromStdString((folder / "Textures" / "white.bmp").string()), "BMP");
        scene = std::make_unique<TGLScene>(kSize, kSize);
        ASSERT_TRUE(scene->Ready());
        scene->Engine().ClearColour = 0xFF808080;
        scene->LookAt(D3DVECTOR{0, 0, -4}, D3DVECTOR{0, 0, 0});
    }
    void TearDown() override { scene.reset(); }

    std::filesystem::path folder;
    std::unique_ptr<TGLScene> scene;
};

bool Near(QRgb c, int r, int g, int b, int tolerance = 12) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

TEST_F(ImagePixelTest, BlendModesOverGrey) {
    TEngine& e = scene->Engine();
    struct Case {
        float x;
        std::uint8_t blend;
        D3DCOLOR colour;
        int r, g, b;  // expected over the grey of 128
    } cases[] = {{-1.2f, ImageOpaque, 0xFFFF0000, 255, 0, 0},
                 {0.0f, ImageAlphaBlend, 0x80FF0000, 191, 64, 64},
                 {1.2f, ImageAdditive, 0xFFFF0000, 255, 128, 128}};
    for (const Case& c : cases) {
        const std::int32_t i =
            e.AddImage(D3DVECTOR{c.x, 0, 0}, D3DVECTOR{0, 0, 0},
                       {MakeAnimInfo("white.bmp", 0, 0, 0, 1, 1, 1, 0)}, 1, 1, 0, ImageFixed, false,
                       false, true, 1, c.blend, 1, 1, c.colour);
        ASSERT_GE(i, 0);
    }
    const QImage frame = scene->Frame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(Near(frame.pixel(2, 2), 128, 128, 128)) << std::hex << frame.pixel(2, 2);
    // The camera sees 2 * tan(fov / 2) * 4 units across; find each quad's
    // centre column by projecting its x.
    D3DXMATRIX view, projection;
    e.GetViewMatrix(view);
    e.GetProjectionMatrix(projection);
    for (const Case& c : cases) {
        D3DXVECTOR3 world(c.x, 0, 0), viewed, projected;
        D3DXVec3TransformCoord(&viewed, &world, &view);
        D3DXVec3TransformCoord(&projected, &viewed, &projection);
        const int px = int((projected.x + 1) / 2 * kSize);
        const QRgb pixel = frame.pixel(px, kSize / 2);
        EXPECT_TRUE(Near(pixel, c.r, c.g, c.b))
            << "blend " << int(c.blend) << " at " << px << ": " << qRed(pixel) << ","
            << qGreen(pixel) << "," << qBlue(pixel);
    }
}

// Through "PerPixelPointLighting" a point light on the left lights the
// quad's left half more; a technique the effect lacks draws fixed function.
TEST_F(ImagePixelTest, AnEffectLightsTheImageAndAMissingTechniqueFallsBack) {
    TEngine& e = scene->Engine();
    const std::int32_t i = e.AddImage(
        D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, {MakeAnimInfo("white.bmp", 0, 0, 0, 1, 1, 1, 0)}, 3,
        3, 0, ImageFixed, true, false, true, 1, ImageOpaque, 1, 1, 0xFFFFFFFF);
    ASSERT_GE(i, 0);
    TD3DImage& image = *e.Images[std::size_t(i)];
    ASSERT_TRUE(image.AddEffect(2, "PerPixelPointLighting"));
    const std::int32_t light =
        e.AddLightSource(D3DVECTOR{-3, 0, -1}, MakeColorValue(1, 1, 1, 1),
                         MakeColorValue(0, 0, 0, 1), MakeColorValue(0, 0, 0, 1), 0, 0, 20, 1);
    image.LightIndices[0] = light;
    const QImage lit = scene->Frame();
    ASSERT_FALSE(lit.isNull());
    const QRgb left = lit.pixel(kSize / 2 - 20, kSize / 2),
               right = lit.pixel(kSize / 2 + 20, kSize / 2);
    // Lit by the effect, not the fixed function's plain white.
    EXPECT_LT(qRed(left), 240);
    EXPECT_GT(qRed(left), qRed(right) + 15) << qRed(left) << " " << qRed(right);

    image.UpdateEffectState();
    ASSERT_TRUE(image.AddEffect(2, "NoSuchTechnique"));
    const QImage plain = scene->Frame();
    // Unlit, the white quad in its white colour all over.
    EXPECT_TRUE(Near(plain.pixel(kSize / 2 - 20, kSize / 2), 255, 255, 255));
    EXPECT_TRUE(Near(plain.pixel(kSize / 2 + 20, kSize / 2), 255, 255, 255));
}

}  // namespace
