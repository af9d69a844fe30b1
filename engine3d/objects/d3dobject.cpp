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

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The Render... constants are bit numbers; shifted, they become the masks that Render tests
// against the engine's RenderOptions byte.
constexpr std::uint8_t OptionNoTransparency = 1 << RenderNoTransparency;
constexpr std::uint8_t OptionNoEnvironmentMaps = 1 << RenderNoEnvironmentMaps;
constexpr std::uint8_t OptionNoNormalMaps = 1 << RenderNoNormalMaps;

// Falls back to the identity, so the physics code can use the result without a check. It is a
// reference, into the model's root frame when there is one, and must not outlive that frame.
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

// An ODE plane has no position or rotation of its own, and setting either on it is an error, so
// the two sync methods ask this first.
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
    // The function takes yaw, pitch and roll, which are the turns about y, x and z, hence the
    // order of the arguments.
    D3DXQuaternionRotationYawPitchRoll(&q, rotation.y, rotation.x, rotation.z);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    SetRotationMatrix(m);
    // The base class is restored before a model is attached. SetModel comes last because it builds
    // the world matrix from the position and rotation set above; an index of -1 leaves the object
    // without a model.
    TD3DObject::Restore();
    if (modelIndex > -1) SetModel(modelIndex);
}

TD3DObject::~TD3DObject() {
    // Gives back the reference that SetModel took. With ModelIndex at -1, Model() returns null for
    // whatever still runs during the teardown.
    if (TXFile* model = Model()) model->Release();
    ModelIndex = -1;
    FrameHits.clear();
    TD3DObject::Release();
}

// Looks the model up by index at each call instead of keeping a pointer, so a missing engine, an
// index outside the list or an empty slot comes out as null. Callers have to check for it.
TXFile* TD3DObject::Model() const {
    if (!GameEngine || ModelIndex < 0 || std::size_t(ModelIndex) >= GameEngine->XFiles.size())
        return nullptr;
    return GameEngine->XFiles[std::size_t(ModelIndex)];
}

void TD3DObject::MatchTangents() {
    if (TXFile* model = Model()) model->SetTangents(UseNormalMap || UseHeightMap);
}

void TD3DObject::SetModel(std::int32_t index) {
    // The new model is checked before the old one is released, so a bad index or an empty slot
    // leaves the current model in place.
    if (!GameEngine || index < 0 || std::size_t(index) >= GameEngine->XFiles.size()) return;
    TXFile* model = GameEngine->XFiles[std::size_t(index)];
    if (!model) return;
    if (TXFile* old = Model()) old->Release();
    ModelIndex = index;
    model->AddRef();
    ModelName = model->GetName();
    Info.Name = ModelName;
    // The box has to follow the new model at once, since picking, shadow receiver cells and the
    // box lines work from LocalBox.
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
            // A mesh whose box cannot be computed is left out, and first stays set, so the next
            // good mesh starts the box.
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
        // Without a model the box is reset, so nothing keeps the extent of an earlier one.
        LocalBox = TBoundingBox{};
    }
    BuildBoundingBoxLines();
    UpdateMatrix();
}

// ---- Receiver cells ----------------------------------------------------------------

bool TD3DObject::MakeLocalCells(TXFile* model) {
    // Splits LocalBox into 4 x 4 x 4 cells and enters the box of each triangle, cut at the cell
    // borders, into the cells it overlaps. LocalCells ends up with the used cells, each shrunk to
    // what it holds. Returns false when a mesh cannot be read or there is nothing to enter.
    constexpr int N = 4;
    LocalCells.clear();
    const TBoundingBox& b = LocalBox;
    // The cells' bounds per axis; the outer ones open, so that no triangle
    // is lost. Neighbours share one bound value.
    float bounds[3][N + 1];
    const float lo[3] = {b.MinX, b.MinY, b.MinZ}, hi[3] = {b.MaxX, b.MaxY, b.MaxZ};
    for (int a = 0; a < 3; ++a)
        for (int i = 0; i <= N; ++i)
            bounds[a][i] = i == 0   ? -std::numeric_limits<float>::infinity()
                           : i == N ? std::numeric_limits<float>::infinity()
                                    : lo[a] + (hi[a] - lo[a]) * float(i) / float(N);
    std::vector<TBoundingBox> cells(N * N * N);
    std::vector<bool> used(N * N * N, false);
    // Finds the cell of a coordinate on one axis. For a box from 0 to 8 the inner bounds are 2, 4
    // and 6: 5 falls in cell 2, and exactly 2 belongs to cell 1. The open outer cells take values
    // beyond the box.
    const auto cellOf = [&](int a, float v) {
        int i = 0;
        while (i + 1 < N && v >= bounds[a][i + 1]) ++i;
        return i;
    };
    bool ok = true;
    EachMeshFrame(model, [&](TD3DFrame& f) {
        ID3DXMesh* mesh = f.Mesh->Mesh;
        // The walk over the frames cannot be stopped from here, so after a failure the remaining
        // meshes are passed over.
        if (!ok) return;
        void* vertices = nullptr;
        void* indices = nullptr;
        if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
            ok = false;
            return;
        }
        if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
            // The vertex buffer is already locked at this point and has to be unlocked before
            // leaving.
            mesh->UnlockVertexBuffer();
            ok = false;
            return;
        }
        const DWORD stride = mesh->GetNumBytesPerVertex(), count = mesh->GetNumVertices();
        // The mesh option decides whether an index takes 32 or 16 bits; reading with the wrong
        // width would give wrong vertices.
        const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
        // Takes the first three floats of a vertex as its position, so it relies on the position
        // standing first in the vertex format. The stride skips whatever follows it.
        const auto position = [&](std::uint32_t i) {
            float p[3];
            std::memcpy(p, static_cast<const std::uint8_t*>(vertices) + std::size_t(i) * stride, sizeof p);
            return TD3DVector(p[0], p[1], p[2]);
        };
        for (DWORD face = 0; face < mesh->GetNumFaces() && ok; ++face) {
            std::uint32_t idx[3];
            for (int k = 0; k < 3; ++k)
                idx[k] = wide ? static_cast<const std::uint32_t*>(indices)[face * 3 + k]
                              : static_cast<const std::uint16_t*>(indices)[face * 3 + k];
            // An index past the vertex count would read outside the locked buffer. The break
            // leaves the face loop alone, so both buffers are still unlocked below.
            if (idx[0] >= count || idx[1] >= count || idx[2] >= count) {
                ok = false;
                break;
            }
            const TD3DVector A = position(idx[0]), B = position(idx[1]), C = position(idx[2]);
            const float tmin[3] = {std::min({A.x, B.x, C.x}), std::min({A.y, B.y, C.y}),
                                   std::min({A.z, B.z, C.z})};
            const float tmax[3] = {std::max({A.x, B.x, C.x}), std::max({A.y, B.y, C.y}),
                                   std::max({A.z, B.z, C.z})};
            // A value that is not a number differs from itself. cellOf would put it in cell 0,
            // because its comparisons would all be false, so it has to be caught here.
            if (!(tmin[0] == tmin[0] && tmin[1] == tmin[1] && tmin[2] == tmin[2] &&
                  tmax[0] == tmax[0] && tmax[1] == tmax[1] && tmax[2] == tmax[2])) {
                ok = false;  // not a number: no cell can hold it
                break;
            }
            // With inner bounds 2, 4 and 6, a triangle from 1 to 5 spans cells 0 to 2 on that axis
            // and is entered as 1 to 2, 2 to 4 and 4 to 5. This works on the triangle's box, so a
            // cell may be entered that the triangle itself misses.
            int from[3], to[3];
            for (int a = 0; a < 3; ++a) from[a] = cellOf(a, tmin[a]), to[a] = cellOf(a, tmax[a]);
            for (int x = from[0]; x <= to[0]; ++x)
                for (int y = from[1]; y <= to[1]; ++y)
                    for (int z = from[2]; z <= to[2]; ++z) {
                        // Cells are numbered with z running fastest: x 1, y 2, z 3 gives (1 * 4 +
                        // 2) * 4 + 3 = 27.
                        const int c = (x * N + y) * N + z;
                        // The triangle's box within the cell.
                        const int at[3] = {x, y, z};
                        float mn[3], mx[3];
                        for (int a = 0; a < 3; ++a) {
                            mn[a] = std::max(tmin[a], bounds[a][at[a]]);
                            mx[a] = std::min(tmax[a], bounds[a][at[a] + 1]);
                        }
                        TBoundingBox& cell = cells[std::size_t(c)];
                        // The first entry sets the box and later ones widen it, so the initial
                        // content of an unused cell has no influence.
                        if (!used[std::size_t(c)]) {
                            cell = MakeBoundingBox(mn[0], mx[0], mn[1], mx[1], mn[2], mx[2]);
                            used[std::size_t(c)] = true;
                        } else {
                            cell.MinX = std::min(cell.MinX, mn[0]), cell.MaxX = std::max(cell.MaxX, mx[0]);
                            cell.MinY = std::min(cell.MinY, mn[1]), cell.MaxY = std::max(cell.MaxY, mx[1]);
                            cell.MinZ = std::min(cell.MinZ, mn[2]), cell.MaxZ = std::max(cell.MaxZ, mx[2]);
                        }
                    }
        }
        mesh->UnlockIndexBuffer();
        mesh->UnlockVertexBuffer();
    });
    if (!ok) return false;
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (used[c]) LocalCells.push_back(cells[c]);
    return !LocalCells.empty();
}

// Appends to out without clearing it. The cells come from a cache in model space and are turned
// into world boxes on each call; where no cells can be made, the whole WorldBox stands in for
// them.
void TD3DObject::ReceiverCells(std::vector<TBoundingBox>& out) {
    TXFile* model = Model();
    std::vector<std::pair<const void*, unsigned long>> meshes;
    if (model && (model->Mode == 0 || model->Mode == 1))
        EachMeshFrame(model, [&](TD3DFrame& f) {
            meshes.emplace_back(f.Mesh->Mesh, static_cast<unsigned long>(f.Mesh->Mesh->GetNumFaces()));
        });
    if (meshes.empty()) {
        out.push_back(WorldBox);
        return;
    }
    // The cache holds as long as the mesh pointers, their face counts and LocalBox stay the same.
    // Vertices changed in place with none of these changing would go unnoticed.
    if (!CellsMade || meshes != CellMeshes || std::memcmp(&CellsBox, &LocalBox, sizeof CellsBox) != 0) {
        // A failure is remembered too: the list stays empty and CellsMade is set below, so the
        // meshes are not read again until one of the keys changes.
        if (!MakeLocalCells(model)) LocalCells.clear();
        CellMeshes = std::move(meshes);
        CellsBox = LocalBox;
        CellsMade = true;
    }
    if (LocalCells.empty()) {
        out.push_back(WorldBox);
        return;
    }
    for (const TBoundingBox& c : LocalCells) {
        TBoundingBox w{};
        // The three low bits of i pick a corner: 5, binary 101, is MaxX, MinY, MaxZ. The box
        // around the eight transformed corners encloses the turned cell and can be larger than it.
        for (int i = 0; i < 8; ++i) {
            const D3DXVECTOR3 corner((i & 1) ? c.MaxX : c.MinX, (i & 2) ? c.MaxY : c.MinY,
                                     (i & 4) ? c.MaxZ : c.MinZ);
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &corner, &World);
            if (i == 0) {
                w = MakeBoundingBox(p.x, p.x, p.y, p.y, p.z, p.z);
            } else {
                w.MinX = std::min(w.MinX, p.x), w.MaxX = std::max(w.MaxX, p.x);
                w.MinY = std::min(w.MinY, p.y), w.MaxY = std::max(w.MaxY, p.y);
                w.MinZ = std::min(w.MinZ, p.z), w.MaxZ = std::max(w.MaxZ, p.z);
            }
        }
        out.push_back(w);
    }
}

namespace {

// Whether every texel of the texture has an alpha of one (no texture counts
// as one, as the device's own test does).
bool AlphaIsOne(std::int32_t index) {
    if (index < 0) return true;
    IDirect3DTexture9* t = EngineTexture(index);
    if (!t) return true;
    D3DSURFACE_DESC desc{};
    if (FAILED(t->GetLevelDesc(0, &desc))) return false;
    // The formats listed have no alpha channel. For others the answer is false without looking at
    // the texels, so a texture that happens to be opaque may still be refused.
    switch (desc.Format) {
        case D3DFMT_X8R8G8B8: case D3DFMT_X8B8G8R8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5:
        case D3DFMT_X4R4G4B4: case D3DFMT_R8G8B8: case D3DFMT_L8:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Gives the meshes to the caller only if the whole object is opaque; a single translucent part
// empties the list and returns false. The pointers carry no added reference.
bool TD3DObject::OpaqueMeshes(std::vector<ID3DXMesh*>& out) {
    out.clear();
    TXFile* model = Model();
    TEngine* engine = GameEngine;
    if (!model || !engine || !(model->Mode == 0 || model->Mode == 1) || !Visible || RenderResult <= 0 ||
        Wireframe || engine->Wireframe || Transparency > 0 || IsTransparent())
        return false;
    // Written as a negated comparison so that an alpha that is not a number also counts as not
    // opaque.
    if (OwnMaterial && !(Material.Diffuse.a >= 1.0f)) return false;
    if (!AlphaIsOne(TextureIndex) || !AlphaIsOne(ModelTexture)) return false;
    bool ok = true;
    EachMeshFrame(model, [&](TD3DFrame& f) {
        const TD3DMesh& m = *f.Mesh;
        for (std::uint32_t s = 0; s < m.NumMaterials && s < m.Materials.size(); ++s) {
            // The object's own material replaces those of the meshes, and a TextureIndex of 0 or
            // more replaces their textures, so the mesh's values matter only where nothing
            // replaces them.
            if (!OwnMaterial && !(m.Materials[s].Diffuse.a >= 1.0f)) ok = false;
            if (TextureIndex < 0 && s < m.TextureIndices.size() && !AlphaIsOne(m.TextureIndices[s]))
                ok = false;
        }
        out.push_back(m.Mesh);
    });
    if (!ok) out.clear();
    return ok && !out.empty();
}

void TD3DObject::UpdateMatrix() {
    TRenderobject::UpdateMatrix();
    TXFile* model = Model();
    if (!model || !model->GetSkinnedMesh()) return;
    // A skinned model takes the world matrix itself. The object's World then becomes the identity,
    // otherwise Render would set the same transform a second time.
    model->SetWorldMatrix(World);
    World = IdentityMatrix;
}

// ---- Drawing -------------------------------------------------------------------

std::int32_t TD3DObject::Render() {
    // Returns -1 for an object that is not visible and 0 without a model or device; otherwise the
    // count from the model's own Render.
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
    // -1 stands for no map, so an engine option switches a map off for this draw while the object
    // keeps its index.
    const std::int32_t environment = (options & OptionNoEnvironmentMaps) ? -1 : EnvironmentMapIndex;
    const std::int32_t normalMap = (options & OptionNoNormalMaps) ? -1 : NormalMapIndex;
    d->SetTransform(D3DTS_WORLD, &World);
    // An object that casts no shadow is drawn outside the stencil test.
    const bool stencilOff = engine->ShadowsOn && !CastsShadow;
    DWORD stencil = 0;
    if (stencilOff) {
        // The previous stencil state is read first and put back after the draw, because other
        // objects still depend on it.
        d->GetRenderState(D3DRS_STENCILENABLE, &stencil);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    }
    const D3DMATERIAL9* material = OwnMaterial ? &Material : nullptr;
    const bool blend = Transparency > 0 && !(options & OptionNoTransparency);
    std::int32_t count = 0;
    const bool effect = UseEffect();
    // The effect path is tried first. If it reports a count of 0, the block below draws the object
    // with the fixed pipeline, so an effect that draws nothing does not make the object vanish.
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
    // The ray is brought into the object's space, where the box and the meshes are. The box test
    // is a cheap rejection before the triangles, and meshOnly skips it.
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
        // The distance starts at -1 for no hit, so the first hit is taken and later ones only if
        // nearer: hits at 5 and 3 leave 3. FrameHits keeps them all with their frame names.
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
    // A single mesh is used as it is, which saves the joined copy.
    if (meshes.size() == 1) {
        CreateTriMeshGeom(meshes[0]);
        return;
    }
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    // The joined mesh needs one vertex layout for all its parts, and position and normal are
    // enough here. The null transforms below leave out the frames' matrices, as drawing does.
    D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL, decl);
    ID3DXMesh* joined = nullptr;
    if (SUCCEEDED(D3DXConcatenateMeshes(meshes.data(), UINT(meshes.size()), D3DXMESH_SYSTEMMEM,
                                        nullptr, nullptr, decl, GameEngine->Device, &joined)) &&
        joined) {
        CreateTriMeshGeom(joined);
        // The joined mesh belongs to this method and is released at once, so CreateTriMeshGeom has
        // to copy what it needs or hold its own reference.
        joined->Release();
    }
}

void TD3DObject::SyncGeomPosition() {
    TXFile* model = Model();
    if (!Physics.Geom || !model) return;
    if (IsPlane(Physics.Geom)) {
        // The plane equation is 0x + 1y + 0z = Position.y, a level floor facing up; at height 2 it
        // is y = 2.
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
    // Direct3D matrices act on row vectors, so the root frame's matrix applies first and the
    // object's rotation after it.
    D3DXMatrixMultiply(&m, &RootMatrix(Model()), &RotationMatrix);
    dMatrix3 r;
    D3DToODERotation(m, r);
    dGeomSetRotation(Physics.Geom, r);
}

// ---- Device loss ---------------------------------------------------------------------

HRESULT TD3DObject::Release() {
    // Releases the base class's device resources and reports any failure as E_FAIL. The reference
    // to the model is not touched.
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
    // Scales the model rather than the object, which changes the mesh's measured size, so the box
    // is taken again and an existing physics geometry is brought up to date.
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
    // Without a model the object's own scale is the answer, even when the model's was asked for.
    if (!onModel || !model) return Scale;
    TD3DVector s;
    model->GetScale(false, s);
    return s;
}

void TD3DObject::MoveBy(const D3DVECTOR& offset) {
    SetPosition(Position + TD3DVector(offset));
}

void TD3DObject::LoadModelTexture(std::int32_t index, const std::string& name) {
    // A name takes precedence over the index passed in. If the resulting index has no texture,
    // ModelTexture becomes -1, which means none.
    if (!name.empty() && GameEngine) index = GameEngine->LoadTexture(name, false, 0);
    ModelTexture = EngineTexture(index) ? index : -1;
}

void TD3DObject::SetHighlight(bool on) {
    Highlighted = on;
    // Resetting first lets both ways start from the normal material; switching off is finished
    // after that. The red is put on a copy, so BaseMaterial stays as it was.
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
    // From here on Render passes Material to the model in place of the materials of its meshes.
    OwnMaterial = true;
}

bool TD3DObject::SetNormalMap(std::int32_t index) {
    const bool result = TRenderobject::SetNormalMap(index);
    // Runs after the base call, so that it sees the map flags as that call left them.
    MatchTangents();
    return result;
}

bool TD3DObject::AddEffect(std::uint8_t kind, const std::string& technique) {
    const bool added = TRenderobject::AddEffect(kind, technique);
    // Effects of kinds 3 and 4 make the model carry tangents, but only once the base class has
    // accepted the effect.
    if (added && (kind == 3 || kind == 4))
        if (TXFile* model = Model()) model->SetTangents(true);
    return added;
}

void TD3DObject::UpdateEffectState() {
    TRenderobject::UpdateEffectState();
    if (TXFile* model = Model()) model->SetTangents(false);
}
