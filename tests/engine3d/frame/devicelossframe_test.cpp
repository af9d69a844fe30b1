// The frame's device-loss path: a lost device is reset, one that can be
// reset gets the mode of the adapter in use and the window's size, objects
// a failed restore left released are not drawn, and a failed BeginScene
// still presents.
#include "framefixture.h"

namespace {

using LossFrameTest = FrameTest;

// The counter outlives each test in the process, so a test that checks it sets it to 0 before
// installing CountUpdate.
int updates = 0;
void CountUpdate() {
    ++updates;
}

TEST_F(LossFrameTest, ALostDeviceIsResetWithoutUpdate) {
    TEngine& e = MakeInitialised();
    updates = 0;
    e.OnUpdate = &CountUpdate;
    D3D9TestLoseDevice(e.Device);
    EXPECT_EQ(e.RenderFrame(), 0);
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(e.DeviceObjectsValid);  // released, the reset waits
    EXPECT_EQ(e.RenderFrame(), 0);       // still lost: tried again
    EXPECT_FALSE(e.DeviceObjectsValid);
    D3D9TestMakeResettable(e.Device);
    // Read just before the frame under test, so the check is on a difference of one and not on how
    // many resets came before.
    const UINT resets = D3D9GetTestStats(e.Device).resets;
    EXPECT_EQ(e.RenderFrame(), 0);
    EXPECT_EQ(D3D9GetTestStats(e.Device).resets, resets + 1);
    EXPECT_TRUE(e.DeviceObjectsValid);
    EXPECT_EQ(e.RenderFrame(), 0);
    // Four frames have run by now and only one called OnUpdate. The two on the lost device and the
    // one that did the reset do not add up to further calls.
    EXPECT_EQ(updates, 1);
}

TEST_F(LossFrameTest, AResettableDeviceGetsTheModeOfTheAdapterInUse) {
    // Must come before MakeInitialised, which passes settings to the null layer and builds the
    // ScriptedDirect3D from them.
    settings.adapterCount = 2;
    TEngine& e = MakeInitialised(true);
    // Switched after Init, so the reset has to look up the adapter in use at that moment. Adapter
    // 1 is the one for which ScriptedDirect3D answers with SecondMode, 1024 x 768 in R5G6B5.
    e.AdapterIndex = 1;
    e.PresentParams.Windowed = TRUE;
    D3D9TestLoseDevice(e.Device);
    D3D9TestMakeResettable(e.Device);
    const UINT resets = D3D9GetTestStats(e.Device).resets;
    EXPECT_EQ(e.RenderFrame(), 0);
    EXPECT_EQ(D3D9GetTestStats(e.Device).resets, resets + 1);
    EXPECT_EQ(e.Adapters[1].DisplayMode.Width, 1024u);
    EXPECT_EQ(e.Adapters[1].DisplayMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(e.Adapters[0].DisplayMode.Width, 1280u);  // adapter 0 untouched
    EXPECT_EQ(e.PresentParams.BackBufferFormat, D3DFMT_R5G6B5);
    // 640 differs from both adapters' widths, 1024 and 1280, so a size taken from either display
    // mode would fail here.
    EXPECT_EQ(e.PresentParams.BackBufferWidth, 640u);  // the window's size
    EXPECT_TRUE(e.DeviceObjectsValid);
}

TEST_F(LossFrameTest, AFailedRestoreDrawsNothingUntilAResetSucceeds) {
    TEngine& e = MakeInitialised();
    updates = 0;
    e.OnUpdate = &CountUpdate;
    e.Terrains.push_back(new TRecordingTerrain(D3DVECTOR{0, 0, 0}, 0, 0));
    StubSwitches().FailRestore.insert("TD3DTerrain");
    D3D9TestLoseDevice(e.Device);
    D3D9TestMakeResettable(e.Device);
    e.RenderFrame();
    ASSERT_FALSE(e.DeviceObjectsValid);
    const UINT presents = D3D9GetTestStats(e.Device).presents;
    for (int i = 0; i < 3; ++i) {
        ResetStubs();
        // Inserted again after ResetStubs, so the failure is in force in each round whatever the
        // reset does to the switches.
        StubSwitches().FailRestore.insert("TD3DTerrain");
        e.RenderFrame();
        EXPECT_TRUE(Calls({"Render", "Update"}).empty());
        EXPECT_EQ(Calls({"Restore"}).size(), 1u);  // a reset on every frame
        EXPECT_FALSE(e.DeviceObjectsValid);
    }
    EXPECT_EQ(D3D9GetTestStats(e.Device).presents, presents);
    EXPECT_EQ(updates, 0);
    StubSwitches().FailRestore.clear();
    e.RenderFrame();
    EXPECT_TRUE(e.DeviceObjectsValid);
    ResetStubs();
    e.RenderFrame();
    EXPECT_EQ(Calls({"Render"}), std::vector<std::string>{"TD3DTerrain.Render 0"});
    // Counted over the frame that reset the device and the one that drew, so just one of the two
    // may call OnUpdate.
    EXPECT_EQ(updates, 1);
}

TEST_F(LossFrameTest, AFailedBeginSceneStillPresents) {
    TEngine& e = MakeInitialised(true);
    updates = 0;
    e.OnUpdate = &CountUpdate;
    AddD3DObject<Answering<TRecordingD3DObject>>(10);
    ASSERT_NE(scriptedD3D->Last, nullptr);
    // Last is the device that Init created through ScriptedDirect3D. With the flag set, its
    // BeginScene returns D3DERR_INVALIDCALL without reaching DeviceCore, so no scene is open when
    // the frame goes on to present.
    scriptedD3D->Last->FailBeginScene = true;
    const UINT presents = D3D9GetTestStats(e.Device).presents;
    EXPECT_EQ(e.RenderFrame(), 0);
    EXPECT_EQ(D3D9GetTestStats(e.Device).presents, presents + 1);
    EXPECT_TRUE(Calls({"Render"}).empty());
    EXPECT_EQ(updates, 1);
}

}  // namespace
