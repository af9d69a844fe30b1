// Device creation through the DXUT-like framework, on null devices that
// report what each case needs, and the registry's DirectX version.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/registry.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3d9/dxut.h"

namespace {

// Accepts whatever device is offered except the reference device, so cases that use it depend on
// the device type alone.
bool AnyDevice(D3DCAPS9* caps, D3DFORMAT, D3DFORMAT, bool, void*) { return caps->DeviceType != D3DDEVTYPE_REF; }

bool NeedsStencilAndPs2(D3DCAPS9* caps, D3DFORMAT adapter, D3DFORMAT backBuffer, bool, void*) {
    IDirect3D9* d3d = DXUTGetD3DObject();
    // The version macro puts the major number above the minor one, so a plain comparison works:
    // 1.4 ranks below 2.0.
    if (caps->PixelShaderVersion < D3DPS_VERSION(2, 0)) return false;
    // Two separate questions: whether the adapter offers D24S8 as a depth buffer at all, and
    // whether that can be combined with this back buffer format.
    return SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                            D3DFMT_D24S8)) &&
           SUCCEEDED(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, adapter, backBuffer, D3DFMT_D24S8));
}

bool Immediate(DXUTDeviceSettings* s, const D3DCAPS9*, void*) {
    s->pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // The flag is replaced and not added to, because Direct3D allows just one kind of vertex
    // processing per device.
    if (s->BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) s->BehaviorFlags = D3DCREATE_MIXED_VERTEXPROCESSING;
    return true;
}

class DXUTTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The device is released first, while the null settings it was made from are still
        // installed.
        DXUTShutdown();
        D3D9UseNullDevice(nullptr);
    }
};

TEST_F(DXUTTest, AcceptanceAndSettingsCallbacksDecide) {
    struct Case {
        const char* name;
        std::vector<D3DFORMAT> depths;
        DWORD ps;
        D3DDEVTYPE type;
        LPDXUTCALLBACKISDEVICEACCEPTABLE test;
        bool created;
        D3DFORMAT depth;
    };
    // With both formats on offer the stencil format D24S8 is chosen; D16 is the fallback when the
    // acceptance test allows it. The refused rows carry D3DFMT_UNKNOWN as a filler, since the
    // depth is compared for created devices alone.
    const Case cases[] = {
        {"stencil and ps 2.0", {D3DFMT_D24S8, D3DFMT_D16}, D3DPS_VERSION(2, 0), D3DDEVTYPE_HAL, NeedsStencilAndPs2,
         true, D3DFMT_D24S8},
        {"D16 only", {D3DFMT_D16}, D3DPS_VERSION(3, 0), D3DDEVTYPE_HAL, NeedsStencilAndPs2, false, D3DFMT_UNKNOWN},
        {"ps 1.4", {D3DFMT_D24S8}, D3DPS_VERSION(1, 4), D3DDEVTYPE_HAL, NeedsStencilAndPs2, false, D3DFMT_UNKNOWN},
        {"any, D16 only", {D3DFMT_D16}, D3DPS_VERSION(1, 1), D3DDEVTYPE_HAL, AnyDevice, true, D3DFMT_D16},
        {"reference device refused", {D3DFMT_D24S8}, D3DPS_VERSION(3, 0), D3DDEVTYPE_REF, AnyDevice, false,
         D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        D3D9NullSettings settings;
        settings.depthFormats = c.depths;
        settings.caps.PixelShaderVersion = c.ps;
        settings.deviceType = c.type;
        // The settings must be installed before the device is created, as they decide what the
        // callbacks get to see.
        D3D9UseNullDevice(&settings);
        HRESULT hr = DXUTCreateDevice(0, true, 800, 600, c.test, Immediate, nullptr);
        EXPECT_EQ(SUCCEEDED(hr), c.created) << c.name;
        if (c.created && SUCCEEDED(hr)) {
            const D3DPRESENT_PARAMETERS& pp = DXUTGetPresentParameters();
            EXPECT_EQ(pp.AutoDepthStencilFormat, c.depth) << c.name;
            EXPECT_EQ(pp.BackBufferWidth, 800u) << c.name;
            EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE) << c.name;
            // Finding the mixed flag here shows that the framework proposed hardware processing
            // and then used the settings as the callback changed them.
            EXPECT_EQ(DXUTGetDeviceSettings().BehaviorFlags, D3DCREATE_MIXED_VERTEXPROCESSING) << c.name;
            ASSERT_NE(DXUTGetD3DDevice(), nullptr);
            DWORD z = 0;
            // Direct3D turns the depth test on by default when the device is created with an
            // automatic depth buffer.
            DXUTGetD3DDevice()->GetRenderState(D3DRS_ZENABLE, &z);
            EXPECT_EQ(z, DWORD(D3DZB_TRUE));
        }
        // Each round ends without a device, so the next case cannot pick up the previous one.
        DXUTShutdown();
    }
}

TEST_F(DXUTTest, SettingsCallbackCanRefuse) {
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    auto refuse = [](DXUTDeviceSettings*, const D3DCAPS9*, void*) { return false; };
    // No acceptance test is given, so the refusal can come from the settings callback alone, and
    // no device may be left behind.
    EXPECT_FALSE(SUCCEEDED(DXUTCreateDevice(0, true, 0, 0, nullptr, refuse, nullptr)));
    EXPECT_EQ(DXUTGetD3DDevice(), nullptr);
}

TEST(DirectXVersionTest, TheRegistryAsksTheLayer) {
    setenv("XDG_CONFIG_HOME", REDUDE_TEST_OUTPUT_DIR "/d3d9-registry", 1);
    D3D9InstallDirectXVersionProvider();
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\DirectX"));
    // Without a QGuiApplication no GL context can be made: the value is empty.
    EXPECT_EQ(reg.ReadString("Version").value_or("?"), D3D9DirectXVersion());
    SetDirectXVersionProvider(nullptr);
}

}  // namespace
