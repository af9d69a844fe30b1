// Terrains on the OpenGL device (128 x 128, under xvfb-run): the game's
// board of two square textures with a blinking mark, a lit landscape
// through lights.fx, and a splat layer over the base texture. Skipped
// without a display or an OpenGL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/terrain.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/heightmaps.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace fixtures;

namespace {

// Edge of the square frame in pixels. The scene is made with it and ScreenOf scales by it, so both
// have to use the same value.
constexpr int kSize = 128;

// Each test gets its own scene and program folder. A picture has to be written with Save before
// the engine is asked for it by its bare name.
class TerrainPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves scene null and keeps the test body from running, but TearDown still
        // runs.
        if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
        RegisterLibraryClasses();
        folder = MakeTestProgramFolder("terrain-gl");
        std::filesystem::create_directories(folder / "Textures");
        std::filesystem::create_directories(folder / "Shader");
        // Without options copy_file throws if the target exists, so this counts on a folder that
        // holds no lights.fx yet. The copy comes before the tests call AddEffect.
        std::filesystem::copy_file(
            std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
            folder / "Shader" / "lights.fx");
        scene = std::make_unique<TGLScene>(kSize, kSize);
        // A fatal failure in SetUp also keeps the test body from running, so the tests can use the
        // scene without a check of their own.
        ASSERT_TRUE(scene->Ready());
        // Opaque black, so a pixel that nothing was drawn on has a Luma of 0.
        scene->Engine().ClearColour = 0xFF000000;
    }
    void TearDown() override {
        scene.reset();
        // Undoes the manual clock of the board test, which would otherwise stand still for the
        // tests that follow in the same process.
        EngineClockTest::Reset();
    }
    TEngine& E() { return scene->Engine(); }
    void Save(const QImage& picture, const std::string& name) {
        // The assertion returns from Save alone. The calling test is marked as failed but goes on.
        ASSERT_TRUE(
            picture.save(QString::fromStdString((folder / "Textures" / name).string()), "BMP"));
    }
    TD3DTerrain& Terrain(std::int32_t index) {
        EXPECT_GE(index, 0);
        return *E().Terrains[std::size_t(index)];
    }
    // The pixel a world point lands on.
    QPoint ScreenOf(const D3DVECTOR& p) {
        // Uses the camera matrices as they stand, so call it after LookAt. Dividing by w gives
        // -1..1 on both axes, and y is turned over because image rows count downwards. A clip.x /
        // clip.w of 0 gives column 64; 1 gives 128, one past the last column.
        D3DXMATRIX viewProjection;
        D3DXMatrixMultiply(&viewProjection, &E().View, &E().Projection);
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &p, &viewProjection);
        return QPoint(int((clip.x / clip.w + 1) / 2 * kSize),
                      int((1 - clip.y / clip.w) / 2 * kSize));
    }
    // The clamp turns column 128 into 127. A point outside the view therefore reads a border pixel
    // instead of failing.
    QRgb At(const QImage& image, const D3DVECTOR& p) {
        const QPoint s = ScreenOf(p);
        return image.pixel(std::clamp(s.x(), 0, kSize - 1), std::clamp(s.y(), 0, kSize - 1));
    }
    // Unweighted sum of the channels, 0 to 765; the thresholds in the tests are on this scale.
    static int Luma(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

    std::filesystem::path folder;
    std::unique_ptr<TGLScene> scene;
};

// The game's board: a flat 8 x 8 terrain over a picture, no texture of its
// own, its squares two generated textures, drawn through lights.fx.
TEST_F(TerrainPixelTest, TheBoardShowsAlternatingSquaresAndABlinkingMark) {
    // Blinking follows the engine clock, so time is held at 100 s and moves only through
    // AdvanceManual.
    EngineClockTest::SetManual(true);
    EngineClockTest::SetManualSeconds(100);
    Save(Picture(16, 16, Qt::gray, Qt::gray), "h2.bmp");
    Save(Picture(8, 8, QColor(230, 210, 170), QColor(230, 210, 170)), "light.bmp");
    Save(Picture(8, 8, QColor(90, 55, 30), QColor(90, 55, 30)), "dark.bmp");
    TD3DTerrain& board = Terrain(E().AddTerrainFromBitmap("h2.bmp", "", D3DVECTOR{0, 0, 0}, 0, 1, 1,
                                                          8, 8, 1, 1, true, true, 5));
    const std::int32_t light = E().LoadTexture("light.bmp"), dark = E().LoadTexture("dark.bmp");
    // Both materials have the same values, so the contrast between the squares comes from their
    // textures alone.
    const std::int32_t white = E().AddMaterial("W0", MaterialFromRGBA(1, 1, 1, 1));
    const std::int32_t black = E().AddMaterial("B0", MaterialFromRGBA(1, 1, 1, 1));
    for (std::int32_t i = 0; i < 8; ++i)
        for (std::int32_t r = 0; r < 8; ++r) {
            const bool even = (i + r) % 2 == 0;
            board.SetCellData(MakePos(i, r), even ? white : black, even ? light : dark, -1, -1, -1,
                              -1, even ? 1 : 0);
        }
    ASSERT_TRUE(board.AddEffect(2, "PerPixelPointLighting"));
    board.SortCells();
    scene->AddLight(D3DVECTOR{0, 12, -4}, D3DVECTOR{0, -1, 0}, D3DCOLORVALUE{1, 1, 1, 1},
                    D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1}, D3DLIGHT_POINT, 60);
    // Looking exactly straight down would be parallel to a y-up vector and leave the camera no
    // sideways axis, hence the small offset in z.
    scene->LookAt(D3DVECTOR{0, 20, -0.01f}, D3DVECTOR{0, 0, 0});

    // Neighbours of different parity: 4 + 4 is even and gets the light texture, 3 + 4 is odd and
    // gets the dark one.
    const TPos a = MakePos(4, 4), b = MakePos(3, 4);  // (4, 4) a light square
    const QImage first = scene->Frame();
    ASSERT_FALSE(first.isNull());
    const QRgb lightSquare = At(first, board.GetCellPoint(a, 1));
    const QRgb darkSquare = At(first, board.GetCellPoint(b, 1));
    // The textures sum to 610 and 175, a difference of 435 before lighting. The threshold of 200
    // leaves room for shading to darken both.
    EXPECT_GT(Luma(lightSquare), Luma(darkSquare) + 200);
    EXPECT_GT(qRed(lightSquare), qBlue(lightSquare) + 20) << "the light texture";
    EXPECT_GT(qRed(darkSquare), qBlue(darkSquare)) << "the dark texture";
    EXPECT_EQ(Luma(first.pixel(1, 1)), 0) << "background";

    // A marked, highlighted square: the first blink comes at once, the
    // marked material a second later, then the square's own again.
    board.MarkCell(a);
    board.HighlightCell(a);
    const QRgb own = At(scene->Frame(), board.GetCellPoint(a, 1));
    // Slightly more than the one-second blink, so that no frame falls on the moment of change: the
    // three frames are at 100, 101.1 and 102.2 s.
    EngineClockTest::AdvanceManual(1.1);
    const QRgb marked = At(scene->Frame(), board.GetCellPoint(a, 1));
    EngineClockTest::AdvanceManual(1.1);
    const QRgb again = At(scene->Frame(), board.GetCellPoint(a, 1));
    EXPECT_NEAR(qRed(own), qRed(lightSquare), 8);
    EXPECT_GT(qBlue(marked), qRed(marked) + 60) << "the marked material is blue";
    EXPECT_NEAR(qRed(again), qRed(own), 8);
    EXPECT_NEAR(qBlue(again), qBlue(own), 8);
}

// A ridge along z: its slope towards the light is the brighter one.
TEST_F(TerrainPixelTest, ALitLandscapeIsBrighterOnTheSlopeFacingTheLight) {
    // The crest is at column 32 with 255, falling to 0 at columns 0 and 64. Column 16 gives 255 -
    // 4080 / 32 = 128 in integer division, and column 48 the same, so the two sampled slopes are
    // equally high.
    Save(HeightMap(65, 65, [](int x, int) { return 255 - std::abs(x - 32) * 255 / 32; }),
         "ridge.bmp");
    // In both colours green exceeds red by 50, so the texture check holds on whichever square of
    // the pattern the sample lands.
    Save(Checker(16, 16, 4, QColor(120, 170, 90), QColor(100, 150, 80)), "grass.bmp");
    TD3DTerrain& land = Terrain(E().AddTerrainFromBitmap(
        "ridge.bmp", "grass.bmp", D3DVECTOR{0, 0, 0}, 0.08f, 1, 1, 1, 1, 8, 8, false, true, 5));
    ASSERT_GE(land.TextureIndex, 0);
    land.SetQuadTree(2, 0);
    ASSERT_TRUE(land.AddEffect(2, "PerPixelPointLighting"));
    // The light stands low on the -x side. The slope at x = 16 is turned away from it, while the
    // one at x = -16 faces it.
    scene->AddLight(D3DVECTOR{-60, 30, 0}, D3DVECTOR{1, -0.5f, 0}, D3DCOLORVALUE{1, 1, 1, 1},
                    D3DCOLORVALUE{0.15f, 0.15f, 0.15f, 1}, D3DLIGHT_POINT, 300);
    // The camera looks along the ridge, so neither slope hides the other.
    scene->LookAt(D3DVECTOR{0, 45, -45}, D3DVECTOR{0, 5, 0});
    const QImage image = scene->Frame();
    ASSERT_FALSE(image.isNull());
    float y = 0;
    // The sample has to lie on the surface: with a wrong height the point would project onto some
    // other part of the ridge.
    ASSERT_TRUE(land.GetHeight(-16, 0, y));
    const QRgb towards = At(image, D3DVECTOR{-16, y, 0});
    ASSERT_TRUE(land.GetHeight(16, 0, y));
    const QRgb away = At(image, D3DVECTOR{16, y, 0});
    EXPECT_GT(Luma(towards), Luma(away) + 90);
    EXPECT_GT(qGreen(towards), qRed(towards)) << "the grass texture";
    EXPECT_GT(E().LastFrameStats.Primitives, 0);
}

// The base texture red, a layer green over the left half.
TEST_F(TerrainPixelTest, ASplatLayerShowsWhereItsBlendMapIsWhite) {
    Save(Picture(16, 16, Qt::black, Qt::black), "flat.bmp");
    Save(Picture(4, 4, Qt::red, Qt::red), "red.bmp");
    Save(Picture(4, 4, Qt::green, Qt::green), "green.bmp");
    // One white and one black pixel, so the map changes along x only.
    QImage half(2, 1, QImage::Format_RGB32);
    half.setPixel(0, 0, qRgb(255, 255, 255));
    half.setPixel(1, 0, qRgb(0, 0, 0));
    Save(half, "half.bmp");
    TD3DTerrain& t = Terrain(E().AddTerrainFromBitmap("flat.bmp", "red.bmp", D3DVECTOR{0, 0, 0}, 0,
                                                      1, 1, 8, 8, 1, 1, true, true, 5));
    ASSERT_TRUE(t.AddLayer("green.bmp", "half.bmp"));
    ASSERT_TRUE(t.CreateBlocks());
    scene->AddLight(D3DVECTOR{0, 10, 0}, D3DVECTOR{0, -1, 0}, D3DCOLORVALUE{1, 1, 1, 1},
                    D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1});
    scene->LookAt(D3DVECTOR{0, 20, -0.01f}, D3DVECTOR{0, 0, 0});
    const QImage image = scene->Frame();
    ASSERT_FALSE(image.isNull());
    // The samples stay at x = -4 and 4, away from the middle where filtering may mix white and
    // black. Three depths show that the split does not depend on z.
    for (float z : {-6.0f, 0.0f, 6.0f}) {
        SCOPED_TRACE(z);
        const QRgb left = At(image, D3DVECTOR{-4, 0, z}), right = At(image, D3DVECTOR{4, 0, z});
        EXPECT_GT(qGreen(left), 150);
        // Red has to be gone here, which shows that the layer covers the base texture and is not
        // added to it.
        EXPECT_LT(qRed(left), 40);
        EXPECT_GT(qRed(right), 150);
        EXPECT_LT(qGreen(right), 40);
    }
}

}  // namespace
