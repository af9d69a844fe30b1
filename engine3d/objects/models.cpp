/*
 * Gives the X and MD2 model classes light bodies that read no file in the code here and draw
 * nothing in TXFile and TD3DObject. A model resource takes its load result from StubSwitches, and
 * a scene object refers to its model by index into one of the engine's lists. The object adds a
 * reference when it is made and drops it when destroyed, looking the model up afresh both times.
 * Picking works on the object's bounds, or for TD3DMD2 on an answer set beforehand.
 */
#include "engine3d/objects/models.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/stubsupport.h"

namespace {

// The engine's model of that index; an object takes one reference of it.
template <class T>
T* EngineModel(const std::vector<T*>* list, std::int32_t index) {
    // The callers test the result, so a bad index and an empty slot are both passed over: with
    // three entries, 0 to 2 give their slot, while -1 and 3 give null.
    if (!list || index < 0 || std::size_t(index) >= list->size()) return nullptr;
    return (*list)[std::size_t(index)];
}

}  // namespace

TXFile::TXFile(const std::string& name, const D3DVECTOR& scale, std::uint8_t loadMode,
               std::uint16_t options, float animationSpeed)
    : TRefObject(name),
      ModelScale(scale),
      LoadMode(loadMode),
      Options(options),
      AnimationSpeed(animationSpeed),
      MeshDetail(animationSpeed) {
    // The switch alone decides this, so a name that matches no file can still count as loaded.
    Loaded = StubSwitches().ModelsLoad;
}

TXFile::~TXFile() = default;

void TXFile::GetExtent(bool scaled, TD3DVector& extent) const {
    extent = scaled ? ScaledExtent : Extent;
}

void TXFile::SetScale(const D3DVECTOR& scale) {
    ModelScale = scale;
}

void TXFile::SetAnimationSpeed(float speed) {
    AnimationSpeed = speed;
}

HRESULT TXFile::RestoreDeviceObjects() {
    return S_OK;
}

HRESULT TXFile::InvalidateDeviceObjects() {
    return S_OK;
}

TD3DObject::TD3DObject(std::int32_t modelIndex, const D3DVECTOR& position,
                       const D3DVECTOR& rotation, std::uint8_t category, std::int32_t index)
    : TRenderobject(index, 1), ModelIndex(modelIndex) {
    if (TXFile* model = EngineModel(GameEngine ? &GameEngine->XFiles : nullptr, modelIndex)) model->AddRef();
    Info.Category = category;
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    SetRotation(rotation);
    SetPosition(position);
}

TD3DObject::~TD3DObject() {
    // Looks the model up by index again, as no pointer was kept. ModelIndex and the slot must
    // still name the model that was referenced in the constructor, or the counts no longer
    // balance.
    if (TXFile* model = EngineModel(GameEngine ? &GameEngine->XFiles : nullptr, ModelIndex)) model->Release();
}

std::int32_t TD3DObject::Render() {
    return 0;
}

void TD3DObject::Update() {}

HRESULT TD3DObject::Release() {
    return S_OK;
}

HRESULT TD3DObject::Restore() {
    return S_OK;
}

bool TD3DObject::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool,
                      std::int32_t& frameHit, TD3DVector& hitPoint, float& distance) {
    // A miss returns before frameHit and hitPoint are written, so the caller keeps its old values
    // there.
    if (!IntersectRay(origin, target, distance)) return false;
    frameHit = 0;
    // The centre of the bounding sphere stands in for the point of impact, so it need not lie on
    // the ray.
    hitPoint = WorldSphere.Center;
    return true;
}

TQuakeModel::TQuakeModel() : TRefObject("") {
    StubCall("TQuakeModel", "Create", 0);
}

TQuakeModel::~TQuakeModel() {
    StubCall("TQuakeModel", "Destroy", LogIndex);
}

bool TQuakeModel::LoadFromFile(const std::string& name) {
    // A longer name is cut to MaxNameLength characters; a shorter or empty one is kept whole. The
    // name is stored even when the switch makes the load fail.
    Name = name.substr(0, MaxNameLength);
    return StubSwitches().ModelsLoad;
}

HRESULT TQuakeModel::RestoreDeviceObjects() {
    return StubRestore("TQuakeModel", LogIndex);
}

HRESULT TQuakeModel::InvalidateDeviceObjects() {
    StubCall("TQuakeModel", "Release", LogIndex);
    return S_OK;
}

TD3DMD2::TD3DMD2(std::int32_t skinTexture, std::int32_t modelIndex, float scale,
                 std::uint8_t value, std::int32_t index)
    : TRenderobject(index, 2),
      SkinTexture(skinTexture),
      ModelIndex(modelIndex),
      ModelScale(scale) {
    if (TQuakeModel* model = EngineModel(GameEngine ? &GameEngine->MD2Models : nullptr, modelIndex)) model->AddRef();
    Info.Category = value;
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    UpdateMatrix();
    StubCall("TD3DMD2", "Create", index);
}

TD3DMD2::~TD3DMD2() {
    if (TQuakeModel* model = EngineModel(GameEngine ? &GameEngine->MD2Models : nullptr, ModelIndex)) model->Release();
    StubCall("TD3DMD2", "Destroy", Info.Index);
}

REDUDE_STUB_RENDER_BODIES(TD3DMD2)

bool TD3DMD2::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool, bool,
                   TD3DVector& hitPoint, float& distance) {
    // A preset answer overrides the geometry: a preset miss leaves both outputs alone, a preset
    // hit copies its point and distance without testing the ray. It is not cleared here, so it
    // holds for later picks too.
    if (RayAnswer.Set) {
        if (!RayAnswer.Hit) return false;
        hitPoint = RayAnswer.Point;
        distance = RayAnswer.Distance;
        return true;
    }
    if (!IntersectRay(origin, target, distance)) return false;
    hitPoint = WorldSphere.Center;
    return true;
}
