// The engine's life cycle on the null device: construction with and without
// a pack file, Init, the standard states, FreeAllObjects and Destroy.
#include "hubfixture.h"
#include "tests/engine3d/support/pakwriter.h"
#include "tests/engine3d/support/recording.h"

#include "engine3d/core/apphook.h"
#include "engine3d/core/meshpool.h"
#include "engine3d/core/shadow.h"
#include "engine3d/core/system.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sound.h"

#include <algorithm>
#include <cstring>

namespace {

using LifecycleTest = NullEngineTest;

// Holds what RecordFreeAll saw. It is a global that outlives a test, so whoever installs the hook
// clears it first.
std::vector<std::string> gOrder;
// Copies the call log as it stands while the hook runs. A destructor that ran earlier would
// therefore show up as a second entry behind the hook's own mark.
void RecordFreeAll() {
    gOrder.push_back("OnFreeAll");
    for (const auto& e : CallLog().Entries) gOrder.push_back(e);
}

// Not reset by the fixture, so a test sets it to zero before the Init it wants to count.
int gCreated = 0;
void CountCreated() {
    ++gCreated;
}

TEST_F(LifecycleTest, ReadsThePackIndexWhenThereIsOne) {
    // The pack has to be on disk before Make, because the engine's constructor reads the index;
    // Init plays no part in it.
    fixtures::PakWriter()
        .Add("Textures\\wood.jpg", QByteArray("0123456789"), 7)
        .Add("a.x", QByteArray(), 0)
        .Add("WOOD.JPG", QByteArray("abc"), 1)
        .Add("wood.jpg", QByteArray("xyz"), 2)
        .Save((folder / "Data" / "data.pak").string());
    TEngine& e = Make();
    ASSERT_EQ(e.PakIndex.size(), 4u);
    EXPECT_EQ(e.PakIndex[0].Name, "Textures\\wood.jpg");
    EXPECT_EQ(e.PakIndex[0].Size, 10);
    EXPECT_EQ(e.PakIndex[0].Flag, 7);
    // Offset points at the data behind a record's header of 105 bytes: 4 of size, 1 of flag and
    // 100 of name. The next record's data then starts at 105 + 10 + 105 = 220.
    EXPECT_EQ(e.PakIndex[0].Offset, 105);
    EXPECT_EQ(e.PakIndex[1].Offset, 105 + 10 + 105);
    EXPECT_EQ(e.PakIndex[1].Size, 0);
    // Whole names, ASCII case-insensitive, the last match wins.
    TPakLocation at;
    EXPECT_EQ(e.FindInPak("wood.JPG", &at), 3);
    EXPECT_EQ(at.Size, 3);
    // Entries 2 and 3 both hold 3 bytes, so only the offset tells which one was found: 220 + 0 +
    // 105 = 325 for entry 2, and 325 + 3 + 105 = 433 for entry 3.
    EXPECT_EQ(at.Offset, e.PakIndex[3].Offset);
    EXPECT_EQ(e.FindInPak("textures\\WOOD.jpg"), 0);
    EXPECT_EQ(e.FindInPak("wood"), -1);
}

TEST_F(LifecycleTest, MissingOrBrokenPackFilesGiveShortIndexes) {
    {
        TEngine& e = Make();
        EXPECT_TRUE(e.PakIndex.empty());
        EXPECT_EQ(e.FindInPak("anything"), -1);
        // Make overwrites the fixture's pointer, so an earlier engine has to be deleted first or
        // it would leak. Nulling the pointer keeps TearDown from deleting it a second time.
        delete engine;
        engine = nullptr;
    }
    const std::string pak = (folder / "Data" / "data.pak").string();
    struct Case {
        std::size_t cut;
        std::size_t entries;
    } cases[] = {
        {2, 0},                  // size field cut short
        {105 + 4 + 105 + 2, 2},  // second record's data cut: indexed with its size
    };
    for (const auto& c : cases) {
        // Uncut, the two records take 2 * (105 + 4) = 218 bytes. The second cut keeps 216 of them,
        // so the last header is whole and only two data bytes are lost.
        fixtures::PakWriter()
            .Add("one", QByteArray("1234"))
            .Add("two", QByteArray("5678"))
            .Save(pak, c.cut);
        TEngine& e = Make();
        EXPECT_EQ(e.PakIndex.size(), c.entries) << "cut at " << c.cut;
        delete engine;
        engine = nullptr;
    }
    // A negative size would walk backwards; the index ends there.
    std::string bytes("\xFF\xFF\xFF\xFF", 4);
    // Four bytes of 0xFF read as a signed size of -1, and 101 zeros fill the header up to its 105
    // bytes. The header is complete, so it is the sign that ends the index and not a short read.
    bytes += std::string(101, '\0');
    std::ofstream(pak, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    TEngine& e = Make();
    EXPECT_TRUE(e.PakIndex.empty());
}

TEST_F(LifecycleTest, CreateSetsItsDefaultsAndBalancesTheMediaBackend) {
    auto backend = std::make_unique<TNullMediaBackend>();
    // Ownership moves to SetMediaBackend, so this plain pointer is good only until the backend is
    // replaced at the end of the test. The last InitCount check has to come before that.
    TNullMediaBackend* media = backend.get();
    SetMediaBackend(std::move(backend));
    TEngine& e = Make();
    EXPECT_TRUE(e.HasDirect3D);
    EXPECT_EQ(e.Media.DirectSound, nullptr);  // no sound device, and no failure
    // Construction initialises the backend twice, and the destructor has to undo both, or the
    // count after the delete would not be back at 0.
    EXPECT_EQ(e.ComInitCount, 2);
    EXPECT_EQ(media->InitCount(), 2);
    EXPECT_EQ(e.ClearColour, 0xFF000000u);
    // A bit mask with bits 1, 2, 4, 9, 10 and 11 set, 0xE16 in all.
    EXPECT_EQ(e.PickKinds, (1u << 1) | (1u << 2) | (1u << 4) | (1u << 9) | (1u << 10) | (1u << 11));
    EXPECT_EQ(e.CameraKeyCodes[0], 0x26);
    EXPECT_EQ(e.CameraKeyCodes[5], 0x59);
    EXPECT_EQ(e.CameraKeyCodes[8], 0);
    EXPECT_EQ(e.ContactCallback, &NearCallback);
    EXPECT_TRUE(e.KeyUpReleases);
    // ContactParams and WorldBox are globals and not engine members. They are read between
    // construction and Init, because Init sets the contact values to zero again.
    EXPECT_EQ(ContactParams.StaticMu, 10000.0f);
    EXPECT_EQ(ContactParams.DynamicCfm, 5e-7f);
    EXPECT_EQ(WorldBox.MinY, -100.0f);
    EXPECT_FALSE(e.Initialised);
    delete engine;
    engine = nullptr;
    EXPECT_EQ(media->InitCount(), 0);
    SetMediaBackend(nullptr);
}

TEST_F(LifecycleTest, InitOnTheNullDeviceAndASecondInitDoesNothing) {
    TEngine& e = Make();
    // The hook has to be in place before Init, which calls it once the device exists. The second
    // Init below must leave the count at 1.
    e.OnDeviceCreated = CountCreated;
    gCreated = 0;
    e.Init(nullptr);
    ASSERT_TRUE(e.Initialised);
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(e.RenderControl, nullptr);
    EXPECT_FALSE(e.Windowed);
    EXPECT_TRUE(e.DeviceObjectsValid);
    EXPECT_TRUE(e.HardwareTnL);
    EXPECT_EQ(e.PresentParams.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(e.StencilBits, 8);
    EXPECT_EQ(e.DepthBits, 24);
    EXPECT_FLOAT_EQ(e.NearPlane, 0.1f);
    EXPECT_FLOAT_EQ(e.FarPlane, 150.0f);
    // 15 degrees in radians, pi / 12.
    EXPECT_FLOAT_EQ(e.FieldOfView, 0.2617994f);
    ASSERT_EQ(e.Cameras.size(), 1u);
    EXPECT_EQ(e.CurrentCamera, 0);
    EXPECT_NE(e.ShadowQuad, nullptr);
    EXPECT_NE(e.MeshPool, nullptr);
    EXPECT_NE(e.SpriteHolder, nullptr);
    EXPECT_NE(e.PostQuad, nullptr);
    EXPECT_NE(e.PostTexture, nullptr);
    ASSERT_NE(e.DefaultTexture, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(e.DefaultTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    auto* row = static_cast<std::uint8_t*>(locked.pBits);
    EXPECT_EQ(row[0], 254);
    // Byte 6 of the second row. The step to that row uses Pitch, since a locked row can be longer
    // than its pixels.
    EXPECT_EQ(row[locked.Pitch + 6], 254);
    e.DefaultTexture->UnlockRect(0);
    EXPECT_EQ(e.AdapterCount, 1);
    EXPECT_STREQ(e.Adapters[0].Identifier.Description, "Null device");

    IDirect3DDevice9* device = e.Device;
    // Running the set-up again would replace the device, add a second camera and call the hook
    // again; the three checks below cover one of these each.
    e.Init(nullptr);
    EXPECT_EQ(e.Device, device);
    EXPECT_EQ(e.Cameras.size(), 1u);
    EXPECT_EQ(gCreated, 1);
}

TEST_F(LifecycleTest, AfterInitTheContactSurfaceIsZero) {
    TEngine& e = MakeInitialised();
    (void)e;
    // Reads twelve floats in a row starting at StaticMu, so the check depends on the order of the
    // fields in ContactParams. The first of them was 10000 after construction.
    const float* p = &ContactParams.StaticMu;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], 0.0f) << i;
}

TEST_F(LifecycleTest, SetRenderStatesLeavesTheStandardTable) {
    TEngine& e = MakeInitialised();
    struct State {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } table[] = {
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_DITHERENABLE, TRUE},
        {D3DRS_ZENABLE, TRUE},
        {D3DRS_NORMALIZENORMALS, TRUE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAREF, 8},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_AMBIENT, 0xFF505050},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILREF, 1},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILPASS, D3DSTENCILOP_DECR},
    };
    // Spoil every state, then apply the table again.
    for (const auto& s : table) e.Device->SetRenderState(s.state, 12345);
    // 12345 is none of the values in the table, so a state that reads back correctly was written
    // by this call and not left over from Init.
    e.SetRenderStates();
    for (const auto& s : table) {
        DWORD v = 0;
        e.Device->GetRenderState(s.state, &v);
        EXPECT_EQ(v, s.value) << "state " << s.state;
    }
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        // The DWORD casts give all pairs one type. The filter and address constants are different
        // enums, and a braced list of unlike pairs would not compile here.
        for (auto [type, value] : {std::pair{D3DSAMP_MINFILTER, DWORD(D3DTEXF_LINEAR)},
                                   std::pair{D3DSAMP_MAGFILTER, DWORD(D3DTEXF_LINEAR)},
                                   std::pair{D3DSAMP_MIPFILTER, DWORD(D3DTEXF_LINEAR)},
                                   std::pair{D3DSAMP_ADDRESSU, DWORD(D3DTADDRESS_WRAP)},
                                   std::pair{D3DSAMP_ADDRESSV, DWORD(D3DTADDRESS_WRAP)}}) {
            DWORD v = 0;
            e.Device->GetSamplerState(sampler, type, &v);
            EXPECT_EQ(v, value) << "sampler " << sampler << " state " << type;
        }
    }
    // No multisampling: the antialiasing state is not touched.
    DWORD msaa = 0;
    e.Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 7);
    e.SetRenderStates();
    e.Device->GetRenderState(D3DRS_MULTISAMPLEANTIALIAS, &msaa);
    EXPECT_EQ(msaa, 7u);
}

TEST_F(LifecycleTest, FreeAllObjectsCallsTheGameBeforeAnyDestructor) {
    TEngine& e = MakeInitialised();
    e.D3DObjects.push_back(
        new TRecordingD3DObject(-1, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 5, 0));
    e.Terrains.push_back(new TRecordingTerrain(D3DVECTOR{0, 0, 0}, 5, 0));
    e.SkyDome = new TRecordingSkyDome("sky.jpg");
    // Drops whatever was logged during set-up, so that later entries come from FreeAllObjects
    // alone.
    CallLog().Clear();
    gOrder.clear();
    e.OnFreeAll = RecordFreeAll;
    e.FreeAllObjects();
    ASSERT_FALSE(gOrder.empty());
    EXPECT_EQ(gOrder.front(), "OnFreeAll");
    // One entry means the log was still empty when the hook ran, so game code can still use its
    // objects there.
    EXPECT_EQ(gOrder.size(), 1u) << "objects were destroyed before the game's free procedure";
    auto destroyed = CallLog().Of("Destroy");
    // The order is part of the check: sky dome, objects, terrains, then the screen quad, which
    // Init made and not this test.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"TD3DSkyDome 0", "TD3DObject 0", "TD3DTerrain 0",
                                                   "TScreenQuad 0"}));
    EXPECT_FALSE(e.Initialised);
    EXPECT_EQ(e.Device, nullptr);
    EXPECT_EQ(e.SkyDome, nullptr);
    EXPECT_TRUE(e.D3DObjects.empty());
    EXPECT_TRUE(e.Cameras.empty());
    EXPECT_EQ(e.MeshPool, nullptr);

    // Destroy after FreeAllObjects frees nothing twice (ASan watches too).
    CallLog().Clear();
    // FreeAllObjects has cleared the lists and Initialised, so the destructor finds no objects
    // left to free.
    delete engine;
    engine = nullptr;
    EXPECT_TRUE(CallLog().Of("Destroy").empty());
}

TEST_F(LifecycleTest, DestroyFreesWhatIsLeftWhenStillInitialised) {
    TEngine& e = MakeInitialised();
    e.SimpleObjects.push_back(
        new TRecordingCube(0, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1}, 0xFFFF0000));
    e.Sounds.push_back(new TRecordingSound(0, "click.wav"));
    CallLog().Clear();
    delete engine;
    engine = nullptr;
    // Here the destructor does the freeing itself. The sound goes last, after the screen quad.
    EXPECT_EQ(CallLog().Of("Destroy"),
              (std::vector<std::string>{"TSObjCube 0", "TScreenQuad 0", "TD3DSound 0"}));
    // Checked before TearDown, which sets GameEngine to null as well and would hide a destructor
    // that left it.
    EXPECT_EQ(GameEngine, nullptr);
}

TEST_F(LifecycleTest, InitWithoutDirect3DFailsQuietly) {
    // Has to be set before Make, which hands the settings to the null device. MakeInitialised
    // would not do here, since it expects Init to succeed.
    settings.failCreateDevice = true;
    TEngine& e = Make();
    e.Init(nullptr);
    EXPECT_FALSE(e.Initialised);
    EXPECT_EQ(e.Device, nullptr);
    EXPECT_FALSE(e.HasDirect3D);
    EXPECT_TRUE(e.Cameras.empty());
}

TEST_F(LifecycleTest, TheMessageEventIsClearedOnlyWhileItIsTheEngines) {
    struct Host {
        static void Handler(void*, TMsg&, bool& handled) { handled = true; }
    };
    {
        Make();
        // The constructor installs the engine's own handler with the engine as Data; that pair is
        // how the event is known to be the engine's.
        EXPECT_EQ(ApplicationOnMessage().Data, engine);
        delete engine;
        engine = nullptr;
        EXPECT_FALSE(ApplicationOnMessage().Assigned());
    }
    Make();
    int hostData = 0;
    // The host takes the event over while the engine is alive, so the destructor must leave both
    // handler and data as they are.
    ApplicationOnMessage() = TMessageEvent{&Host::Handler, &hostData};
    delete engine;
    engine = nullptr;
    EXPECT_EQ(ApplicationOnMessage().Code, &Host::Handler);
    EXPECT_EQ(ApplicationOnMessage().Data, &hostData);
    // The event is global and points at hostData, a local of this test, so it is emptied before
    // that goes out of scope.
    ApplicationOnMessage() = TMessageEvent{};
}

}  // namespace

namespace {

using CameraTest = NullEngineTest;

TEST_F(CameraTest, InitBuildsTheProjectionAndTheViewOfTheFirstCamera) {
    TEngine& e = MakeInitialised();
    const float w = float(e.PresentParams.BackBufferWidth),
                h = float(e.PresentParams.BackBufferHeight);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // Without a control the back buffer gives the aspect.
    EXPECT_NEAR(e.Projection._22 / e.Projection._11, w / h, 1e-4);
    D3DMATRIX onDevice{};
    e.Device->GetTransform(D3DTS_PROJECTION, &onDevice);
    EXPECT_EQ(std::memcmp(&onDevice, &e.Projection, sizeof(D3DMATRIX)), 0);
    // The camera at (0, 1, 0) looking along +z.
    EXPECT_FLOAT_EQ(e.View._42, -1.0f);
    EXPECT_FLOAT_EQ(e.View._33, 1.0f);
    TKamera& cam = *e.Cameras[0];
    EXPECT_FLOAT_EQ(cam.Look.z, 1.0f);
    EXPECT_FLOAT_EQ(cam.MaxSpeed, 5.0f);
    cam.Rotation = D3DVECTOR{0, 1.5707964f, 0};  // a quarter turn of yaw: looking along +x
    // Rotation alone changes nothing on the device. UpdateCamera works out Look = (sin, 0, cos) =
    // (1, 0, 0) and Right = (cos, 0, -sin) = (0, 0, -1) and sends the new view.
    e.UpdateCamera();
    EXPECT_NEAR(cam.Look.x, 1.0f, 1e-5);
    EXPECT_NEAR(cam.Right.z, -1.0f, 1e-5);
    e.Device->GetTransform(D3DTS_VIEW, &onDevice);
    EXPECT_EQ(std::memcmp(&onDevice, &e.View, sizeof(D3DMATRIX)), 0);
}

// A backend with a sound device, so that the volume reaches the sounds.
struct SoundDevice final : ComObject<IUnknown> {};
class SoundBackend : public TNullMediaBackend {
public:
    // The plain null backend leaves DirectSound null, as the construction test shows.
    HRESULT CreateSoundDevice(TMediaObjects& m) override {
        m.DirectSound = new SoundDevice();
        return S_OK;
    }
};

TEST_F(CameraTest, SoundVolumeGoesToOneSoundOrToAll) {
    SetMediaBackend(std::make_unique<SoundBackend>());
    TEngine& e = Make();
    ASSERT_NE(e.Media.DirectSound, nullptr);
    e.Sounds = {new TRecordingSound(0, "a.wav"), nullptr, new TRecordingSound(2, "c.wav")};
    struct Case {
        std::int32_t index;
        std::vector<std::string> set;
    } cases[] = {
        {2, {"TD3DSound -500"}},
        {-1, {"TD3DSound -500", "TD3DSound -500"}},
        {1, {"TD3DSound -500", "TD3DSound -500"}},  // a removed sound: every sound
        {7, {"TD3DSound -500", "TD3DSound -500"}},
    };
    // Index 2 names a live sound and reaches only that one. -1, the empty slot 1 and 7, beyond the
    // list of three, reach both live sounds, and the null slot is skipped.
    for (const auto& c : cases) {
        CallLog().Clear();
        e.SetSoundVolume(-500, c.index);
        EXPECT_EQ(CallLog().Of("SetVolume"), c.set) << c.index;
    }
    // The engine goes before the backend it was built with, because its destructor still calls
    // that backend to balance the initialisation.
    delete engine;
    engine = nullptr;
    SetMediaBackend(nullptr);
}

}  // namespace

namespace {

using TeardownTest = NullEngineTest;

TEST_F(TeardownTest, FreeAllObjectsWithOnlyASkyDomeFreesIt) {
    TEngine& e = MakeInitialised();
    // Init was given no control, so the engine falls back to the desktop window.
    EXPECT_EQ(e.WindowHandle, GetDesktopWindowHandle());
    e.SkyDome = new TRecordingSkyDome("sky.jpg");
    CallLog().Clear();
    e.FreeAllObjects();
    EXPECT_EQ(CallLog().Of("Destroy"),
              (std::vector<std::string>{"TD3DSkyDome 0", "TScreenQuad 0"}));
    EXPECT_EQ(e.SkyDome, nullptr);
}

}  // namespace
