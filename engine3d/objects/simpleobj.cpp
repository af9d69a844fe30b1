#include "engine3d/objects/simpleobj.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/engine.h"
#include "platform/d3dx/d3dx9mesh.h"

TSimpleObj::TSimpleObj(std::int32_t index, D3DCOLOR colour)
    : TRenderobject(index, 11), Colour(colour) {
    SetMaterial(MaterialFromColor(colour));
}

TSimpleObj::~TSimpleObj() {
    if (Mesh) Mesh->Release();
}

namespace {

// Through the record's effect: bind, select the technique by name and draw
// the mesh in every pass.
std::int32_t RenderWithEffect(TSimpleObj& o) {
    if (!EffectParams.Prepared) o.PrepareEffectParams();
    BindEffectParams(*GameEngine, &EffectParams, nullptr, false);
    const TEffectFile* file = EffectFileAt(*GameEngine, EffectParams.EffectIndex);
    ID3DXEffect* fx = file ? file->Effect : nullptr;
    if (!fx) return 0;
    D3DXHANDLE technique = fx->GetTechniqueByName(EffectParams.Technique.c_str());
    UINT passes = 0;
    if (!technique || FAILED(fx->SetTechnique(technique)) || FAILED(fx->Begin(&passes, 0)))
        return 0;
    for (UINT i = 0; i < passes; ++i) {
        if (FAILED(fx->BeginPass(i))) continue;
        o.Mesh->DrawSubset(0);
        fx->EndPass();
    }
    fx->End();
    return std::int32_t(o.Mesh->GetNumFaces());
}

}  // namespace

std::int32_t TSimpleObj::Render() {
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    if (!device || !Mesh) return 0;
    device->SetTransform(D3DTS_WORLD, &World);
    if (UseEffect()) return RenderWithEffect(*this);
    device->SetMaterial(&Material);
    device->SetTexture(0, nullptr);
    Mesh->DrawSubset(0);
    return std::int32_t(Mesh->GetNumFaces());
}

void TSimpleObj::Update() {}

HRESULT TSimpleObj::Release() {
    return S_OK;
}

HRESULT TSimpleObj::Restore() {
    if (!Mesh && GameEngine && GameEngine->Device) CreateMesh(&Mesh);
    return S_OK;
}

bool TSimpleObj::CreateShadowVolume() {
    if (!Mesh) return false;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (FAILED(Mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return false;
    if (FAILED(Mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
        Mesh->UnlockVertexBuffer();
        return false;
    }
    const bool ok = BuildShadowVolumes(vertices, indices, std::int32_t(Mesh->GetNumBytesPerVertex()),
                                       std::int32_t(Mesh->GetNumFaces()));
    Mesh->UnlockIndexBuffer();
    Mesh->UnlockVertexBuffer();
    return ok;
}

bool TSimpleObj::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool, bool skipBoxTest,
                      TD3DVector& hitPoint, float& distance) {
    if (!Visible || !Mesh) return false;
    float boxDistance = 0;
    if (!skipBoxTest && !IntersectRay(origin, target, boxDistance)) return false;
    // The ray in model space; the hit distance is measured back in world space.
    D3DXVECTOR3 o, t;
    D3DXVec3TransformCoord(&o, &origin, &InverseWorld);
    D3DXVec3TransformCoord(&t, &target, &InverseWorld);
    D3DXVECTOR3 dir = VecNormalize(t - o);
    BOOL hit = FALSE;
    DWORD face = 0;
    float u = 0, v = 0, dist = 0;
    if (FAILED(D3DXIntersect(Mesh, &o, &dir, &hit, &face, &u, &v, &dist, nullptr, nullptr)) || !hit)
        return false;
    D3DXVECTOR3 local = o + dir * dist;
    D3DXVECTOR3 world;
    D3DXVec3TransformCoord(&world, &local, &World);
    hitPoint = world;
    distance = VecLength(world - origin);
    return true;
}

TSObjCube::TSObjCube(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& rotation,
                     const D3DVECTOR& size, D3DCOLOR colour)
    : TSimpleObj(index, colour) {
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    if (GameEngine && GameEngine->Device) CreateMesh(&Mesh);
    AutoUpdateMatrix = false;
    SetScale(size);
    SetRotation(rotation);
    SetPosition(position);
    AutoUpdateMatrix = true;
    UpdateMatrix();
}

HRESULT TSObjCube::CreateMesh(ID3DXMesh** mesh) {
    return D3DXCreateBox(GameEngine->Device, 1, 1, 1, mesh, nullptr);
}

TSObjSphere::TSObjSphere(std::int32_t index, const D3DVECTOR& position, float scale,
                         D3DCOLOR colour, std::int32_t slices, std::int32_t stacks)
    : TSimpleObj(index, colour), Slices(slices), Stacks(stacks) {
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    if (GameEngine && GameEngine->Device) CreateMesh(&Mesh);
    AutoUpdateMatrix = false;
    SetScale(D3DVECTOR{scale, scale, scale});
    SetPosition(position);
    AutoUpdateMatrix = true;
    UpdateMatrix();
}

HRESULT TSObjSphere::CreateMesh(ID3DXMesh** mesh) {
    return D3DXCreateSphere(GameEngine->Device, 0.5f, UINT(std::max(Slices, 3)),
                            UINT(std::max(Stacks, 2)), mesh, nullptr);
}

TSObjGrid::TSObjGrid(std::int32_t index, const D3DVECTOR& position, float sizeA, float sizeB,
                     D3DCOLOR colour)
    : TSimpleObj(index, colour) {
    LocalBox = MakeBoundingBox(-0.5f, 0.5f, 0, 0, -0.5f, 0.5f);
    if (GameEngine && GameEngine->Device) CreateMesh(&Mesh);
    AutoUpdateMatrix = false;
    SetScale(D3DVECTOR{sizeA, 1, sizeB});
    SetPosition(position);
    AutoUpdateMatrix = true;
    UpdateMatrix();
}

HRESULT TSObjGrid::CreateMesh(ID3DXMesh** mesh) {
    return D3DXCreateBox(GameEngine->Device, 1, 0.001f, 1, mesh, nullptr);
}
