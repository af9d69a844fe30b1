// The single objects of the scene on the OpenGL device (128 x 128, under
// xvfb-run): a cube seen in the board mirror, the sky dome around the eye,
// the post-process pass through the screen quad, and the background's stars.
// Skipped without a display or GL 3.3 core context.
#include "engine3d/core/effectlist.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace fixtures;

namespace {

// Side of the square view in pixels. OnScreen scales by it, and the stars' test reads fixed pixels
// as far out as (100, 100), which must stay inside it.
constexpr int kSize = 128;

class SceneryPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, before a scene exists; TearDown then resets an empty
        // pointer, which does nothing.
        if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
        RegisterLibraryClasses();
        folder = MakeTestProgramFolder("scenery-gl");
        // The tests save sky.bmp and copy postprocess.fx into these two folders, and neither call
        // makes a missing folder.
        std::filesystem::create_directories(folder / "Textures");
        std::filesystem::create_directories(folder / "Shader");
        scene = std::make_unique<TGLScene>(kSize, kSize);
        ASSERT_TRUE(scene->Ready());
    }
    void TearDown() override { scene.reset(); }
    TEngine& Engine() { return scene->Engine(); }
    // An unlit solid of one colour.
    TSimpleObj& Cube(const D3DVECTOR& at, const D3DVECTOR& size, D3DCOLOR colour) {
        const std::int32_t i = Engine().AddCube(at, D3DVECTOR{0, 0, 0}, size, colour, true);
        TSimpleObj& o = *Engine().SimpleObjects[std::size_t(i)];
        o.SetSpecular(false);
        return o;
    }
    // Where world point P lands in the last frame.
    QPoint OnScreen(const D3DVECTOR& p) {
        // View times projection, in Direct3D's row-vector order, takes p to clip space, and the
        // division by w gives -1 to 1 across the view. x = 0 becomes column 64; y is turned over
        // because rows count downwards, so y = 0.5 becomes row 32. The matrices are the engine's
        // current ones: call this after the frame, and only for points in front of the eye.
        D3DXMATRIX both;
        D3DXMatrixMultiply(&both, &Engine().View, &Engine().Projection);
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &p, &both);
        return QPoint(int((clip.x / clip.w + 1) / 2 * kSize),
                      int((1 - clip.y / clip.w) / 2 * kSize));
    }
    // The largest gap among the three colour channels, alpha left out: (250, 250, 250) against
    // (20, 60, 200) gives 230.
    static int Difference(QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))});
    }

    std::filesystem::path folder;
    std::unique_ptr<TGLScene> scene;
};

TEST_F(SceneryPixelTest, TheBoardMirrorShowsTheCubeAboveIt) {
    TEngine& e = Engine();
    // The board stores alpha 0: the mirror's DESTALPHA must read it as one.
    Cube(D3DVECTOR{0, -0.05f, 0}, D3DVECTOR{4, 0.1f, 4}, 0x00808080);
    Cube(D3DVECTOR{0, 1, 0}, D3DVECTOR{0.6f, 0.6f, 0.6f}, 0xFFFF0000);
    ASSERT_TRUE(e.AddEnvMirror(D3DVECTOR{-2, 0.008f, 2}, D3DVECTOR{2, 0.008f, 2},
                               D3DVECTOR{2, 0.005f, -2}, D3DVECTOR{-2, 0.005f, -2}, ""));
    // The result is mirror * (1 - board) + board * alpha, with alpha read as one. Over a board of
    // about 0.5 a red reflection gives red 0.5 + 0.5 = 1 and green 0 + 0.5, the 128 expected
    // below; with alpha read as 0 the green would fall to 0.
    e.EnvMirror->SetSrcBlend(D3DBLEND_INVDESTCOLOR);
    e.EnvMirror->SetDestBlend(D3DBLEND_DESTALPHA);
    // From this eye to the mirror image at (0, -1, 0) the height falls by 4, so height 0 is met
    // three quarters of the way along, at z = -4 + 3 = -1.
    scene->LookAt(D3DVECTOR{0, 3, -4}, D3DVECTOR{0, 0, 0});
    QImage image;
    for (int i = 0; i < 2; ++i) image = scene->Frame();
    ASSERT_FALSE(image.isNull());
    // The cube's image lies where the line to its mirror image (0, -1, 0)
    // crosses the board: at (0, 0, -1).
    const QPoint mirrored = OnScreen(D3DVECTOR{0, 0, -1});
    const QRgb red = image.pixel(mirrored);
    EXPECT_GT(qRed(red), 220) << mirrored.x() << " " << mirrored.y();
    EXPECT_NEAR(qGreen(red), 128, 12);
    // A spot on the board away from the cube's reflection: a black reflection adds nothing, and
    // the board keeps its own grey.
    const QRgb grey = image.pixel(OnScreen(D3DVECTOR{1.5f, 0, 1.2f}));
    EXPECT_NEAR(qRed(grey), 128, 6);
    EXPECT_NEAR(qGreen(grey), 128, 6);
    EXPECT_NEAR(qBlue(grey), 128, 6);
    const QRgb cube = image.pixel(OnScreen(D3DVECTOR{0, 1, 0}));
    EXPECT_GT(qRed(cube), 220);
    EXPECT_LT(qGreen(cube), 30);
}

TEST_F(SceneryPixelTest, TheDomeMovesWithTheEyeAndTurnsWithIt) {
    TEngine& e = Engine();
    Checker(64, 64, 8, QColor(250, 250, 250), QColor(20, 60, 200))
        .save(QString::fromStdString((folder / "Textures" / "sky.bmp").string()), "BMP");
    ASSERT_TRUE(e.AddSkyDome("sky.bmp"));
    e.SkyDome->SetTextureScale(4, 4);
    const auto frame = [&](const D3DVECTOR& eye, float yaw) {
        e.SetCameraPlacement(e.CurrentCamera, eye, D3DVECTOR{-0.4f, yaw, 0}, true);
        return scene->Frame();
    };
    const QImage here = frame(D3DVECTOR{0, 0, 0}, 0);
    const QImage moved = frame(D3DVECTOR{40, 25, -30}, 0);
    const QImage turned = frame(D3DVECTOR{0, 0, 0}, 0.3f);
    ASSERT_FALSE(here.isNull());
    int changed = 0, differs = 0, lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Both checker colours have a blue of 200 or more, so a pixel at 100 or below would
            // not be the dome's.
            if (qBlue(here.pixel(x, y)) > 100) ++lit;
            // Moving the eye may change no pixel by more than 2. Turning it must swap light and
            // blue squares, far more than 40 apart, in over a tenth of the 16384 pixels.
            if (Difference(here.pixel(x, y), moved.pixel(x, y)) > 2) ++changed;
            if (Difference(here.pixel(x, y), turned.pixel(x, y)) > 40) ++differs;
        }
    EXPECT_EQ(lit, kSize * kSize);  // the dome fills the view
    EXPECT_EQ(changed, 0);
    EXPECT_GT(differs, kSize * kSize / 10);
}

TEST_F(SceneryPixelTest, ThePostProcessPassThroughTheQuadReproducesTheScene) {
    TEngine& e = Engine();
    std::filesystem::copy_file(
        std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "postprocess.fx",
        folder / "Shader" / "postprocess.fx");
    e.ClearColour = 0xFF204060;
    Cube(D3DVECTOR{0, 0, 0}, D3DVECTOR{1.5f, 1, 1}, 0xFFE0A010);
    Cube(D3DVECTOR{0.4f, 0.6f, -0.6f}, D3DVECTOR{0.3f, 0.3f, 0.3f}, 0xFF30F070);
    scene->LookAt(D3DVECTOR{0, 1, -4}, D3DVECTOR{0, 0, 0});
    // Taken before the effect is loaded, so this is the picture without the pass.
    const QImage plain = scene->Frame();
    ASSERT_EQ(LoadEffect(e, 10, "PostProcess", true), 0);
    // The scene's texture at the window's size: the engine's 512 x 512 one
    // needs a depth surface as large, which a small window does not have.
    ASSERT_NE(e.PostTexture, nullptr);
    // The old texture's reference is given up before its pointer is replaced, and the null keeps a
    // released texture from being left there if CreateTexture fails.
    e.PostTexture->Release();
    e.PostTexture = nullptr;
    ASSERT_EQ(e.Device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                      D3DPOOL_DEFAULT, &e.PostTexture, nullptr),
              D3D_OK);
    const QImage processed = scene->Frame();
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(processed.isNull());
    int worst = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            worst = std::max(worst, Difference(plain.pixel(x, y), processed.pixel(x, y)));
    EXPECT_LE(worst, 1);
    EXPECT_NE(plain.pixel(kSize / 2, kSize / 2), plain.pixel(2, 2));  // something to copy
}

TEST_F(SceneryPixelTest, TheStarsAreSingleLitPixels) {
    TEngine& e = Engine();
    e.Background = new TBackground(-1, 0xFF000010, false, true,
                                   {TBackground::Star(10, 20), TBackground::Star(70, 41)});
    const QImage image = scene->Frame();
    ASSERT_FALSE(image.isNull());
    for (const QPoint star : {QPoint(10, 20), QPoint(70, 41)}) {
        EXPECT_EQ(image.pixel(star) & 0xFFFFFF, 0xFFFFFFu) << star.x();
        // The four neighbours must keep the background's colour: a star two pixels wide, or
        // smeared by filtering, would tint one of them.
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            EXPECT_EQ(image.pixel(star + d) & 0xFFFFFF, 0x000010u) << star.x();
    }
    EXPECT_EQ(image.pixel(100, 100) & 0xFFFFFF, 0x000010u);
}

}  // namespace
