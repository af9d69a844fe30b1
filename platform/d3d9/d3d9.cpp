// Entry points: the Direct3D object, the test hooks, attribute locations.
#include "platform/d3d9/d3d9.h"

#include <memory>

#include "platform/d3d9/d3d9test.h"
#include "platform/d3d9/devicecore.h"
#include "platform/d3d9/gldirect3d.h"
#include "platform/d3d9/nulldevice.h"

// Holds the installed settings in a function-local static, built on first use, so a call made
// during static initialisation of another file still finds it. A null pointer selects the OpenGL
// object.
static std::unique_ptr<D3D9NullSettings>& NullSettings() {
    static std::unique_ptr<D3D9NullSettings> settings;
    return settings;
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (NullSettings()) return new NullDirect3D(*NullSettings());
    return CreateGLDirect3D();
}

IDirect3D9* D3D9CreateNullDirect3D(const D3D9NullSettings& settings) { return new NullDirect3D(settings); }

void D3D9UseNullDevice(const D3D9NullSettings* settings) {
    // The settings are copied, so the caller's struct may go out of scope afterwards. Direct3D
    // objects already made are not replaced; the change shows at the next Direct3DCreate9.
    NullSettings() = settings ? std::make_unique<D3D9NullSettings>(*settings) : nullptr;
}

bool D3D9LayerAvailable() { return ProbeGLContext(); }

std::string D3D9DirectXVersion() { return D3D9LayerAvailable() ? "4.09.00.0904" : ""; }

void D3D9TestLoseDevice(IDirect3DDevice9* device) {
    if (device) D3D9DeviceCoreOf(device)->InjectLoss();
}

void D3D9TestMakeResettable(IDirect3DDevice9* device) {
    if (device) D3D9DeviceCoreOf(device)->MakeResettable();
}

void D3D9TestFailResets(IDirect3DDevice9* device, UINT count) {
    if (device) D3D9DeviceCoreOf(device)->FailResets(count);
}

void D3D9TestFailCreates(IDirect3DDevice9* device, UINT count) {
    if (device) D3D9DeviceCoreOf(device)->FailCreates(count);
}

D3D9TestStats D3D9GetTestStats(IDirect3DDevice9* device) {
    // A null device reads as all counters zero.
    return device ? D3D9DeviceCoreOf(device)->Stats() : D3D9TestStats{};
}

void D3D9FreeUnusedPrograms(IDirect3DDevice9* device) {
    if (device) D3D9DeviceCoreOf(device)->FreeUnusedPrograms();
}

// The index bounds keep the ranges apart: COLOR 1 gives 3 and TEXCOORD 7 gives 11, just below
// TANGENT at 12. TEXCOORD 8 would land on TANGENT, so it gives -1.
INT D3D9AttribLocation(BYTE usage, BYTE index) {
    switch (usage) {
    case D3DDECLUSAGE_POSITION: case D3DDECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
    case D3DDECLUSAGE_NORMAL: return index == 0 ? 1 : -1;
    case D3DDECLUSAGE_COLOR: return index < 2 ? 2 + index : -1;
    case D3DDECLUSAGE_TEXCOORD: return index < 8 ? 4 + index : -1;
    case D3DDECLUSAGE_TANGENT: return index == 0 ? 12 : -1;
    case D3DDECLUSAGE_BINORMAL: return index == 0 ? 13 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return index == 0 ? 14 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return index == 0 ? 15 : -1;
    default: return -1;
    }
}
