// Device creation as the sample framework does it: the window to use, one
// creation attempt on an adapter with an acceptance callback and a settings
// callback, and what was made. Works on any Direct3D object of the layer.
#pragma once

#include "platform/d3d9/d3d9.h"

struct TDeviceSettings {
    UINT AdapterOrdinal = 0;
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    D3DFORMAT AdapterFormat = D3DFMT_X8R8G8B8;
    DWORD BehaviorFlags = 0;
    D3DPRESENT_PARAMETERS pp{};
};

using TAcceptDeviceFn = bool (*)(const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                                 D3DFORMAT backBufferFormat, bool windowed, void* context);
using TModifySettingsFn = bool (*)(TDeviceSettings& settings, const D3DCAPS9& caps, void* context);

class TDeviceFramework {
public:
    ~TDeviceFramework();

    // The focus, full-screen and windowed device windows; handleMessages is
    // kept for the record (the framework never takes a window's messages).
    HRESULT SetWindow(HWND focus, HWND fullScreen, HWND windowed, bool handleMessages);
    void SetShowMsgBoxOnError(bool show) { showMessages_ = show; }
    // One attempt: every device type of the adapter in turn (HAL, then the
    // reference device), the first the acceptance callback takes and the
    // device accepts is made. E_FAIL when none.
    HRESULT CreateDevice(IDirect3D9* d3d, UINT adapter, bool windowed, UINT width, UINT height,
                         TAcceptDeviceFn accept, TModifySettingsFn modify, void* context);

    IDirect3D9* GetD3D() const { return d3d_; }  // referenced by the framework
    IDirect3DDevice9* GetDevice() const { return device_; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return settings_.pp; }
    const D3DCAPS9& GetCaps() const { return caps_; }
    const TDeviceSettings& GetSettings() const { return settings_; }
    // Gives up the framework's references (the engine keeps its own).
    void Clear();

private:
    HWND window_ = nullptr;
    bool showMessages_ = true;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    TDeviceSettings settings_;
    D3DCAPS9 caps_{};
};
