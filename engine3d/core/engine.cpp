// The engine's life cycle: construction, Init, the standard render states,
// FreeAllObjects and the destructor, and the teardown of single objects.
#include "engine3d/core/engine.h"

#include "engine3d/core/apphook.h"
#include "engine3d/core/cameraview.h"
#include "engine3d/core/dxsprite.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/core/meshpool.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/resources.h"
#include "engine3d/core/shadow.h"
#include "engine3d/core/system.h"
#include "engine3d/core/water.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/sound.h"
#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"
#include "platform/d3d9/glwindow.h"

#include <cstring>

// Set by the first engine constructed and cleared only by that engine's destructor; a further
// engine made meanwhile does not replace it.
TEngine* GameEngine = nullptr;
TBoundingBox WorldBox{};
TMouseState MouseState{};
bool CameraKeys[13] = {};
const D3DXMATRIX IdentityMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
HRESULT LastResult = S_OK;

namespace {

// Copied by the constructor with the size of CameraKeyCodes, so this array must not be shorter
// than that one and must have the same element type.
constexpr std::uint16_t DefaultCameraKeys[13] = {0x26, 0x28, 0x25, 0x27, 0x41, 0x59, 0x21,
                                                 0x22, 0,    0,    0,    0,    0};

// Each slot becomes null before the next object is destroyed, so a later destructor that walks the
// list meets null instead of a dead pointer. The destructors must not add to or remove from the
// list, which would invalidate the loop.
template <class T>
void DestroyList(std::vector<T*>& list) {
    for (T*& object : list) {
        delete object;
        object = nullptr;
    }
    list.clear();
}

template <class T>
void DestroyOne(T*& object) {
    delete object;
    object = nullptr;
}

// Nulling the pointer makes a second release do nothing, which lets the teardown paths overlap.
void ReleaseCom(IUnknown*& p) {
    if (p) p->Release();
    p = nullptr;
}

// A template because a typed interface pointer cannot bind to the IUnknown*& that ReleaseCom
// takes.
template <class T>
void ReleaseDevice(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// Sets defaults and opens what does not depend on a window; the device and all that hangs on it
// wait for Init.
TEngine::TEngine() {
    // The one engine of the program; objects made from now on draw their
    // numbers from it.
    if (!GameEngine) GameEngine = this;
    // 1-3
    Direct3D = nullptr;
    ContactCallback = NearCallback;
    Sounds.clear();
    ClipActive = 0;
    PostQuad = nullptr;
    MeshPool = nullptr;
    RenderOptions = 0;
    ComInitCount = 0;
    AdapterIndex = AdapterCount = LowFpsChecks = ObjectCounter = 0;
    PickInProgress = Wireframe = false;
    PickRayMode = 0;
    KeyUpReleases = true;
    World = nullptr;
    Space = nullptr;
    TotalTime = 0;
    // 4-10
    std::memcpy(CameraKeyCodes, DefaultCameraKeys, sizeof(CameraKeyCodes));
    // A bit mask with bits 1, 2, 4, 9, 10 and 11 set, which makes 0xE16.
    PickKinds = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 9) | (1u << 10) | (1u << 11);
    WorldBox = MakeBoundingBox(-10000, 10000, -100, 10000, -10000, 10000);
    ShadowsOn = ShadowDepthFail = false;
    ShadowMode = 0;
    LastFrameStats = TFrameStats{};
    SetDefaultContactParams(ContactParams);
    FogOn = false;
    ClearColour = D3DCOLOR_ARGB(255, 0, 0, 0);
    // 11
    PakIndex = ReadPakIndex(PakFilePath());
    // 12
    // The layer takes the plain SDK version; the debug-information bit has no
    // meaning here.
    Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    // Without Direct3D the sound, music and video objects are not made either, and Init later
    // returns before creating a device.
    HasDirect3D = Direct3D != nullptr;
    if (HasDirect3D) {
        CreateSoundDevice();
        CreateMusicObjects();
        CreateVideoObjects();
        MediaObject = nullptr;
    }
    // 13
    InstallApplicationMessageFilter();
    ApplicationOnMessage() = TMessageEvent{&TEngine::WindowMessageHook, this};
    // 14: the scene editor exists only in the developer build.
    if (DeveloperBuild && SceneEditorMaker) Editor.reset(SceneEditorMaker(*this));
}

// Runs from dependants to what they depend on: the editor, the scene objects with the device, the
// sounds, then Direct3D and the media interfaces.
TEngine::~TEngine() {
    // The window goes first, so that it never looks at a freed object.
    Editor.reset();
    if (Initialised) FreeAllObjects();
    // Only while the event is still ours: a host may have put its own there.
    if (ApplicationOnMessage() == TMessageEvent{&TEngine::WindowMessageHook, this})
        ApplicationOnMessage() = TMessageEvent{};
    // FreeAllObjects has already called this for an initialised engine, so it must stay harmless
    // when called twice.
    DestroyPhysicsWorld();
    StopMedia();
    DestroyOne(SoundStream);
    DestroyList(Sounds);
    ReleaseDevice(Direct3D);
    if (Media.DirectSound) {
        MediaBackend().StopSound(Media);
        // The buffer was made by the DirectSound object, so it is released before it.
        ReleaseCom(Media.PrimarySoundBuffer);
        ReleaseCom(Media.DirectSound);
    }
    if (Media.MusicPerformance) {
        MediaBackend().CloseMusic(Media);
        ReleaseCom(Media.MusicPerformance);
    }
    ReleaseCom(Media.VideoGraph);
    ReleaseCom(Media.MusicLoader);
    ReleaseCom(Media.MediaInterfaces[0]);
    ReleaseCom(Media.MediaInterfaces[1]);
    ReleaseCom(MediaObject);
    PakIndex.clear();
    PickHits.clear();
    // Balances each counted COM initialisation with one Uninitialize, and only after the
    // interfaces above have been released.
    for (; ComInitCount > 0; --ComInitCount) MediaBackend().Uninitialize();
    // Lists that Init leaves alone and FreeAllObjects did not reach (the
    // engine never got initialised).
    DestroyList(Cameras);
    DestroyList(Lights);
    DestroyList(Materials);
    DestroyList(XFiles);
    DestroyList(Effects);
    DestroyList(Cal3DObjects);
    DestroyList(Cal3DModels);
    if (GameEngine == this) GameEngine = nullptr;
}

// Reports no result: a caller sees success by Initialised. When the device cannot be made the flag
// stays false, so Init may be called again.
void TEngine::Init(GLWindow* control) {
    if (Initialised) return;
    Initialised = false;
    DeviceObjectsValid = true;
    RecordObjects = false;
    if (control) {
        RenderControl = control;
        // The window has to be created before its handle is read.
        control->create();
        WindowHandle = control->Handle();
        Windowed = true;
    } else {
        RenderControl = nullptr;
        Windowed = false;
        WindowHandle = GetDesktopWindowHandle();
    }
    ReleaseDevice(Device);
    ReleaseDevice(PostTexture);
    // These clears drop pointers without deleting anything, so the objects must already be gone,
    // as they are after FreeAllObjects.
    Textures.clear();
    CubeMaps.clear();
    MD2Models.clear();
    LightSources.clear();
    Projectors.clear();
    D3DObjects.clear();
    Images.clear();
    Texts3D.clear();
    ImageArrays.clear();
    MD2Objects.clear();
    Terrains.clear();
    SimpleObjects.clear();
    Texts2D.clear();
    TextureFonts.clear();
    Sprites.clear();
    ParticleSystems.clear();
    Waters.clear();
    LoggedObjects.clear();
    SpriteHolder = nullptr;
    Background = nullptr;
    SkyObjectA = SkyObjectB = nullptr;
    SkyDome = nullptr;
    EnvMirror = nullptr;

    GetTime(0);
    GetTime(1);
    GetTime(2);
    LastFpsTime = TotalTime = FrameTime = FrameTimeSum = SmoothFrameTime = 0;
    FrameCount = 0;
    PhysicsAccumulator = 0;
    MouseState = TMouseState{};
    ContactParams = TContactParams{};
    LastFrameStats = TFrameStats{};
    LastPick = TCollisionInfo{};

    if (!Direct3D || FAILED(CreateDevice())) return;

    SetRenderStates();
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ClearColour, 1.0f, 0);

    // A 2 x 2 texture whose texels all read (254, 254, 254).
    ReleaseDevice(DefaultTexture);
    if (SUCCEEDED(Device->CreateTexture(2, 2, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                        &DefaultTexture, nullptr)) &&
        DefaultTexture) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(DefaultTexture->LockRect(0, &locked, nullptr, 0))) {
            auto* bits = static_cast<std::uint8_t*>(locked.pBits);
            // A texel has 4 bytes, so a row takes 8 and the texture 16. With a pitch of 8 the rows
            // touch and one fill does; otherwise each row is filled on its own and the padding
            // between them is left alone.
            if (locked.Pitch == 8) {
                std::memset(bits, 254, 16);
            } else {
                std::memset(bits, 254, 8);
                std::memset(bits + locked.Pitch, 254, 8);
            }
            DefaultTexture->UnlockRect(0);
        }
    }

    // Init does not empty Cameras, so the new camera's index need not be 0.
    CurrentCamera = AddCamera();
    SpriteHolder = new TDXSprite();
    // A missing font or text sprite does not stop Init; the pointer is null then, and users of it
    // have to check.
    if (FAILED(D3DXCreateFontA(Device, 15, 0, 700, 1, FALSE, 1, 0, 0, 0, "Arial", &Font)))
        Font = nullptr;
    if (FAILED(D3DXCreateSprite(Device, &TextSprite))) TextSprite = nullptr;
    ShadowQuad = new TD3DShadowQuad();
    MeshPool = new TD3DMeshPool();

    // In radians: pi / 12, or 15 degrees, measured vertically by the projection call.
    FieldOfView = 0.2617994f;
    // A 16-bit depth buffer has few steps, so the far-to-near ratio is cut from 1500 (150 / 0.1)
    // to 100 (100 / 1) to limit depth errors.
    if (DepthBits > 16) {
        NearPlane = 0.1f;
        FarPlane = 150.0f;
    } else {
        NearPlane = 1.0f;
        FarPlane = 100.0f;
    }
    UpdateProjection();
    // Must follow the projection: the frustum planes come from both matrices, and this call
    // recomputes them with the new view.
    UpdateCamera();
    // Set before the callback, so that the handler already sees an initialised engine with its
    // camera and device.
    Initialised = true;
    if (OnDeviceCreated) OnDeviceCreated();
}

// Sets the baseline for sampler stages 0 and 1 only; code using further stages must set their
// filters and addressing itself.
void TEngine::SetRenderStates() {
    if (!Device) return;
    for (DWORD s = 0; s < 2; ++s) {
        Device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        Device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        Device->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        Device->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        Device->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    Device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    Device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    Device->SetRenderState(D3DRS_ALPHAREF, 8);
    // With alpha testing switched on, which is not done here, an alpha of 7 out of 255 is rejected
    // and 8 passes.
    Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    Device->SetRenderState(D3DRS_AMBIENT, 0xFF505050);
    Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    if (PresentParams.MultiSampleType != D3DMULTISAMPLE_NONE)
        Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    // The test is off, but the values below stay on the device: code that only enables it gets an
    // always-passing test that lowers the stencil value where the depth test passes too.
    Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    Device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    Device->SetRenderState(D3DRS_STENCILREF, 1);
    Device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    Device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
}

// Leaves the engine ready for another Init. The flag drops first, then OnFreeAll runs while the
// objects still exist, and the device goes after the objects that hold its resources.
void TEngine::FreeAllObjects() {
    Initialised = false;
    if (OnFreeAll) OnFreeAll();
    if (SkyObjectA || SkyObjectB || SkyDome) FreeSkyObjects();
    if (EnvMirror) FreeEnvMirror();
    if (Background) FreeBackground();
    DestroyOne(ShadowQuad);
    DestroyOne(FadeSprite);
    DestroyOne(MeshPool);
    LightSources.clear();
    LoggedObjects.clear();

    // The objects give their models' references back while the models live.
    DestroyList(Cal3DObjects);
    DestroyList(Cal3DModels);
    DestroyList(D3DObjects);
    DestroyList(MD2Objects);
    DestroyList(MD2Models);
    DestroyList(Terrains);
    DestroyList(Waters);
    DestroyList(Sprites);
    DestroyList(Images);
    DestroyList(ImageArrays);
    DestroyList(Texts3D);
    DestroyList(SimpleObjects);
    DestroyList(Texts2D);
    DestroyList(TextureFonts);
    DestroyList(Cameras);
    DestroyList(Lights);
    DestroyList(Projectors);
    DestroyList(ParticleSystems);
    DestroyList(Materials);
    DestroyList(Textures);
    ReleaseDevice(DefaultTexture);
    DestroyList(CubeMaps);
    DestroyList(XFiles);
    DestroyList(Effects);
    ScreenTexts.clear();

    DestroyOne(PostEffect);
    DestroyOne(SpriteHolder);
    DestroyOne(PostQuad);
    ReleaseDevice(Font);
    ReleaseDevice(TextSprite);
    DestroyPhysicsWorld();
    ReleaseDevice(Device);
    ReleasePostTexture();
}

void TEngine::FreeSkyObjects() {
    DestroyOne(SkyObjectA);
    DestroyOne(SkyObjectB);
    DestroyOne(SkyDome);
}

void TEngine::FreeEnvMirror() {
    DestroyOne(EnvMirror);
}

void TEngine::FreeBackground() {
    DestroyOne(Background);
}

std::int32_t TEngine::FindInPak(const std::string& name, TPakLocation* location) const {
    return FindPakEntry(PakIndex, name, location);
}

// ---- Cameras and projection ----------------------------------------------------

std::int32_t TEngine::AddCamera() {
    // Appending keeps existing camera indices valid; the engine owns the camera and deletes it
    // with the list.
    Cameras.push_back(new TKamera());
    return std::int32_t(Cameras.size()) - 1;
}

void TEngine::UpdateProjection() {
    // Without a control the back buffer gives the size, so that the aspect
    // never comes from 0 / 0.
    float width = 0, height = 0;
    if (RenderControl) {
        width = float(RenderControl->width());
        height = float(RenderControl->height());
    }
    // Also covers a control that exists but has no area. If the back buffer size is 0 too, the
    // aspect falls back to 1; 1280 x 720 gives about 1.78.
    if (width <= 0 || height <= 0) {
        width = float(PresentParams.BackBufferWidth);
        height = float(PresentParams.BackBufferHeight);
    }
    float aspect = (width > 0 && height > 0) ? width / height : 1.0f;
    D3DXMatrixPerspectiveFovLH(&Projection, FieldOfView, aspect, NearPlane, FarPlane);
    // The matrix and planes are computed even without a device; only handing them to Direct3D is
    // skipped.
    if (Device) Device->SetTransform(D3DTS_PROJECTION, &Projection);
    ExtractFrustumPlanes(View, Projection, FrustumPlanes);
}

// With no valid current camera the view, the device transform and the planes keep their former
// values.
void TEngine::UpdateCamera() {
    if (CurrentCamera < 0 || CurrentCamera >= std::int32_t(Cameras.size()) ||
        !Cameras[std::size_t(CurrentCamera)])
        return;
    TKamera& cam = *Cameras[std::size_t(CurrentCamera)];
    View = CameraView(cam, &cam.Right, &cam.Up, &cam.Look);
    if (Device) Device->SetTransform(D3DTS_VIEW, &View);
    ExtractFrustumPlanes(View, Projection, FrustumPlanes);
}
