// Named Direct3D lights on the null device: the new light, what reaches the
// device and when, the enable memory and a device reset.
#include "sceneryfixture.h"

#include <bit>

namespace {

TEST_F(SceneryTest, ANewLightIsAWhitePointLightAtTheOriginOffUntilUpdate) {
    TEngine& e = Start();
    // The name is 60 characters long and is cut to 50.
    TD3DLight& l = *e.Lights[std::size_t(e.AddLight(std::string(60, 'l')))];
    EXPECT_EQ(l.Name, std::string(50, 'l'));
    EXPECT_EQ(l.Light.Type, D3DLIGHT_POINT);
    // Compares the bits, so a range that is only nearly equal fails.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(l.Light.Range), 0x5DCCB70Bu);
    EXPECT_EQ(l.Position, TD3DVector(0, 0, 0));
    EXPECT_FLOAT_EQ(l.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(l.Specular.a, 1.0f);
    EXPECT_FALSE(l.Enabled);
    D3DLIGHT9 on{};
    // Direct3D refuses GetLight for an index that was never set, which shows that AddLight sent
    // nothing to the device.
    EXPECT_EQ(e.Device->GetLight(DWORD(l.Index), &on), D3DERR_INVALIDCALL);

    // A colour alone goes nowhere; Update sends every value and switches on.
    l.SetDiffuse(D3DCOLORVALUE{1, 0, 0, 1});
    l.SetPosition(D3DVECTOR{1, 2, 3});
    EXPECT_EQ(e.Device->GetLight(DWORD(l.Index), &on), D3DERR_INVALIDCALL);
    // Range and attenuation are written straight into the structure; they too wait for Update.
    l.Light.Range = 500;
    l.Light.Attenuation0 = 0.8f;
    l.Update();
    ASSERT_EQ(e.Device->GetLight(DWORD(l.Index), &on), D3D_OK);
    EXPECT_FLOAT_EQ(on.Diffuse.g, 0.0f);
    EXPECT_FLOAT_EQ(on.Position.z, 3.0f);
    EXPECT_FLOAT_EQ(on.Range, 500.0f);
    EXPECT_FLOAT_EQ(on.Attenuation0, 0.8f);
    EXPECT_EQ(TD3DVector(on.Direction), TD3DVector(0, 0, 0));
    BOOL enabled = FALSE;
    e.Device->GetLightEnable(DWORD(l.Index), &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(l.Enabled);
}

// Enable stores the old state in PreviousEnabled before it takes the new one: after Update, off
// leaves true there, and on again leaves false.
TEST_F(SceneryTest, EnableRemembersThePreviousStateAndAResetSwitchesOn) {
    TEngine& e = Start();
    TD3DLight& l = *e.Lights[std::size_t(e.AddLight("sun"))];
    l.Update();
    l.Enable(false);
    EXPECT_TRUE(l.PreviousEnabled);
    l.Enable(true);
    EXPECT_FALSE(l.PreviousEnabled);
    EXPECT_TRUE(l.Enabled);

    // Switched off before the loss, so finding it on afterwards shows that the restore enables a
    // light whatever its state was.
    l.Enable(false);
    D3D9TestLoseDevice(e.Device);
    D3D9TestMakeResettable(e.Device);
    ASSERT_EQ(e.ResetDevice(), S_OK);
    BOOL enabled = FALSE;
    ASSERT_EQ(e.Device->GetLightEnable(DWORD(l.Index), &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(l.Enabled);
}

}  // namespace
