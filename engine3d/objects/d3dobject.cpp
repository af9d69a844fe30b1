// The X-model object: one shared model placed, drawn, picked, shadowed and
// given physics geometry.
#include "engine3d/objects/models.h"

#include "engine3d/core/effectparams.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/physics.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/objectray.h"
#include "platform/d3dx/d3dx9mesh.h"

namespace {

constexpr std::uint8_t OptionNoTransparency = 1 << RenderNoTransparency;
constexpr std::uint8_t OptionNoEnvironmentMaps = 1 << RenderNoEnvironmentMaps;
constexpr std::uint8_t OptionNoNormalMaps = 1 << RenderNoNormalMaps;

const D3DXMATRIX& RootMatrix(const TXFile* model) {
    return model && model->Root ? model->Root->Matrix : IdentityMatrix;
}

// Calls Visit with every frame of the tree that has a draw mesh.
template <class Visit>
void EachMeshFrame(TXFile* model, Visit&& visit) {
    if (!model || !model->Root) return;
    model->Root->ForEachFrame([&](TD3DFrame*& f) {
        if (f->Mesh && f->Mesh->Mesh) visit(*f);
    });
}

bool IsPlane(dGeomID g) {
    return g && dGeomGetClass(g) == dPlaneClass;
}

}  // namespace

TD3DObject::TD3DObject(std::int32_t modelIndex, const D3DVECTOR& position,
                       const D3DVECTOR& rotation, std::uint8_t infoTag, std::int32_t index)
    : TRenderobject(index, 1) {
    Info.Category = infoTag;
    Position = position;
    Rotation = rotation;
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, rotation.y, rotation.x, rotation.z);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    SetRotationMatrix(m);
    TD3DObject::Restore();
    if (modelIndex > -1) SetModel(modelIndex);
}

TD3DObject::~TD3DObject() {
    if (TXFile* model = Model()) model->Release();
    ModelIndex = -1;
    FrameHits.clear();
    TD3DObject::Release();
}

TXFile* TD3DObject::Model() const {
    if (!GameEngine || ModelIndex < 0 || std::size_t(ModelIndex) >= GameEngine->XFiles.size())
        return nullptr;
    return GameEngine->XFiles[std::size_t(ModelIndex)];
}

void TD3DObject::MatchTangents() {
    if (TXFile* model = Model()) model->SetTangents(UseNormalMap || UseHeightMap);
}

void TD3DObject::SetModel(std::int32_t index) {
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->XFiles.size()) return;
    TXFile* model = GameEngine->XFiles[std::size_t(index)];
    if (!model) return;
    if (TXFile* old = Model()) old->Release();
    ModelIndex = index;
    model->AddRef();
    ModelName = model->GetName();
    Info.Name = ModelName;
    UpdateModelBounds();
    UpdateMatrix();
    MatchTangents();
    Moved = true;
}

void TD3DObject::UpdateModelBounds() {
    TXFile* model = Model();
    if (model && model->Mode == 1) {
        // The box around every mesh of the tree in the model's own space:
        // the tree is drawn without its frames' matrices, and the box and
        // the pick follow what is drawn.
        bool first = true;
        EachMeshFrame(model, [&](TD3DFrame& f) {
            TBoundingBox box;
            if (!MeshBoundingBox(f.Mesh->Mesh, box)) return;
            if (first) {
                LocalBox = box;
                first = false;
            } else {
                ExtendBox(LocalBox.Min, LocalBox.Max, box.Min);
                ExtendBox(LocalBox.Min, LocalBox.Max, box.Max);
            }
        });
    } else if (model) {
        model->GetBoundingBox(LocalBox);
    } else {
        LocalBox = TBoundingBox{};
    }
    BuildBoundingBoxLines();
    UpdateMatrix();
}

void TD3DObject::UpdateMatrix() {
    TRenderobject::UpdateMatrix();
    TXFile* model = Model();
    if (!model || !model->GetSkinnedMesh()) return;
    model->SetWorldMatrix(World);
    World = IdentityMatrix;
}

// ---- Drawing -------------------------------------------------------------------

std::int32_t TD3DObject::Render() {
    if (!Visible || !IsVisible()) return -1;
    TEngine* engine = GameEngine;
    TXFile* model = Model();
    IDirect3DDevice9* d = engine ? engine->Device : nullptr;
    if (!model || !d) return 0;
    if (model->Mode == 2) {
        // A skinned model is measured again every frame.
        if (CastsShadow && engine->ShadowsOn) Moved = true;
        UpdateModelBounds();
    }
    const std::uint8_t options = engine->RenderOptions;
    const std::int32_t environment = (options & OptionNoEnvironmentMaps) ? -1 : EnvironmentMapIndex;
    const std::int32_t normalMap = (options & OptionNoNormalMaps) ? -1 : NormalMapIndex;
    d->SetTransform(D3DTS_WORLD, &World);
    // An object that casts no shadow is drawn outside the stencil test.
    const bool stencilOff = engine->ShadowsOn && !CastsShadow;
    DWORD stencil = 0;
    if (stencilOff) {
        d->GetRenderState(D3DRS_STENCILENABLE, &stencil);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    }
    const D3DMATERIAL9* material = OwnMaterial ? &Material : nullptr;
    const bool blend = Transparency > 0 && !(options & OptionNoTransparency);
    std::int32_t count = 0;
    const bool effect = UseEffect();
    if (effect) {
        PrepareEffectParams();
        count = model->Render(blend, TextureIndex, -1, -1, -1, material, &EffectParams);
    }
    if (!effect || count == 0) {
        d->SetTransform(D3DTS_WORLD, &World);
        const bool specular = AllowSpecular && Specular;
        if (specular) {
            d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
            d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
        }
        d->SetRenderState(D3DRS_LOCALVIEWER, environment >= 0 ? TRUE : FALSE);
        if (normalMap >= 0) d->SetRenderState(D3DRS_LIGHTING, FALSE);
        count = model->Render(blend, TextureIndex, environment, normalMap, ModelTexture, material,
                              nullptr);
        if (specular) d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    }
    if (stencilOff) d->SetRenderState(D3DRS_STENCILENABLE, stencil);
    return count;
}

bool TD3DObject::IsTransparent() {
    if (TXFile* model = Model()) return model->IsTransparent();
    return TRenderobject::IsTransparent();
}

// ---- Picking ---------------------------------------------------------------------

bool TD3DObject::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, float& u, float& v,
                      float& distance, TD3DVector& hitPoint, std::int32_t& subHit, bool meshOnly) {
    subHit = -1;
    if (!Visible) return false;
    const TObjectRay ray = ObjectRay(*this, origin, target);
    if (!meshOnly && !RayMeetsLocalBox(*this, ray)) return false;
    distance = -1;
    TXFile* model = Model();
    if (!model) return false;
    if (model->Mode == 1) {
        // Every frame's mesh against the ray in the model's own space, where
        // it is drawn (the frames' matrices are not applied); each hit names
        // its frame.
        FrameHits.clear();
        EachMeshFrame(model, [&](TD3DFrame& f) {
            BOOL hit = FALSE;
            float fu = 0, fv = 0, fdist = 0;
            if (SUCCEEDED(D3DXIntersect(f.Mesh->Mesh, &ray.Origin, &ray.Direction, &hit, nullptr,
                                        &fu, &fv, &fdist, nullptr, nullptr)) &&
                hit)
                FrameHits.push_back({fdist, f.Name});
        });
        for (const TFrameHit& h : FrameHits)
            if (distance < 0 || h.Distance < distance) distance = h.Distance;
    } else {
        bool hit = false;
        subHit = model->IntersectRay(ray.Origin, ray.Direction, hit, u, v, distance);
    }
    if (distance <= -1) return false;
    WorldHit(*this, ray, distance, origin, hitPoint, distance);
    return true;
}

TD3DFrame* TD3DObject::FindModelFrame(const std::string& name) {
    TXFile* model = Model();
    return model && model->Root ? model->Root->FindFrame(name) : nullptr;
}

// ---- Shadow volume and physics -----------------------------------------------------

bool TD3DObject::CreateShadowVolume() {
    TXFile* model = Model();
    if (!Visible || !CastsShadow || !GameEngine || !GameEngine->ShadowsOn || !model) return false;
    // A frame tree has no root mesh and casts no shadow.
    return BuildShadowVolumes(model->GetRootMesh());
}

// One geometry for the whole tree: the meshes joined in the model's space.
void TD3DObject::BuildTriMesh() {
    std::vector<ID3DXMesh*> meshes;
    EachMeshFrame(Model(), [&](TD3DFrame& f) { meshes.push_back(f.Mesh->Mesh); });
    if (meshes.empty()) return;
    if (meshes.size() == 1) {
        CreateTriMeshGeom(meshes[0]);
        return;
    }
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL, decl);
    ID3DXMesh* joined = nullptr;
    if (SUCCEEDED(D3DXConcatenateMeshes(meshes.data(), UINT(meshes.size()), D3DXMESH_SYSTEMMEM,
                                        nullptr, nullptr, decl, GameEngine->Device, &joined)) &&
        joined) {
        CreateTriMeshGeom(joined);
        joined->Release();
    }
}

void TD3DObject::SyncGeomPosition() {
    TXFile* model = Model();
    if (!Physics.Geom || !model) return;
    if (IsPlane(Physics.Geom)) {
        dGeomPlaneSetParams(Physics.Geom, 0, 1, 0, Position.y);
        return;
    }
    const D3DXMATRIX& root = RootMatrix(model);
    dGeomSetPosition(Physics.Geom, Position.x + root._41, Position.y + root._42,
                     Position.z + root._43);
}

void TD3DObject::SyncGeomRotation() {
    if (!Physics.Geom || IsPlane(Physics.Geom)) return;
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &RootMatrix(Model()), &RotationMatrix);
    dMatrix3 r;
    D3DToODERotation(m, r);
    dGeomSetRotation(Physics.Geom, r);
}

// ---- Device loss ---------------------------------------------------------------------

HRESULT TD3DObject::Release() {
    return FAILED(TRenderobject::Release()) ? E_FAIL : S_OK;
}

HRESULT TD3DObject::Restore() {
    return FAILED(TRenderobject::Restore()) ? E_FAIL : S_OK;
}

// ---- Scale, textures, material, effects ---------------------------------------------

void TD3DObject::SetScaleEx(const D3DVECTOR& scale, bool onModel) {
    if (!onModel) {
        SetScale(scale);
        return;
    }
    if (TXFile* model = Model()) model->SetScale(scale);
    UpdateModelBounds();
    Moved = true;
    if (Physics.Geom) SyncPhysics(false, false, true);
}

void TD3DObject::SetUniformScaleEx(bool onModel, float factor) {
    if (!onModel) {
        SetUniformScale(factor);
        return;
    }
    TXFile* model = Model();
    if (!model) return;
    model->SetUniformScale(factor);
    UpdateModelBounds();
    Moved = true;
}

TD3DVector TD3DObject::GetScaleEx(bool onModel) const {
    TXFile* model = Model();
    if (!onModel || !model) return Scale;
    TD3DVector s;
    model->GetScale(false, s);
    return s;
}

void TD3DObject::MoveBy(const D3DVECTOR& offset) {
    SetPosition(Position + TD3DVector(offset));
}

void TD3DObject::LoadModelTexture(std::int32_t index, const std::string& name) {
    if (!name.empty() && GameEngine) index = GameEngine->LoadTexture(name, false, 0);
    ModelTexture = EngineTexture(index) ? index : -1;
}

void TD3DObject::SetHighlight(bool on) {
    Highlighted = on;
    ResetMaterial();
    if (!on) return;
    D3DMATERIAL9 m = BaseMaterial;
    m.Emissive = D3DCOLORVALUE{0.5f, 0, 0, 1};
    if (TextureIndex >= 0 || EnvironmentMapIndex >= 0)
        m.Diffuse = m.Ambient = D3DCOLORVALUE{0.2f, 0, 0, 1};
    SetCurrentMaterial(m);
}

void TD3DObject::SetMaterial(const D3DMATERIAL9& m) {
    TRenderobject::SetMaterial(m);
    OwnMaterial = true;
}

bool TD3DObject::SetNormalMap(std::int32_t index) {
    const bool result = TRenderobject::SetNormalMap(index);
    MatchTangents();
    return result;
}

bool TD3DObject::AddEffect(std::uint8_t kind, const std::string& technique) {
    const bool added = TRenderobject::AddEffect(kind, technique);
    if (added && (kind == 3 || kind == 4))
        if (TXFile* model = Model()) model->SetTangents(true);
    return added;
}

void TD3DObject::UpdateEffectState() {
    TRenderobject::UpdateEffectState();
    if (TXFile* model = Model()) model->SetTangents(false);
}
