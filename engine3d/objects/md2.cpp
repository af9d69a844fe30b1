#include "engine3d/objects/md2.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/stubsupport.h"

namespace {

// The engine's model of that index; an object takes one reference of it.
TQuakeModel* EngineModel(std::int32_t index) {
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->MD2Models.size())
        return nullptr;
    return GameEngine->MD2Models[std::size_t(index)];
}

}  // namespace

TQuakeModel::TQuakeModel() : TRefObject("") {
    StubCall("TQuakeModel", "Create", 0);
}

TQuakeModel::~TQuakeModel() {
    StubCall("TQuakeModel", "Destroy", LogIndex);
}

bool TQuakeModel::LoadFromFile(const std::string& name) {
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

TD3DMD2::TD3DMD2(std::int32_t skinTexture, std::int32_t modelIndex, float scale, std::uint8_t value,
                 std::int32_t index)
    : TRenderobject(index, 2), SkinTexture(skinTexture), ModelIndex(modelIndex), ModelScale(scale) {
    if (TQuakeModel* model = EngineModel(modelIndex)) model->AddRef();
    Info.Category = value;
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    UpdateMatrix();
    StubCall("TD3DMD2", "Create", index);
}

TD3DMD2::~TD3DMD2() {
    if (TQuakeModel* model = EngineModel(ModelIndex)) model->Release();
    StubCall("TD3DMD2", "Destroy", Info.Index);
}

REDUDE_STUB_RENDER_BODIES(TD3DMD2)

bool TD3DMD2::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool, bool,
                   TD3DVector& hitPoint, float& distance) {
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
