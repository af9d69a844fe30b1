// X models on the OpenGL device (128 x 128, under xvfb-run): a red cube
// under a point light, its dark side with the object's own highlighted
// material, a translucent cube over the blue background, a textured cube
// through "PerPixelPointLighting", and boxes turned several ways drawn with
// their back faces and the faces beyond the view's sides or the scissor left
// out before the device (the engine's shortcuts) and without, the same to the
// bit. Skipped without a display or GL 3.3 core
// context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xwriter.h"
#include "platform/d3d9/d3d9test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

using namespace fixtures;

namespace {

constexpr int kSize = 128;

class XModelPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveGLDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
        RegisterLibraryClasses();
        folder = MakeTestProgramFolder("models-gl");
        std::filesystem::create_directories(folder / "Textures");
        std::filesystem::create_directories(folder / "Shader");
        std::filesystem::copy_file(
            std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
            folder / "Shader" / "lights.fx");
        scene = std::make_unique<TGLScene>(kSize, kSize);
        ASSERT_TRUE(scene->Ready());
        scene->Engine().ClearColour = 0xFF0000FF;
        // The cube at (0, 2, 0) turned by 45 degrees, a point light on the left.
        scene->LookAt(D3DVECTOR{0, 2, -6}, D3DVECTOR{0, 2, 0});
        scene->AddLight(D3DVECTOR{-6, 2, -2}, D3DVECTOR{1, 0, 0}, D3DCOLORVALUE{1, 1, 1, 1},
                        D3DCOLORVALUE{0.1f, 0.1f, 0.1f, 1}, D3DLIGHT_POINT, 40);
    }
    void TearDown() override { scene.reset(); }
    TD3DObject& Cube(const XMaterial& material) {
        const std::string name = "cube" + std::to_string(count++) + ".x";
        EXPECT_TRUE(WriteBytes((folder / "Data" / name).string(),
                               XMeshFile(XBox({-1, -1, -1}, {1, 1, 1}, {material}))));
        const std::int32_t index =
            scene->Engine().AddD3DObject(name, D3DVECTOR{0, 2, 0}, D3DVECTOR{0, 0.7853982f, 0},
                                         D3DVECTOR{1, 1, 1}, 5, 0, 0, 1.0f, "");
        EXPECT_GE(index, 0);
        TD3DObject& o = *scene->Engine().D3DObjects[std::size_t(index)];
        o.AllowSpecular = false;
        return o;
    }
    // Pixels on the left and right faces of the turned cube.
    static QRgb Left(const QImage& i) { return i.pixel(kSize / 2 - 14, kSize / 2); }
    static QRgb Right(const QImage& i) { return i.pixel(kSize / 2 + 14, kSize / 2); }
    static int Luma(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

    std::filesystem::path folder;
    std::unique_ptr<TGLScene> scene;
    int count = 0;
};

TEST_F(XModelPixelTest, ARedCubeIsLitOnTheSideOfTheLight) {
    TD3DObject& cube = Cube(ColourMaterial(0xFFFF0000));
    const QImage image = scene->Frame();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qBlue(image.pixel(2, 2)), 255) << "background";
    const QRgb lit = Left(image), dark = Right(image);
    EXPECT_GT(qRed(lit), qRed(dark) + 60);
    EXPECT_GT(qRed(lit), 120);
    EXPECT_LT(qGreen(lit) + qBlue(lit), 30);
    EXPECT_LT(qRed(dark), 60);

    // The object's own material, highlighted: the dark side glows red.
    cube.OwnMaterial = true;
    cube.SetHighlight(true);
    const QRgb glowing = Right(scene->Frame());
    EXPECT_GT(qRed(glowing), 110);
    EXPECT_LT(qGreen(glowing) + qBlue(glowing), 80);
}

TEST_F(XModelPixelTest, AHalfTransparentCubeShowsHalfTheBackground) {
    Cube(ColourMaterial(0x80FF0000));
    scene->Frame();  // the first frame finds the translucent subset
    const QRgb c = Left(scene->Frame());
    EXPECT_NEAR(qBlue(c), 128, 12);
    EXPECT_GT(qRed(c), 50);
    EXPECT_EQ(qBlue(scene->Frame().pixel(2, 2)), 255);
}

TEST_F(XModelPixelTest, PerPixelLightingLightsAndTexturesTheCube) {
    Checker(32, 32, 4, QColor(255, 255, 255), QColor(255, 128, 0))
        .save(QString::fromStdString((folder / "Textures" / "checker.bmp").string()), "BMP");
    TD3DObject& cube = Cube(ColourMaterial(0xFFFFFFFF, "checker.bmp"));
    ASSERT_TRUE(cube.AddEffect(2, "PerPixelPointLighting"));
    cube.LightIndices[0] = 0;
    const QImage image = scene->Frame();
    EXPECT_GT(Luma(Left(image)), Luma(Right(image)) + 100);
    // Both colours of the checker show on the lit face.
    int whiteish = 0, orange = 0;
    for (int x = kSize / 2 - 28; x < kSize / 2 - 4; ++x)
        for (int y = kSize / 2 - 12; y < kSize / 2 + 12; ++y) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) > 100) ++whiteish;
            if (qRed(p) > 100 && qBlue(p) < 40) ++orange;
        }
    EXPECT_GT(whiteish, 20);
    EXPECT_GT(orange, 20);
}

TEST_F(XModelPixelTest, TheFacingListsLeaveTurnedBoxesAsTheyAre) {
    // Three objects of a box of six subsets (a side each, three by three
    // faces): one fixed-function, one through "PerPixelPointLighting", and
    // one through "NormalMappingPointLighting", whose model is copied with
    // tangents into vertices of a declaration (no FVF).
    std::vector<XMaterial> sides;
    for (const std::uint32_t argb :
         {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFF40u, 0xFFFF40FFu, 0xFF40FFFFu})
        sides.push_back(ColourMaterial(argb));
    for (const char* name : {"sides.x", "tangents.x"})
        ASSERT_TRUE(WriteBytes((folder / "Data" / name).string(),
                               XMeshFile(XBox({-1, -1, -1}, {1, 1, 1}, sides, 3, true))));
    TEngine& e = scene->Engine();
    std::vector<TD3DObject*> boxes;
    for (const float x : {-1.8f, 0.0f, 1.8f}) {
        const std::int32_t index =
            e.AddD3DObject(x > 0 ? "tangents.x" : "sides.x", D3DVECTOR{x, 2, 0}, D3DVECTOR{0, 0, 0},
                           D3DVECTOR{0.6f, 0.6f, 0.6f}, 5, 0, 0, 1.0f, "");
        ASSERT_GE(index, 0);
        boxes.push_back(e.D3DObjects[std::size_t(index)]);
        boxes.back()->AllowSpecular = false;
    }
    ASSERT_TRUE(boxes[1]->AddEffect(2, "PerPixelPointLighting"));
    boxes[1]->LightIndices[0] = 0;
    ASSERT_TRUE(boxes[2]->AddEffect(3, "NormalMappingPointLighting"));
    boxes[2]->LightIndices[0] = 0;
    ID3DXMesh* tangents = e.XFiles[std::size_t(boxes[2]->ModelIndex)]->GetRootMesh();
    ASSERT_TRUE(tangents);
    EXPECT_EQ(tangents->GetFVF(), 0u);
    // The third frame of a view: the lists are made the second time it comes.
    IDirect3DDevice9* device = e.Device;
    const auto third = [&](bool shortcuts, std::uint64_t& triangles) {
        e.FrameShortcuts = shortcuts;
        scene->Frame();
        scene->Frame();
        const D3D9TestStats before = D3D9GetTestStats(device);
        const QImage image = scene->Frame();
        triangles = D3D9GetTestStats(device).primitives - before.primitives;
        return image;
    };
    // Under a scissor round the middle of the view, whole in the view (the
    // same view without the scissor: a list of its own), and cut by the
    // view's left edge (the camera moved right).
    const RECT middle{kSize / 2 - 20, kSize / 2 - 24, kSize / 2 + 12, kSize / 2 + 16};
    for (const float yaw : {0.0f, 0.5f, 1.9f, -2.6f})
        for (const float pitch : {0.0f, 0.8f, -1.2f}) {
            for (TD3DObject* box : boxes) box->SetRotation(D3DVECTOR{pitch, yaw, 0.3f});
            std::uint64_t listedIn[3] = {};
            for (const int view : {2, 0, 1}) {
                SCOPED_TRACE("yaw " + std::to_string(yaw) + ", pitch " + std::to_string(pitch) +
                             ", view " + std::to_string(view));
                const float aside = view == 1 ? 2.4f : 0.0f;
                scene->LookAt(D3DVECTOR{aside, 2, -6}, D3DVECTOR{aside, 2, 0});
                device->SetRenderState(D3DRS_SCISSORTESTENABLE, view == 2 ? TRUE : FALSE);
                device->SetScissorRect(&middle);
                std::uint64_t all = 0, listed = 0;
                const QImage plain = third(false, all), fast = third(true, listed);
                ASSERT_FALSE(plain.isNull());
                ASSERT_EQ(plain.size(), fast.size());
                EXPECT_EQ(DifferingPixels(plain, fast), 0);
                EXPECT_GE(Shades(plain), view == 2 ? 3u : 4u) << "the background and the boxes' sides";
                EXPECT_LT(listed, all) << "back faces left out";
                listedIn[view] = listed;
            }
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
            EXPECT_LT(listedIn[2], listedIn[0]) << "the faces beyond the scissor left out";
        }
    // The box of the declaration's vertices alone has its lists too.
    boxes[0]->Visible = boxes[1]->Visible = false;
    scene->LookAt(D3DVECTOR{0, 2, -6}, D3DVECTOR{0, 2, 0});
    std::uint64_t all = 0, listed = 0;
    const QImage plain = third(false, all), fast = third(true, listed);
    EXPECT_EQ(DifferingPixels(plain, fast), 0);
    EXPECT_LT(listed, all) << "the box of tangents: back faces left out";
}

// The effects whose back faces are left out (kinds 1 to 4) put the position
// through the world-view-projection parameter alone; a program that moved
// its vertices would lose triangles it draws.
TEST(XModelFacing, TheListedEffectsTransformThePositionAlone) {
    for (const char* name : {"lights.fx", "vlights.fx", "pmap.fx"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / name);
        ASSERT_TRUE(in);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::size_t positions = 0, at = 0;
        while ((at = text.find("gl_Position", at)) != std::string::npos) {
            ++positions;
            at += 11;
        }
        EXPECT_EQ(positions, 1u);
        EXPECT_TRUE(std::regex_search(
            text,
            std::regex(
                R"(vec4 p = vec4\(in_Position\.xyz, 1\.0\);\s*gl_Position = worldViewProjectionMatrix \* p;)")));
    }
}

}  // namespace
