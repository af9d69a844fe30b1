// Device creation in the manner of the DXUT framework: the program names its
// window, then asks for a device on an adapter; the framework walks the
// device types and back-buffer formats, lets an acceptance callback choose,
// fills the present parameters, lets a settings callback change them and
// creates the device. The framework shows no message boxes here.
#pragma once

#include "platform/d3d9/d3d9.h"

struct DXUTDeviceSettings {
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    D3DFORMAT AdapterFormat;
    DWORD BehaviorFlags;
    D3DPRESENT_PARAMETERS pp;
};

using LPDXUTCALLBACKISDEVICEACCEPTABLE = bool (*)(D3DCAPS9* caps, D3DFORMAT adapterFormat,
                                                  D3DFORMAT backBufferFormat, bool windowed, void* userContext);
using LPDXUTCALLBACKMODIFYDEVICESETTINGS = bool (*)(DXUTDeviceSettings* settings, const D3DCAPS9* caps,
                                                    void* userContext);

constexpr HRESULT DXUTERR_NODIRECT3D = static_cast<HRESULT>(0x80040901u);
constexpr HRESULT DXUTERR_NOCOMPATIBLEDEVICES = static_cast<HRESULT>(0x80040902u);
constexpr HRESULT DXUTERR_CREATINGDEVICE = static_cast<HRESULT>(0x80040905u);

// The windows the device uses: focus, full-screen and windowed device window.
HRESULT DXUTSetWindow(HWND focus, HWND deviceFullScreen, HWND deviceWindowed, bool handleMessages = true);
HWND DXUTGetHWND();
void DXUTSetShowMsgBoxOnError(bool show);

// Creates the device (releasing one made before). Without a window the back
// buffer takes the suggested size (0: 640 x 480).
HRESULT DXUTCreateDevice(UINT adapterOrdinal = D3DADAPTER_DEFAULT, bool windowed = true, int suggestedWidth = 0,
                         int suggestedHeight = 0, LPDXUTCALLBACKISDEVICEACCEPTABLE acceptable = nullptr,
                         LPDXUTCALLBACKMODIFYDEVICESETTINGS modify = nullptr, void* userContext = nullptr);

IDirect3D9* DXUTGetD3DObject();
IDirect3DDevice9* DXUTGetD3DDevice();
const D3DPRESENT_PARAMETERS& DXUTGetPresentParameters();
const D3DCAPS9& DXUTGetDeviceCaps();
DXUTDeviceSettings DXUTGetDeviceSettings();

// Whether the reference device was chosen; the warning itself is the
// program's to show (the framework has no message boxes here).
bool DXUTDisplaySwitchingToREFWarning();

// Releases the device and the Direct3D object.
void DXUTShutdown();
