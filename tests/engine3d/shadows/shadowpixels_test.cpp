// Stencil shadows on the OpenGL device (under xvfb-run): a cube's shadow on a
// wall behind it, the quad's darkness, and the quad over the whole back
// buffer before and after a resize. Skipped without a display or GL 3.3.
#include "casters.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/shadow.h"
#include "engine3d/core/shadowfaces.h"
#include "platform/d3d9/glwindow.h"
#include "platform/d3d9/surfaceimage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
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
    // The pixel of a world point in the current camera's view.
    QPoint PixelOf(const TD3DVector& p) {
        D3DXMATRIX viewProjection;
        D3DXMatrixMultiply(&viewProjection, &engine->View, &engine->Projection);
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &viewProjection);
        const QSize size = window->size();
        return QPoint(int((ndc.x + 1) / 2 * float(size.width())),
                      int((1 - ndc.y) / 2 * float(size.height())));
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
    // White everywhere with stencil 1 and the given depth (below 1: as if a
    // surface were drawn everywhere), then the quad alone.
    QImage QuadOverMarkedBuffer(float depth = 0.5f) {
        IDirect3DDevice9* d = engine->Device;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF,
                 depth, 1);
        d->BeginScene();
        EXPECT_EQ(engine->ShadowQuad->Render(), S_OK);
        d->EndScene();
        return BackBuffer();
    }

    std::unique_ptr<GLWindow> window;
    std::unique_ptr<TEngine> engine;
};

// The far-plane scene: the cube stands a little before the far plane, the
// light low in front of it and to the right, so that its shadow runs back
// and to the left along the floor and its volume on past the far plane.
constexpr float FarPlaneDistance = 12;
const TD3DVector CubeCentre{0, 0.55f, 9}, LowLight{2, 0.8f, 6};
// On the floor, on the line from the light through a point inside the cube.
const TD3DVector ShadowOnFloor = [] {
    const TD3DVector d = TD3DVector{0, 0.3f, 9} - LowLight;
    const float t = (0.05f - LowLight.y) / d.y;
    return LowLight + d * t;
}();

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

// A floor that runs out past the far plane, a cube on it lit from low in
// front, so that its volume rises behind it into the background and passes
// the far plane; the background is grey, so that darkening would show.
TEST_F(ShadowPixelTest, TheBackgroundBehindAndBeyondACasterAtTheFarPlaneStaysClear) {
    engine->ClearColour = 0xFF8090A0;
    engine->SetProjection(0.1f, FarPlaneDistance, 0.9f);
    TKamera& camera = *engine->Cameras[0];
    camera.Position = TD3DVector{0, 3, 0};
    camera.Rotation = TD3DVector{0.2f, 0, 0};  // a little down
    auto* floor = new TFlat<TSObjCube>(0, D3DVECTOR{0, 0, 12}, D3DVECTOR{12, 0.1f, 16});
    floor->CastsShadow = false;
    auto* cube = new TFlat<TCasterCube>(1, CubeCentre, D3DVECTOR{1, 1, 1});
    engine->SimpleObjects = {floor, cube};
    TLightSource light;
    light.Position = LowLight;
    light.Range = 100;
    light.Enabled = true;
    engine->LightSources = {light};
    cube->LightIndices[0] = 0;

    const QImage plain = Frame();
    engine->SetShadows(true);
    ASSERT_TRUE(engine->ShadowsOn);
    const QImage shadowed = Frame();
    ASSERT_EQ(plain.size(), shadowed.size());
    const QRgb clear = plain.pixel(0, 0);
    ASSERT_EQ(clear & 0xFFFFFF, 0x8090A0u);
    int background = 0, darkened = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) == clear) {
                ++background;
                darkened += shadowed.pixel(x, y) != clear;
            }
    EXPECT_GT(background, plain.width() * plain.height() / 5);
    EXPECT_EQ(darkened, 0);
    // The shadow on the floor behind the cube, and the lit floor beside it.
    const QPoint inShadow = PixelOf(ShadowOnFloor), lit = PixelOf(TD3DVector{3, 0.05f, 8});
    EXPECT_NEAR(qRed(shadowed.pixel(inShadow)), 255 - 80, 2);
    EXPECT_EQ(qRed(plain.pixel(inShadow)), 255);
    EXPECT_EQ(qRed(shadowed.pixel(lit)), 255);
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
    // Where nothing was drawn (depth 1) the marks darken nothing.
    const QImage background = QuadOverMarkedBuffer(1.0f);
    for (const QPoint p : {QPoint(0, 0), QPoint(40, 30), QPoint(95, 71)})
        EXPECT_EQ(background.pixel(p) & 0xFFFFFF, 0xFFFFFFu) << p.x() << "," << p.y();
}

// The quad over rectangles that overlap darkens their union, each pixel
// once, and nothing outside.
TEST_F(ShadowPixelTest, TheQuadOverRectanglesDarkensTheirUnionOnce) {
    engine->SetShadowAlpha(80);
    struct Case {
        const char* name;
        std::vector<RECT> rects;
    } cases[] = {
        {"one", {{10, 20, 50, 40}}},
        {"overlapping", {{10, 10, 60, 50}, {40, 30, 100, 90}, {20, 20, 30, 30}}},
        {"side by side and the same twice", {{0, 0, 64, 128}, {64, 0, 128, 64}, {64, 0, 128, 64}}},
    };
    IDirect3DDevice9* d = engine->Device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF, 0.5f, 1);
        d->BeginScene();
        EXPECT_EQ(engine->ShadowQuad->Render(c.rects), S_OK);
        d->EndScene();
        const QImage img = BackBuffer();
        int wrong = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const bool inside = std::any_of(c.rects.begin(), c.rects.end(), [&](const RECT& r) {
                    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                });
                const int red = qRed(img.pixel(x, y));
                wrong += inside ? std::abs(red - (255 - 80)) > 2 : red != 255;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A closed room round the eye, casters lit from above: with the engine's
// shortcuts (each volume's faces drawn only where their part inside the
// receivers' box lies, the quad only where volumes were drawn) the frame is
// the same to the bit as without them, and it has its shadows; also where a
// volume reaches behind the eye (a caster above and behind it, its part
// before the near plane off the screen), and with the eye outside the room,
// looking in through its open side.
TEST_F(ShadowPixelTest, InARoomTheShortcutsLeaveTheShadowsAsTheyAre) {
    struct Caster {
        D3DVECTOR at, size;
    };
    struct Case {
        const char* name;
        D3DVECTOR light;
        std::vector<Caster> casters;
        D3DVECTOR eye = {0, 3, 0};
        bool open = false;  // no wall behind the eye
    } cases[] = {
        {"casters before the eye", {1, 6, 5}, {{{-1, 1, 7}, {1, 2, 1}}, {{2, 2.5f, 8}, {2, 0.2f, 1.5f}}}},
        {"a caster above and behind the eye", {0, 7.5f, -3.5f}, {{{0, 5, -1.5f}, {3, 0.3f, 1}}}},
        {"the eye outside the room",
         {1, 6, 5},
         {{{-1, 1, 7}, {1, 2, 1}}, {{2, 2.5f, 8}, {2, 0.2f, 1.5f}}, {{0, 5, -1.5f}, {3, 0.3f, 1}}},
         {0, 3, -5},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKamera& camera = *engine->Cameras[0];
        camera.Position = TD3DVector(c.eye.x, c.eye.y, c.eye.z);
        camera.Rotation = TD3DVector{0.35f, 0.2f, 0};
        engine->SetProjection(0.1f, 100, 1.0f);
        engine->SetShadows(false);
        struct Wall {
            D3DVECTOR at, size;
        } walls[] = {
            {{0, -0.05f, 6}, {16, 0.1f, 20}},  // floor
            {{0, 8.05f, 6}, {16, 0.1f, 20}},   // ceiling
            {{-8.05f, 4, 6}, {0.1f, 8, 20}}, {{8.05f, 4, 6}, {0.1f, 8, 20}},
            {{0, 4, -4.05f}, {16, 8, 0.1f}}, {{0, 4, 16.05f}, {16, 8, 0.1f}},
        };
        std::vector<TSimpleObj*> objects;
        for (const Wall& w : walls) {
            if (c.open && w.at.z < -4) continue;
            auto* o = new TFlat<TSObjCube>(std::int32_t(objects.size()), w.at, w.size);
            o->CastsShadow = false;
            objects.push_back(o);
        }
        for (const Caster& k : c.casters) {
            auto* o = new TFlat<TCasterCube>(std::int32_t(objects.size()), k.at, k.size);
            o->LightIndices[0] = 0;
            objects.push_back(o);
        }
        engine->SimpleObjects = objects;
        TLightSource light;
        light.Position = TD3DVector(c.light.x, c.light.y, c.light.z);
        light.Range = 100;
        light.Enabled = true;
        engine->LightSources = {light};

        const QImage plain = Frame();
        engine->SetShadows(true);
        ASSERT_TRUE(engine->ShadowsOn);
        engine->FrameShortcuts = false;
        const QImage reference = Frame();
        engine->FrameShortcuts = true;
        const QImage fast = Frame();
        ASSERT_EQ(fast.size(), reference.size());
        int differing = 0, darkened = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x) {
                differing += fast.pixel(x, y) != reference.pixel(x, y);
                darkened += fast.pixel(x, y) != plain.pixel(x, y);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(darkened, 100);
        for (TSimpleObj* o : engine->SimpleObjects) delete o;
        engine->SimpleObjects.clear();
    }
}

}  // namespace

// Faces a volume's draw leaves out under its scissor (TScissorFaces): small
// facets and thin slivers between the pixel centres, long side faces with a
// corner far off the screen or behind the eye, each drawn under the volume
// pass's states (depth clamped, both sides) with every fragment adding one
// to the pixel: what is left out draws nothing at all, and the rest draws
// what all of them do.
TEST_F(ShadowPixelTest, FacesLeftOutOfAScissoredDrawGiveNoFragment) {
    IDirect3DDevice9* d = engine->Device;
    D3DXMATRIX view, projection, identity, viewProjection;
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 1, 0.5f, 50);
    D3DXMatrixIdentity(&identity);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(d->GetViewport(&viewport), S_OK);
    ASSERT_EQ(viewport.Width, 128u);
    // A world point at depth 10 over the screen point (x, y): 128 pixels span
    // 20 units there.
    const auto at10 = [](double x, double y) {
        return D3DXVECTOR3(float((x - 63.5) / 6.4), float((63.5 - y) / 6.4), 10.0f);
    };
    std::uint32_t seed = 12345;
    const auto random = [&] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    std::vector<D3DXVECTOR3> faces;
    for (int i = 0; i < 1500; ++i) {
        const double x = 20 + random() * 90, y = 10 + random() * 90;
        const int kind = i % 3;
        if (kind == 0) {  // a facet of up to a pixel and a half
            const double s = 0.2 + random() * 1.3;
            faces.insert(faces.end(), {at10(x, y), at10(x + s * random(), y + s * (random() - 0.5)),
                                       at10(x + s * (random() - 0.5), y + s * random())});
        } else if (kind == 1) {  // a sliver up to 40 pixels long
            const double a = random() * 6.2831853, l = 3 + random() * 37, w = 0.05 + random() * 0.5;
            const double dx = std::cos(a), dy = std::sin(a);
            faces.insert(faces.end(), {at10(x, y), at10(x + dx * l, y + dy * l),
                                       at10(x + dx * l - dy * w, y + dy * l + dx * w)});
        } else {  // a side face: a short edge, a corner pulled far away
            const double s = 0.1 + random() * 0.8;
            const D3DXVECTOR3 p = at10(x, y), q = at10(x + s * random(), y + s * random());
            D3DXVECTOR3 far(float(random() - 0.5) * 2, float(random() - 0.5) * 2, float(random() - 0.7));
            far = p + far * 1e6f;
            faces.insert(faces.end(), {p, q, far});
        }
    }
    const RECT scissor{30, 20, 100, 90};
    const TScissorFaces test(viewProjection, viewport, scissor);
    std::vector<D3DXVECTOR3> kept, left;
    int leftOfKind[3] = {};
    for (std::size_t f = 0; f < faces.size(); f += 3) {
        const bool misses = test.Misses(faces[f], faces[f + 1], faces[f + 2]);
        std::vector<D3DXVECTOR3>& to = misses ? left : kept;
        to.insert(to.end(), faces.begin() + std::ptrdiff_t(f), faces.begin() + std::ptrdiff_t(f) + 3);
        leftOfKind[f / 3 % 3] += misses;
    }
    const auto draw = [&](const std::vector<D3DXVECTOR3>& list) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1, 0);
        d->BeginScene();
        d->SetTransform(D3DTS_WORLD, &identity);
        d->SetTransform(D3DTS_VIEW, &view);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_DEPTHCLAMPENABLE, TRUE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x01010101);
        d->SetTexture(0, nullptr);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        d->SetScissorRect(&scissor);
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        d->SetFVF(D3DFVF_XYZ);
        if (!list.empty())
            d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(list.size() / 3), list.data(), sizeof(D3DXVECTOR3));
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_DEPTHCLAMPENABLE, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, TRUE);
        d->EndScene();
        return BackBuffer();
    };
    const auto lit = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qRed(img.pixel(x, y)) != 0;
        return n;
    };
    // Enough of each kind to tell something.
    for (const int n : leftOfKind) EXPECT_GT(n, 100);
    EXPECT_GT(kept.size() / 3, 300u);
    const QImage all = draw(faces);
    EXPECT_GT(lit(all), 1000);
    EXPECT_EQ(lit(draw(left)), 0);
    EXPECT_TRUE(draw(kept) == all);
    // Only the centres in two tiles of the scissor counting: what is left out
    // then draws nothing there.
    const RECT tiles[2] = {{32, 32, 48, 48}, {64, 48, 80, 64}};
    std::vector<D3DXVECTOR3> outside;
    for (std::size_t f = 0; f < faces.size(); f += 3)
        if (test.Misses(&faces[f], 3, tiles, 2)) outside.insert(outside.end(), faces.begin() + std::ptrdiff_t(f),
                                                              faces.begin() + std::ptrdiff_t(f) + 3);
    EXPECT_GT(outside.size() / 3, left.size() / 3 + 300);
    const QImage there = draw(outside);
    int inTiles = 0, elsewhere = 0;
    for (int y = 0; y < there.height(); ++y)
        for (int x = 0; x < there.width(); ++x) {
            const bool in = std::any_of(std::begin(tiles), std::end(tiles), [&](const RECT& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            (in ? inTiles : elsewhere) += qRed(there.pixel(x, y)) != 0;
        }
    EXPECT_EQ(inTiles, 0);
    EXPECT_GT(elsewhere, 1000);
}
