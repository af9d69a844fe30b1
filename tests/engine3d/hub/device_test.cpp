// Device creation against what the null device is told to support, and the
// device-loss protocol: the release and restore fan-outs, ResetDevice.
#include "hubfixture.h"

#include "engine3d/core/dxsprite.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"
#include "tests/engine3d/support/recording.h"

namespace {

using DeviceCreationTest = NullEngineTest;
using DeviceLossTest = NullEngineTest;

// Each row describes a graphics card to the null device, asks the acceptance tests about it
// directly, then runs Init and compares the device that results. The rows show that the acceptance
// tests grow looser in steps: D16 fails the first for want of a stencil but passes the second, and
// pixel shader 1.4 fails both yet still gets a device.
TEST_F(DeviceCreationTest, DepthFormatsCapsAndDeviceTypeDecideTheDevice) {
    struct Case {
        const char* name;
        std::vector<D3DFORMAT> depth;
        bool hardwareTnL;
        D3DDEVTYPE type;
        bool created;
        bool firstTest;   // IsDeviceAcceptable
        bool secondTest;  // IsDeviceAcceptableNoStencil
        // D24S8 is preferred to D24X4S4 when both are on offer, even though that row lists it
        // last, so the order of the list does not decide.
        D3DFORMAT chosen;
        int stencilBits, depthBits;
        // The D16 row moves the planes from 0.1 and 150 to 1 and 100. That lowers the far to near
        // ratio from 1500 to 100, which spreads the fewer depth steps of a 16-bit buffer better.
        float nearPlane, farPlane;
        // Mixed processing needs both hardware T&L and vertex shader 2.0. Lacking either one gives
        // software processing, while the pixel shader version has no influence.
        DWORD vertexProcessing;
        // The defaults stand last so that rows which do not care about shader versions can leave
        // them out.
        DWORD vertexShader = D3DVS_VERSION(2, 0), pixelShader = D3DPS_VERSION(2, 0);
    } cases[] = {
        {"D24X4S4 only",
         {D3DFMT_D24X4S4},
         true,
         D3DDEVTYPE_HAL,
         true,
         true,
         true,
         D3DFMT_D24X4S4,
         4,
         24,
         0.1f,
         150.0f,
         D3DCREATE_MIXED_VERTEXPROCESSING},
        {"D24S8 and D24X4S4",
         {D3DFMT_D24X4S4, D3DFMT_D24S8},
         true,
         D3DDEVTYPE_HAL,
         true,
         true,
         true,
         D3DFMT_D24S8,
         8,
         24,
         0.1f,
         150.0f,
         D3DCREATE_MIXED_VERTEXPROCESSING},
        {"D16 only",
         {D3DFMT_D16},
         true,
         D3DDEVTYPE_HAL,
         true,
         false,
         true,
         D3DFMT_D16,
         0,
         0,
         1.0f,
         100.0f,
         D3DCREATE_MIXED_VERTEXPROCESSING},
        {"no hardware T&L",
         {D3DFMT_D24S8},
         false,
         D3DDEVTYPE_HAL,
         true,
         true,
         true,
         D3DFMT_D24S8,
         8,
         24,
         0.1f,
         150.0f,
         D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"vertex shader 1.1",
         {D3DFMT_D24S8},
         true,
         D3DDEVTYPE_HAL,
         true,
         true,
         true,
         D3DFMT_D24S8,
         8,
         24,
         0.1f,
         150.0f,
         D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         D3DVS_VERSION(1, 1)},
        {"pixel shader 1.4",
         {D3DFMT_D24S8},
         true,
         D3DDEVTYPE_HAL,
         true,
         false,
         false,
         D3DFMT_D24S8,
         8,
         24,
         0.1f,
         150.0f,
         D3DCREATE_MIXED_VERTEXPROCESSING,
         D3DVS_VERSION(2, 0),
         D3DPS_VERSION(1, 4)},
        {"reference device",
         {D3DFMT_D24S8},
         true,
         D3DDEVTYPE_REF,
         false,
         false,
         false,
         D3DFMT_UNKNOWN,
         0,
         0,
         0,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from fresh settings; otherwise the capability bit cleared for one row
        // would stay cleared in the next. Everything is set before Make(), so the engine is built
        // against the finished description.
        settings = D3D9NullSettings{};
        settings.depthFormats = c.depth;
        settings.deviceType = c.type;
        if (!c.hardwareTnL) settings.caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        settings.caps.VertexShaderVersion = c.vertexShader;
        settings.caps.PixelShaderVersion = c.pixelShader;
        TEngine& e = Make();
        D3DCAPS9 caps{};
        ASSERT_EQ(e.Direct3D->GetDeviceCaps(0, c.type, &caps), S_OK);
        EXPECT_EQ(
            TEngine::IsDeviceAcceptable(caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, nullptr),
            c.firstTest);
        EXPECT_EQ(TEngine::IsDeviceAcceptableNoStencil(caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                                       false, nullptr),
                  c.secondTest);
        // The loosest test refuses only the reference device. Its answer equals the created column
        // in every row, which is why a card that fails both stricter tests can still run.
        EXPECT_EQ(
            TEngine::IsDeviceAcceptableAny(caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, nullptr),
            c.type != D3DDEVTYPE_REF);
        e.Init(nullptr);
        EXPECT_EQ(e.Initialised, c.created);
        if (c.created) {
            EXPECT_EQ(e.PresentParams.AutoDepthStencilFormat, c.chosen);
            EXPECT_EQ(e.StencilBits, c.stencilBits);
            EXPECT_EQ(e.DepthBits, c.depthBits);
            EXPECT_FLOAT_EQ(e.NearPlane, c.nearPlane);
            EXPECT_FLOAT_EQ(e.FarPlane, c.farPlane);
            EXPECT_EQ(e.PresentParams.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
            EXPECT_EQ(e.HardwareTnL, c.hardwareTnL);
            // Asks the device for the flags it was really created with, not the engine for what it
            // meant to request.
            D3DDEVICE_CREATION_PARAMETERS p{};
            e.Device->GetCreationParameters(&p);
            EXPECT_EQ(p.BehaviorFlags, c.vertexProcessing);
        } else {
            // A refused device is no crash and no half-built state: the engine gives up Direct3D
            // altogether and holds no device.
            EXPECT_FALSE(e.HasDirect3D);
            EXPECT_EQ(e.Device, nullptr);
        }
        // The pointer belongs to the fixture, so it is cleared once the engine is gone and the
        // next row starts without a dangling one. The reference e is dead from here on.
        delete engine;
        engine = nullptr;
    }
}

TEST_F(DeviceCreationTest, ShaderVersionsComeFromTheVersionWords) {
    TEngine& e = Make();
    // Only the stored capabilities are read, so no Init is needed. The version word keeps the
    // major number in bits 8 to 15 and the minor in bits 0 to 7: 1 and 1 give 1 + 1 / 10 = 1.1.
    // The argument picks pixel (true) or vertex shaders.
    e.Caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    e.Caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    EXPECT_FLOAT_EQ(e.GetShaderVersion(false), 1.1f);
    EXPECT_FLOAT_EQ(e.GetShaderVersion(true), 2.0f);
}

TEST_F(DeviceCreationTest, AdapterRecordsFollowTheAdapterCount) {
    settings.adapterCount = 12;
    TEngine& e = MakeInitialised();
    // Twelve adapters are reported but the count stops at MaxAdapters. The array has at least one
    // slot more, which must stay marked as not valid.
    EXPECT_EQ(e.AdapterCount, MaxAdapters);
    EXPECT_TRUE(e.Adapters[MaxAdapters - 1].Valid);
    EXPECT_FALSE(e.Adapters[MaxAdapters].Valid);
    // Resize never reads a record beyond the adapters found.
    e.AdapterIndex = 50;
    e.Windowed = true;
    EXPECT_EQ(e.Resize(), S_OK);
    EXPECT_TRUE(e.DeviceObjectsValid);
}

// ---- Device loss --------------------------------------------------------------

int gResets = 0;
// Installed as the engine's reset callback. The counter is global and outlives a test, so SetUp
// sets it back to 0.
void CountReset() {
    ++gResets;
}

// Fills the engine's lists with recording versions of its object kinds, so that each Release and
// Restore leaves a line with class name and index in CallLog. The tests then compare whole
// sequences, which catches a kind that is left out, visited twice or moved.
class LossFixture : public NullEngineTest {
protected:
    void SetUp() override {
        NullEngineTest::SetUp();
        gResets = 0;
        TEngine& e = MakeInitialised();
        // Set after the engine is initialised, so gResets counts only what the tests themselves
        // cause.
        e.OnDeviceReset = CountReset;
        const D3DVECTOR zero{0, 0, 0};
        auto* x = new TRecordingXFile("a.x", D3DVECTOR{1, 1, 1}, 0, 0, 1);
        // This constructor takes no index, so it is set by hand; the log line "TXFile 0" is made
        // from it.
        x->LogIndex = 0;
        e.XFiles.push_back(x);
        auto* q = new TRecordingQuakeModel();
        q->LogIndex = 0;
        e.MD2Models.push_back(q);
        e.Terrains.push_back(new TRecordingTerrain(zero, 5, 0));
        // The empty slot in the middle is deliberate. The fan-outs have to step over it and still
        // reach the object behind it, hence "TD3DObject 0" and "TD3DObject 2" with nothing
        // between.
        e.D3DObjects = {new TRecordingD3DObject(0, zero, zero, 5, 0), nullptr,
                        new TRecordingD3DObject(0, zero, zero, 5, 2)};
        e.MD2Objects.push_back(new TRecordingMD2(-1, 0, 0, 5, 0));
        e.Images.push_back(new TRecordingImage(0, zero, D3DVECTOR{1, 1, 1}));
        e.ImageArrays.push_back(new TRecordingImageArray(0, zero));
        auto* t2 = new TRecordingText2D("t", zero, 1, 1, false, false, TextCentred, 255);
        t2->LogIndex = 0;
        e.Texts2D.push_back(t2);
        e.Texts3D.push_back(new TRecordingText3D(0, zero));
        auto* font = new TRecordingTextureFont("x", zero);
        font->LogIndex = 0;
        e.TextureFonts.push_back(font);
        e.ParticleSystems.push_back(new TRecordingParticleSystem(0, zero, 10, -1));
        e.SimpleObjects.push_back(
            new TRecordingCube(0, zero, zero, D3DVECTOR{1, 1, 1}, 0xFF00FF00));
        e.Sprites.push_back(
            new TRecordingSprite(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{10, 10}, 0, 0xFFFFFFFF));
        e.Lights.push_back(new TRecordingLight("sun", 0));
        const TD3DVector corners[4] = {};
        e.EnvMirror = new TRecordingEnvMirror(corners, "frame.x");
        e.Background = new TRecordingBackground();
        // Drops whatever was logged while the objects were set up, so that each test starts with
        // an empty log.
        CallLog().Clear();
    }

    // Two steps, because a lost Direct3D 9 device refuses Reset until it reports
    // D3DERR_DEVICENOTRESET; the second call brings it to that state.
    void Lose() {
        D3D9TestLoseDevice(engine->Device);
        D3D9TestMakeResettable(engine->Device);
    }

    // The mirror, background and screen quad are released first but restored last; the other kinds
    // keep the same order both ways, so restoring is not simply the reverse. The screen quad is
    // not created in SetUp, so it must already exist in the initialised engine. A new object kind
    // needs a line in both lists.
    const std::vector<std::string> releaseOrder{
        "TD3DEnvMirror 0", "TBackground 0",     "TScreenQuad 0",     "TXFile 0",
        "TQuakeModel 0",   "TD3DTerrain 0",     "TD3DObject 0",      "TD3DObject 2",
        "TD3DMD2 0",       "TD3DImage 0",       "TImageArray 0",     "TD2DText 0",
        "TD3DText 0",      "TD3DTextureFont 0", "TParticlesystem 0", "TSObjCube 0",
        "TD3DSprite 0",    "TD3DLight 0"};
    const std::vector<std::string> restoreOrder{
        "TXFile 0",          "TQuakeModel 0",     "TD3DTerrain 0", "TD3DObject 0", "TD3DObject 2",
        "TD3DMD2 0",         "TD3DImage 0",       "TImageArray 0", "TD2DText 0",   "TD3DText 0",
        "TD3DTextureFont 0", "TParticlesystem 0", "TSObjCube 0",   "TD3DSprite 0", "TD3DLight 0",
        "TD3DEnvMirror 0",   "TBackground 0",     "TScreenQuad 0"};
};

TEST_F(LossFixture, FanOutsVisitTheKindsInTheirOrder) {
    Lose();
    EXPECT_EQ(engine->Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // One call does the whole round: release, reset of the device, restore, then the callback
    // once.
    EXPECT_EQ(engine->ResetDevice(), S_OK);
    EXPECT_EQ(CallLog().Of("Release"), releaseOrder);
    EXPECT_EQ(CallLog().Of("Restore"), restoreOrder);
    EXPECT_TRUE(engine->DeviceObjectsValid);
    EXPECT_EQ(gResets, 1);
    EXPECT_NE(engine->PostTexture, nullptr);
    EXPECT_EQ(engine->Device->TestCooperativeLevel(), S_OK);
}

TEST_F(LossFixture, AFailedRestoreIsAFailedResetUntilALaterOneSucceeds) {
    StubSwitches().FailRestore = {"TD3DTerrain"};
    Lose();
    EXPECT_LT(engine->ResetDevice(), 0);
    // The terrain's own attempt is logged before it fails, and no later kind is tried.
    EXPECT_EQ(CallLog().Of("Restore"),
              (std::vector<std::string>{"TXFile 0", "TQuakeModel 0", "TD3DTerrain 0"}));
    // What was restored is released again.
    std::vector<std::string> twice = releaseOrder;
    // The second round visits all 18 objects, including the 15 that were never restored, so
    // Release has to cope with an object that holds nothing.
    twice.insert(twice.end(), releaseOrder.begin(), releaseOrder.end());
    EXPECT_EQ(CallLog().Of("Release"), twice);
    EXPECT_FALSE(engine->DeviceObjectsValid);
    // The callback tells the game that the device is usable again, so it must not run after a
    // failed restore.
    EXPECT_EQ(gResets, 0);
    EXPECT_EQ(engine->PostTexture, nullptr);

    // A later frame tries again; now every kind comes back, once.
    StubSwitches().FailRestore.clear();
    CallLog().Clear();
    EXPECT_EQ(engine->ResetDevice(), S_OK);
    // DeviceObjectsValid was left false, so this attempt goes straight to the reset without
    // releasing a second time.
    EXPECT_TRUE(CallLog().Of("Release").empty());
    EXPECT_EQ(CallLog().Of("Restore"), restoreOrder);
    EXPECT_TRUE(engine->DeviceObjectsValid);
    EXPECT_EQ(gResets, 1);
}

TEST_F(LossFixture, AFailedResetLeavesEverythingReleased) {
    Lose();
    // Makes just the next reset fail; the second ResetDevice below goes through without another
    // call to Lose().
    D3D9TestFailResets(engine->Device, 1);
    EXPECT_LT(engine->ResetDevice(), 0);
    EXPECT_EQ(CallLog().Of("Release"), releaseOrder);
    EXPECT_TRUE(CallLog().Of("Restore").empty());
    EXPECT_FALSE(engine->DeviceObjectsValid);
    EXPECT_EQ(gResets, 0);
    // Direct3D 9 refuses Reset while any default pool resource is alive, so one left over here
    // would block each later attempt too.
    EXPECT_EQ(D3D9GetTestStats(engine->Device).liveDefaultPoolResources, 0u);
    CallLog().Clear();
    EXPECT_EQ(engine->ResetDevice(), S_OK);
    EXPECT_TRUE(CallLog().Of("Release").empty());
    EXPECT_EQ(CallLog().Of("Restore"), restoreOrder);
    EXPECT_EQ(gResets, 1);
}

TEST_F(LossFixture, TheReleaseFanOutLeavesNoDefaultPoolResource) {
    // Makes sure there is something to release; without it the zero below would prove nothing.
    EXPECT_GT(D3D9GetTestStats(engine->Device).liveDefaultPoolResources, 0u);
    engine->ReleaseDeviceObjects();
    EXPECT_EQ(D3D9GetTestStats(engine->Device).liveDefaultPoolResources, 0u);
    EXPECT_EQ(engine->RestoreDeviceObjects(), 0);
    EXPECT_GT(D3D9GetTestStats(engine->Device).liveDefaultPoolResources, 0u);
}

TEST_F(LossFixture, ResizeRunsTheSameFanOutsAndMendsFailedRestores) {
    // The sprite is 14th of 18 in the restore order, so most objects are already back when it
    // fails. Lose() is not called: Resize has to release and restore on a healthy device as well.
    StubSwitches().FailRestore = {"TD3DSprite"};
    EXPECT_LT(engine->Resize(), 0);
    EXPECT_FALSE(engine->DeviceObjectsValid);
    EXPECT_EQ(gResets, 0);
    StubSwitches().FailRestore.clear();
    CallLog().Clear();
    EXPECT_EQ(engine->Resize(), S_OK);
    // The retry starts from the first kind again, not from the one that failed.
    EXPECT_EQ(CallLog().Of("Restore"), restoreOrder);
    EXPECT_TRUE(engine->DeviceObjectsValid);
    EXPECT_EQ(gResets, 1);
}

// ---- The sprite holder ---------------------------------------------------------

TEST_F(DeviceLossTest, TheSpriteHolderDrawsOnlyWithASprite) {
    TEngine& e = MakeInitialised();
    TDXSprite& s = *e.SpriteHolder;
    ASSERT_NE(s.Sprite, nullptr);
    IDirect3DTexture9* texture = nullptr;
    // The managed pool keeps the texture independent of the sprite holder's Release and Restore,
    // so the same one serves all three draws.
    ASSERT_EQ(
        e.Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        S_OK);
    const D3DXVECTOR3 at(10, 10, 0);
    // The counter keeps adding up over the device's life, so only differences are compared.
    const UINT before = D3D9GetTestStats(e.Device).drawCalls;
    s.DrawTexture(texture, nullptr, nullptr, &at, 0xFFFFFFFF);
    const UINT afterOne = D3D9GetTestStats(e.Device).drawCalls;
    // ID3DXSprite may hold its quads back until End or Flush. A higher count right after the call
    // shows that DrawTexture finishes its own batch.
    EXPECT_GT(afterOne, before);
    EXPECT_EQ(s.Release(), S_OK);
    EXPECT_EQ(s.Sprite, nullptr);
    // Without a sprite the call must return quietly and draw nothing, as can happen between a
    // device loss and the restore.
    s.DrawTexture(texture, nullptr, nullptr, &at, 0xFFFFFFFF);
    EXPECT_EQ(D3D9GetTestStats(e.Device).drawCalls, afterOne);
    EXPECT_EQ(s.Restore(), S_OK);
    ASSERT_NE(s.Sprite, nullptr);
    s.DrawTexture(texture, nullptr, nullptr, &at, 0xFFFFFFFF);
    EXPECT_GT(D3D9GetTestStats(e.Device).drawCalls, afterOne);
    // The test created the texture and so gives up the reference itself.
    texture->Release();
}

}  // namespace
