// The one 3D engine object of the program (GameEngine): the device, one list
// per object kind, the shared resources, the cameras, the timer, the media
// objects and the procedure fields through which the game and the shell
// hook into the frame.
#pragma once

#include "engine3d/core/camera.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/global.h"
#include "engine3d/core/media.h"
#include "engine3d/core/pak.h"
#include "engine3d/core/physics.h"
#include "engine3d/core/sceneeditor.h"
#include "engine3d/core/shadowdepth.h"
#include "engine3d/core/shadowview.h"
#include "platform/base/messages.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx/d3dx9sprite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLWindow;
class TRenderobject;
class TD3DShadowQuad;
class TD3DMeshPool;
class TD3DWater;
class TEffectFile;
class TDXSprite;
class TTexture;
class TMaterial;
class TCubicEnv;
class TProjector;
class TD3DObject;
class TD3DMD2;
class TD3DTerrain;
class TD3DSkyDome;
class TD3DEnvMirror;
class TBackground;
class TD3DImage;
class TImageArray;
class TSimpleObj;
class TD2DText;
class TD3DTextureFont;
class TD3DSprite;
class TParticlesystem;
class TD3DText;
class TScreenQuad;
class TD3DLight;
class TD3DSound;
class TSoundStream;
class TXFile;
class QImage;
class TQuakeModel;
class TRefObject;
struct TParticleParams;
struct TParticleSettings;

// ---- Records of the engine unit ------------------------------------------------

// One pick hit.
struct TCollisionInfo {
    TObjectInfo Info;
    float Distance = 0;
    TD3DVector Point{};
    TD3DVector Point2{};
    TD3DVector Contact[2]{};
    float CellU = 0, CellV = 0;
    std::int32_t Frame = 0;
    std::uint8_t Side = 0;
};
using TArrCollisionInfo = std::vector<TCollisionInfo>;

struct TSText {
    std::string Text;
    std::int32_t X = 0, Y = 0;
    float Color[4] = {0, 0, 0, 0};
};

struct TLoggedObject {
    std::int32_t Index = 0;
    std::uint8_t Kind = 0;
};
using TLoggedObjects = std::vector<TLoggedObject>;

struct TFrameStats {
    std::int32_t Primitives = 0;
    std::int32_t Particles = 0;
    std::int32_t Objects = 0;
    std::int32_t Terrains = 0;
    std::int32_t TerrainPatches = 0;
    std::int32_t D3DObjects = 0;
    std::int32_t MD2Objects = 0;
    std::int32_t Images = 0;
    std::int32_t ImageArrays = 0;
    std::int32_t SimpleObjects = 0;
    std::int32_t ParticleSystems = 0;
    double RenderTime = 0;
    double UpdateTime = 0;
    double StatisticsTime = 0;
};

struct TMouseState {
    std::int32_t X, Y, PrevX, PrevY;
    bool LeftDown, RightDown, MiddleDown;
    std::int32_t Wheel;
};

// One display adapter found by the device enumeration.
struct TAdapterRecord {
    D3DADAPTER_IDENTIFIER9 Identifier{};
    D3DDISPLAYMODE DisplayMode{};
    bool Valid = false;
};

constexpr std::int32_t MaxAdapters = 9;

// Render-option members (TEngine::RenderOptions bits): the debug flags
// every draw honours.
constexpr std::uint8_t RenderNoUpdate = 0;           // drawn without their per-frame Update
constexpr std::uint8_t RenderNoCulling = 1;          // every frustum test passes
constexpr std::uint8_t RenderNoTransparency = 2;     // everything drawn opaque, in one pass
constexpr std::uint8_t RenderNoEnvironmentMaps = 3;  // cube maps left out
constexpr std::uint8_t RenderNoNormalMaps = 4;       // normal and height maps left out
constexpr std::uint8_t RenderNoEffects = 5;          // fixed-function only
constexpr std::uint8_t RenderMirrorPass = RenderNoEffects;  // what the mirror pass sets

// ---- Globals of the engine unit ---------------------------------------------------

class TEngine;
extern TEngine* GameEngine;
extern TBoundingBox WorldBox;
extern TMouseState MouseState;
extern bool CameraKeys[13];
extern const D3DXMATRIX IdentityMatrix;
extern HRESULT LastResult;  // of the last texture creation
// The index a factory of a kind list last returned (-1 after a failure).
extern std::int32_t LastObjectIndex;
// The developer build switch (scene editor, debug messages, log files): off
// unless the build's REDUDE_DEVELOPER_BUILD option is on.
#ifdef REDUDE_DEVELOPER_BUILD
constexpr bool DeveloperBuild = true;
#else
constexpr bool DeveloperBuild = false;
#endif

// ---- Procedure fields -------------------------------------------------------------

using TProc = void (*)();
using TRenderPassProc = void (*)(bool isMirrorPass);
using TRenderProc = void (*)(IDirect3DDevice9* device);
using TObjectRemovedProc = void (*)(std::uint8_t kind);
using TPickProc = void (*)(const TCollisionInfo& hit);
using TPickListProc = bool (*)(const TArrCollisionInfo& hits);
using TMessageProc = void (*)(TMsg& msg, bool& handled);
using TMouseMoveProc = void (*)(const TD3DVector& nearPoint, const TD3DVector& farPoint);
using TCameraTurnedProc = void (*)(const TD3DVector& rotation);
using TContactProc = void (*)(void* data, dGeomID g1, dGeomID g2);
using TLogTextProc = void (*)(const std::string& text);
using TLowFrameRateProc = void (*)(float fps);

// ---- The engine -----------------------------------------------------------------

class TEngine {
public:
    // Defaults, the pack index, the media objects and the message hook. Never
    // fails for want of a pack file, Direct3D or sound.
    TEngine();
    ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // The device for Control's window (null: a window of the layer's own) and
    // everything on it; Initialised says whether it worked. Does nothing
    // while already initialised.
    void Init(GLWindow* control);
    void SetRenderStates();
    void FreeAllObjects();

    // ---- Object ids and kind lists ----
    bool DecodeObjectId(std::int32_t id, TObjectInfo& info);
    TRenderobject* GetRenderObject(std::int32_t id);
    // The render-object list of a kind as a list of base pointers, or null.
    struct TKindList {
        std::uint8_t Kind = 0;
        std::size_t Size() const;
        TRenderobject* At(std::size_t i) const;
        TEngine* Engine = nullptr;
    };
    bool KindToList(std::uint8_t kind, TKindList& list);
    bool GetObjectList(std::int32_t id, TKindList& list);
    std::int32_t CountObjects(std::uint8_t kind);
    template <class T>
    static std::int32_t FindFreeSlot(const std::vector<T*>* list) {
        if (!list) return -1;
        for (std::size_t i = 0; i < list->size(); ++i)
            if (!(*list)[i]) return std::int32_t(i);
        return -1;
    }
    // The first free slot of List, or a new one at its end.
    template <class T>
    static std::int32_t PlaceInList(std::vector<T*>& list, T* object) {
        std::int32_t slot = FindFreeSlot(&list);
        if (slot < 0) {
            list.push_back(object);
            return std::int32_t(list.size()) - 1;
        }
        list[std::size_t(slot)] = object;
        return slot;
    }
    std::int32_t NextObjectNumber() { return ObjectCounter++; }
    bool ApplyMaterial(std::int32_t index);
    void ApplyTexture(std::int32_t stage, std::int32_t index);

    // ---- Device, timer and device loss ----
    HRESULT CreateDevice();
    static bool IsDeviceAcceptable(const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                                   D3DFORMAT backBufferFormat, bool windowed, void* context);
    static bool IsDeviceAcceptableNoStencil(const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                                            D3DFORMAT backBufferFormat, bool windowed,
                                            void* context);
    static bool IsDeviceAcceptableAny(const D3DCAPS9& caps, D3DFORMAT adapterFormat,
                                      D3DFORMAT backBufferFormat, bool windowed, void* context);
    static bool IsDepthFormatSupported(D3DFORMAT depth, D3DFORMAT adapterFormat,
                                       D3DFORMAT backBufferFormat);
    float GetShaderVersion(bool pixelShader) const;
    // Copies of the adapter records the device enumeration filled.
    void GetAdapterInfos(std::vector<TAdapterRecord>& infos) const;
    double GetTime(std::uint8_t mode);
    double GetFrameTime() { return GetTime(5); }
    HRESULT CreateSoundDevice();
    HRESULT CreateMusicObjects();
    HRESULT CreateVideoObjects();
    void SetSoundVolume(std::int32_t volume, std::int32_t index);
    HRESULT Resize(const D3DPRESENT_PARAMETERS* params = nullptr);
    HRESULT ResetDevice();
    HRESULT RestoreDeviceObjects();
    void ReleaseDeviceObjects();

    // ---- Sounds, music and video (engine_sound.cpp) ----
    // Volumes in hundredths of a decibel; Name is a file in the folder "Sound".
    std::int32_t AddSound(const std::string& name, std::int32_t volume);
    bool PlaySound(std::int32_t index, bool restart, bool loop, std::int32_t volume);
    bool StopSound(std::int32_t index);
    // MIDI, MP3 or AVI by the file's extension; Flag is not used.
    bool PlayMedia(const std::string& fileName, std::int32_t volume, std::uint8_t flag);
    bool CreateVideoGraph(const std::string& fileName);
    bool StopMedia();
    bool SetMusicVolume(std::int32_t volume);

    // ---- Particle systems (engine_particles.cpp) ----
    std::int32_t AddParticleSystem(const D3DVECTOR& position, std::uint8_t kind, std::uint8_t endMode,
                                   TParticleParams* params, float particleLife);
    // The texture, when named, goes into the copy's Texture; Anchor is the
    // billboard's.
    std::int32_t AddParticleStd(const TParticleSettings& settings, std::uint8_t flags,
                                const std::string& textureName, std::uint8_t anchor);

    // ---- Cameras and projection ----
    std::int32_t AddCamera();
    void UpdateProjection();
    void UpdateCamera();
    void GetViewMatrix(D3DXMATRIX& m) const { m = View; }
    void GetProjectionMatrix(D3DXMATRIX& m) const { m = Projection; }
    void SetProjection(float nearPlane, float farPlane, float fieldOfView);
    void SetFieldOfView(float value);
    void SetFarPlane(float value);
    // Right and Bottom := the view's width and height; Left and Top stay.
    void GetViewSize(RECT& r) const;
    void SetCameraPosition(std::int32_t index, const D3DVECTOR& p, bool update);
    void SetCurrentCameraPosition(const D3DVECTOR& p, bool update);
    void SetCameraRotation(std::int32_t index, const D3DVECTOR& r, bool update);
    void SetCurrentCameraRotation(const D3DVECTOR& r, bool update);
    void SetCameraPlacement(std::int32_t index, const D3DVECTOR& p, const D3DVECTOR& r, bool update);
    void MoveCamera(const D3DVECTOR& p, const D3DVECTOR& r, bool update);
    void MoveCameraDir(std::uint8_t command);
    void MoveCameraBy(const D3DVECTOR& direction);
    void RotateCamera(std::uint8_t command);
    // Keeps P above the ground and inside the world box; True when P changed.
    bool ConstrainCamera(D3DVECTOR& p);
    // Point null: the target point stays.
    void CenterCameraOn(std::uint8_t mode, const D3DVECTOR* point, float minDistance,
                        float maxDistance, std::int32_t id);
    void CenterCameraOnPosition();
    bool PointInWorldBox(const D3DVECTOR& p) const;
    bool UpdateCameraFollow(std::uint8_t move);

    // ---- Per-frame update ----
    void UpdateFrameStatistics();
    void Update();
    void StepPhysics();

    // ---- Picking, ground height and culling ----
    // Kind sets: bit k for object kind k; AllKinds in ground-height queries.
    static constexpr std::uint32_t AllKinds = 1u << 26;
    bool PickAt(bool includeHidden);
    bool PickRay(std::uint32_t kinds, const D3DVECTOR& origin, const D3DVECTOR& target,
                 TD3DVector& hitPoint, TD3DVector& point2, float maxDistance, bool skipBoxTest,
                 bool includeHidden, std::int16_t excludeIndex, std::uint8_t excludeKind);
    static std::int32_t CollectHit(TArrCollisionInfo& list, const TCollisionInfo& hit);
    void ScreenToWorld(POINT point, TD3DVector& nearPoint, TD3DVector& farPoint);
    void MouseRay(POINT point, TD3DVector& nearPoint, TD3DVector& farPoint);
    // Include and Exclude: sets of categories 0..7.
    bool GetGroundHeight(float& height, std::uint32_t kinds, float x, float z,
                         std::uint8_t include, std::uint8_t exclude);
    float GetHeightAt(std::uint32_t kinds, std::uint8_t include, float x, float z,
                      std::uint8_t exclude);
    std::int32_t FindTerrainAt(float x, float z);
    bool BoxInFrustum(const TBoundingBox& box) const;
    bool SphereInFrustum(const TBoundingSphere& sphere) const;
    bool PointInFrustum(const D3DVECTOR& p) const;

    // ---- Pack file ----
    std::int32_t FindInPak(const std::string& name, TPakLocation* location = nullptr) const;

    // ---- Teardown of single objects ----
    void FreeSkyObjects();
    void FreeEnvMirror();
    void FreeBackground();
    // The world, its hash space and contact group in Physics (engine_physics.cpp);
    // True when a world existed and was destroyed.
    void CreatePhysicsWorld();
    bool DestroyPhysicsWorld();

    // ---- Engine log and message box ----
    void Log(const std::string& text);
    void LogAndShow(const std::string& text);
    void ShowMessage(const std::string& text);

    // ---- Textures and the shared resources ----
    std::int32_t FindResource(const std::vector<TTexture*>* list, const std::string& name) const;
    std::int32_t FindResource(const std::vector<TXFile*>* list, const std::string& name) const;
    std::int32_t FindResource(const std::vector<TQuakeModel*>* list, const std::string& name) const;
    std::int32_t FindResource(const std::vector<TCubicEnv*>* list, const std::string& name) const;
    std::int32_t FindResource(const std::vector<TD3DSound*>* list, const std::string& name) const;
    // Materials are never found by name: -1.
    std::int32_t FindResource(const std::vector<TMaterial*>* list, const std::string& name) const;
    std::int32_t LoadTexture(const std::string& name, bool useColorKey = false,
                             TColor colorKey = 0);
    HRESULT ReloadTexture(const std::string& name, bool useColorKey, TColor colorKey,
                          std::int32_t index);
    HRESULT CreateTextureFromFile(const std::string& name, bool useColorKey, D3DXIMAGE_INFO& info,
                                  IDirect3DTexture9*& texture, TColor colorKey);
    std::int32_t CreateTextureFromBitmap(QImage* bitmap, const std::string& name, bool useColorKey,
                                         TColor colorKey, bool replace, std::uint8_t placementMode,
                                         std::int32_t index);
    bool UpdateTextureFromBitmap(QImage* bitmap, const std::string& name, TColor colorKey,
                                 bool useColorKey, std::int16_t index);
    HRESULT CreateTextureEntry(QImage* bitmap, bool useColorKey, std::int32_t index,
                               TColor colorKey);
    HRESULT CreateTextureFromMemory(QImage& bitmap, bool useColorKey, TColor colorKey,
                                    IDirect3DTexture9*& texture, D3DXIMAGE_INFO& info,
                                    std::uint8_t placementMode);
    // Detail: the meshes' reduction ratio (not above 0: 1).
    std::int32_t LoadXFile(const std::string& name, const D3DVECTOR& scale, std::uint8_t loadMode,
                           std::uint16_t options, float detail);
    std::int32_t LoadMD2File(const std::string& name);
    std::int32_t AddMaterial(const std::string& name, const D3DMATERIAL9& material);
    std::int32_t AddCubicEnv(const std::string& name, bool renderTarget);
    std::int32_t ReplaceCubicEnv(const std::string& name, std::int32_t index, bool renderTarget);
    HRESULT LoadCubeTexture(const std::string& name, IDirect3DCubeTexture9*& cubeTexture);
    HRESULT CreateRenderCubeTexture(IDirect3DCubeTexture9*& cubeTexture);
    bool ReleaseResource(std::uint8_t kind, std::int32_t index);
    bool RemoveObject(std::uint8_t kind, std::int32_t index);
    bool RemoveObjectById(std::int32_t id);

    // ---- Scene-object factories ----
    // A texture reference (of a scene's recording or another holder): the
    // slot and its entry's serial number.
    struct TSceneTexture {
        std::int32_t Index;
        std::uint64_t Serial;
    };
    using TTextureRefs = std::vector<TSceneTexture>;
    void LogObject(std::uint8_t kind, std::int32_t index);
    // Removes the recorded objects; the texture references the recording
    // took wait for ReleaseSceneTextures.
    void RemoveLoggedObjects();
    // Gives back the texture references of the scenes removed so far: an
    // entry that no one else holds a reference to is freed (loaded again
    // by its next user). Called once the next scene is built, so that what
    // both scenes show stays loaded.
    void ReleaseSceneTextures();
    // Gives back each reference, on the entry it was taken on only (a slot
    // freed meanwhile may hold another texture); empties Refs.
    void ReleaseTextureRefs(TTextureRefs& refs);
    // Frees the effects that no render object names (kept until a scene's
    // build ends, so that what the next scene uses again is not compiled
    // again).
    void FreeUnusedEffects();
    // Gives back a reference an object held: into DeferredTextureRefs while
    // that is set (what is removed and made again meanwhile keeps what both
    // show), otherwise now.
    void GiveBackTexture(const TSceneTexture& ref);
    // One more reference on the entry at Index, for Refs: for an index
    // copied from another holder. False for an empty slot.
    bool HoldTexture(std::int32_t index, TTextureRefs& refs);
    bool ObjectExists(std::int32_t id);
    template <class T>
    static bool IsValidSlot(const std::vector<T*>* list, std::int32_t index) {
        return list && index >= 0 && std::size_t(index) < list->size() &&
               (*list)[std::size_t(index)];
    }
    std::int32_t LinkObjects(std::int32_t parentId, std::int32_t childId);
    // Scale: the fifth value is handed to TD3DMD2's constructor, whose
    // parameter is the object's uniform scale (a Single).
    std::int32_t AddMD2Object(const std::string& fileName, const std::string& skinName,
                              const D3DVECTOR& position, const D3DVECTOR& rotation, float scale,
                              std::uint8_t infoTag);
    std::int32_t AddD3DObject(const std::string& fileName, const D3DVECTOR& position,
                              const D3DVECTOR& rotation, const D3DVECTOR& scale,
                              std::uint8_t category, std::uint8_t loadMode, std::uint16_t options,
                              float detail, const std::string& textureName);
    std::int32_t AddD3DObjectEx(const D3DVECTOR& position, const D3DVECTOR& rotation,
                                const D3DVECTOR& scale, const std::string& fileName,
                                const std::string& textureName);
    std::int32_t AddSprite(QImage* bitmap, const D3DXVECTOR2& position, const D3DXVECTOR2& size,
                           std::uint8_t mode, D3DCOLOR colour);
    std::int32_t AddSpriteFrames(const D3DXVECTOR2& position, const D3DXVECTOR2& size,
                                 const TArrAnimInfo& frames, std::uint8_t mode, D3DCOLOR colour);
    // One animation per frame record; LastOption is the image's tag and
    // UserByte. -1 for no frames, and when an animation raises (a texture
    // that did not load, values out of range): the image is freed.
    std::int32_t AddImage(const D3DVECTOR& position, const D3DVECTOR& rotation,
                          const TArrAnimInfo& frames, float width, float height,
                          std::uint8_t lastOption, std::uint8_t billboardMode, bool specular,
                          bool twoSided, bool pickable, std::uint8_t anchor,
                          std::uint8_t blendMode, std::int32_t repeatU, std::int32_t repeatV,
                          D3DCOLOR colour);
    // One frame; a frame with a bitmap becomes the texture "Img<index>".
    std::int32_t AddImageAnim(const D3DVECTOR& position, const D3DVECTOR& rotation,
                              const TAnimInfo& frame, float width, float height,
                              std::uint8_t lastOption, std::uint8_t billboardMode, bool specular,
                              bool twoSided, bool pickable, std::uint8_t anchor,
                              std::uint8_t blendMode, std::int32_t repeatU, std::int32_t repeatV,
                              D3DCOLOR colour);
    std::int32_t AddImageArray(const D3DVECTOR& areaMin, const D3DVECTOR& areaMax,
                               const D3DVECTOR& swayVelocity, std::int32_t countX,
                               std::int32_t countZ, const D3DXVECTOR2& size, std::uint8_t flags,
                               const std::string& textureName, D3DCOLOR colour, float swayRangeX,
                               float swayRangeZ, float fadeRange);
    // A terrain whose build fails or raises is freed and gives -1.
    std::int32_t AddTerrain(const std::string& textureName, const D3DVECTOR& position,
                            std::uint8_t cols, std::uint8_t rows, float cellSizeX,
                            float cellSizeZ, float tileU, float tileV, bool centered,
                            std::uint8_t infoTag);
    std::int32_t AddTerrainFromBitmap(const std::string& heightMapName,
                                      const std::string& textureName, const D3DVECTOR& position,
                                      float heightScale, float scaleX, float scaleZ,
                                      std::int32_t stepX, std::int32_t stepZ, float tileU,
                                      float tileV, bool fixedGrid, bool centered,
                                      std::uint8_t infoTag);
    std::int32_t AddCube(const D3DVECTOR& position, const D3DVECTOR& rotation,
                         const D3DVECTOR& size, D3DCOLOR colour, bool solid);
    std::int32_t AddCubeBetween(const D3DVECTOR& a, const D3DVECTOR& b, D3DCOLOR colour,
                                bool solid);
    std::int32_t AddSphere(const D3DVECTOR& position, D3DCOLOR colour, float scale, bool solid,
                           std::int32_t slices, std::int32_t stacks);
    std::int32_t Add2DText(const std::string& text, const D3DVECTOR& position, float sizeX,
                           float sizeY, bool screenMode, bool billboard, bool lit,
                           const std::string& description, bool removeWhenOutOfView,
                           std::uint8_t alignment, std::uint8_t alpha);
    std::int32_t Add3DText(const std::string& fontName, const std::string& text, std::int32_t size,
                           TColor colour, const D3DVECTOR& a, const D3DVECTOR& b,
                           std::int32_t shadowOffset, const TSingleArray& values,
                           std::uint8_t transparency, TColor shadowColour);
    // -1 and no slot when the font image does not load or the text has no
    // vertex buffer.
    std::int32_t AddTextureFont(const std::string& textureName, const std::string& text,
                                const D3DVECTOR& position, bool temporary, std::int32_t lifetime,
                                bool centred);
    std::int32_t AddLight(const std::string& name);
    std::int32_t AddLightSource(const D3DVECTOR& position, const D3DCOLORVALUE& diffuse,
                                const D3DCOLORVALUE& ambient, const D3DCOLORVALUE& specular,
                                float valueA, float valueB, float range, std::int32_t lightType);
    bool AddSkyDome(const std::string& textureName);
    bool AddEnvMirror(const D3DVECTOR& cornerA, const D3DVECTOR& cornerB, const D3DVECTOR& cornerC,
                      const D3DVECTOR& cornerD, const std::string& frameModel);

    // ---- Frame rendering (engine_frame.cpp, engine_overlay.cpp) ----
    // Pass sets: bit 0 every object, 1 opaque, 2 transparent (drawn last,
    // far first), 3 / 4 objects with InAllPasses set / clear. SkipKinds:
    // bit k leaves kind k out.
    HRESULT RenderFrame();
    bool RenderScene(std::uint8_t passes, std::uint32_t skipKinds);
    bool RenderShadowPass(std::uint8_t pass, std::uint32_t skipKinds);
    // Whether RenderScene's transparent pass has nothing to draw or update.
    bool TransparentPassEmpty() const;
    bool VolumesMayGoFirst();
    bool DrawObject(const TObjectInfo& info);
    void RenderSkyObjects();
    bool RenderOverlay();
    void AddText(const std::string& text, std::int32_t x, std::int32_t y, const float color[4]);
    void SetClipFrustum(const D3DXMATRIX& view);

    // ---- Stencil shadows (shadowpass.cpp) ----
    // On only with a depth-stencil format that has stencil bits.
    void SetShadows(bool on);
    void SetShadowAlpha(std::uint8_t alpha);
    bool StencilShadowVolumes();
    void RenderShadowVolumeLists();
    // What shadows can fall on: the world boxes of everything the scene
    // passes draw (View.Receivers) and the part of the viewport they cover as
    // the device's camera sees them (View.Area); the whole viewport while
    // something without a box is drawn (water, 2D texts, the mirror, a filled
    // mesh pool). False when nothing is on screen.
    bool ShadowReceivers(TShadowView& view);

    // ---- Text bitmaps, screen texts, fade and fog (textbitmap.cpp, screentext.cpp) ----
    // Width, Height -1: computed. Info.TextRect receives the text's area.
    bool MakeTextBitmap(TTextInfo& info, QImage& bitmap, std::int32_t width, std::int32_t height);
    std::int32_t AddScreenText(const std::string& fontName, const std::string& text,
                               std::int32_t size, TColor colour, const D3DXVECTOR2& position,
                               std::int32_t shadowOffset, std::int32_t fadeDelay,
                               std::uint8_t alignment, float opacity, float fadeSpeed,
                               std::int32_t value, TColor shadowColour, bool unique);
    // False for an invalid slot and for one that holds no screen text.
    bool FadeOutScreenText(std::int32_t index);
    // Colour 0x00RRGGBB; Time <= 0 clears the screen from the colour.
    void StartFade(std::uint32_t colour, float time);
    float GetFadeAlpha();
    void SetFog(bool on, TColor colour, float start, float end, bool rangeFog);

    // The application's message event while the engine is its handler.
    static void WindowMessageHook(void* engine, TMsg& msg, bool& handled);

    // ---- Fields, in declared order ----
    IDirect3D9* Direct3D = nullptr;
    TMediaObjects Media;  // sound buffer, music performance and loader, video graph, two more
    IDirect3DTexture9* PostTexture = nullptr;
    ID3DXFont* Font = nullptr;
    ID3DXSprite* TextSprite = nullptr;
    bool HasDirect3D = false;
    GLWindow* RenderControl = nullptr;
    HWND WindowHandle = nullptr;
    bool Windowed = false;
    D3DPRESENT_PARAMETERS PresentParams{};
    // Media initialisations made by the constructor; the destructor balances them.
    int ComInitCount = 0;
    TAdapterRecord Adapters[MaxAdapters + 1];
    std::int32_t AdapterCount = 0;
    std::uint16_t CameraKeyCodes[13] = {};
    TEngineTimer Timer;
    bool DeviceObjectsValid = false;
    double LastFpsTime = 0;
    std::int32_t LowFpsChecks = 0;
    std::uint8_t StencilBits = 0;
    std::uint8_t DepthBits = 0;
    std::int32_t CurrentCamera = 0;
    bool ShadowsOn = false;
    std::int32_t ObjectCounter = 0;
    double FrameTimeSum = 0;
    std::int32_t FrameCount = 0;
    double PhysicsAccumulator = 0;
    float FarPlane = 0;
    float NearPlane = 0;
    float FieldOfView = 0;
    D3DXMATRIX View{};
    D3DXMATRIX Projection{};
    std::uint8_t PickRayMode = 0;
    TCollisionInfo LastPick;
    TPakIndex PakIndex;
    TD3DShadowQuad* ShadowQuad = nullptr;
    TD3DSprite* FadeSprite = nullptr;
    TEffectFile* PostEffect = nullptr;
    bool PickInProgress = false;
    bool RecordObjects = false;
    TLoggedObjects LoggedObjects;
    TTextureRefs SceneTextures;          // of the scene being recorded
    TTextureRefs RemovedSceneTextures;   // of scenes removed, to give back
    // Where the texture references taken now go, instead of the scene's
    // recording: a holder that gives them back itself (ReleaseTextureRefs).
    TTextureRefs* TextureHolder = nullptr;
    // Where the references of objects removed now go (GiveBackTexture).
    TTextureRefs* DeferredTextureRefs = nullptr;
    std::vector<TSText> ScreenTexts;
    TScreenQuad* PostQuad = nullptr;
    TFrameStats FrameStats;

    TProc OnDeviceCreated = nullptr;
    TProc OnUpdate = nullptr;
    TRenderPassProc OnRenderPass = nullptr;
    TRenderPassProc OnRenderPassDone = nullptr;
    TRenderProc OnRender = nullptr;
    TObjectRemovedProc OnObjectRemoved = nullptr;
    TPickProc OnPick = nullptr;
    TPickListProc OnPickList = nullptr;
    TMessageProc OnMessage = nullptr;
    TProc OnMouseDown = nullptr;
    TProc OnMouseUp = nullptr;
    TMouseMoveProc OnMouseMove = nullptr;
    TProc OnCameraMoved = nullptr;
    TCameraTurnedProc OnCameraTurned = nullptr;
    TContactProc ContactCallback = nullptr;
    TProc OnDeviceReset = nullptr;
    TProc OnFreeAll = nullptr;
    TLogTextProc OnLogText = nullptr;
    TLowFrameRateProc OnLowFrameRate = nullptr;

    std::int32_t AdapterIndex = 0;
    D3DCAPS9 Caps{};
    bool HardwareTnL = false;
    bool HardwareRasterization = false;
    std::uint8_t RenderOptions = 0;  // set of 0..7
    float FPS = 0;
    IDirect3DDevice9* Device = nullptr;
    TSoundStream* SoundStream = nullptr;
    IUnknown* MediaObject = nullptr;
    IDirect3DTexture9* DefaultTexture = nullptr;
    std::vector<TMaterial*> Materials;
    std::vector<TTexture*> Textures;
    std::vector<TCubicEnv*> CubeMaps;
    std::vector<TXFile*> XFiles;
    std::vector<TQuakeModel*> MD2Models;
    TArrCollisionInfo PickHits;
    TLightSourceArray LightSources;
    std::vector<TProjector*> Projectors;
    TDXSprite* SpriteHolder = nullptr;
    std::vector<TKamera*> Cameras;
    std::vector<TD3DSound*> Sounds;
    std::vector<TD3DLight*> Lights;
    std::vector<TD3DObject*> D3DObjects;
    TRenderobject* SkyObjectA = nullptr;
    TD3DSkyDome* SkyDome = nullptr;
    TRenderobject* SkyObjectB = nullptr;
    TD3DEnvMirror* EnvMirror = nullptr;
    TBackground* Background = nullptr;
    std::vector<TD3DImage*> Images;
    std::vector<TImageArray*> ImageArrays;
    std::vector<TD3DMD2*> MD2Objects;
    std::vector<TD3DTerrain*> Terrains;
    std::vector<TSimpleObj*> SimpleObjects;
    std::vector<TD2DText*> Texts2D;
    std::vector<TD3DTextureFont*> TextureFonts;
    std::vector<TD3DSprite*> Sprites;
    std::vector<TParticlesystem*> ParticleSystems;
    std::vector<TD3DWater*> Waters;
    std::vector<TD3DText*> Texts3D;
    std::vector<TEffectFile*> Effects;
    // Cal3D models and the objects that draw them, as base pointers so that
    // the core does not depend on Cal3D (faultreport/d3dcal3d.h). The device
    // passes visit the objects only; FreeAllObjects destroys the objects,
    // then the models.
    std::vector<TRefObject*> Cal3DModels;
    std::vector<TRenderobject*> Cal3DObjects;
    TD3DMeshPool* MeshPool = nullptr;
    double FrameTime = 0;
    double SmoothFrameTime = 0;
    double TotalTime = 0;
    std::uint32_t GameData[4] = {};
    TFrustumPlanes FrustumPlanes{};
    const TD3DVector4* ClipActive = nullptr;  // clip plane of the water passes, null when none
    bool FogOn = false;
    D3DCOLOR ClearColour = 0xFF000000;
    std::uint8_t ShadowMode = 0;
    bool ShadowDepthFail = false;
    bool Wireframe = false;
    bool KeyUpReleases = true;
    std::uint32_t PickKinds = 0;  // set of 0..31
    bool Initialised = false;
    dWorldID World = nullptr;
    dSpaceID Space = nullptr;
    TFrameStats LastFrameStats;

    // The handles behind World and Space, with the contact group.
    TPhysicsWorld Physics;
    // The receivers of the volume pass in progress (ShadowReceivers).
    TShadowView ShadowView;
    // A volume's scissor rectangles while it is drawn (kept for their room).
    std::vector<RECT> ShadowRects;
    // Every scissor rectangle a volume of the pass in progress was drawn
    // with: outside them the stencil stays as the pass's clear left it.
    std::vector<RECT> ShadowCovered;
    // The opaque models' depth on the processor (ShadowView.Depth) and a
    // hash of what it was made from.
    TOccluderDepth ShadowDepth;
    std::uint64_t ShadowDepthKey = 0;
    // Off: the frame is drawn without the shortcuts that leave its picture
    // as it is (the volumes' receiver bounds), to check that they do.
    bool FrameShortcuts = true;
    // The scene editor window (developer build); PickAt hands it every pick.
    std::unique_ptr<TSceneEditor> Editor;

private:
    void ReleasePostTexture();
    void CreatePostTexture();
};
