/*
 * Creates a Direct3D 9 device for one adapter and keeps it with the settings and capabilities it
 * was made with. CreateDevice tries the hardware type and then the reference type, letting the
 * caller's callbacks refuse a type or change its settings. SetWindow has to come first, because
 * its window is used for the new device. The framework holds one reference to the Direct3D object
 * and one to the device until Clear or the destructor gives them up.
 */
#include "engine3d/core/devicefw.h"

TDeviceFramework::~TDeviceFramework() {
    Clear();
}

void TDeviceFramework::Clear() {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    device_ = nullptr;
    d3d_ = nullptr;
}

HRESULT TDeviceFramework::SetWindow(HWND focus, HWND, HWND windowed, bool) {
    // Only the windowed device window counts, with the focus window as its substitute; the same
    // window then serves full-screen mode too.
    window_ = windowed ? windowed : focus;
    return S_OK;
}

HRESULT TDeviceFramework::CreateDevice(IDirect3D9* d3d, UINT adapter, bool windowed, UINT width,
                                       UINT height, TAcceptDeviceFn accept,
                                       TModifySettingsFn modify, void* context) {
    if (!d3d || adapter >= d3d->GetAdapterCount()) return E_FAIL;
    D3DDISPLAYMODE mode{};
    if (FAILED(d3d->GetAdapterDisplayMode(adapter, &mode))) return E_FAIL;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        D3DCAPS9 caps{};
        if (FAILED(d3d->GetDeviceCaps(adapter, type, &caps))) continue;
        // The back buffer takes the format of the adapter's current display mode, so no conversion
        // is needed on presenting.
        D3DFORMAT backBuffer = mode.Format;
        if (FAILED(d3d->CheckDeviceType(adapter, type, mode.Format, backBuffer, windowed)))
            continue;
        if (accept && !accept(caps, mode.Format, backBuffer, windowed, context)) continue;

        TDeviceSettings s;
        s.AdapterOrdinal = adapter;
        s.DeviceType = type;
        s.AdapterFormat = mode.Format;
        s.BehaviorFlags = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                              ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                              : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        // In windowed mode a size of 0 makes Direct3D take the size of the window's client area.
        s.pp.BackBufferWidth = windowed ? 0 : width;
        s.pp.BackBufferHeight = windowed ? 0 : height;
        s.pp.BackBufferFormat = backBuffer;
        s.pp.BackBufferCount = 1;
        s.pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        s.pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        s.pp.hDeviceWindow = window_;
        s.pp.Windowed = windowed ? TRUE : FALSE;
        s.pp.EnableAutoDepthStencil = TRUE;
        s.pp.AutoDepthStencilFormat = D3DFMT_D16;
        s.pp.FullScreen_RefreshRateInHz = windowed ? 0 : mode.RefreshRate;
        // Comes last, so the callback sees the finished settings and its changes reach the device.
        // A refusal moves on to the next device type.
        if (modify && !modify(s, caps, context)) continue;

        IDirect3DDevice9* device = nullptr;
        // Direct3D writes the values it really used, such as the back buffer size, into this copy,
        // which is stored below.
        D3DPRESENT_PARAMETERS pp = s.pp;
        if (FAILED(d3d->CreateDevice(adapter, type, window_, s.BehaviorFlags, &pp, &device)) ||
            !device)
            continue;
        // The old device is given up only once the new one exists, so a failed attempt leaves the
        // former state whole.
        Clear();
        d3d->AddRef();
        d3d_ = d3d;
        device_ = device;
        settings_ = s;
        settings_.pp = pp;
        caps_ = caps;
        return S_OK;
    }
    return E_FAIL;
}
