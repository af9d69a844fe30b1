// A simple solid drawn through lights.fx by the draw wrapper on the OpenGL
// device: the light source, the texture from the cache and the binder meet
// the effect file. Skips where no GL 3.3 core context can be made.
#include "engine3d/core/engine.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3d9/glwindow.h"
#include "tests/platform/d3d9/devicetestutil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kSize = 96;

class EffectDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        if (!d3d9test::GLAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
        folder = fs::path(REDUDE_TEST_OUTPUT_DIR) / "appearance-gl";
        fs::remove_all(folder);
        fs::create_directories(folder / "Data");
        fs::create_directories(folder / "Textures");
        fs::create_directories(folder / "Shader");
        fs::copy_file(fs::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
                      folder / "Shader" / "lights.fx");
        QImage orange(8, 8, QImage::Format_RGB32);
        orange.fill(0xFFFF8000);
        ASSERT_TRUE(
            orange.save(QString::fromStdString((folder / "Textures" / "orange.bmp").string())));
        ProgramFolder = folder.string();

        window = std::make_unique<GLWindow>();
        window->resize(kSize, kSize);
        window->show();
        engine = new TEngine();
        engine->Init(window.get());
        ASSERT_TRUE(engine->Initialised);
    }
    void TearDown() override {
        if (engine) {
            engine->FreeAllObjects();
            delete engine;
        }
        GameEngine = nullptr;
        window.reset();
    }
    d3d9test::Image Draw(TRenderobject& o) {
        IDirect3DDevice9* dev = engine->Device;
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        dev->BeginScene();
        EXPECT_GT(o.RenderEffects(), 0);
        dev->EndScene();
        return d3d9test::ReadBackBuffer(dev);
    }

    fs::path folder;
    std::unique_ptr<GLWindow> window;
    TEngine* engine = nullptr;
};

}  // namespace

TEST_F(EffectDrawTest, PerPixelLightingLightsTheSideFacingTheLight) {
    const std::int32_t index = engine->AddSphere(D3DVECTOR{0, 0, 0}, 0xFFFFFFFF, 2, true, 32, 32);
    ASSERT_GE(index, 0);
    TSimpleObj& sphere = *engine->SimpleObjects[std::size_t(index)];
    ASSERT_TRUE(sphere.AddEffect(2, "PerPixelPointLighting"));
    sphere.LoadTexture("orange.bmp");
    ASSERT_GE(sphere.TextureIndex, 0);
    // A white point light on the left, a little in front.
    const std::int32_t light =
        engine->AddLightSource(D3DVECTOR{-4, 0, -2}, MakeColorValue(1, 1, 1, 1),
                               MakeColorValue(0, 0, 0, 1), MakeColorValue(0, 0, 0, 1), 0, 0, 30, 1);
    sphere.LightIndices[0] = light;

    engine->Cameras[std::size_t(engine->CurrentCamera)]->Position = TD3DVector(0, 0, -3);
    const D3DXVECTOR3 eye(0, 0, -3), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&engine->View, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&engine->Projection, 3.14159265f / 3, 1, 0.1f, 100);
    engine->Device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);

    const UINT left = kSize / 2 - 16, right = kSize / 2 + 16, mid = kSize / 2;
    d3d9test::Image lit = Draw(sphere);
    ASSERT_EQ(lit.width, UINT(kSize));
    EXPECT_EQ(lit.luma(2, 2), 0) << "background";
    // The side towards the light is brighter, and orange: the texture
    // modulates the lit colour.
    EXPECT_GT(lit.luma(left, mid), lit.luma(right, mid) + 150);
    EXPECT_GT(lit.r(left, mid), 150);
    EXPECT_GT(lit.r(left, mid), lit.b(left, mid) + 150);
    EXPECT_GT(lit.g(left, mid), lit.b(left, mid) + 60);

    // Switched off, the light source adds nothing: ambient times the texture.
    engine->LightSources[std::size_t(light)].Enabled = false;
    d3d9test::Image dark = Draw(sphere);
    for (UINT x : {left, right}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(dark.r(x, mid), 64, 6);
        EXPECT_NEAR(dark.g(x, mid), 32, 6);
        EXPECT_LE(dark.b(x, mid), 4);
    }
}
