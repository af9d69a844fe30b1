// Texts and grass on the OpenGL device (256 x 256, under xvfb-run): a board
// label seen from above with its black keyed out, a texture-font line at
// its layout's places, and a grass array on a terrain. Skipped without a
// display or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/texts.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/glyphs.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace fixtures;

namespace {

constexpr int kSize = 256;
constexpr float Pi = 3.1415927f;

class TextPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
        RegisterLibraryClasses();
        folder = MakeTestProgramFolder("texts-gl");
        std::filesystem::create_directories(folder / "Textures");
        scene = std::make_unique<TGLScene>(kSize, kSize);
        ASSERT_TRUE(scene->Ready());
        scene->Engine().ClearColour = 0xFF000040;
    }
    void TearDown() override { scene.reset(); }
    void Save(const QImage& image, const char* name, const char* format) {
        ASSERT_TRUE(
            image.save(QString::fromStdString((folder / "Textures" / name).string()), format));
    }
    // The pixel a world point falls on.
    QPoint Project(const D3DVECTOR& p) {
        TEngine& e = scene->Engine();
        D3DXMATRIX view, projection;
        e.GetViewMatrix(view);
        e.GetProjectionMatrix(projection);
        D3DXVECTOR3 world(p.x, p.y, p.z), viewed, projected;
        D3DXVec3TransformCoord(&viewed, &world, &view);
        D3DXVec3TransformCoord(&projected, &viewed, &projection);
        return QPoint(int((projected.x + 1) / 2 * kSize), int((1 - projected.y) / 2 * kSize));
    }
    void Keep(const QImage& frame, const char* name) {
        frame.save(QString::fromStdString((folder / name).string()), "PNG");
    }

    std::filesystem::path folder;
    std::unique_ptr<TGLScene> scene;
};

int Brightness(QRgb c) {
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

TEST_F(TextPixelTest, ABoardLabelLiesFlatWithItsBlackKeyedOut) {
    TEngine& e = scene->Engine();
    // A white E inside a white frame on black, on a mid-grey board.
    Save(LetterPicture('E', 64, Qt::white, true), "FE.jpg", "JPG");
    Save(Picture(8, 8, QColor(100, 100, 100), QColor(100, 100, 100)), "board.bmp", "BMP");
    ASSERT_GE(e.AddTerrain("board.bmp", D3DVECTOR{0, 0, 0}, 4, 4, 1, 1, 1, 1, true, 0), 0);
    const std::int32_t i = e.Add2DText("E", D3DVECTOR{0, 0.01f, 0}, 1, 1, false, false, false,
                                       "1,E|F1,FE", false, TextCentred, 255);
    ASSERT_GE(i, 0);
    e.Texts2D[std::size_t(i)]->SetRotation(D3DVECTOR{Pi / 2, 0, 0});
    scene->AddLight(D3DVECTOR{0, 10, 0}, D3DVECTOR{0, -1, 0}, D3DCOLORVALUE{1, 1, 1, 1},
                    D3DCOLORVALUE{1, 1, 1, 1});
    scene->LookAt(D3DVECTOR{0, 4, 0}, D3DVECTOR{0, 0, 0});
    const QImage frame = scene->Frame();
    ASSERT_FALSE(frame.isNull());
    Keep(frame, "label.png");
    const QRgb board = frame.pixel(Project(D3DVECTOR{1.6f, 0, 1.6f}));
    // The frame of the picture along the cell's left edge (x -1) is bright,
    // the black between frame and letter shows the board.
    const QRgb edge = frame.pixel(Project(D3DVECTOR{-0.94f, 0.01f, 0}));
    const QRgb gap = frame.pixel(Project(D3DVECTOR{-0.8f, 0.01f, 0.8f}));
    const QRgb outside = frame.pixel(Project(D3DVECTOR{-1.2f, 0, 0}));
    EXPECT_GT(Brightness(edge), Brightness(board) + 60) << std::hex << edge << " " << board;
    EXPECT_NEAR(Brightness(gap), Brightness(board), 20) << std::hex << gap << " " << board;
    EXPECT_NEAR(Brightness(outside), Brightness(board), 20);
    // The letter's middle bar crosses the cell's centre.
    EXPECT_GT(Brightness(frame.pixel(Project(D3DVECTOR{0, 0.01f, 0}))), Brightness(board) + 60);
}

TEST_F(TextPixelTest, ATextureFontLineShowsItsGlyphsAtTheLayoutsPlaces) {
    TEngine& e = scene->Engine();
    Save(FontAtlas(512), "font.bmp", "BMP");
    // Cells of 32 x 31.36 pixels, 16 pixels apart.
    ASSERT_EQ(e.AddTextureFont("font.bmp", "II", D3DVECTOR{100, 100, 0}, false, 0, false), 0);
    const QImage frame = scene->Frame();
    ASSERT_FALSE(frame.isNull());
    Keep(frame, "font.png");
    // Each I stands in the middle of its cell: x 116 and 132.
    for (int x : {116, 132}) {
        int bright = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int y = 106; y < 124; ++y) bright += Brightness(frame.pixel(x + dx, y)) > 128;
        EXPECT_GT(bright, 20) << x;
    }
    // Between the glyphs, above and below the line: the background.
    for (const QPoint p :
         {QPoint(124, 115), QPoint(116, 90), QPoint(116, 140), QPoint(90, 115), QPoint(150, 115)})
        EXPECT_LT(Brightness(frame.pixel(p)), 60) << p.x() << "," << p.y();
}

TEST_F(TextPixelTest, GrassStandsOnTheTerrain) {
    TEngine& e = scene->Engine();
    Save(Picture(8, 8, QColor(140, 90, 50), QColor(140, 90, 50)), "earth.bmp", "BMP");
    Save(Picture(8, 8, QColor(40, 200, 40), QColor(40, 200, 40)), "blade.bmp", "BMP");
    ASSERT_GE(e.AddTerrain("earth.bmp", D3DVECTOR{0, 0, 0}, 40, 40, 1, 1, 1, 1, true, 0), 0);
    // 8 x 8 copies facing the camera over x -4 .. 4, z 0 .. 8.
    ASSERT_EQ(e.AddImageArray(D3DVECTOR{-4, 5, 0}, D3DVECTOR{4, 0, 8}, D3DVECTOR{0.1f, 0, 0.1f}, 8,
                              8, D3DXVECTOR2(1.2f, 1.2f), ArrayOnTerrain | ArrayBillboard,
                              "blade.bmp", 0xFFFFFFFF, 0.15f, 0.15f, 0),
              0);
    for (const TImageInstance& copy : e.ImageArrays[0]->Instances)
        EXPECT_NEAR(copy.Position.y, 0, 1e-4);  // on the terrain, not at AreaMin's 5
    scene->AddLight(D3DVECTOR{0, 10, -10}, D3DVECTOR{0, -0.7f, 0.7f}, D3DCOLORVALUE{1, 1, 1, 1},
                    D3DCOLORVALUE{0.6f, 0.6f, 0.6f, 1});
    scene->LookAt(D3DVECTOR{0, 1, -6}, D3DVECTOR{0, 0.6f, 4});
    const QImage frame = scene->Frame();
    ASSERT_FALSE(frame.isNull());
    Keep(frame, "grass.png");
    const QRgb grass = frame.pixel(Project(D3DVECTOR{0, 0.3f, 0}));
    const QRgb ground = frame.pixel(Project(D3DVECTOR{0, 0, -2.5f}));
    EXPECT_GT(qGreen(grass), qRed(grass) + 40) << std::hex << grass;
    EXPECT_GT(qRed(ground), qGreen(ground) + 20) << std::hex << ground;
}

}  // namespace
