// Device creation with its acceptance and settings callbacks, shader
// versions, and the device-loss protocol: the release and restore fan-outs,
// ResetDevice and Resize.
#include "engine3d/core/engine.h"

#include "engine3d/core/devicefw.h"
#include "engine3d/core/dxsprite.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/shadow.h"
#include "engine3d/core/water.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The Direct3D object the callbacks ask while a device is being made.
IDirect3D9* callbackD3D = nullptr;

// During CreateDevice the callbacks get the object that is making the device, whether or not
// GameEngine is set. At other times the global engine supplies it, and null means neither exists.
IDirect3D9* CallbackD3D() {
    if (callbackD3D) return callbackD3D;
    return GameEngine ? GameEngine->Direct3D : nullptr;
}

// Called by the framework with its proposed settings before the device is made; changes to s are
// what gets used, and true lets creation proceed.
bool ModifyDeviceSettings(TDeviceSettings& s, const D3DCAPS9& caps, void*) {
    s.pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // Software processing is forced when hardware transform and lighting or vertex shader 2.0 is
    // absent, and below when fewer than two blend matrices are supported. Each assignment replaces
    // the whole flag set, not one bit.
    if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ||
        caps.VertexShaderVersion < D3DVS_VERSION(2, 0))
        s.BehaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (caps.MaxVertexBlendMatrices < 2) s.BehaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Runs after the fallbacks, so it affects just those devices still on hardware processing.
    // Mixed mode lets the engine switch between hardware and software vertex processing at run
    // time.
    if (s.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        s.BehaviorFlags = D3DCREATE_MIXED_VERTEXPROCESSING;
    // Ordered by preference, with the stencil formats ahead of D16, which has none. The first
    // match wins; if none matches, the framework's own choice stays.
    for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D24FS8, D3DFMT_D15S1, D3DFMT_D16}) {
        if (TEngine::IsDepthFormatSupported(f, s.AdapterFormat, s.pp.BackBufferFormat)) {
            s.pp.AutoDepthStencilFormat = f;
            break;
        }
    }
    // The reference device is refused by every acceptance test, so the
    // framework's warning about it never shows.
    return true;
}

// Lists may contain empty slots, which are skipped. The size is read again on each pass.
template <class T, class F>
void EachSlot(std::vector<T*>& list, F f) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]) f(list[i]);
}

// The restore steps whose results count: the first failure ends the walk.
template <class T, class F>
bool RestoreSlots(std::vector<T*>& list, F f) {
    // FAILED is true for negative codes alone, so a step returning a positive code still counts as
    // restored.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && FAILED(f(list[i]))) return false;
    return true;
}

// Splits a depth format into its bit counts; D24X4S4, for example, gives 4 stencil and 24 depth
// bits. The outputs are references, so an unlisted format keeps the caller's earlier values.
void Bits(D3DFORMAT f, std::uint8_t& stencil, std::uint8_t& depth) {
    switch (f) {
        case D3DFMT_D24S8:
            stencil = 8;
            depth = 24;
            break;
        case D3DFMT_D24X4S4:
            stencil = 4;
            depth = 24;
            break;
        case D3DFMT_D24FS8:
            stencil = 8;
            depth = 24;
            break;
        case D3DFMT_D15S1:
            stencil = 1;
            depth = 15;
            break;
        case D3DFMT_D32:
            stencil = 0;
            depth = 32;
            break;
        default:
            break;  // D16 and the rest leave both as they are
    }
}

}  // namespace

// Three questions must all succeed: the depth format works as a depth surface, the back buffer
// format works as a render target, and the two can be used together. They are put to adapter 0 and
// the hardware device.
bool TEngine::IsDepthFormatSupported(D3DFORMAT depth, D3DFORMAT adapterFormat,
                                     D3DFORMAT backBufferFormat) {
    IDirect3D9* d3d = CallbackD3D();
    if (!d3d) return false;
    return SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                            D3DRTYPE_SURFACE, depth)) &&
           SUCCEEDED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_RENDERTARGET,
                                            D3DRTYPE_SURFACE, backBufferFormat)) &&
           SUCCEEDED(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, adapterFormat, backBufferFormat,
                                                 depth));
}

// The strictest test, used for the first creation attempt. It adds a stencil requirement to the
// next test, which is why D16 is missing from its list.
bool TEngine::IsDeviceAcceptable(const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                                 D3DFORMAT backBufferFormat, bool windowed, void* context) {
    if (!IsDeviceAcceptableNoStencil(caps, adapterFormat, backBufferFormat, windowed, context))
        return false;
    for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1, D3DFMT_D24FS8})
        if (IsDepthFormatSupported(f, adapterFormat, backBufferFormat)) return true;
    return false;
}

// Requires blending after the pixel shader on textures of the back buffer format, and pixel shader
// 2.0. Version codes share the same high word, so a plain comparison orders them: 3.0 passes and
// 1.4 does not.
bool TEngine::IsDeviceAcceptableNoStencil(const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                                          D3DFORMAT backBufferFormat, bool, void*) {
    if (caps.DeviceType == D3DDEVTYPE_REF) return false;
    IDirect3D9* d3d = CallbackD3D();
    if (!d3d || FAILED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, adapterFormat,
                                              D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING,
                                              D3DRTYPE_TEXTURE, backBufferFormat)))
        return false;
    return caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

// The last resort of CreateDevice: anything but the reference device will do.
bool TEngine::IsDeviceAcceptableAny(const D3DCAPS9& caps, D3DFORMAT, D3DFORMAT, bool, void*) {
    return caps.DeviceType != D3DDEVTYPE_REF;
}

// Turns the packed version into a decimal number, so major 1 and minor 4 become 1.4. Caps is
// filled by CreateDevice, which must have succeeded for the number to describe the device.
float TEngine::GetShaderVersion(bool pixelShader) const {
    DWORD v = pixelShader ? Caps.PixelShaderVersion : Caps.VertexShaderVersion;
    return float(D3DSHADER_VERSION_MAJOR(v)) + float(D3DSHADER_VERSION_MINOR(v)) / 10.0f;
}

void TEngine::GetAdapterInfos(std::vector<TAdapterRecord>& infos) const {
    // The clamp keeps the copied range inside the fixed array and yields an empty list for a count
    // of zero or less.
    infos.assign(Adapters, Adapters + std::clamp(AdapterCount, 0, MaxAdapters));
}

// Clearing the pointer makes a repeated call harmless, which matters because the release fan-out
// and CreatePostTexture both come through here.
void TEngine::ReleasePostTexture() {
    if (PostTexture) PostTexture->Release();
    PostTexture = nullptr;
}

// Drops the earlier texture first, so it can be called again after a reset. The texture lives in
// the default pool and must be released before the next Device->Reset. Failure leaves a null
// pointer and the code in LastResult.
void TEngine::CreatePostTexture() {
    ReleasePostTexture();
    if (!Device) return;
    LastResult =
        Device->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, PresentParams.BackBufferFormat,
                              D3DPOOL_DEFAULT, &PostTexture, nullptr);
    if (FAILED(LastResult)) PostTexture = nullptr;
}

HRESULT TEngine::CreateDevice() {
    AdapterIndex = 0;
    TDeviceFramework framework;
    if (FAILED(framework.SetWindow(WindowHandle, WindowHandle, WindowHandle, false))) return E_FAIL;
    framework.SetShowMsgBoxOnError(false);
    // Set for the three attempts below and cleared straight after them, on success and failure
    // alike.
    callbackD3D = Direct3D;
    // The attempts go from strict to loose. A card without a usable stencil format fails here and
    // can pass the second; one without pixel shader 2.0 is left to the third. Settings are
    // adjusted the same way each time.
    HRESULT hr =
        framework.CreateDevice(Direct3D, 0, Windowed, 800, 600, &TEngine::IsDeviceAcceptable,
                               &ModifyDeviceSettings, nullptr);
    if (FAILED(hr))
        hr = framework.CreateDevice(Direct3D, 0, Windowed, 800, 600,
                                    &TEngine::IsDeviceAcceptableNoStencil, &ModifyDeviceSettings,
                                    nullptr);
    if (FAILED(hr))
        hr =
            framework.CreateDevice(Direct3D, 0, Windowed, 800, 600, &TEngine::IsDeviceAcceptableAny,
                                   &ModifyDeviceSettings, nullptr);
    callbackD3D = nullptr;
    if (FAILED(hr)) {
        HasDirect3D = false;
        return E_FAIL;
    }
    // The old device is given up just once a new one exists, so a failed attempt leaves it in
    // place. AddRef gives the engine its own reference, which keeps the device alive when the
    // local framework is cleared.
    if (Device) Device->Release();
    Device = framework.GetDevice();
    Device->AddRef();
    PresentParams = framework.GetPresentParameters();
    Caps = framework.GetCaps();
    framework.Clear();
    HardwareTnL = (Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    HardwareRasterization = (Caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;

    // Needs both Device and PresentParams, whose back buffer format it uses, so it follows their
    // assignment.
    CreatePostTexture();
    delete PostQuad;
    PostQuad = ObjectClasses().ScreenQuad();

    // Capped at MaxAdapters, the size the Adapters array can take; further adapters are ignored.
    AdapterCount = std::int32_t(std::min<UINT>(Direct3D->GetAdapterCount(), UINT(MaxAdapters)));
    for (std::int32_t i = 0; i < AdapterCount; ++i) {
        TAdapterRecord& a = Adapters[i];
        // Reset first, so that an adapter that cannot be identified does not keep Valid from an
        // earlier CreateDevice.
        a = TAdapterRecord{};
        if (SUCCEEDED(Direct3D->GetAdapterIdentifier(UINT(i), 0, &a.Identifier))) {
            a.Valid = true;
            Direct3D->GetAdapterDisplayMode(UINT(i), &a.DisplayMode);
        }
    }
    Bits(PresentParams.AutoDepthStencilFormat, StencilBits, DepthBits);
    return S_OK;
}

// Direct3D 9 refuses Reset while default-pool resources exist, so each holder lets go of its own
// here. The engine's objects stay in their lists for RestoreDeviceObjects. A new kind of object
// with such resources must be added to both functions.
void TEngine::ReleaseDeviceObjects() {
    if (EnvMirror) EnvMirror->InvalidateDeviceObjects();
    if (Background) Background->InvalidateDeviceObjects();
    if (ShadowQuad) ShadowQuad->Release();
    if (SpriteHolder) SpriteHolder->Release();
    if (PostQuad) PostQuad->InvalidateDeviceObjects();
    ReleasePostTexture();
    if (TextSprite) TextSprite->Release();
    // Unlike the holders above, the sprite itself is gone after this; null tells
    // RestoreDeviceObjects to create a new one.
    TextSprite = nullptr;
    if (Font) Font->OnLostDevice();

    EachSlot(XFiles, [](TXFile* o) { o->InvalidateDeviceObjects(); });
    EachSlot(MD2Models, [](TQuakeModel* o) { o->InvalidateDeviceObjects(); });
    EachSlot(Terrains, [](TD3DTerrain* o) { o->Release(); });
    EachSlot(D3DObjects, [](TD3DObject* o) { o->Release(); });
    EachSlot(MD2Objects, [](TD3DMD2* o) { o->Release(); });
    EachSlot(Images, [](TD3DImage* o) { o->Release(); });
    EachSlot(ImageArrays, [](TImageArray* o) { o->InvalidateDeviceObjects(); });
    EachSlot(Waters, [](TD3DWater* o) { o->Release(); });
    EachSlot(Texts2D, [](TD2DText* o) { o->InvalidateDeviceObjects(); });
    EachSlot(Texts3D, [](TD3DText* o) { o->Release(); });
    EachSlot(TextureFonts, [](TD3DTextureFont* o) { o->InvalidateDeviceObjects(); });
    EachSlot(ParticleSystems, [](TParticlesystem* o) { o->Release(); });
    EachSlot(SimpleObjects, [](TSimpleObj* o) { o->InvalidateMesh(); });
    EachSlot(Sprites, [](TD3DSprite* o) { o->InvalidateDeviceObjects(); });
    EachSlot(Lights, [](TD3DLight* o) { o->InvalidateDeviceObjects(); });
    EachSlot(Effects, [](TEffectFile* o) { o->Release(); });
    EachSlot(Cal3DObjects, [](TRenderobject* o) { o->Release(); });
    if (PostEffect) PostEffect->Release();
}

HRESULT TEngine::RestoreDeviceObjects() {
    // Model files come back before the object lists, and their results do not count towards
    // success.
    EachSlot(XFiles, [](TXFile* o) { o->RestoreDeviceObjects(); });
    EachSlot(MD2Models, [](TQuakeModel* o) { o->RestoreDeviceObjects(); });
    // The && chain stops at the first failing list, so the order matters and later kinds stay
    // released. An absent PostEffect counts as restored.
    bool ok =
        RestoreSlots(Terrains, [](TD3DTerrain* o) { return o->Restore(); }) &&
        RestoreSlots(D3DObjects, [](TD3DObject* o) { return o->Restore(); }) &&
        RestoreSlots(MD2Objects, [](TD3DMD2* o) { return o->Restore(); }) &&
        RestoreSlots(Images, [](TD3DImage* o) { return o->Restore(); }) &&
        RestoreSlots(ImageArrays, [](TImageArray* o) { return o->RestoreDeviceObjects(); }) &&
        RestoreSlots(Waters, [](TD3DWater* o) { return o->LoadTextures(); }) &&
        RestoreSlots(Texts2D, [](TD2DText* o) { return o->RestoreDeviceObjects(); }) &&
        RestoreSlots(Texts3D, [](TD3DText* o) { return o->Restore(); }) &&
        RestoreSlots(TextureFonts, [](TD3DTextureFont* o) { return o->RestoreDeviceObjects(); }) &&
        RestoreSlots(ParticleSystems, [](TParticlesystem* o) { return o->Restore(); }) &&
        RestoreSlots(SimpleObjects, [](TSimpleObj* o) { return o->RestoreMesh(); }) &&
        RestoreSlots(Sprites, [](TD3DSprite* o) { return o->RestoreDeviceObjects(); }) &&
        RestoreSlots(Lights, [](TD3DLight* o) { return o->RestoreDeviceObjects(); }) &&
        RestoreSlots(Effects, [](TEffectFile* o) { return o->Restore(); }) &&
        RestoreSlots(Cal3DObjects, [](TRenderobject* o) { return o->Restore(); }) &&
        !(PostEffect && FAILED(PostEffect->Restore()));
    // 1 is a positive code that SUCCEEDED would accept, so callers must compare the result with 0,
    // as ResetDevice and Resize do.
    if (!ok) return 1;
    // Their results are not looked at; what they raise stays here too (the
    // mirror then takes no pass and draws nothing).
    try {
        if (EnvMirror) EnvMirror->RestoreDeviceObjects();
    } catch (const std::exception&) {
    }
    try {
        if (Background) Background->RestoreDeviceObjects();
    } catch (const std::exception&) {
    }
    if (ShadowQuad) ShadowQuad->Restore();
    if (SpriteHolder) SpriteHolder->Restore();
    if (PostQuad) PostQuad->RestoreDeviceObjects();
    // A sprite that cannot be created does not fail the restore; the pointer just stays null.
    if (!TextSprite && Device && FAILED(D3DXCreateSprite(Device, &TextSprite)))
        TextSprite = nullptr;
    if (Font) Font->OnResetDevice();
    // Made anew here because Resize may have changed the back buffer format it copies.
    CreatePostTexture();
    return 0;
}

// A restore that stops at a failing kind leaves every later kind released,
// so it counts as a failed reset: what was restored is released again, the
// objects stay not live and a later frame tries again.
HRESULT TEngine::ResetDevice() {
    if (!Device) return E_FAIL;
    // The flag drops before the release and stays false until everything is restored. Repeated
    // attempts on a device that is still lost therefore skip the release and go straight to Reset.
    if (DeviceObjectsValid) {
        DeviceObjectsValid = false;
        ReleaseDeviceObjects();
    }
    HRESULT hr = Device->Reset(&PresentParams);
    if (SUCCEEDED(hr)) {
        // A reset puts render states and transforms back to Direct3D's defaults, so they are set
        // again before the objects are restored.
        SetRenderStates();
        UpdateProjection();
        UpdateCamera();
        hr = RestoreDeviceObjects();
        if (hr == 0) {
            DeviceObjectsValid = true;
            GetTime(1);
            GetTime(2);
        } else {
            // Lets go of whatever was restored before the failure; leftover default-pool resources
            // would make the next Reset fail.
            ReleaseDeviceObjects();
            hr = E_FAIL;
        }
    }
    // Listeners hear of the reset when every counted restore step has succeeded, so they can use
    // the device objects.
    if (DeviceObjectsValid && OnDeviceReset) OnDeviceReset();
    return hr;
}

// With null params the stored settings are used again, which in windowed mode still picks up a new
// window size.
HRESULT TEngine::Resize(const D3DPRESENT_PARAMETERS* params) {
    if (!Device) return E_FAIL;
    if (DeviceObjectsValid) {
        DeviceObjectsValid = false;
        ReleaseDeviceObjects();
    }
    if (params) {
        // Just these fields are taken over; depth format, presentation interval and the rest stay
        // as CreateDevice chose them.
        PresentParams.BackBufferWidth = params->BackBufferWidth;
        PresentParams.BackBufferHeight = params->BackBufferHeight;
        PresentParams.BackBufferFormat = params->BackBufferFormat;
        PresentParams.hDeviceWindow = params->hDeviceWindow;
        PresentParams.Windowed = params->Windowed;
        Windowed = params->Windowed != 0;
    }
    if (Windowed) {
        // The adapter in use is always 0 after CreateDevice; a record beyond
        // the adapters found is never read.
        if (AdapterIndex >= 0 && AdapterIndex < AdapterCount)
            PresentParams.BackBufferFormat = Adapters[AdapterIndex].DisplayMode.Format;
        // In windowed mode a zero size tells Direct3D to use the client area of the device window.
        // A size passed in params therefore takes effect in full screen alone.
        PresentParams.BackBufferWidth = 0;
        PresentParams.BackBufferHeight = 0;
        PresentParams.hDeviceWindow = WindowHandle;
        PresentParams.Windowed = TRUE;
    }
    // From here the steps match ResetDevice: states and matrices first, then the objects, with a
    // full release if any counted step fails.
    HRESULT hr = Device->Reset(&PresentParams);
    if (SUCCEEDED(hr)) {
        SetRenderStates();
        UpdateProjection();
        UpdateCamera();
        hr = RestoreDeviceObjects();
        if (hr != 0) {
            ReleaseDeviceObjects();
            hr = E_FAIL;
        }
    }
    // hr is 0 just when both the reset and the restore succeeded. Otherwise the objects stay
    // marked as released, and a later ResetDevice will not release them twice.
    DeviceObjectsValid = hr == 0;
    if (DeviceObjectsValid && OnDeviceReset) OnDeviceReset();
    return hr;
}
