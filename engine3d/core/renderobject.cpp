#include "engine3d/core/renderobject.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/shadow.h"

#include <cstring>

namespace {

D3DMATERIAL9 DefaultMaterial() {
    return MakeMaterial(MakeColorValue(0.6f, 0.6f, 0.6f, 1), MakeColorValue(0.6f, 0.6f, 0.6f, 1),
                        MakeColorValue(1, 1, 1, 1), MakeColorValue(0, 0, 0, 1), 50.0f);
}

}  // namespace

TRenderobject::TRenderobject(std::int32_t index, std::uint8_t kind) {
    D3DXMatrixIdentity(&World);
    D3DXMatrixIdentity(&InverseWorld);
    D3DXMatrixIdentity(&RotationMatrix);
    Material = BaseMaterial = DefaultMaterial();
    Info = TObjectInfo{};
    Info.Kind = kind;
    Info.Category = 5;
    Info.Index = index;
    Info.Id = std::int32_t(kind) * 100000 + index;
    Info.Number = GameEngine ? GameEngine->NextObjectNumber() : 0;
}

TRenderobject::~TRenderobject() {
    Effects.clear();
    FreeShadowVolumes();
}

bool TRenderobject::CreateShadowVolume() {
    return false;
}
void TRenderobject::ShowBoundingBox(bool on) {
    ShowBox = on;
}
void TRenderobject::ShowBoundingSphere(bool on) {
    ShowSphere = on;
}
void TRenderobject::SyncGeomPosition() {}
void TRenderobject::SyncGeomRotation() {}
void TRenderobject::BuildTriMesh() {}
HRESULT TRenderobject::Release() {
    return S_OK;
}
HRESULT TRenderobject::Restore() {
    return S_OK;
}

bool TRenderobject::IntersectRay(const D3DVECTOR& rayStart, const D3DVECTOR& rayPoint,
                                 float& distance) {
    if (!Visible) return false;
    D3DXVECTOR3 dir = VecNormalize(rayPoint - rayStart);
    if (PointInBox(rayStart, WorldBox)) {
        distance = 0;
        return true;
    }
    D3DXVECTOR3 mn(WorldBox.Min), mx(WorldBox.Max), start(rayStart);
    if (D3DXBoxBoundProbe(&mn, &mx, &start, &dir)) {
        distance = VecLength(rayStart - WorldSphere.Center);
        return true;
    }
    return false;
}

void TRenderobject::GetObjectInfo(TObjectInfo& info) {
    Info.Position = Position;
    Info.Rotation = Rotation;
    Info.Box = WorldBox;
    info = Info;
}

TD3DVector TRenderobject::GetRotation() {
    return Rotation;
}
TD3DVector TRenderobject::GetPosition() {
    return Position;
}
bool TRenderobject::IsTransparent() {
    return Transparency > 0;
}
void TRenderobject::Update() {}

void TRenderobject::SetMaterial(const D3DMATERIAL9& m) {
    Material = m;
    BaseMaterial = m;
}

void TRenderobject::SetTexture(std::int32_t index) {
    TextureIndex = index;
}
void TRenderobject::LoadTexture(const std::string&) {}
bool TRenderobject::SetNormalMap(std::int32_t index) {
    NormalMapIndex = index;
    UseNormalMap = index > -1;
    return UseNormalMap;
}
void TRenderobject::LoadNormalMap(const std::string&) {}
bool TRenderobject::SetHeightMap(std::int32_t index) {
    HeightMapIndex = index;
    UseHeightMap = index > -1;
    return UseHeightMap;
}
void TRenderobject::LoadHeightMap(const std::string&) {}
void TRenderobject::SetEnvironmentMap(std::int32_t index) {
    EnvironmentMapIndex = index;
}
void TRenderobject::LoadEnvironmentMap(const std::string&) {}
void TRenderobject::SetSpecular(bool on) {
    Specular = on;
}
void TRenderobject::SetWireframe(bool on) {
    Wireframe = on;
}
bool TRenderobject::AddEffect(std::uint8_t, const std::string&) {
    return false;
}
void TRenderobject::UpdateEffectState() {
    UseNormalMap = false;
    Effects.clear();
}
std::int32_t TRenderobject::RenderShadowVolume() {
    return 0;
}

bool TRenderobject::UseEffect() const {
    return !Effects.empty() && !(GameEngine && (GameEngine->RenderOptions & 32));
}

void TRenderobject::PrepareEffectParams() {}

bool TRenderobject::BuildShadowVolumes(const void*, const void*, std::int32_t, std::int32_t) {
    return false;
}

void TRenderobject::FreeShadowVolumes() {
    for (TD3DShadowVolume* v : ShadowVolumes) delete v;
    ShadowVolumes.clear();
}

void TRenderobject::EnableDebugText(bool on) {
    ShowDebugText = on;
}

void TRenderobject::BuildBoundingBoxLines() {
    const TBoundingBox& b = LocalBox;
    auto corner = [&](int i) {
        return TD3DVector{(i & 1) ? b.MaxX : b.MinX, (i & 2) ? b.MaxY : b.MinY,
                          (i & 4) ? b.MaxZ : b.MinZ};
    };
    // Two triangles per face, the faces x-, x+, y-, y+, z-, z+.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    int n = 0;
    for (const auto& f : faces) {
        for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) BoxTriangles[n++] = corner(k);
    }
}

// ---- Placement ----------------------------------------------------------------

namespace {
void Settle(TRenderobject& o) {
    if (o.AutoUpdateMatrix)
        o.UpdateMatrix();
    else
        o.MatrixDirty = true;
}
}  // namespace

void TRenderobject::SetPosition(const D3DVECTOR& v) {
    if (!(v == Position)) Moved = true;
    Position = v;
    Settle(*this);
}

void TRenderobject::SetRotation(const D3DVECTOR& v) {
    if (!(v == Rotation)) Moved = true;
    Rotation = v;
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, v.y, v.x, v.z);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    SetRotationMatrix(m);
}

void TRenderobject::SetRotationMatrix(const D3DMATRIX& m) {
    RotationMatrix = m;
    Settle(*this);
}

void TRenderobject::SetScale(const D3DVECTOR& v) {
    Scale = VecAbs(v);
    BaseScale = Scale;
    Settle(*this);
}

void TRenderobject::SetScaleXYZ(float x, float y, float z) {
    SetScale(D3DVECTOR{x, y, z});
}
void TRenderobject::SetUniformScaleV(float s) {
    SetScale(D3DVECTOR{s, s, s});
}

void TRenderobject::ScaleBy(const D3DVECTOR& f) {
    Scale = VecMul(BaseScale, VecAbs(f));
    Settle(*this);
}

void TRenderobject::SetUniformScale(float s) {
    ScaleBy(D3DVECTOR{s, s, s});
}

void TRenderobject::ScaleToSize(float size) {
    float factor = size / (WorldBox.MaxZ - WorldBox.MinZ);
    float y = size / (WorldBox.MaxY - WorldBox.MinY);
    if (y < factor) factor = y;
    float x = size / (WorldBox.MaxX - WorldBox.MinX);
    if (x < factor) factor = x;
    SetUniformScale(factor);
}

void TRenderobject::UpdateMatrix() {
    TD3DVector oldPosition{World._41, World._42, World._43};
    D3DXMATRIX s, t, m;
    D3DXMatrixScaling(&s, Scale.x, Scale.y, Scale.z);
    D3DXMatrixTranslation(&t, Position.x, Position.y, Position.z);
    D3DXMatrixMultiply(&m, &s, &RotationMatrix);
    D3DXMatrixMultiply(&World, &m, &t);
    D3DXMatrixInverse(&InverseWorld, nullptr, &World);
    UpdateBounds();
    if (!Links.empty() && std::memcmp(&oldPosition, &Position, sizeof(TD3DVector)) != 0)
        UpdateLinkedObjects();
    MatrixDirty = false;
}

void TRenderobject::LocalToWorld(D3DVECTOR& p) const {
    D3DVECTOR in = p;
    D3DXVec3TransformCoord(&p, &in, &World);
}

void TRenderobject::UpdateBounds() {
    const TBoundingBox& b = LocalBox;
    for (int i = 0; i < 8; ++i) {
        D3DVECTOR c{(i & 1) ? b.MaxX : b.MinX, (i & 2) ? b.MaxY : b.MinY,
                    (i & 4) ? b.MaxZ : b.MinZ};
        D3DVECTOR w;
        D3DXVec3TransformCoord(&w, &c, &World);
        if (i == 0) {
            WorldBox.Min = w;
            WorldBox.Max = w;
            continue;
        }
        ExtendBox(WorldBox.Min, WorldBox.Max, w);
    }
    WorldSphere = SphereFromBox(WorldBox);
}

// ---- Tests and drawing ----------------------------------------------------------

bool TRenderobject::IsVisible() {
    if (!Visible) return false;
    if (!GameEngine) return true;
    if (GameEngine->RenderOptions & 2) return true;
    return SphereInFrustum(WorldSphere.Center, GameEngine->FrustumPlanes, WorldSphere.Radius) > 0 &&
           BoxInFrustum(WorldBox.Min, WorldBox.Max, GameEngine->FrustumPlanes);
}

std::int32_t TRenderobject::RenderEffects() {
    RenderResult = 0;
    RenderTime = 0;
    if (!Visible) return 0;
    double start = GameEngine ? GameEngine->GetFrameTime() : 0;
    if (MatrixDirty) UpdateMatrix();
    RenderResult = Render();
    if (GameEngine) RenderTime = GameEngine->GetFrameTime() - start;
    return RenderResult;
}

// ---- Movement and attached objects ------------------------------------------------

void TRenderobject::MoveTo(const D3DVECTOR& target, std::uint8_t tag, float speed,
                           float acceleration) {
    Move = TMove{};
    Move.Active = true;
    Move.Start = Position;
    Move.Target = target;
    Move.Cell = MakePos(-1, -1);
    Move.Speed = speed;
    Move.Acceleration = acceleration;
    Move.ArrivalDistance = 0.05f;
    Move.NearDistance = 0.5f;
    Move.Tag = tag;
}

float TRenderobject::RemainingMoveDistance() const {
    return VecLength(Move.Target - Move.Start) - VecLength(Position - Move.Start);
}

void TRenderobject::SetRotationAnimation(const D3DVECTOR& angularVelocity,
                                         const D3DVECTOR& angularAcceleration) {
    Move.AngularVelocity = angularVelocity;
    Move.AngularAcceleration = angularAcceleration;
    Move.Rotating = true;
}

std::int32_t TRenderobject::LinkObject(std::int32_t) {
    return -1;
}

bool TRenderobject::UnlinkObject(std::int32_t i) {
    if (i < 0 || i >= std::int32_t(Links.size())) return false;
    Links.erase(Links.begin() + i);
    return true;
}

void TRenderobject::UpdateLinkedObjects() {}
void TRenderobject::RemoveLinkedObjects() {
    Links.clear();
}

void FitObjectToBox(TRenderobject* object, const D3DVECTOR& min, const D3DVECTOR& max) {
    if (!object) return;
    TD3DVector size = max - min;
    object->Scale = size;
    object->Position = min + size * 0.5f;
    object->UpdateMatrix();
}

void FitObjectToBoxRec(TRenderobject* object, const TBoundingBox& box) {
    FitObjectToBox(object, box.Min, box.Max);
}

void SetObjectPosScale(TRenderobject* object, const D3DVECTOR& position, float size) {
    if (!object) return;
    object->Position = position;
    object->Scale = TD3DVector{size, size, size};
    object->UpdateMatrix();
}
