// The null Direct3D object and device: every state and resource is kept in
// memory, nothing is drawn. What it reports comes from D3D9NullSettings.
#pragma once

#include "platform/d3d9/d3d9test.h"
#include "platform/d3d9/devicecore.h"

// Answers adapter and format queries from one set of settings and hands out the device through
// CreateDevice. The settings are fixed at construction, and ValidAdapter is the shared test of an
// adapter number and device type against them. The device class adds no state of its own: it takes
// its constructors from DeviceCore and replaces just the hook that reports a window's size.
class NullDirect3D final : public ComObject<IDirect3D9> {
public:
    explicit NullDirect3D(const D3D9NullSettings& settings) : settings_(settings) {}

    UINT GetAdapterCount() override { return settings_.adapterCount; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

private:
    bool Supported(D3DFORMAT format, const std::vector<D3DFORMAT>& list) const;
    // Both parts must hold: with adapterCount 1 only adapter 0 passes, and with 0 none does. UINT
    // is unsigned, so there is no lower bound to test.
    bool ValidAdapter(UINT adapter, D3DDEVTYPE type) const {
        return adapter < settings_.adapterCount && type == settings_.deviceType;
    }
    // Held by value, so the caller's settings object may go away after construction.
    D3D9NullSettings settings_;
};

class NullDevice final : public DeviceCore {
public:
    using DeviceCore::DeviceCore;

protected:
    // The size goes back through the two references; there is no return value to signal failure.
    void WindowSize(HWND, UINT& width, UINT& height) override;
};
