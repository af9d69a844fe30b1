// The shadow pass and the stencil count of the shadow volumes, as the device
// sees them.
#include "shadowfixture.h"

#include "casters.h"
#include "engine3d/core/shadow.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/texts.h"
#include "tests/engine3d/support/statelog.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

class VolumePassTest : public ShadowEngineTest {
protected:
    // The engine draws through a device that logs what it is told.
    TEngine& StartLogged(bool twoSided, bool depthFail) {
        TEngine& e = MakeInitialised();
        inner = e.Device;
        e.Device = new TStateLogDevice(inner);
        if (twoSided)
            e.Caps.StencilCaps |= D3DSTENCILCAPS_TWOSIDED;
        else
            e.Caps.StencilCaps &= ~DWORD(D3DSTENCILCAPS_TWOSIDED);
        e.ShadowDepthFail = depthFail;
        e.SetShadows(true);
        return e;
    }
    void TearDown() override {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
        }
        ShadowEngineTest::TearDown();
    }
    IDirect3DDevice9* inner = nullptr;
};

// What the four casting lists draw when each holds one noted stand-in.
std::vector<std::string> Lists() {
    return {"World", "Volume terrain", "World", "Volume object", "World", "Volume md2",
            "World", "Volume solid"};
}

// The camera 10 before the origin, looking at it along +z.
void LookAtTheOrigin(TEngine& e) {
    e.Cameras[0]->Position = TD3DVector{0, 0, -10};
    e.Cameras[0]->Rotation = TD3DVector{0, 0, 0};
    e.UpdateCamera();
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(VolumePassTest, StatesOfTheCountingModes) {
    // Drawn only over the receivers' rectangle; the clamp keeps every volume
    // whole at the near and far planes.
    const std::vector<std::string> setup = {"RS SCISSORTESTENABLE 1",
                                            "RS DEPTHCLAMPENABLE 1",
                                            "RS ZWRITEENABLE 0",
                                            "RS ALPHABLENDENABLE 1",
                                            "RS SRCBLEND 1",
                                            "RS DESTBLEND 2",
                                            "RS LIGHTING 0",
                                            "RS STENCILENABLE 1",
                                            "RS STENCILFUNC 8",
                                            "RS SHADEMODE 1",
                                            "RS STENCILPASS 1",
                                            "RS STENCILFAIL 1",
                                            "RS STENCILREF 1",
                                            "RS STENCILMASK 4294967295",
                                            "RS STENCILWRITEMASK 4294967295"};
    const std::vector<std::string> restore = {
        "RS CULLMODE 3",  "RS DEPTHCLAMPENABLE 0", "RS ALPHABLENDENABLE 0", "RS SRCBLEND 2",
        "RS DESTBLEND 2", "RS SHADEMODE 2",        "RS ZWRITEENABLE 1", "RS SCISSORTESTENABLE 0"};
    struct Case {
        const char* name;
        bool twoSided, depthFail;
        std::vector<std::string> counting;
    } cases[] = {
        {"depth pass, two-sided stencil", true, false,
         Join({{"RS CULLMODE 3", "RS STENCILPASS 7", "RS TWOSIDEDSTENCILMODE 1",
                "RS CCW_STENCILFUNC 8", "RS CCW_STENCILFAIL 1", "RS CCW_STENCILPASS 8",
                "RS CULLMODE 1"},
               Lists(),
               {"RS TWOSIDEDSTENCILMODE 0"}})},
        {"depth pass, one side at a time", false, false,
         Join({{"RS CULLMODE 3", "RS STENCILPASS 7"},
               Lists(),
               {"RS CULLMODE 2", "RS STENCILPASS 8"},
               Lists()})},
        {"depth fail", true, true,
         Join({{"RS CULLMODE 2", "RS STENCILZFAIL 7"},
               Lists(),
               {"RS CULLMODE 3", "RS STENCILZFAIL 8"},
               Lists()})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEngine& e = StartLogged(c.twoSided, c.depthFail);
        LookAtTheOrigin(e);
        const TD3DVector o{0, 0, 0}, one{1, 1, 1};
        e.Terrains = {new TNotedCaster<TRecordingTerrain>("terrain", o, std::uint8_t(0), 0)};
        e.D3DObjects = {new TNotedCaster<TRecordingD3DObject>("object", -1, o, o, std::uint8_t(0), 0)};
        e.MD2Objects = {new TNotedCaster<TD3DMD2>("md2", -1, -1, 1.0f, std::uint8_t(0), 0)};
        e.SimpleObjects = {new TNotedCaster<TRecordingCube>("solid", 0, o, o, one, 0xFFFFFFFFu)};
        // Kinds that never cast are not asked.
        e.Images = {new TNotedCaster<TRecordingImage>("image", 0, o, one)};
        e.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        CallLog().Clear();
        const std::int32_t before = e.FrameStats.Primitives;
        EXPECT_TRUE(e.StencilShadowVolumes());
        EXPECT_EQ(CallLog().Entries, Join({setup, c.counting, restore}));
        // Each noted volume counts one primitive per drawing of the lists.
        EXPECT_EQ(e.FrameStats.Primitives - before, c.twoSided && !c.depthFail ? 4 : 8);
        DWORD stencil = 0;
        e.Device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
        EXPECT_EQ(stencil, DWORD(TRUE));  // left on for the shadow quad
        TearDown();
        SetUp();
    }
}

// The rectangle of the screen over which the volumes count and the quad
// darkens: the receivers' world boxes as the camera sees them, the mirror's
// quad and the texts placed in the world among them; a text on the screen
// (a sprite, whose depth is no place in the world) makes it the viewport.
TEST_F(VolumePassTest, ShadowsKeepToTheRectangleOfTheReceivers) {
    TEngine& e = MakeInitialised();
    LookAtTheOrigin(e);
    D3DVIEWPORT9 viewport{};
    e.Device->GetViewport(&viewport);
    const LONG w = LONG(viewport.Width), h = LONG(viewport.Height);
    enum TExtra { None, Mirror, WorldText, ScreenText };
    struct Case {
        const char* name;
        TD3DVector position, size;
        TExtra extra;  // something else the scene draws
        bool onScreen;
        bool whole;  // the whole viewport
    } cases[] = {
        {"a cube ahead", {0, 0, 0}, {1, 1, 1}, None, true, false},
        {"a cube behind the eye", {0, 0, -20}, {1, 1, 1}, None, false, false},
        {"a box round the eye", {0, 0, -10}, {4, 4, 4}, None, true, true},
        {"a box through the eye's plane", {0, 0, -10}, {1, 1, 30}, None, true, true},
        {"a small cube and a mirror", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, Mirror, true, false},
        {"a small cube and a label", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, WorldText, true, false},
        {"a small cube and a screen text", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, ScreenText, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.SimpleObjects = {new TCasterCube(0, c.position, D3DVECTOR{0, 0, 0}, c.size, 0xFFFFFFFF)};
        // The mirror to the right of the cube, the label to its left.
        const TD3DVector corners[4] = {{0.5f, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0.5f, 0, 1}};
        if (c.extra == Mirror) e.EnvMirror = new TD3DEnvMirror(corners, "");
        if (c.extra == WorldText || c.extra == ScreenText) {
            auto* t = new TD2DText("", D3DVECTOR{0, 0, 0}, 1, 1, c.extra == ScreenText, false, 0, 255);
            t->Characters.emplace_back();
            t->WorldBox = MakeBoundingBox(-1, -0.5f, -0.2f, 0.2f, -0.1f, 0.1f);
            e.Texts2D = {t};
        }
        TShadowView view;
        EXPECT_EQ(e.ShadowReceivers(view), c.onScreen);
        EXPECT_EQ(view.Bounded, c.extra != ScreenText);
        const RECT& r = view.Area;
        if (c.onScreen) {
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h);
            EXPECT_EQ(r.left == 0 && r.top == 0 && r.right == w && r.bottom == h, c.whole);
        }
        if (!c.whole && c.onScreen) {
            // The receiver's centre lies inside, the corners of the view outside.
            EXPECT_TRUE(r.left < w / 2 && w / 2 < r.right && r.top < h / 2 && h / 2 < r.bottom);
            EXPECT_GT(r.left, 0);
            EXPECT_LT(r.bottom, h);
            // The mirror's and the label's centres lie inside too.
            const TD3DVector extra = c.extra == Mirror ? TD3DVector{0.75f, 0, 0.5f}
                                                        : TD3DVector{-0.75f, 0, 0};
            if (c.extra == Mirror || c.extra == WorldText) {
                D3DXVECTOR4 p;
                D3DXVec3Transform(&p, &extra, &view.ViewProjection);
                const float x = (p.x / p.w + 1) / 2 * float(w);
                EXPECT_TRUE(float(r.left) < x && x < float(r.right)) << x;
            }
        }
        delete e.SimpleObjects[0];
        e.SimpleObjects.clear();
        delete e.EnvMirror;
        e.EnvMirror = nullptr;
        for (TD2DText* t : e.Texts2D) delete t;
        e.Texts2D.clear();
    }
    TShadowView view;
    EXPECT_FALSE(e.ShadowReceivers(view));  // nothing at all
    // Drawn without the shortcuts, the volumes count over the whole view.
    e.SimpleObjects = {new TCasterCube(0, TD3DVector{0, 0, 0}, D3DVECTOR{0, 0, 0},
                                       D3DVECTOR{1, 1, 1}, 0xFFFFFFFF)};
    e.FrameShortcuts = false;
    EXPECT_TRUE(e.ShadowReceivers(view));
    EXPECT_FALSE(view.Bounded);
    EXPECT_TRUE(view.Area.left == 0 && view.Area.top == 0 && view.Area.right == w &&
                view.Area.bottom == h);
    delete e.SimpleObjects[0];
    e.SimpleObjects.clear();
}

// The pixel of a world point as a view sees it.
POINT PixelOf(const TShadowView& view, const TD3DVector& p) {
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &view.ViewProjection);
    return POINT{LONG((ndc.x + 1) / 2 * float(view.Viewport.Width)),
                 LONG((1 - ndc.y) / 2 * float(view.Viewport.Height))};
}

bool Inside(const RECT& r, const POINT& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Each volume is drawn only over where it passes through the receivers:
// round its caster and the shadow below it, and over receivers that lie
// wholly inside it.
TEST_F(VolumePassTest, AVolumeKeepsToWhereItPassesThroughTheReceivers) {
    TEngine& e = MakeInitialised();
    e.Cameras[0]->Position = TD3DVector{0, 2, -16};  // from the side, a little above
    e.UpdateCamera();
    e.SetProjection(0.1f, 150, 1.2f);
    TLightSource light;
    light.Position = TD3DVector{0, 12, 0};
    light.Range = 100;
    light.Enabled = true;
    e.LightSources = {light};
    const D3DVECTOR none{0, 0, 0};
    struct Case {
        const char* name;
        TD3DVector casterSize, receiverAt, receiverSize;
        TD3DVector shadowed;  // a point in the shadow
    } cases[] = {
        // A cube over a wide floor: the floor's far ends lie outside.
        {"a cube over a floor", {1, 1, 1}, {0, -3, 0}, {16, 0.2f, 4}, {0, -2.9f, 0}},
        // A plate over a small box below it: all of that box is in its shadow.
        {"a plate over a small box", {6, 0.2f, 6}, {0, -5, 0}, {0.5f, 0.5f, 0.5f}, {0, -5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* caster = new TCasterCube(0, D3DVECTOR{0, 2, 0}, none, c.casterSize, 0xFFFFFFFF);
        auto* receiver = new TCasterCube(1, c.receiverAt, none, c.receiverSize, 0xFFFFFFFF);
        receiver->CastsShadow = false;
        e.SimpleObjects = {caster, receiver};
        ASSERT_TRUE(caster->CreateShadowVolume());
        ASSERT_EQ(caster->ShadowVolumes.size(), 1u);
        TShadowView view;
        ASSERT_TRUE(e.ShadowReceivers(view));
        RECT r{};
        ASSERT_TRUE(caster->ShadowVolumes[0]->ScreenRect(view, r));
        EXPECT_TRUE(r.left >= view.Area.left && r.right <= view.Area.right &&
                    r.top >= view.Area.top && r.bottom <= view.Area.bottom);
        EXPECT_TRUE(Inside(r, PixelOf(view, c.shadowed)));
        EXPECT_TRUE(Inside(r, PixelOf(view, TD3DVector{0, 2, 0})));
        if (c.receiverSize.x > 8) {
            // The floor's ends, far from the shadow, lie outside.
            EXPECT_FALSE(Inside(r, PixelOf(view, TD3DVector{7.5f, -3, 0})));
            EXPECT_FALSE(Inside(r, PixelOf(view, TD3DVector{-7.5f, -3, 0})));
        }
        for (TSimpleObj* o : e.SimpleObjects) delete o;
        e.SimpleObjects.clear();
    }
}

// With the receivers far apart, a volume is drawn over each place where it
// passes through one of them, never over the empty room between, and no
// pixel lies in two of its rectangles (it would be counted twice).
TEST_F(VolumePassTest, AVolumeKeepsToEachReceiverItPassesThrough) {
    TEngine& e = MakeInitialised();
    e.Cameras[0]->Position = TD3DVector{0, 2, -16};
    e.UpdateCamera();
    e.SetProjection(0.1f, 150, 1.2f);
    TLightSource light;
    light.Position = TD3DVector{0, 12, 0};
    light.Range = 100;
    light.Enabled = true;
    e.LightSources = {light};
    const D3DVECTOR none{0, 0, 0};
    struct Case {
        const char* name;
        TD3DVector upperAt, upperSize;  // the receivers: one close below the caster,
        TD3DVector lowerAt, lowerSize;  // one far below
        TD3DVector between;             // a point of the volume between them
    } cases[] = {
        {"a plate and a floor", {0, 0, 0}, {3, 0.2f, 3}, {0, -9, 0}, {20, 0.2f, 6}, {0, -4.5f, 0}},
        {"two plates aside", {0, -1, 0}, {1, 0.2f, 1}, {0, -6, 0}, {4, 0.2f, 4}, {0, -3.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* caster = new TCasterCube(0, D3DVECTOR{0, 2, 0}, none, TD3DVector{1, 1, 1}, 0xFFFFFFFF);
        auto* upper = new TCasterCube(1, c.upperAt, none, c.upperSize, 0xFFFFFFFF);
        auto* lower = new TCasterCube(2, c.lowerAt, none, c.lowerSize, 0xFFFFFFFF);
        upper->CastsShadow = lower->CastsShadow = false;
        e.SimpleObjects = {caster, upper, lower};
        ASSERT_TRUE(caster->CreateShadowVolume());
        TShadowView view;
        ASSERT_TRUE(e.ShadowReceivers(view));
        ASSERT_EQ(view.Leaves.size(), 3u);
        std::vector<RECT> rects;
        ASSERT_TRUE(caster->ShadowVolumes[0]->ScreenRects(view, rects));
        const auto covered = [&](const TD3DVector& p) {
            const POINT px = PixelOf(view, p);
            return std::count_if(rects.begin(), rects.end(), [&](const RECT& r) { return Inside(r, px); });
        };
        for (const RECT& r : rects)
            EXPECT_TRUE(r.left >= view.Area.left && r.right <= view.Area.right &&
                        r.top >= view.Area.top && r.bottom <= view.Area.bottom);
        // The shadow's middle on both receivers' tops, and the caster itself.
        EXPECT_EQ(covered(c.upperAt + TD3DVector(0, c.upperSize.y / 2, 0)), 1);
        EXPECT_EQ(covered(c.lowerAt + TD3DVector(0, c.lowerSize.y / 2, 0)), 1);
        EXPECT_EQ(covered(TD3DVector{0, 2, 0}), 1);
        EXPECT_EQ(covered(c.between), 0);
        for (std::size_t a = 0; a < rects.size(); ++a)
            for (std::size_t b = a + 1; b < rects.size(); ++b) {
                RECT both{};
                EXPECT_FALSE(IntersectRects(rects[a], rects[b], both)) << a << " and " << b;
            }
        // The one rectangle of the whole box holds the point between.
        RECT whole{};
        ASSERT_TRUE(caster->ShadowVolumes[0]->ScreenRect(view, whole));
        EXPECT_TRUE(Inside(whole, PixelOf(view, c.between)));
        for (TSimpleObj* o : e.SimpleObjects) delete o;
        e.SimpleObjects.clear();
    }
}

// Blended particles write no depth, so no count can fall on them: they are
// no receivers (neither in the receivers' box nor leaves), and as they move
// with every frame the volumes keep the hulls and parts they found.
TEST_F(VolumePassTest, BlendedParticlesAreNoReceivers) {
    TEngine& e = MakeInitialised();
    LookAtTheOrigin(e);
    auto* floor = new TCasterCube(0, D3DVECTOR{0, -1, 0}, D3DVECTOR{0, 0, 0}, TD3DVector{6, 0.2f, 6},
                                  0xFFFFFFFF);
    floor->CastsShadow = false;
    e.SimpleObjects = {floor};
    auto* smoke = new TParticleCloud(0, D3DVECTOR{0, 2, 0}, 0, 1, 1, 0.1f, 0.1f, 1, -1, 0xFFFFFFFF, 2);
    auto* stones = new TParticleCloud(1, D3DVECTOR{1, 0, 0}, 0, 1, 1, 0.1f, 0.1f, 1, -1, 0xFFFFFFFF, 0);
    ASSERT_FALSE(smoke->WritesDepth());
    ASSERT_TRUE(stones->WritesDepth());
    e.ParticleSystems = {smoke, stones};
    const auto boxAt = [](float x, float y) { return MakeBoundingBox(x - 0.5f, x + 0.5f, y - 0.5f, y + 0.5f, -0.5f, 0.5f); };
    const auto same = [](const TBoundingBox& a, const TBoundingBox& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    smoke->WorldBox = boxAt(0, 4);
    stones->WorldBox = boxAt(1, 0);
    TShadowView first;
    ASSERT_TRUE(e.ShadowReceivers(first));
    ASSERT_TRUE(first.Bounded);
    EXPECT_EQ(first.Leaves.size(), 2u);  // the floor and the opaque particles
    EXPECT_TRUE(std::any_of(first.Leaves.begin(), first.Leaves.end(),
                            [&](const TBoundingBox& b) { return same(b, stones->WorldBox); }));
    EXPECT_EQ(first.Receivers.MaxY, 0.5f);  // the stones' top, not the smoke's
    smoke->WorldBox = boxAt(0.25f, 3.5f);
    TShadowView next;
    ASSERT_TRUE(e.ShadowReceivers(next));
    EXPECT_EQ(next.LeavesKey, first.LeavesKey);
    EXPECT_TRUE(same(next.Receivers, first.Receivers));
    EXPECT_EQ(std::memcmp(&next.Area, &first.Area, sizeof(RECT)), 0);
    stones->WorldBox = boxAt(1.25f, 0);
    ASSERT_TRUE(e.ShadowReceivers(next));
    EXPECT_NE(next.LeavesKey, first.LeavesKey);
    for (TParticlesystem* p : e.ParticleSystems) delete p;
    e.ParticleSystems.clear();
    delete floor;
    e.SimpleObjects.clear();
}

// A volume that its side quads and lit faces do not close can leave a count
// wherever it lies before a receiver: it is drawn over all of the receivers'
// rectangle. The same caster without the fold keeps to its shadow.
TEST_F(VolumePassTest, AnOpenVolumeIsDrawnOverAllOfTheReceivers) {
    TEngine& e = MakeInitialised();
    e.Cameras[0]->Position = TD3DVector{0, 2, -16};
    e.UpdateCamera();
    e.SetProjection(0.1f, 150, 1.2f);
    const D3DVECTOR none{0, 0, 0};
    auto* floor = new TCasterCube(0, D3DVECTOR{0, -3, 0}, none, TD3DVector{16, 0.2f, 4}, 0xFFFFFFFF);
    floor->CastsShadow = false;
    e.SimpleObjects = {floor};
    TShadowView view;
    ASSERT_TRUE(e.ShadowReceivers(view));
    // A plate over the floor, and the same with a lit fin folded back over
    // one of its edges.
    TTestMesh plate;
    plate.Vertices = {{-0.5f, 1, -0.5f}, {-0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 1, -0.5f},
                      {0.5f, 1.2f, 0.3f}};
    plate.Indices = {0, 1, 2, 0, 2, 3};
    TTestMesh folded = plate;
    folded.Indices.insert(folded.Indices.end(), {1, 2, 4});
    for (const TTestMesh* m : {&plate, &folded}) {
        SCOPED_TRACE(m == &plate ? "plate" : "folded");
        TD3DShadowVolume volume;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        volume.SetTransform(identity);
        ASSERT_TRUE(volume.Build(m->Vertices.data(), m->Indices.data(), 12, m->Faces(),
                                 TD3DVector{0, 12, 0}, 100, true, nullptr, nullptr, true));
        std::vector<RECT> rects;
        ASSERT_TRUE(volume.ScreenRects(view, rects));
        const bool whole = rects.size() == 1 && std::memcmp(&rects[0], &view.Area, sizeof(RECT)) == 0;
        EXPECT_EQ(whole, m == &folded);
    }
    delete floor;
    e.SimpleObjects.clear();
}

TEST_F(VolumePassTest, NothingOnScreenDrawsNoVolumeAndNoQuad) {
    TEngine& e = StartLogged(true, false);
    e.Cameras[0]->Position = TD3DVector{0, 0, 10};  // the solid lies behind the eye
    e.UpdateCamera();
    const TD3DVector o{0, 0, 0}, one{1, 1, 1};
    e.SimpleObjects = {new TNotedCaster<TRecordingCube>("solid", 0, o, o, one, 0xFFFFFFFFu)};
    CallLog().Clear();
    EXPECT_TRUE(e.StencilShadowVolumes());
    EXPECT_TRUE(std::none_of(CallLog().Entries.begin(), CallLog().Entries.end(),
                             [](const std::string& s) { return s.rfind("Volume", 0) == 0; }));
    EXPECT_TRUE(e.RenderShadowPass(0, 0));
    EXPECT_TRUE(std::none_of(CallLog().Entries.begin(), CallLog().Entries.end(),
                             [](const std::string& s) { return s.rfind("Block.", 0) == 0; }));
}

TEST_F(VolumePassTest, TheShadowQuadDrawsBetweenItsTwoStateBlocks) {
    TEngine& e = StartLogged(true, false);
    ASSERT_NE(e.ShadowQuad, nullptr);
    // Recorded again through the logging device, so that its blocks log too.
    CallLog().Clear();
    ASSERT_TRUE(SUCCEEDED(e.ShadowQuad->Restore()));
    // Recording leaves the device's own states alone.
    DWORD z = 0;
    e.Device->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_NE(z, DWORD(FALSE));
    CallLog().Clear();
    EXPECT_TRUE(SUCCEEDED(e.ShadowQuad->Render()));
    EXPECT_EQ(CallLog().Entries, (std::vector<std::string>{"Block.Capture", "Block.Apply",
                                                           "FVF 68", "Draw", "Block.Apply"}));
    // The saved states came back.
    e.Device->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_NE(z, DWORD(FALSE));
    DWORD func = 0;
    e.Device->GetRenderState(D3DRS_STENCILFUNC, &func);
    EXPECT_NE(func, DWORD(D3DCMP_LESSEQUAL));
}

// The entries that show what the pass drew: objects, mirror, volumes, the
// quad's state blocks and the two-sided switch.
std::vector<std::string> Drawn() {
    std::vector<std::string> out;
    for (const std::string& s : CallLog().Entries)
        if (s.find(".Render") != std::string::npos || s.find(".Update") != std::string::npos ||
            s.rfind("Volume", 0) == 0 || s.rfind("Block.", 0) == 0 || s.rfind("Light ", 0) == 0 ||
            s.find("TWOSIDEDSTENCILMODE") != std::string::npos)
            out.push_back(s);
    return out;
}

class ShadowPassTest : public VolumePassTest {
protected:
    // An opaque and a transparent solid, a mirror and one light.
    TEngine& Scene(bool twoSided) {
        TEngine& e = StartLogged(twoSided, false);
        const TD3DVector o{0, 0, 5}, one{1, 1, 1};
        // The solids' own state blocks stay out of the log.
        auto& log = *static_cast<TStateLogDevice*>(e.Device);
        log.Logging = false;
        auto* transparent = new TNotedCaster<TRecordingCube>("glass", 1, o, o, one, 0x80FFFFFFu);
        transparent->Transparency = 0.5f;
        e.SimpleObjects = {new TNotedCaster<TRecordingCube>("solid", 0, o, o, one, 0xFFFFFFFFu),
                           transparent};
        log.Logging = true;
        const TD3DVector corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        e.EnvMirror = new TRecordingEnvMirror(corners, "");
        // The lamp is on, the second light off.
        e.Lights = {new TD3DLight("lamp", 0), new TD3DLight("dark", 1)};
        e.Lights[0]->Update();
        TLightSource s;
        s.Enabled = true;
        e.LightSources = {s};
        e.ShadowQuad->Restore();  // its blocks log through the logging device
        e.RenderOptions = 1u << RenderNoCulling;
        return e;
    }
};

TEST_F(ShadowPassTest, ModeZeroDrawsTheSceneCountsTheVolumesAndDarkens) {
    struct Case {
        bool twoSided;
        std::vector<std::string> volumes;
    } cases[] = {
        {true, {"RS TWOSIDEDSTENCILMODE 1", "Volume solid", "Volume glass",
                "RS TWOSIDEDSTENCILMODE 0"}},
        {false, {"Volume solid", "Volume glass", "Volume solid", "Volume glass"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twoSided);
        TEngine& e = Scene(c.twoSided);
        e.Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        e.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        CallLog().Clear();
        EXPECT_TRUE(e.RenderShadowPass(0, 0));
        EXPECT_EQ(Drawn(),
                  Join({{"TSObjCube.Update 0", "TSObjCube.Render 0", "TD3DEnvMirror.Render 0",
                         "TSObjCube.Update 1", "TSObjCube.Render 1"},
                        c.volumes,
                        {"Block.Capture", "Block.Apply", "Block.Apply"}}));
        // What the pass puts back.
        struct State {
            D3DRENDERSTATETYPE state;
            DWORD value;
        } states[] = {{D3DRS_LIGHTING, FALSE},        {D3DRS_STENCILENABLE, FALSE},
                      {D3DRS_ZWRITEENABLE, TRUE},     {D3DRS_ALPHABLENDENABLE, FALSE},
                      {D3DRS_CULLMODE, D3DCULL_CW},   {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
                      {D3DRS_DEPTHCLAMPENABLE, FALSE}};
        for (const State& s : states) {
            DWORD v = 0;
            e.Device->GetRenderState(s.state, &v);
            EXPECT_EQ(v, s.value) << RenderStateName(s.state);
        }
        EXPECT_EQ(e.RenderOptions, 0);
        TearDown();
        SetUp();
    }
}

// Notes the states the mirror's quad is drawn with.
class TStateNotingMirror : public TRecordingEnvMirror {
public:
    using TRecordingEnvMirror::TRecordingEnvMirror;
    std::int32_t Render() override {
        for (const D3DRENDERSTATETYPE s : {D3DRS_LIGHTING, D3DRS_STENCILENABLE, D3DRS_SHADEMODE})
            Device->GetRenderState(s, &Seen[s]);
        return TRecordingEnvMirror::Render();
    }
    IDirect3DDevice9* Device = nullptr;
    std::map<D3DRENDERSTATETYPE, DWORD> Seen;
};

// With nothing for the transparent pass the volumes are counted before the
// mirror's quad (which waits for the reflection), where the quad's depth and
// stencil cannot differ from what the volumes met before.
TEST_F(ShadowPassTest, WithNothingTransparentTheVolumesComeBeforeTheMirror) {
    struct Case {
        const char* name;
        bool transparent, shortcuts, alphaTest;
        DWORD zFunc, zWrite;
        bool volumesFirst;
    } cases[] = {
        {"all opaque", false, true, false, D3DCMP_LESSEQUAL, TRUE, true},
        {"a transparent solid", true, true, false, D3DCMP_LESSEQUAL, TRUE, false},
        {"without the shortcuts", false, false, false, D3DCMP_LESSEQUAL, TRUE, false},
        {"an alpha test", false, true, true, D3DCMP_LESSEQUAL, TRUE, false},
        {"a less test writing depth", false, true, false, D3DCMP_LESS, TRUE, false},
        {"a less test without depth writes", false, true, false, D3DCMP_LESS, FALSE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEngine& e = Scene(true);
        if (!c.transparent) e.SimpleObjects[1]->Transparency = 0;
        e.FrameShortcuts = c.shortcuts;
        const TD3DVector corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        delete e.EnvMirror;
        auto* mirror = new TStateNotingMirror(corners, "");
        mirror->Device = e.Device;
        e.EnvMirror = mirror;
        e.Device->SetRenderState(D3DRS_LIGHTING, TRUE);
        e.Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        e.Device->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest);
        e.Device->SetRenderState(D3DRS_ZFUNC, c.zFunc);
        e.Device->SetRenderState(D3DRS_ZWRITEENABLE, c.zWrite);
        CallLog().Clear();
        EXPECT_TRUE(e.RenderShadowPass(0, 0));
        const std::vector<std::string> drawn = Drawn();
        const auto quad = std::find(drawn.begin(), drawn.end(), "TD3DEnvMirror.Render 0");
        const auto volume = std::find(drawn.begin(), drawn.end(), "Volume solid");
        ASSERT_NE(quad, drawn.end());
        ASSERT_NE(volume, drawn.end());
        EXPECT_EQ(volume < quad, c.volumesFirst);
        // The quad meets the states the scene left, not the volumes' ones.
        EXPECT_EQ(mirror->Seen[D3DRS_STENCILENABLE], DWORD(FALSE));
        EXPECT_EQ(mirror->Seen[D3DRS_SHADEMODE], DWORD(D3DSHADE_FLAT));
        TearDown();
        SetUp();
    }
}

TEST_F(ShadowPassTest, ModeOneDrawsUnlitThenLitOutsideTheShadowsWithoutUpdatingAgain) {
    TEngine& e = Scene(true);
    e.ShadowMode = 1;
    const DWORD ambient = 0x00203040;
    e.Device->SetRenderState(D3DRS_AMBIENT, ambient);
    CallLog().Clear();
    EXPECT_TRUE(e.RenderShadowPass(0, 0));
    // Pass 0 draws every object, each updated once, in the first drawing
    // only; the light that was off stays off.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{
                           "Light 0 off", "Light 1 off", "TSObjCube.Update 0", "TSObjCube.Render 0",
                           "TSObjCube.Update 1", "TSObjCube.Render 1", "Light 0 on",
                           "RS TWOSIDEDSTENCILMODE 1", "Volume solid", "Volume glass",
                           "RS TWOSIDEDSTENCILMODE 0", "TSObjCube.Render 0",
                           "TSObjCube.Render 1"}));
    const auto& log = CallLog().Entries;
    const auto second = std::find(log.begin(), log.end(), "RS TWOSIDEDSTENCILMODE 0");
    ASSERT_NE(second, log.end());
    for (const char* s : {"RS STENCILFUNC 5", "RS SHADEMODE 2", "RS LIGHTING 1"})
        EXPECT_NE(std::find(second, log.end(), std::string(s)), log.end()) << s;
    DWORD v = 0;
    e.Device->GetRenderState(D3DRS_AMBIENT, &v);
    EXPECT_EQ(v, ambient);
    e.Device->GetRenderState(D3DRS_SPECULARENABLE, &v);
    EXPECT_EQ(v, DWORD(TRUE));
    EXPECT_TRUE(e.LightSources[0].Enabled);
    EXPECT_TRUE(e.Lights[0]->Enabled);
    EXPECT_FALSE(e.Lights[1]->Enabled);
    EXPECT_EQ(e.RenderOptions, 0);
}

TEST_F(ShadowPassTest, OtherModesDrawNothing) {
    TEngine& e = Scene(true);
    e.ShadowMode = 2;
    const UINT draws = D3D9GetTestStats(inner).drawCalls;
    CallLog().Clear();
    EXPECT_TRUE(e.RenderShadowPass(0, 0));
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(D3D9GetTestStats(inner).drawCalls, draws);
    DWORD v = 0;
    e.Device->GetRenderState(D3DRS_STENCILENABLE, &v);
    EXPECT_EQ(v, DWORD(FALSE));
}

}  // namespace
