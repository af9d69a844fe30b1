// The null Direct3D object and device.
#include "platform/d3d9/nulldevice.h"

#include <algorithm>
#include <cstring>

// Builds the default capabilities that the settings start from. The structure is zeroed first, so
// a field or flag not set below reads as unsupported; D3DPTEXTURECAPS_POW2, for one, is absent,
// which tells callers that texture sizes need not be powers of two.
D3DCAPS9 D3D9NullSettings::D3D9DefaultCaps() {
    D3DCAPS9 c{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP;
    c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_CANRENDERAFTERFLIP;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP |
                          D3DPMISCCAPS_SEPARATEALPHABLEND;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_WFOG |
                   D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_SCISSORTEST |
                   D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
    // One bit for each of the eight comparison functions, for depth and alpha alike.
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                  D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    c.TextureFilterCaps = c.CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                                    D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                                                    D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP |
                 D3DLINECAPS_FOG;
    c.MaxTextureWidth = c.MaxTextureHeight = 8192;
    c.MaxVolumeExtent = 2048;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 8192;
    c.MaxAnisotropy = 16;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -32768.0f;
    c.GuardBandRight = c.GuardBandBottom = 32768.0f;
    c.StencilCaps = 0x1FF;  // every operation and two-sided stencil
    // The low bits hold the number of texture coordinate sets a vertex format may have, here 8,
    // and the flag adds a point size per vertex.
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                      D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD |
                      D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT |
                      D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                      D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
                      D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD |
                      D3DTEXOPCAPS_LERP;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxVertexBlendMatrices = 4;
    // Zero says that indexed vertex blending is not supported, while up to four matrices can still
    // be blended without indices.
    c.MaxVertexBlendMatrixIndex = 0;
    c.MaxPointSize = 64.0f;
    c.MaxPrimitiveCount = 0xFFFFFF;
    // A limit above 0xFFFF is how Direct3D 9 announces 32-bit index buffers.
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = D3DVS_VERSION(3, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(3, 0);
    c.PixelShader1xMaxValue = 65504.0f;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                  D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    c.NumSimultaneousRTs = 1;
    c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
    // In order: flags, dynamic flow control depth, temporary registers, static flow control depth;
    // the pixel shader version adds the number of instruction slots.
    c.VS20Caps = {0, 24, 32, 4};
    c.PS20Caps = {0, 24, 32, 4, 512};
    c.MaxVShaderInstructionsExecuted = 65535;
    c.MaxPShaderInstructionsExecuted = 65535;
    c.MaxVertexShader30InstructionSlots = 4096;
    c.MaxPixelShader30InstructionSlots = 4096;
    return c;
}

// Copies into a fixed field, cutting the text so that the terminator fits: a 40-character string
// in a 32-byte field keeps 31 characters and a zero. size must be at least 1, as size - 1 would
// wrap round at 0.
static void CopyString(char* out, size_t size, const std::string& s) {
    size_t n = std::min(size - 1, s.size());
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

HRESULT NullDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
    if (!id || adapter >= settings_.adapterCount) return D3DERR_INVALIDCALL;
    // Members not filled in below, such as the vendor and device numbers, read as zero.
    std::memset(id, 0, sizeof *id);
    CopyString(id->Driver, sizeof id->Driver, settings_.driver);
    CopyString(id->Description, sizeof id->Description, settings_.description);
    // Display names count from 1 while adapters count from 0, so adapter 0 is DISPLAY1.
    CopyString(id->DeviceName, sizeof id->DeviceName, "\\\\.\\DISPLAY" + std::to_string(adapter + 1));
    return D3D_OK;
}

// One mode exists, and only in the display's own format. Any other format or an adapter out of
// range counts 0, which also makes EnumAdapterModes refuse every index.
UINT NullDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    return adapter < settings_.adapterCount && format == settings_.displayMode.Format ? 1 : 0;
}

HRESULT NullDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    // The count covers the adapter and format checks as well: with at most one mode, only index 0
    // of the display format gets through.
    if (!out || mode >= GetAdapterModeCount(adapter, format)) return D3DERR_INVALIDCALL;
    *out = settings_.displayMode;
    return D3D_OK;
}

HRESULT NullDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (!mode || adapter >= settings_.adapterCount) return D3DERR_INVALIDCALL;
    *mode = settings_.displayMode;
    return D3D_OK;
}

bool NullDirect3D::Supported(D3DFORMAT format, const std::vector<D3DFORMAT>& list) const {
    return std::find(list.begin(), list.end(), format) != list.end();
}

// Judged by the back buffer format alone; the adapter format and the windowed flag take no part.
// D3DFMT_UNKNOWN passes because in Direct3D 9 it asks for the current display format.
HRESULT NullDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT backBufferFormat, BOOL) {
    if (!ValidAdapter(adapter, type)) return D3DERR_INVALIDCALL;
    return Supported(backBufferFormat, settings_.colorFormats) || backBufferFormat == D3DFMT_UNKNOWN
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

// The order of the tests matters: depth usage is settled first, then depth formats asked for
// without that usage, and what is left is treated as colour. A bad adapter or type is an invalid
// call, an unsupported combination merely not available.
HRESULT NullDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                        D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    if (!ValidAdapter(adapter, type)) return D3DERR_INVALIDCALL;
    // With this usage the resource type is not looked at, so a listed depth format passes as a
    // texture too; without it, the next test accepts the same format only as a plain surface.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return Supported(format, settings_.depthFormats) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (D3D9IsDepthFormat(format))
        return Supported(format, settings_.depthFormats) && resourceType == D3DRTYPE_SURFACE ? D3D_OK
                                                                                             : D3DERR_NOTAVAILABLE;
    if (!Supported(format, settings_.colorFormats)) return D3DERR_NOTAVAILABLE;
    // Lets the settings stand for hardware that cannot blend into a format it can otherwise use;
    // the question arises only when the caller queries blending.
    if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !settings_.postPixelShaderBlending)
        return D3DERR_NOTAVAILABLE;
    // Block-compressed formats can be sampled but not drawn into.
    if ((usage & D3DUSAGE_RENDERTARGET) && D3D9IsCompressedFormat(format)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT NullDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                                 D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
    if (!ValidAdapter(adapter, type)) return D3DERR_INVALIDCALL;
    // Written even when the answer is not available: 1 level without multisampling, 0 for any
    // other type, so a caller that reads only the count still sees that there is none.
    if (qualityLevels) *qualityLevels = multiSample == D3DMULTISAMPLE_NONE ? 1 : 0;
    return multiSample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT NullDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTarget,
                                             D3DFORMAT depth) {
    if (!ValidAdapter(adapter, type)) return D3DERR_INVALIDCALL;
    // The two formats are looked up independently, so each listed depth format matches each listed
    // colour format.
    return Supported(depth, settings_.depthFormats) && Supported(renderTarget, settings_.colorFormats)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT NullDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (!caps || !ValidAdapter(adapter, type)) return D3DERR_INVALIDCALL;
    *caps = settings_.caps;
    // These two override the stored capabilities: the type comes from the settings, not from the
    // argument, and the ordinal is the adapter asked about, so one stored set serves all adapters.
    caps->DeviceType = settings_.deviceType;
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

// Checks the arguments, then builds the device and initialises it. Once both pointers are known to
// be non-null, *device is cleared, so any later failure leaves the caller with null and not a
// stale pointer.
HRESULT NullDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    if (!device || !params) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!ValidAdapter(adapter, type)) return D3DERR_INVALIDCALL;
    // Comes after the argument checks above, so a bad adapter or type is still reported as an
    // invalid call when the settings force creation to fail.
    if (settings_.failCreateDevice) return D3DERR_NOTAVAILABLE;
    DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                D3DCREATE_MIXED_VERTEXPROCESSING);
    // vp & (vp - 1) clears the lowest set bit, so anything left means a second mode. Hardware
    // alone is 0x40 & 0x3F = 0 and passes; software with hardware is 0x60 & 0x5F = 0x40 and is
    // refused.
    if (vp == 0 || (vp & (vp - 1)) != 0) return D3DERR_INVALIDCALL;  // exactly one processing mode
    // The depth format matters only when the device is to create the depth buffer itself;
    // otherwise the field is ignored here.
    if (params->EnableAutoDepthStencil && !Supported(params->AutoDepthStencilFormat, settings_.depthFormats))
        return D3DERR_NOTAVAILABLE;
    D3DCAPS9 caps;
    // The result needs no check: the adapter and type were validated above and the pointer is not
    // null. Going through this call gives the device the overridden type and ordinal.
    GetDeviceCaps(adapter, type, &caps);
    auto* d = new NullDevice(this, adapter, type, focusWindow, behaviorFlags, caps);
    HRESULT hr = d->Initialize(params);
    if (FAILED(hr)) {
        // The device is reference counted, so a failed one is let go through Release; the caller
        // gets the HRESULT from Initialize.
        d->Release();
        return hr;
    }
    *device = d;
    return D3D_OK;
}

// Reports a fixed size without looking at the handle, so the null device behaves the same with any
// window or none.
void NullDevice::WindowSize(HWND, UINT& width, UINT& height) {
    width = 800;
    height = 600;
}
