#include "tests/engine3d/support/recording.h"

#include "engine3d/objects/objectclasses.h"

TRecordingXFile::TRecordingXFile(const std::string& name, const D3DVECTOR& scale,
                                 std::uint8_t loadMode, std::uint16_t options, float detail)
    : TXFile(name, scale, loadMode, options, detail) {
    Loaded = StubSwitches().ModelsLoad;
    CallLog().Add("TXFile", "Create", 0);
}

TRecordingXFile::~TRecordingXFile() {
    CallLog().Add("TXFile", "Destroy", LogIndex);
}

HRESULT TRecordingXFile::RestoreDeviceObjects() {
    CallLog().Add("TXFile", "Restore", LogIndex);
    if (StubSwitches().FailRestore.count("TXFile")) return E_FAIL;
    return TXFile::RestoreDeviceObjects();
}

HRESULT TRecordingXFile::InvalidateDeviceObjects() {
    CallLog().Add("TXFile", "Release", LogIndex);
    return TXFile::InvalidateDeviceObjects();
}

TRecordingD3DObject::TRecordingD3DObject(std::int32_t modelIndex, const D3DVECTOR& position,
                                         const D3DVECTOR& rotation, std::uint8_t infoTag,
                                         std::int32_t index)
    : TD3DObject(modelIndex, position, rotation, infoTag, index) {
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    BuildBoundingBoxLines();
    UpdateMatrix();
    CallLog().Add("TD3DObject", "Create", index);
}

TRecordingD3DObject::~TRecordingD3DObject() {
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
    return S_OK;
}

HRESULT TRecordingD3DObject::Restore() {
    CallLog().Add("TD3DObject", "Restore", Info.Index);
    return StubSwitches().FailRestore.count("TD3DObject") ? E_FAIL : S_OK;
}

bool TRecordingD3DObject::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, float&, float&,
                               float& distance, TD3DVector& hitPoint, std::int32_t& subHit, bool) {
    if (RayAnswer.Set) {
        if (!RayAnswer.Hit) return false;
        subHit = RayAnswer.Frame;
        hitPoint = RayAnswer.Point;
        distance = RayAnswer.Distance;
        return true;
    }
    if (!IntersectRay(origin, target, distance)) return false;
    subHit = 0;
    hitPoint = WorldSphere.Center;
    return true;
}

void RegisterRecordingClasses() {
    TObjectClasses& c = ObjectClasses();
    c.XFile = [](const std::string& n, const D3DVECTOR& s, std::uint8_t m, std::uint16_t o,
                 float d) -> TXFile* { return new TRecordingXFile(n, s, m, o, d); };
    c.D3DObject = [](std::int32_t m, const D3DVECTOR& p, const D3DVECTOR& r, std::uint8_t tag,
                     std::int32_t i) -> TD3DObject* {
        return new TRecordingD3DObject(m, p, r, tag, i);
    };
    c.Cube = [](std::int32_t i, const D3DVECTOR& p, const D3DVECTOR& r, const D3DVECTOR& s,
                D3DCOLOR col) -> TSObjCube* { return new TRecordingCube(i, p, r, s, col); };
    c.Sphere = [](std::int32_t i, const D3DVECTOR& p, float s, D3DCOLOR col, std::int32_t sl,
                  std::int32_t st) -> TSObjSphere* {
        return new TRecordingSphere(i, p, s, col, sl, st);
    };
}
