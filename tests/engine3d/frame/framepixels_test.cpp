// What a frame shows on the OpenGL device (128 x 128, under xvfb-run): depth
// between opaque solids, far-first blending of transparent ones, fog, and a
// screen text. Skipped without a display or GL 3.3 core context.
#include "engine3d/core/engine.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3d9/glwindow.h"
#include "platform/d3d9/surfaceimage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool HaveDisplay() {
    static QGuiApplication* app = nullptr;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (!app) {
        static int argc = 1;
        static char name[] = "engine3d_frame_gl_tests";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);  // kept: other tests may need it
    }
    return D3D9LayerAvailable();
}

DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

D3DCOLORVALUE Value(D3DCOLOR c, float alpha = 1) {
    return D3DCOLORVALUE{float((c >> 16) & 255) / 255, float((c >> 8) & 255) / 255,
                         float(c & 255) / 255, alpha};
}

// A solid whose colour is its emissive light alone, and which blends by its
// alpha when transparent, as a transparent scene object does.
class FlatCube : public TSObjCube {
public:
    FlatCube(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& size, D3DCOLOR colour,
             float alpha)
        : TSObjCube(index, position, D3DVECTOR{0, 0, 0}, size, colour) {
        D3DMATERIAL9 m{};
        m.Emissive = Value(colour);
        m.Diffuse = D3DCOLORVALUE{0, 0, 0, alpha};
        SetMaterial(m);
        Transparency = 1 - alpha;
    }
    std::int32_t Render() override {
        IDirect3DDevice9* d = GameEngine->Device;
        const bool blend = Transparency > 0;
        if (blend) {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        }
        std::int32_t n = TSObjCube::Render();
        if (blend) {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        }
        return n;
    }
};

class FramePixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
        window = std::make_unique<GLWindow>();
        window->resize(128, 128);
        window->show();
        engine = std::make_unique<TEngine>();
        engine->ClearColour = 0xFF000000;
        engine->Init(window.get());
        ASSERT_TRUE(engine->Initialised);
        // No lights: every solid shows its emissive colour.
        engine->Device->SetRenderState(D3DRS_AMBIENT, 0);
        // At the height the camera keeps above the ground, looking down +z.
        engine->Cameras[0]->Position = TD3DVector{0, 1, 0};
    }
    void TearDown() override {
        if (engine) engine->FreeAllObjects();
        engine.reset();
        window.reset();
        GameEngine = nullptr;
    }
    FlatCube* Add(float z, D3DCOLOR colour, float alpha = 1, D3DVECTOR size = {1, 1, 1}) {
        auto* c = new FlatCube(std::int32_t(engine->SimpleObjects.size()), D3DVECTOR{0, 1, z},
                               size, colour, alpha);
        engine->SimpleObjects.push_back(c);
        return c;
    }
    QImage Frame() {
        EXPECT_EQ(engine->RenderFrame(), 0);
        const QImage image = BackBufferImage(engine->Device);
        EXPECT_FALSE(image.isNull());
        return image;
    }
    static void ExpectNear(QRgb got, int r, int g, int b, int tolerance) {
        EXPECT_NEAR(qRed(got), r, tolerance);
        EXPECT_NEAR(qGreen(got), g, tolerance);
        EXPECT_NEAR(qBlue(got), b, tolerance);
    }

    std::unique_ptr<GLWindow> window;
    std::unique_ptr<TEngine> engine;
};

TEST_F(FramePixelTest, TheNearerOpaqueCubeHidesTheFartherOne) {
    Add(12, 0xFF0000FF);  // blue, behind
    Add(8, 0xFFFF0000);   // red, in front, listed later
    QImage img = Frame();
    ASSERT_FALSE(img.isNull());
    ExpectNear(img.pixel(img.width() / 2, img.height() / 2), 255, 0, 0, 1);
}

TEST_F(FramePixelTest, TransparentSolidsBlendFarFirst) {
    Add(10, 0xFF0000FF, 1, D3DVECTOR{0.5f, 0.5f, 0.5f});              // opaque blue in the middle
    Add(8, 0xFFFF0000, 0.5f, D3DVECTOR{10, 10, 0.01f});                // red, before it
    Add(12, 0xFFFFFFFF, 0.5f, D3DVECTOR{10, 10, 0.01f});               // white, behind it
    QImage img = Frame();
    ASSERT_FALSE(img.isNull());
    // Around the cube: white over black, then red over that.
    ExpectNear(img.pixel(6, 6), 191, 64, 64, 2);
    // The cube hides the white; red over blue.
    ExpectNear(img.pixel(img.width() / 2, img.height() / 2), 128, 0, 128, 2);
}

TEST_F(FramePixelTest, FogDarkensAFarCubeTowardTheFogColour) {
    Add(15, 0xFFFFFFFF);
    const QRgb clear = Frame().pixel(64, 64);
    EXPECT_EQ(qRed(clear), 255);
    IDirect3DDevice9* d = engine->Device;
    const float start = 1, end = 20;
    d->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
    d->SetRenderState(D3DRS_FOGEND, FloatBits(end));
    engine->FogOn = true;
    const QRgb fogged = Frame().pixel(64, 64);
    EXPECT_LT(qRed(fogged), 200);
    EXPECT_GT(qRed(fogged), 20);
    EXPECT_EQ(qRed(fogged), qBlue(fogged));  // toward black, not another colour
}

TEST_F(FramePixelTest, AScreenTextShowsInItsColourAtItsPosition) {
    const float green[4] = {0, 1, 0, 1};
    engine->AddText("MMMM", 20, 30, green);
    QImage img = Frame();
    ASSERT_FALSE(img.isNull());
    int inBox = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qGreen(p) < 200 || qRed(p) > 60 || qBlue(p) > 60) continue;
            if (x >= 20 && x < 90 && y >= 30 && y < 50)
                ++inBox;
            else
                ++outside;
        }
    EXPECT_GT(inBox, 20);
    EXPECT_EQ(outside, 0);
}

}  // namespace
