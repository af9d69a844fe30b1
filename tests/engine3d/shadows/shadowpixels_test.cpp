// Stencil shadows on the OpenGL device (under xvfb-run): a cube's shadow on a
// wall behind it, the quad's darkness, and the quad over the whole back
// buffer before and after a resize. Skipped without a display or GL 3.3.
#include "casters.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/shadow.h"
#include "platform/d3d9/glwindow.h"
#include "platform/d3d9/surfaceimage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <memory>

namespace {

bool HaveDisplay() {
    static QGuiApplication* app = nullptr;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (!app) {
        static int argc = 1;
        static char name[] = "engine3d_shadow_gl_tests";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);  // kept: other tests may need it
    }
    return D3D9LayerAvailable();
}

// Its colour is its emissive light alone, so that only the shadow darkens it.
template <class Base>
class TFlat : public Base {
public:
    TFlat(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& size)
        : Base(index, position, D3DVECTOR{0, 0, 0}, size, 0xFFFFFFFF) {
        D3DMATERIAL9 m{};
        m.Emissive = D3DCOLORVALUE{1, 1, 1, 1};
        m.Diffuse = D3DCOLORVALUE{0, 0, 0, 1};
        this->SetMaterial(m);
    }
};

class ShadowPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "no display or OpenGL 3.3 core context";
        ResetStubs();
        window = std::make_unique<GLWindow>();
        window->resize(128, 128);
        window->show();
        engine = std::make_unique<TEngine>();
        engine->ClearColour = 0xFF000000;
        engine->Init(window.get());
        ASSERT_TRUE(engine->Initialised);
        ASSERT_GT(engine->StencilBits, 0);
        engine->Device->SetRenderState(D3DRS_AMBIENT, 0);
        engine->Cameras[0]->Position = TD3DVector{0, 1, 0};  // looking down +z
    }
    void TearDown() override {
        if (engine) engine->FreeAllObjects();
        engine.reset();
        window.reset();
        GameEngine = nullptr;
    }
    // A wall at z = 12 and a cube before it, lit from the right.
    void Scene() {
        auto* wall = new TFlat<TSObjCube>(0, D3DVECTOR{0, 1, 12}, D3DVECTOR{12, 12, 0.1f});
        wall->CastsShadow = false;
        auto* cube = new TFlat<TCasterCube>(1, D3DVECTOR{0, 1, 9}, D3DVECTOR{1, 1, 1});
        engine->SimpleObjects = {wall, cube};
        TLightSource light;
        light.Position = TD3DVector{6, 1, 0};
        light.Range = 100;
        light.Enabled = true;
        engine->LightSources = {light};
        cube->LightIndices[0] = 0;
        engine->SetShadows(true);
        ASSERT_TRUE(engine->ShadowsOn);
    }
    QImage BackBuffer() {
        const QImage image = BackBufferImage(engine->Device);
        EXPECT_FALSE(image.isNull());
        return image;
    }
    QImage Frame() {
        EXPECT_EQ(engine->RenderFrame(), 0);
        return BackBuffer();
    }
    // White everywhere with stencil 1, then the quad alone.
    QImage QuadOverMarkedBuffer() {
        IDirect3DDevice9* d = engine->Device;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF,
                 1.0f, 1);
        d->BeginScene();
        EXPECT_EQ(engine->ShadowQuad->Render(), S_OK);
        d->EndScene();
        return BackBuffer();
    }

    std::unique_ptr<GLWindow> window;
    std::unique_ptr<TEngine> engine;
};

// Left of the cube on the wall lies its shadow (x about -2 there); right of
// it the wall is lit.
constexpr int ShadowX = 12, LitX = 100, MidY = 64;

TEST_F(ShadowPixelTest, ACubeDarkensAPatchOfTheWallBehindIt) {
    Scene();
    struct Case {
        std::uint8_t alpha;
        int shadowed;
    } cases[] = {{80, 255 - 80}, {0, 255}, {255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        engine->SetShadowAlpha(c.alpha);
        const QImage img = Frame();
        ASSERT_FALSE(img.isNull());
        EXPECT_NEAR(qRed(img.pixel(ShadowX, MidY)), c.shadowed, 2);
        EXPECT_NEAR(qGreen(img.pixel(ShadowX, MidY)), c.shadowed, 2);
        EXPECT_EQ(qRed(img.pixel(LitX, MidY)), 255);
        EXPECT_EQ(qRed(img.pixel(ShadowX, 6)), 255);  // above the patch
    }
    // Without shadows the patch is lit as well.
    engine->SetShadows(false);
    EXPECT_EQ(qRed(Frame().pixel(ShadowX, MidY)), 255);
}

TEST_F(ShadowPixelTest, TheQuadCoversEveryPixelAlsoAfterAResize) {
    engine->SetShadowAlpha(255);
    for (const QSize size : {QSize(128, 128), QSize(96, 72)}) {
        SCOPED_TRACE(size.width());
        if (size != window->size()) {
            window->resize(size);
            ASSERT_TRUE(SUCCEEDED(engine->Resize()));
        }
        const QImage img = QuadOverMarkedBuffer();
        ASSERT_EQ(img.size(), size);
        int lit = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) lit += (img.pixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_EQ(lit, 0);
        for (const QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, 0),
                               QPoint(0, size.height() - 1),
                               QPoint(size.width() - 1, size.height() - 1)})
            EXPECT_EQ(img.pixel(p) & 0xFFFFFF, 0u) << p.x() << "," << p.y();
    }
}

}  // namespace
