// DXUT-like device creation.
#include "platform/d3d9/dxut.h"

#include <QCoreApplication>

namespace {

// Keeps one process-wide record of windows, Direct3D object, device and settings, and creates the
// device from it. DXUTSetWindow() only stores handles, so it has to run before DXUTCreateDevice()
// to have an effect. Creation tries the hardware type before the reference type, takes the first
// back-buffer format that passes the checks and the callback, and stores settings and caps only on
// success. The getters read that record without locking and hand out pointers they don't add a
// reference to.
struct Framework {
    // Declared before device because members are destroyed in reverse order: the device goes
    // first, then the object it came from.
    ComPtr<IDirect3D9> d3d;
    ComPtr<IDirect3DDevice9> device;
    HWND focus = nullptr, fullScreen = nullptr, windowed = nullptr;
    bool showMessages = true;
    DXUTDeviceSettings settings{};
    D3DCAPS9 caps{};

    // A device still held at exit outlives the application object: its GL
    // objects cannot be released any more, so they are left to the process's end.
    ~Framework() {
        // Detach() gives the pointers up without releasing them, so the member destructors that
        // follow find nothing to do.
        if (!QCoreApplication::instance()) {
            device.Detach();
            d3d.Detach();
        }
    }
};

// Built on first use and destroyed at process exit, which is normally after main() has ended the
// application object.
Framework& F() {
    static Framework f;
    return f;
}

D3DFORMAT ChooseDepth(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                      D3DFORMAT backBuffer) {
    // In order of preference, with stencil first. A format must exist for the adapter and also
    // work with the back buffer. If none passes, D16 is returned untested and CreateDevice() has
    // the last word.
    for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D32}) {
        if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                             f)) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, type, adapterFormat, backBuffer, f)))
            return f;
    }
    return D3DFMT_D16;
}

}  // namespace

HRESULT DXUTSetWindow(HWND focus, HWND deviceFullScreen, HWND deviceWindowed, bool) {
    if (!focus && !deviceFullScreen && !deviceWindowed) return E_INVALIDARG;
    F().focus = focus;
    // Only the focus window stands in for a missing one. With just a full-screen window given, the
    // windowed handle stays null and a windowed device takes the suggested size.
    F().fullScreen = deviceFullScreen ? deviceFullScreen : focus;
    F().windowed = deviceWindowed ? deviceWindowed : focus;
    return S_OK;
}

HWND DXUTGetHWND() { return F().windowed; }
void DXUTSetShowMsgBoxOnError(bool show) { F().showMessages = show; }

HRESULT DXUTCreateDevice(UINT adapter, bool windowed, int suggestedWidth, int suggestedHeight,
                         LPDXUTCALLBACKISDEVICEACCEPTABLE acceptable, LPDXUTCALLBACKMODIFYDEVICESETTINGS modify,
                         void* userContext) {
    Framework& f = F();
    // The old device goes first, so a failure further down leaves the program without one.
    f.device.reset();
    if (!f.d3d) f.d3d = ComPtr<IDirect3D9>::Attach(Direct3DCreate9(D3D_SDK_VERSION));
    if (!f.d3d) return DXUTERR_NODIRECT3D;
    IDirect3D9* d3d = f.d3d.get();
    if (adapter >= d3d->GetAdapterCount()) return DXUTERR_NOCOMPATIBLEDEVICES;
    D3DDISPLAYMODE mode{};
    if (FAILED(d3d->GetAdapterDisplayMode(adapter, &mode))) return DXUTERR_NOCOMPATIBLEDEVICES;

    bool found = false;
    DXUTDeviceSettings s{};
    D3DCAPS9 caps{};
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        if (FAILED(d3d->GetDeviceCaps(adapter, type, &caps))) continue;
        for (D3DFORMAT bb : {mode.Format, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
            if (FAILED(d3d->CheckDeviceType(adapter, type, mode.Format, bb, windowed))) continue;
            // The callback gets a copy, so its edits can't change the caps that decide vertex
            // processing below.
            D3DCAPS9 offered = caps;
            if (acceptable && !acceptable(&offered, mode.Format, bb, windowed, userContext)) continue;
            s.AdapterOrdinal = adapter;
            s.DeviceType = type;
            s.AdapterFormat = mode.Format;
            s.BehaviorFlags = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                                : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
            D3DPRESENT_PARAMETERS& pp = s.pp;
            pp = {};
            HWND window = windowed ? f.windowed : f.fullScreen;
            if (window) {
                pp.BackBufferWidth = windowed ? 0 : mode.Width;  // 0: the window's client size
                pp.BackBufferHeight = windowed ? 0 : mode.Height;
            } else {
                pp.BackBufferWidth = suggestedWidth > 0 ? UINT(suggestedWidth) : 640;
                pp.BackBufferHeight = suggestedHeight > 0 ? UINT(suggestedHeight) : 480;
            }
            pp.BackBufferFormat = bb;
            pp.BackBufferCount = 1;
            pp.MultiSampleType = D3DMULTISAMPLE_NONE;
            pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
            pp.hDeviceWindow = window;
            pp.Windowed = windowed;
            pp.EnableAutoDepthStencil = TRUE;
            pp.AutoDepthStencilFormat = ChooseDepth(d3d, adapter, type, mode.Format, bb);
            pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
            found = true;
            break;
        }
        // Leaving the outer loop here also keeps caps at the values of the chosen device type.
        if (found) break;
    }
    if (!found) return DXUTERR_NOCOMPATIBLEDEVICES;
    // The callback may change any setting, adapter and type included, so from here on the code
    // reads s and not the parameters.
    if (modify && !modify(&s, &caps, userContext)) return E_ABORT;
    IDirect3DDevice9* device = nullptr;
    // CreateDevice() may fill in values such as a back-buffer size of 0, so it gets a copy that is
    // stored once it has succeeded.
    D3DPRESENT_PARAMETERS pp = s.pp;
    if (FAILED(d3d->CreateDevice(s.AdapterOrdinal, s.DeviceType, f.focus ? f.focus : pp.hDeviceWindow,
                                 s.BehaviorFlags, &pp, &device)))
        return DXUTERR_CREATINGDEVICE;
    s.pp = pp;
    f.device = ComPtr<IDirect3DDevice9>::Attach(device);
    f.settings = s;
    device->GetDeviceCaps(&f.caps);
    return S_OK;
}

IDirect3D9* DXUTGetD3DObject() { return F().d3d.get(); }
IDirect3DDevice9* DXUTGetD3DDevice() { return F().device.get(); }
const D3DPRESENT_PARAMETERS& DXUTGetPresentParameters() { return F().settings.pp; }
const D3DCAPS9& DXUTGetDeviceCaps() { return F().caps; }
DXUTDeviceSettings DXUTGetDeviceSettings() { return F().settings; }
bool DXUTDisplaySwitchingToREFWarning() { return F().device && F().settings.DeviceType == D3DDEVTYPE_REF; }

void DXUTShutdown() {
    // The window handles are kept, so a device can be created again without naming them anew.
    F().device.reset();
    F().d3d.reset();
    F().settings = {};
    F().caps = {};
}
