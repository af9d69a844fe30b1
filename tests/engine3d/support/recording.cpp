/*
 * Records what is done to scene objects in a shared call log and lets a test steer some of the
 * results. RegisterRecordingClasses puts makers for these classes into the table from
 * ObjectClasses(), so it has to run before the objects to be watched are made. From then on, an
 * override that logs does so first, then consults StubSwitches() or a canned answer where it has
 * one, and after that either stops or passes the call to the real base class. The switches are
 * read at the moment of the call, so a test sets them before the load, build or restore they are
 * meant to affect.
 */
#include "tests/engine3d/support/recording.h"

#include "engine3d/objects/objectclasses.h"
#include "tests/engine3d/support/recording2d.h"

TRecordingXFile::TRecordingXFile(const std::string& name, const D3DVECTOR& scale,
                                 std::uint8_t loadMode, std::uint16_t options, float detail)
    : TXFile(name, scale, loadMode, options, detail) {
    // The base constructor has already run with the real name by now, so this overwrites whatever
    // it left in Loaded. The switch is read once, here; changing it later does not alter a model
    // that already exists.
    Loaded = StubSwitches().ModelsLoad;
    // LogIndex still holds its initial -1 during construction, so a fixed 0 is logged. The other
    // operations log LogIndex, which means a model nobody numbers shows "TXFile.Create 0" but
    // "TXFile.Destroy -1".
    CallLog().Add("TXFile", "Create", 0);
}

TRecordingXFile::~TRecordingXFile() {
    CallLog().Add("TXFile", "Destroy", LogIndex);
}

HRESULT TRecordingXFile::RestoreDeviceObjects() {
    CallLog().Add("TXFile", "Restore", LogIndex);
    // The name looked up here is the one used in the log, so one string serves both for making a
    // class fail and for finding its calls. The attempt is logged before this test, so a forced
    // failure still leaves its Restore line, and the real restore is not run.
    if (StubSwitches().FailRestore.count("TXFile")) return E_FAIL;
    return TXFile::RestoreDeviceObjects();
}

HRESULT TRecordingXFile::InvalidateDeviceObjects() {
    // Logged as Release although the method is called InvalidateDeviceObjects. Resources and scene
    // objects thus share one operation name, and a test can compare their order in the log without
    // knowing which method was called.
    CallLog().Add("TXFile", "Release", LogIndex);
    return TXFile::InvalidateDeviceObjects();
}

TRecordingD3DObject::TRecordingD3DObject(std::int32_t modelIndex, const D3DVECTOR& position,
                                         const D3DVECTOR& rotation, std::uint8_t infoTag,
                                         std::int32_t index)
    : TD3DObject(modelIndex, position, rotation, infoTag, index) {
    // Gives the object a cube of side 1 around its own origin, whatever model index it was given,
    // so a test can work out by hand where a ray should meet it. The box has to be set before the
    // lines are built from it.
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    BuildBoundingBoxLines();
    UpdateMatrix();
    CallLog().Add("TD3DObject", "Create", index);
}

TRecordingD3DObject::~TRecordingD3DObject() {
    // This body runs before the base destructor, so Info is still alive and can supply the index.
    // For the same reason the Destroy line comes ahead of anything logged while the base part is
    // torn down.
    CallLog().Add("TD3DObject", "Destroy", Info.Index);
}

std::int32_t TRecordingD3DObject::Render() {
    CallLog().Add("TD3DObject", "Render", Info.Index);
    return 0;
}

void TRecordingD3DObject::Update() {
    CallLog().Add("TD3DObject", "Update", Info.Index);
}

HRESULT TRecordingD3DObject::Release() {
    CallLog().Add("TD3DObject", "Release", Info.Index);
    // Unlike the terrain, image and MD2 versions, this one stops here and does not call the base
    // Release. Restore below does the same, so for this class both calls only log and report a
    // result.
    return S_OK;
}

HRESULT TRecordingD3DObject::Restore() {
    CallLog().Add("TD3DObject", "Restore", Info.Index);
    return StubSwitches().FailRestore.count("TD3DObject") ? E_FAIL : S_OK;
}

bool TRecordingD3DObject::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, float&, float&,
                               float& distance, TD3DVector& hitPoint, std::int32_t& subHit, bool) {
    // A canned answer replaces the geometry completely: the ray is not looked at. On a canned miss
    // the method returns before writing any output, so the caller's variables keep their old
    // values. The two unnamed floats are left alone on both paths, and the final flag has no
    // effect.
    if (RayAnswer.Set) {
        if (!RayAnswer.Hit) return false;
        subHit = RayAnswer.Frame;
        hitPoint = RayAnswer.Point;
        distance = RayAnswer.Distance;
        return true;
    }
    if (!IntersectRay(origin, target, distance)) return false;
    subHit = 0;
    // The point is the centre, not the place where the ray enters the box, while distance comes
    // from IntersectRay. The two therefore need not agree, and a test should not derive one from
    // the other.
    hitPoint = WorldSphere.Center;
    return true;
}

TRecordingTerrain::TRecordingTerrain(const D3DVECTOR& position, std::uint8_t infoTag,
                                     std::int32_t index)
    : TD3DTerrain(position, infoTag, index) {
    CallLog().Add("TD3DTerrain", "Create", index);
}

TRecordingTerrain::~TRecordingTerrain() {
    CallLog().Add("TD3DTerrain", "Destroy", Info.Index);
}

std::int32_t TRecordingTerrain::Render() {
    CallLog().Add("TD3DTerrain", "Render", Info.Index);
    return 0;
}

void TRecordingTerrain::Update() {
    CallLog().Add("TD3DTerrain", "Update", Info.Index);
}

HRESULT TRecordingTerrain::Release() {
    CallLog().Add("TD3DTerrain", "Release", Info.Index);
    // The real release runs as well, since terrains built through this class can hold real data.
    // The same goes for Restore unless the failure switch stops it.
    return TD3DTerrain::Release();
}

HRESULT TRecordingTerrain::Restore() {
    CallLog().Add("TD3DTerrain", "Restore", Info.Index);
    if (StubSwitches().FailRestore.count("TD3DTerrain")) return E_FAIL;
    return TD3DTerrain::Restore();
}

bool TRecordingTerrain::BuildFromHeightMap(const QImage* bitmap, std::int32_t textureIndex,
                                           float tileU, float tileV, float heightScale,
                                           float scaleX, float scaleZ, std::int32_t stepX,
                                           std::int32_t stepZ, bool fixedGrid, bool centered) {
    // The && stops at the switch: while it is off the real build is not entered, so the terrain
    // keeps the state it had before the call. Builds write nothing to the log; a test sees them
    // through the return value.
    return StubSwitches().TerrainsBuild &&
           TD3DTerrain::BuildFromHeightMap(bitmap, textureIndex, tileU, tileV, heightScale, scaleX,
                                           scaleZ, stepX, stepZ, fixedGrid, centered);
}

bool TRecordingTerrain::BuildGrid(std::uint8_t cols, std::uint8_t rows, float cellSizeX,
                                  float cellSizeZ, std::int32_t textureIndex, float tileU,
                                  float tileV, bool centered, float heightScale) {
    return StubSwitches().TerrainsBuild &&
           TD3DTerrain::BuildGrid(cols, rows, cellSizeX, cellSizeZ, textureIndex, tileU, tileV,
                                  centered, heightScale);
}

bool TRecordingTerrain::ContainsPoint(float x, float z) const {
    // Uses the same Ground.Contains test as GetHeight, so with Ground set the two agree on which
    // points lie on the terrain. Keep them in step when changing either.
    return Ground.Set ? Ground.Contains(x, z) : TD3DTerrain::ContainsPoint(x, z);
}

bool TRecordingTerrain::GetHeight(float x, float z, float& height) const {
    if (!Ground.Set) return TD3DTerrain::GetHeight(x, z, height);
    // Outside the ground, height is left as the caller had it, so the result must be checked
    // before height is used. Inside, the ground is flat: two different points get the same
    // Ground.Height.
    if (!Ground.Contains(x, z)) return false;
    height = Ground.Height;
    return true;
}

bool TRecordingTerrain::Pick(const D3DVECTOR& origin, const D3DVECTOR& through, float& u, float& v,
                             float& distance, TD3DVector& hitPoint, std::int32_t& col,
                             std::int32_t& row) {
    if (!RayAnswer.Set)
        return TD3DTerrain::Pick(origin, through, u, v, distance, hitPoint, col, row);
    if (!RayAnswer.Hit) return false;
    // The conversion cuts toward zero, so a CellU of 2.7 would give column 2. u and v are not
    // written on the canned path, so a caller that needs the position inside the cell gets nothing
    // new from it.
    col = std::int32_t(RayAnswer.CellU);
    row = std::int32_t(RayAnswer.CellV);
    hitPoint = RayAnswer.Point;
    distance = RayAnswer.Distance;
    return true;
}

// The last base argument is fixed at 4 and cannot be chosen by callers of this class.
TRecordingImage::TRecordingImage(std::int32_t index, float width, float height,
                                 const D3DVECTOR& position, const D3DVECTOR& rotation,
                                 std::uint8_t tag, bool specular, bool twoSided,
                                 std::uint8_t billboardMode, D3DCOLOR colour,
                                 std::uint8_t blendMode, std::uint8_t anchor)
    : TD3DImage(index, width, height, position, rotation, tag, specular, twoSided, billboardMode,
                colour, blendMode, anchor, 4) {
    CallLog().Add("TD3DImage", "Create", index);
}

// Hands over to the full constructor, which does the logging, so an image made this way still gets
// one Create line and not two. Only x and y of size are used: a size of {2, 3, 9} gives an image 2
// wide and 3 high.
TRecordingImage::TRecordingImage(std::int32_t index, const D3DVECTOR& position,
                                 const D3DVECTOR& size)
    : TRecordingImage(index, size.x, size.y, position, D3DVECTOR{0, 0, 0}, 0, false, false,
                      ImageFixed, 0xFFFFFFFF, ImageOpaque, 1) {}

TRecordingImage::~TRecordingImage() {
    CallLog().Add("TD3DImage", "Destroy", Info.Index);
}

std::int32_t TRecordingImage::Render() {
    CallLog().Add("TD3DImage", "Render", Info.Index);
    return 0;
}

void TRecordingImage::Update() {
    CallLog().Add("TD3DImage", "Update", Info.Index);
}

HRESULT TRecordingImage::Release() {
    CallLog().Add("TD3DImage", "Release", Info.Index);
    return TD3DImage::Release();
}

HRESULT TRecordingImage::Restore() {
    CallLog().Add("TD3DImage", "Restore", Info.Index);
    if (StubSwitches().FailRestore.count("TD3DImage")) return E_FAIL;
    return TD3DImage::Restore();
}

bool TRecordingImage::Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v,
                           float& distance, TD3DVector& localHit, TD3DVector& worldHit,
                           bool& detail) {
    if (!RayAnswer.Set)
        return TD3DImage::Pick(start, end, u, v, distance, localHit, worldHit, detail);
    // The answer is unpacked by the helper that TRecordingText3D::Pick also uses, so images and
    // texts read a canned answer alike. u and v are not handed to it and stay unchanged.
    return AnswerImagePick(RayAnswer, distance, localHit, worldHit, detail);
}

TRecordingParticleSystem::TRecordingParticleSystem(std::int32_t index, const D3DVECTOR& position,
                                                   std::int32_t count, std::int32_t texture)
    : TParticlesystem(index, position, count, texture, 1) {
    CallLog().Add("TParticlesystem", "Create", index);
}

TRecordingParticleSystem::~TRecordingParticleSystem() {
    CallLog().Add("TParticlesystem", "Destroy", Info.Index);
}

std::int32_t TRecordingParticleSystem::Render() {
    CallLog().Add("TParticlesystem", "Render", Info.Index);
    return 0;
}

void TRecordingParticleSystem::Update() {
    CallLog().Add("TParticlesystem", "Update", Info.Index);
}

HRESULT TRecordingParticleSystem::Release() {
    CallLog().Add("TParticlesystem", "Release", Info.Index);
    // Only drawing and updating are cut off for particle systems; release and restore still reach
    // the real class, so its device resources are handled as usual.
    return TParticlesystem::Release();
}

HRESULT TRecordingParticleSystem::Restore() {
    CallLog().Add("TParticlesystem", "Restore", Info.Index);
    if (StubSwitches().FailRestore.count("TParticlesystem")) return E_FAIL;
    return TParticlesystem::Restore();
}

// Only picking is defined here. The logging of texts comes from the TRecordingRenderObject
// template, whose Render, unlike the image one above, goes on to the real drawing.
bool TRecordingText3D::Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v,
                            float& distance, TD3DVector& localHit, TD3DVector& worldHit,
                            bool& detail) {
    if (!RayAnswer.Set)
        return TD3DText::Pick(start, end, u, v, distance, localHit, worldHit, detail);
    return AnswerImagePick(RayAnswer, distance, localHit, worldHit, detail);
}

TRecordingSound::TRecordingSound(std::int32_t index, const std::string& name)
    : TD3DSound(index, name) {
    CallLog().Add("TD3DSound", "Create", index);
}

TRecordingSound::~TRecordingSound() {
    CallLog().Add("TD3DSound", "Destroy", Info.Index);
}

bool TRecordingSound::SetVolume(std::int32_t volume) {
    // The number in the log is the requested volume, not the sound's index: SetVolume(-600) gives
    // "TD3DSound.SetVolume -600", whichever sound it was. It is written before the real call, so a
    // request the base turns down is logged too.
    CallLog().Add("TD3DSound", "SetVolume", volume);
    return TD3DSound::SetVolume(volume);
}

// ---- MD2 models and objects ---------------------------------------------------------

TRecordingQuakeModel::TRecordingQuakeModel() {
    // Loaded is not touched here, unlike in TRecordingXFile, because this class takes its name and
    // load result in a separate LoadFromFile call. As there, 0 is logged since LogIndex is not yet
    // set.
    CallLog().Add("TQuakeModel", "Create", 0);
}

TRecordingQuakeModel::~TRecordingQuakeModel() {
    CallLog().Add("TQuakeModel", "Destroy", LogIndex);
}

bool TRecordingQuakeModel::LoadFromFile(const std::string& name) {
    // The name is set before the switch is read, so a model that fails to load still carries the
    // name it was asked for. Nothing is logged for the load itself.
    SetName(name);
    Loaded = StubSwitches().ModelsLoad;
    return Loaded;
}

HRESULT TRecordingQuakeModel::RestoreDeviceObjects() {
    CallLog().Add("TQuakeModel", "Restore", LogIndex);
    if (StubSwitches().FailRestore.count("TQuakeModel")) return E_FAIL;
    return TQuakeModel::RestoreDeviceObjects();
}

HRESULT TRecordingQuakeModel::InvalidateDeviceObjects() {
    CallLog().Add("TQuakeModel", "Release", LogIndex);
    return TQuakeModel::InvalidateDeviceObjects();
}

TRecordingMD2::TRecordingMD2(std::int32_t texture, std::int32_t model, float scale,
                             std::uint8_t infoTag, std::int32_t index)
    : TD3DMD2(texture, model, scale, infoTag, index) {
    // Same cube and same order of steps as in TRecordingD3DObject, so both kinds of object can be
    // picked with the same rays at the same place. The model and scale passed in do not change
    // this local box.
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    BuildBoundingBoxLines();
    UpdateMatrix();
    CallLog().Add("TD3DMD2", "Create", index);
}

TRecordingMD2::~TRecordingMD2() {
    CallLog().Add("TD3DMD2", "Destroy", Info.Index);
}

std::int32_t TRecordingMD2::Render() {
    CallLog().Add("TD3DMD2", "Render", Info.Index);
    return 0;
}

void TRecordingMD2::Update() {
    CallLog().Add("TD3DMD2", "Update", Info.Index);
}

HRESULT TRecordingMD2::Release() {
    CallLog().Add("TD3DMD2", "Release", Info.Index);
    return TD3DMD2::Release();
}

HRESULT TRecordingMD2::Restore() {
    CallLog().Add("TD3DMD2", "Restore", Info.Index);
    if (StubSwitches().FailRestore.count("TD3DMD2")) return E_FAIL;
    return TD3DMD2::Restore();
}

bool TRecordingMD2::Pick(const D3DVECTOR& origin, const D3DVECTOR& point, float&, float&,
                         float& distance, TD3DVector& hitPoint, bool, bool) {
    // Works like TRecordingD3DObject::Pick but has no sub-hit to report, so RayAnswer.Frame is
    // ignored here. Both trailing flags are ignored as well, so asking for a mesh test still gives
    // the box result.
    if (RayAnswer.Set) {
        if (!RayAnswer.Hit) return false;
        hitPoint = RayAnswer.Point;
        distance = RayAnswer.Distance;
        return true;
    }
    if (!IntersectRay(origin, point, distance)) return false;
    hitPoint = WorldSphere.Center;
    return true;
}

// ---- Sky dome, background, mirror, screen quad and lights ------------------------------

TRecordingSkyDome::TRecordingSkyDome(const std::string& textureName)
    : TD3DSkyDome(textureName), TextureName(textureName) {
    // Create logs a fixed 0 while the later operations log Info.Index, so do not expect the
    // numbers to match unless the dome's index is 0.
    CallLog().Add("TD3DSkyDome", "Create", 0);
}

TRecordingSkyDome::~TRecordingSkyDome() {
    CallLog().Add("TD3DSkyDome", "Destroy", Info.Index);
}

std::int32_t TRecordingSkyDome::Render() {
    CallLog().Add("TD3DSkyDome", "Render", Info.Index);
    return 0;
}

void TRecordingSkyDome::Update() {
    CallLog().Add("TD3DSkyDome", "Update", Info.Index);
}

HRESULT TRecordingSkyDome::Release() {
    CallLog().Add("TD3DSkyDome", "Release", Info.Index);
    return TD3DSkyDome::Release();
}

HRESULT TRecordingSkyDome::Restore() {
    CallLog().Add("TD3DSkyDome", "Restore", Info.Index);
    if (StubSwitches().FailRestore.count("TD3DSkyDome")) return E_FAIL;
    return TD3DSkyDome::Restore();
}

// Making a background logs nothing; its first line in the log comes from whichever later operation
// is called first.
TRecordingBackground::TRecordingBackground() : TBackground(-1, 0xFFFFFFFF, false, false) {}

TRecordingBackground::~TRecordingBackground() {
    CallLog().Add("TBackground", "Destroy", 0);
}

std::int32_t TRecordingBackground::Render() {
    CallLog().Add("TBackground", "Render", 0);
    return 0;
}

HRESULT TRecordingBackground::RestoreDeviceObjects() {
    CallLog().Add("TBackground", "Restore", 0);
    if (StubSwitches().FailRestore.count("TBackground")) return E_FAIL;
    return TBackground::RestoreDeviceObjects();
}

HRESULT TRecordingBackground::InvalidateDeviceObjects() {
    CallLog().Add("TBackground", "Release", 0);
    return TBackground::InvalidateDeviceObjects();
}

TRecordingEnvMirror::TRecordingEnvMirror(const TD3DVector corners[4], const std::string& modelName)
    : TD3DEnvMirror(corners, ""), ModelName(modelName) {
    CallLog().Add("TD3DEnvMirror", "Create", 0);
}

TRecordingEnvMirror::~TRecordingEnvMirror() {
    CallLog().Add("TD3DEnvMirror", "Destroy", 0);
}

HRESULT TRecordingEnvMirror::BeginReflection() {
    CallLog().Add("TD3DEnvMirror", "BeginReflection", 0);
    // The default answer of 1 is not an error as an HRESULT: SUCCEEDED(1) is true. Code that must
    // tell "set up" from "out of view" has to compare with 0. The real BeginReflection is not
    // called, so no reflection pass is prepared whatever the answer.
    return ReflectionAnswer;
}

void TRecordingEnvMirror::EndReflection() {
    // Logs only, matching BeginReflection, which starts nothing that would need undoing. The pair
    // in the log shows whether a begun reflection was also ended.
    CallLog().Add("TD3DEnvMirror", "EndReflection", 0);
}

std::int32_t TRecordingEnvMirror::Render() {
    CallLog().Add("TD3DEnvMirror", "Render", 0);
    return 0;
}

HRESULT TRecordingEnvMirror::RestoreDeviceObjects() {
    CallLog().Add("TD3DEnvMirror", "Restore", 0);
    if (StubSwitches().FailRestore.count("TD3DEnvMirror")) return E_FAIL;
    return TD3DEnvMirror::RestoreDeviceObjects();
}

HRESULT TRecordingEnvMirror::InvalidateDeviceObjects() {
    CallLog().Add("TD3DEnvMirror", "Release", 0);
    return TD3DEnvMirror::InvalidateDeviceObjects();
}

TRecordingScreenQuad::TRecordingScreenQuad() {
    CallLog().Add("TScreenQuad", "Create", 0);
}

TRecordingScreenQuad::~TRecordingScreenQuad() {
    CallLog().Add("TScreenQuad", "Destroy", 0);
}

void TRecordingScreenQuad::Render() {
    // Render returns nothing for this class, so the log line is the only trace of the call. Screen
    // quads log 0 throughout because they are not told apart by index.
    CallLog().Add("TScreenQuad", "Render", 0);
}

HRESULT TRecordingScreenQuad::RestoreDeviceObjects() {
    CallLog().Add("TScreenQuad", "Restore", 0);
    if (StubSwitches().FailRestore.count("TScreenQuad")) return E_FAIL;
    return TScreenQuad::RestoreDeviceObjects();
}

HRESULT TRecordingScreenQuad::InvalidateDeviceObjects() {
    CallLog().Add("TScreenQuad", "Release", 0);
    return TScreenQuad::InvalidateDeviceObjects();
}

TRecordingLight::TRecordingLight(const std::string& name, std::int32_t index)
    : TD3DLight(name, index) {
    CallLog().Add("TD3DLight", "Create", index);
}

TRecordingLight::~TRecordingLight() {
    // Lights keep their number in Index itself rather than in Info.Index as the scene objects do.
    CallLog().Add("TD3DLight", "Destroy", Index);
}

HRESULT TRecordingLight::RestoreDeviceObjects() {
    CallLog().Add("TD3DLight", "Restore", Index);
    if (StubSwitches().FailRestore.count("TD3DLight")) return E_FAIL;
    return TD3DLight::RestoreDeviceObjects();
}

HRESULT TRecordingLight::InvalidateDeviceObjects() {
    CallLog().Add("TD3DLight", "Release", Index);
    return TD3DLight::InvalidateDeviceObjects();
}

// Overwrites the makers in the shared table, so only objects made afterwards are recorded; those
// already there stay as they are. Calling it again merely sets the same makers. The makers return
// bare pointers from new, so whoever asks for an object must delete it. Deleting through the base
// pointer works, and logs Destroy, because the destructors are virtual.
void RegisterRecordingClasses() {
    TObjectClasses& c = ObjectClasses();
    // The return type is spelled out as the base pointer. Left to deduction it would be
    // TRecordingXFile*, and such a lambda does not convert to a plain function pointer returning
    // TXFile*.
    c.XFile = [](const std::string& n, const D3DVECTOR& s, std::uint8_t m, std::uint16_t o,
                 float d) -> TXFile* { return new TRecordingXFile(n, s, m, o, d); };
    c.D3DObject = [](std::int32_t m, const D3DVECTOR& p, const D3DVECTOR& r, std::uint8_t tag,
                     std::int32_t i) -> TD3DObject* {
        return new TRecordingD3DObject(m, p, r, tag, i);
    };
    c.Terrain = [](const D3DVECTOR& p, std::uint8_t tag, std::int32_t i) -> TD3DTerrain* {
        return new TRecordingTerrain(p, tag, i);
    };
    c.Image = [](std::int32_t i, float w, float h, const D3DVECTOR& p, const D3DVECTOR& r,
                 std::uint8_t tag, bool specular, bool twoSided, std::uint8_t billboard,
                 D3DCOLOR col, std::uint8_t blend, std::uint8_t anchor) -> TD3DImage* {
        return new TRecordingImage(i, w, h, p, r, tag, specular, twoSided, billboard, col, blend,
                                   anchor);
    };
    // Cubes, spheres, image arrays and texts use the template from the header, so their Render
    // logs and then really draws. The image and terrain makers above give objects that only log.
    c.Cube = [](std::int32_t i, const D3DVECTOR& p, const D3DVECTOR& r, const D3DVECTOR& s,
                D3DCOLOR col) -> TSObjCube* { return new TRecordingCube(i, p, r, s, col); };
    c.Sphere = [](std::int32_t i, const D3DVECTOR& p, float s, D3DCOLOR col, std::int32_t sl,
                  std::int32_t st) -> TSObjSphere* {
        return new TRecordingSphere(i, p, s, col, sl, st);
    };
    c.ImageArray = [](std::int32_t i, const D3DVECTOR& lo, const D3DVECTOR& hi,
                      const D3DVECTOR& sway, std::int32_t cx, std::int32_t cz,
                      const D3DXVECTOR2& size, std::uint8_t flags, const std::string& texture,
                      D3DCOLOR col, float fade) -> TImageArray* {
        return new TRecordingImageArray(i, lo, hi, sway, cx, cz, size, flags, texture, col, fade);
    };
    c.Text3D = [](std::int32_t i, const D3DVECTOR& p, const D3DVECTOR& r, const TTextInfo& t,
                  bool specular, std::uint8_t billboard, D3DCOLOR col,
                  std::uint8_t anchor) -> TD3DText* {
        return new TRecordingText3D(i, p, r, t, specular, billboard, col, anchor);
    };
    c.Sound = [](std::int32_t i, const std::string& n) -> TD3DSound* {
        return new TRecordingSound(i, n);
    };
    // The 2D makers are installed from here too, so a test needs just this one call for both sets.
    Register2DRecordingClasses();
    // Gives a model that has loaded nothing yet; ModelsLoad takes effect when LoadFromFile is
    // called on it, not here.
    c.QuakeModel = []() -> TQuakeModel* { return new TRecordingQuakeModel(); };
    c.MD2 = [](std::int32_t t, std::int32_t m, float s, std::uint8_t tag,
               std::int32_t i) -> TD3DMD2* { return new TRecordingMD2(t, m, s, tag, i); };
    c.SkyDome = [](const std::string& t) -> TD3DSkyDome* { return new TRecordingSkyDome(t); };
    c.EnvMirror = [](const TD3DVector corners[4], const std::string& f) -> TD3DEnvMirror* {
        return new TRecordingEnvMirror(corners, f);
    };
    c.ScreenQuad = []() -> TScreenQuad* { return new TRecordingScreenQuad(); };
    c.Light = [](const std::string& n, std::int32_t i) -> TD3DLight* {
        return new TRecordingLight(n, i);
    };
}
