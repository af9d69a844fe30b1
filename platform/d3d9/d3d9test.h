// Test hooks of the device layer: a null Direct3D object that reports what a
// test tells it, device-loss injection and draw counters. Not for use by the
// program itself.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

// What the null Direct3D object and its devices report.
struct D3D9NullSettings {
    UINT adapterCount = 1;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;  // the one device type offered
    D3DDISPLAYMODE displayMode{1280, 1024, 60, D3DFMT_X8R8G8B8};
    std::string driver = "null";
    std::string description = "Null device";
    // Depth-stencil formats CheckDeviceFormat and CheckDepthStencilMatch accept.
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D32};
    // Colour formats accepted for textures and render targets.
    std::vector<D3DFORMAT> colorFormats{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5,
                                        D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_A8, D3DFMT_L8,
                                        D3DFMT_A8L8, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
    bool postPixelShaderBlending = true;  // D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING
    bool failCreateDevice = false;
    D3DCAPS9 caps = D3D9DefaultCaps();  // DeviceType is taken from deviceType

    // The caps of a Direct3D 9 class device with shader model 3.0, hardware
    // T&L, two-sided stencil and 8 lights: what the OpenGL device reports
    // (it fills the texture size and a few more from the GL context).
    static D3DCAPS9 D3D9DefaultCaps();
};

// A null Direct3D object with these settings.
IDirect3D9* D3D9CreateNullDirect3D(const D3D9NullSettings& settings);

// While set, Direct3DCreate9 makes null objects with these settings (copied);
// null restores the OpenGL object.
void D3D9UseNullDevice(const D3D9NullSettings* settings);

// Device loss: after D3D9TestLoseDevice, TestCooperativeLevel and Present
// report D3DERR_DEVICELOST, after D3D9TestMakeResettable D3DERR_DEVICENOTRESET;
// Reset then succeeds once every D3DPOOL_DEFAULT resource has been released.
void D3D9TestLoseDevice(IDirect3DDevice9* device);
void D3D9TestMakeResettable(IDirect3DDevice9* device);

// The next count Resets fail with D3DERR_DEVICELOST (the device stays
// waiting for a Reset), as a real reset can.
void D3D9TestFailResets(IDirect3DDevice9* device, UINT count);
// The next count Create calls of resources (textures, cube textures, vertex
// and index buffers, surfaces, declarations, state blocks) fail with
// E_OUTOFMEMORY, for tests of failure paths.
void D3D9TestFailCreates(IDirect3DDevice9* device, UINT count);

struct D3D9TestStats {
    UINT drawCalls = 0;
    UINT primitives = 0;
    UINT clears = 0;
    UINT presents = 0;
    UINT resets = 0;
    UINT liveDefaultPoolResources = 0;
    UINT liveResources = 0;    // textures, buffers and stand-alone surfaces, any pool
    UINT liveStateBlocks = 0;  // the engine's release fan-out should leave none before Reset
    UINT programsBuilt = 0;  // fixed-function programs generated (GL device)
    UINT programsHeld = 0;   // of them, the ones not freed since
    UINT bufferLocks = 0;    // vertex and index buffer locks
    UINT memoryReleases = 0;  // Presents after a frame's uploads that gave memory back (GL device)
};
D3D9TestStats D3D9GetTestStats(IDirect3DDevice9* device);
