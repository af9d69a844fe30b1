/*
 * Loads a static mesh with its materials and draws it subset by subset, through the fixed-function
 * pipeline or an effect. SourceMesh stays in system memory and is the master: scaling changes it,
 * while the draw copy in Mesh is cloned from it and then reduced or given tangents. A change to
 * the source, the detail or the vertex layout therefore means making the draw copy again, and
 * tangents have to be added anew after that. Mesh, the state blocks and the tangent declaration
 * are dropped by InvalidateDeviceObjects and remade by RestoreDeviceObjects. Drawing takes two
 * passes, the first noting in HasTransparent whether the second is needed.
 */
#include "engine3d/objects/xmesh.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/meshtangents.h"
#include "engine3d/core/pakread.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/scenery.h"
#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/meshhelpers.h"

#include <algorithm>
#include <cstring>

namespace {

// The render option is a bit number, turned into a mask here.
constexpr std::uint8_t OptionNoTransparency = 1 << RenderNoTransparency;

// Material, colour-map and normal-map codes: what changes from subset to subset.
const TEffectCodes SubsetCodes = EffectCodes({32, 33, 34, 35, 36, 54, 55});

// In the mirror's pass, the texels it leaves open: a triangle that can reach
// none of them shows nowhere.
const TOpenedTexels* MirrorOpenedTexels() {
    return GameEngine && GameEngine->EnvMirror ? GameEngine->EnvMirror->OpenedTexels() : nullptr;
}

bool NoTransparency() {
    return GameEngine && (GameEngine->RenderOptions & OptionNoTransparency);
}

// What a pass draws of a subset of that alpha (Blend: the additive drawing).
bool PassDraws(int pass, float alpha, bool blend, bool noTransparency, bool& skipped) {
    // Sorts subsets by alpha. Without blending, alpha 0.5 is put off in pass 0 with skipped set,
    // which is what makes the caller run pass 1, and is drawn there; alpha 1 is drawn in pass 0
    // and left out of pass 1. With transparency switched off everything is drawn in pass 0 and
    // nothing is marked.
    if (pass == 0) {
        if (noTransparency || alpha >= 1.0f) return true;
        skipped = true;
        return false;
    }
    return blend || alpha != 1.0f;
}

// The effect kinds whose vertex programs put the position through the
// world-view-projection parameter alone (vlights.fx, lights.fx, pmap.fx):
// their clip transform is known, so their back faces can be left out.
bool PlainClipTransform(std::uint8_t kind) {
    return kind >= 1 && kind <= 4;
}

}  // namespace

bool MeshBoundingBox(ID3DXMesh* mesh, TBoundingBox& box) {
    void* data = nullptr;
    if (!mesh || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)) || !data) return false;
    D3DXVECTOR3 min, max;
    // The positions are read from the start of each vertex, stepping by the vertex size, so the
    // format must begin with the position. On failure the box keeps its old values.
    const bool ok = SUCCEEDED(D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(data),
                                                     mesh->GetNumVertices(),
                                                     mesh->GetNumBytesPerVertex(), &min, &max));
    mesh->UnlockVertexBuffer();
    if (ok) {
        box.Min = min;
        box.Max = max;
    }
    return ok;
}

TD3DMesh::TD3DMesh() = default;

TD3DMesh::~TD3DMesh() {
    // Both calls are needed: this one frees the state blocks and the tangent declaration, which
    // Clear does not touch, and Clear frees the source data.
    InvalidateDeviceObjects();
    Clear();
}

HRESULT TD3DMesh::LoadSource(const std::string& name) {
    IDirect3DDevice9* device = EngineDevice();
    if (!device) return E_FAIL;
    const std::string path =
        name.find('\\') == std::string::npos ? ProgramFolder + "\\Data\\" + name : name;
    ID3DXBuffer* effects = nullptr;
    DWORD count = 0;
    HRESULT hr = E_FAIL;
    if (FileExists(path)) {
        // System memory keeps the source alive over a device reset, so the draw copy can be made
        // from it again.
        hr = D3DXLoadMeshFromXA(ResolvePath(path).c_str(), D3DXMESH_SYSTEMMEM, device, &Adjacency,
                                &MaterialBuffer, &effects, &count, &SourceMesh);
    } else {
        TPakLocation where;
        if (GameEngine->FindInPak(name, &where) < 0) return E_FAIL;
        const QByteArray bytes = ReadPakRecord(where);
        hr = D3DXLoadMeshFromXInMemory(bytes.constData(), DWORD(bytes.size()), D3DXMESH_SYSTEMMEM,
                                       device, &Adjacency, &MaterialBuffer, &effects, &count,
                                       &SourceMesh);
    }
    ReleaseAndClear(effects);
    // The count is taken over only from a successful load, so it never exceeds the records in
    // MaterialBuffer.
    NumMaterials = SUCCEEDED(hr) ? count : 0;
    return hr;
}

HRESULT TD3DMesh::Load(const std::string& name, std::uint16_t options, float detail) {
    RecordStateBlocks();
    FileName = name.substr(0, 255);
    const HRESULT hr = LoadSource(name);
    if (FAILED(hr) || !SourceMesh) {
        Clear();
        // A call that succeeds without giving a mesh is reported as a failure too.
        return FAILED(hr) ? hr : E_FAIL;
    }
    AfterLoad(options, detail);
    if (!GenerateAdjacency()) {
        Clear();
        return hr;
    }
    // Nothing reads it after the load (the X writer takes none), and it
    // weighs 12 bytes a face for as long as the model lives.
    ReleaseAndClear(Adjacency);
    // Has to come before BuildSubsetOrder, which sorts the texture names collected here.
    BuildMaterialTables();
    BuildSubsetOrder();
    return hr;
}

// The variant for a mesh inside an X hierarchy. No subset order is built, so its subsets are drawn
// by rising number, and the loader's adjacency is dropped at once.
HRESULT TD3DMesh::LoadFromXof(ID3DXFileData* data, std::uint16_t options, float detail) {
    RecordStateBlocks();
    IDirect3DDevice9* device = EngineDevice();
    if (!device) return E_FAIL;
    ID3DXBuffer* effects = nullptr;
    DWORD count = 0;
    const HRESULT hr = D3DXLoadMeshFromXof(data, D3DXMESH_SYSTEMMEM, device, &Adjacency,
                                           &MaterialBuffer, &effects, &count, &SourceMesh);
    ReleaseAndClear(effects);
    if (FAILED(hr) || !SourceMesh) {
        Clear();
        return FAILED(hr) ? hr : E_FAIL;
    }
    NumMaterials = count;
    ReleaseAndClear(Adjacency);
    AfterLoad(options, detail);
    BuildMaterialTables();
    return hr;
}

void TD3DMesh::AfterLoad(std::uint16_t options, float detail) {
    CleanOptions = options;
    HasTransparent = false;
    // A ratio of 0.05 becomes 0.1 and 3 becomes 1, so the mesh is never reduced to nothing nor
    // asked for more than the source has.
    Detail = std::clamp(detail, 0.1f, 1.0f);
    // The source is cleaned at full ratio; the reduction by Detail is left to the draw copy, so a
    // lowered detail can be raised again.
    if (options != 0) CleanMesh(SourceMesh, options, 1.0f);
}

bool TD3DMesh::GenerateAdjacency() {
    ReleaseAndClear(Adjacency);
    if (!SourceMesh) return false;
    // Three neighbours of 4 bytes for each face.
    if (FAILED(D3DXCreateBuffer(SourceMesh->GetNumFaces() * 3 * 4, &Adjacency)) || !Adjacency)
        return false;
    // With an epsilon of 0, vertices count as shared only where their positions coincide.
    if (FAILED(SourceMesh->GenerateAdjacency(0.0f,
                                             static_cast<DWORD*>(Adjacency->GetBufferPointer())))) {
        ReleaseAndClear(Adjacency);
        return false;
    }
    return true;
}

// Fills three arrays that run in parallel, indexed by subset number: material, texture name and
// texture index.
void TD3DMesh::BuildMaterialTables() {
    Materials.clear();
    TextureNames.clear();
    TextureIndices.clear();
    const auto* records = MaterialBuffer
                              ? static_cast<const D3DXMATERIAL*>(MaterialBuffer->GetBufferPointer())
                              : nullptr;
    // Without records the count goes to 0 as well, and the draw loops, which are bounded by it,
    // then draw nothing.
    if (!records) NumMaterials = 0;
    for (std::uint32_t i = 0; i < NumMaterials; ++i) {
        D3DMATERIAL9 m = records[i].MatD3D;
        // X file materials carry no ambient colour, so without this copy the ambient light would
        // add nothing to the mesh.
        m.Ambient = m.Diffuse;
        Materials.push_back(m);
        std::string texture;
        // -1 marks a subset without a texture; drawing and SetSubsetTexture both test for a
        // negative index.
        std::int32_t index = -1;
        if (records[i].pTextureFilename && records[i].pTextureFilename[0]) {
            texture = std::string(records[i].pTextureFilename).substr(0, 255);
            index = GameEngine ? GameEngine->LoadTexture(texture, false, 0) : -1;
        }
        TextureNames.push_back(texture);
        TextureIndices.push_back(index);
    }
}

void TD3DMesh::BuildSubsetOrder() {
    SubsetOrder.clear();
    if (TextureNames.empty()) return;
    // Sorted on a copy, because TextureNames must stay in subset order, parallel to Materials.
    // Ordering the draws by texture name puts subsets with the same texture next to each other.
    TShortStringArray names = TextureNames;
    SortStringIndex(names, SubsetOrder, 0, std::int32_t(names.size()) - 1, true, true);
}

void TD3DMesh::ReleaseStateBlocks() {
    ReleaseAndClear(TextureStates);
    ReleaseAndClear(SavedStates);
}

void TD3DMesh::RecordStateBlocks() {
    ReleaseStateBlocks();
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return;
    // The texture states of a fixed-function draw.
    if (SUCCEEDED(d->BeginStateBlock())) {
        // The calls between BeginStateBlock and EndStateBlock are recorded, not carried out. This
        // test rejects pixels with an alpha below 8 of 255, which cuts out the clear parts of a
        // texture.
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        d->SetRenderState(D3DRS_ALPHAREF, 8);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        for (DWORD stage = 0; stage < 3; ++stage) {
            d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
            d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
        }
        // A block that could not be recorded stays null, and drawing then goes on without it.
        if (FAILED(d->EndStateBlock(&TextureStates))) TextureStates = nullptr;
    }
    // Every state a draw changes, captured before and applied after it; the
    // values recorded here are never applied.
    if (SUCCEEDED(d->BeginStateBlock())) {
        // Setting a state to its present value is just a way to put it on the block's list.
        // Capture and Apply work on listed states alone, so a state missing here is not given back
        // after a draw.
        for (D3DRENDERSTATETYPE s :
             {D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,
              D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZWRITEENABLE, D3DRS_DIFFUSEMATERIALSOURCE}) {
            DWORD v = 0;
            d->GetRenderState(s, &v);
            d->SetRenderState(s, v);
        }
        auto keep = [d](DWORD stage, D3DTEXTURESTAGESTATETYPE t) {
            DWORD v = 0;
            d->GetTextureStageState(stage, t, &v);
            d->SetTextureStageState(stage, t, v);
        };
        for (DWORD stage = 0; stage < 3; ++stage) {
            keep(stage, D3DTSS_ALPHAARG1);
            keep(stage, D3DTSS_ALPHAARG2);
        }
        for (D3DTEXTURESTAGESTATETYPE t : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                           D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_TEXCOORDINDEX})
            keep(0, t);
        for (D3DTEXTURESTAGESTATETYPE t :
             {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_TEXCOORDINDEX, D3DTSS_COLOROP})
            keep(1, t);
        for (D3DTEXTURESTAGESTATETYPE t : {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_TEXCOORDINDEX})
            keep(2, t);
        if (FAILED(d->EndStateBlock(&SavedStates))) SavedStates = nullptr;
    }
}

bool TD3DMesh::CreateDrawMesh() {
    // Facing draws from Mesh, so it is released wherever Mesh is replaced or dropped.
    Facing.Release();
    ReleaseAndClear(Mesh);
    IDirect3DDevice9* d = EngineDevice();
    if (!SourceMesh || !d) return false;
    // Options 0 places the clone in the default pool, which Direct3D requires to be released
    // before a device reset; hence InvalidateDeviceObjects. The clone has the source's plain
    // layout, so callers that had tangents must add them again.
    if (FAILED(SourceMesh->CloneMeshFVF(0, SourceMesh->GetFVF(), d, &Mesh)) || !Mesh) {
        Mesh = nullptr;
        return false;
    }
    // Works on the copy, leaving the source at full detail.
    if (Detail < 1.0f) CleanMesh(Mesh, CleanOptions, Detail);
    return true;
}

HRESULT TD3DMesh::RestoreDeviceObjects() {
    if (CreateDrawMesh()) {
        RecordStateBlocks();
        if (HasTangents) {
            // The flag survives InvalidateDeviceObjects as a note that tangents were wanted. It is
            // cleared here because SetTangents returns at once when the flag already matches the
            // request.
            HasTangents = false;
            SetTangents(true);
        }
    }
    return S_OK;
}

// Drops what belongs to the device. SourceMesh, the material tables and HasTangents stay, as
// RestoreDeviceObjects builds on them.
HRESULT TD3DMesh::InvalidateDeviceObjects() {
    Facing.Release();
    ReleaseAndClear(Mesh);
    ReleaseStateBlocks();
    ReleaseAndClear(TangentDecl);
    return S_OK;
}

bool TD3DMesh::BuildTangentCopy() {
    IDirect3DDevice9* d = EngineDevice();
    IDirect3DVertexDeclaration9* decl = nullptr;
    if (!d || FAILED(d->CreateVertexDeclaration(TangentVertexElements, &decl)) || !decl)
        return false;
    ID3DXMesh* copy = nullptr;
    // The declaration and the clone are both made before the old ones are given up, so a failure
    // leaves Mesh and TangentDecl as they were.
    if (FAILED(Mesh->CloneMesh(0, TangentVertexElements, d, &copy)) || !copy) {
        decl->Release();
        return false;
    }
    ReleaseAndClear(TangentDecl);
    TangentDecl = decl;
    Facing.Release();
    Mesh->Release();
    Mesh = copy;
    // The ratio is 1 because the clone comes from a draw mesh that has already been reduced to
    // Detail; using Detail here would reduce it twice.
    if (CleanOptions != 0) CleanMesh(Mesh, CleanOptions, 1.0f);
    // Comes after the cleaning, so that the tangents are computed for the final vertices and
    // faces.
    ComputeMeshTangents(Mesh, TangentWork[0], TangentWork[1], TangentWork[2]);
    HasTangents = true;
    return true;
}

bool TD3DMesh::SetTangents(bool on) {
    // Needs the draw mesh, so it fails before RestoreDeviceObjects has made one.
    if (!Mesh) return false;
    if (on == HasTangents) return true;
    for (TVectorarray& a : TangentWork) a.clear();
    D3DCAPS9 caps{};
    IDirect3DDevice9* d = EngineDevice();
    if (d) d->GetDeviceCaps(&caps);
    const DWORD needed = D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X;
    // A device lacking either texture operation is treated like a request to switch tangents off,
    // and the call still returns true. Check HasTangents to learn whether they are really there.
    if (!on || (caps.TextureOpCaps & needed) != needed) {
        // Goes back to the plain vertex layout by cloning the source again.
        if (HasTangents) CreateDrawMesh();
        HasTangents = false;
        ReleaseAndClear(TangentDecl);
        return true;
    }
    return BuildTangentCopy();
}

bool TD3DMesh::SetScale(const D3DVECTOR& factor) {
    // Multiplies the source's vertices in place, so factors add up over calls: 2 and then 1.5
    // leave the mesh at 3 times its size.
    if (!SourceMesh || !ScaleMesh(SourceMesh, factor)) return false;
    Scale = factor;
    CreateDrawMesh();
    // CreateDrawMesh has just made a copy without tangents while the flag still asks for them.
    if (HasTangents && Mesh) BuildTangentCopy();
    return true;
}

bool TD3DMesh::SetDetail(float ratio) {
    Detail = std::clamp(ratio, 0.1f, 1.0f);
    // The ratio is already stored at this point, so even without a source it applies to the next
    // draw copy made.
    if (!SourceMesh || !CreateDrawMesh()) return false;
    if (HasTangents) BuildTangentCopy();
    return true;
}

// Adds a reference that the caller has to release; null without a draw mesh.
ID3DXMesh* TD3DMesh::GetMesh() {
    if (Mesh) Mesh->AddRef();
    return Mesh;
}

void TD3DMesh::SetSubsetTexture(std::int32_t texture, std::int32_t subset) {
    // An index without a texture behind it changes nothing; past this test it can be used on the
    // engine's texture list.
    if (!EngineTexture(texture)) return;
    const std::string name = ExtractFileName(GameEngine->Textures[std::size_t(texture)]->GetName());
    auto set = [&](std::size_t s) {
        TextureIndices[s] = texture;
        TextureNames[s] = name;
    };
    // A subset in range is set whether or not it had a texture. With -1 the texture replaces those
    // already present, and untextured subsets stay bare. Other values are ignored.
    if (subset >= 0 && std::size_t(subset) < TextureIndices.size()) {
        set(std::size_t(subset));
    } else if (subset == -1) {
        for (std::size_t s = 0; s < TextureIndices.size(); ++s)
            if (TextureIndices[s] >= 0) set(s);
    }
}

bool TD3DMesh::SaveToFile(const std::string& name) {
    IDirect3DDevice9* d = EngineDevice();
    if (!SourceMesh || !d) return false;
    if (Materials.size() > 1001) return false;
    ID3DXMesh* copy = nullptr;
    // Works on a copy, since undoing the scale on the source itself would change the model in use.
    if (FAILED(SourceMesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, SourceMesh->GetFVF(), d, &copy)) ||
        !copy)
        return false;
    auto inverse = [](float f) { return f != 0 ? 1.0f / f : 0.0f; };
    // Takes the stored factor out again: a Scale of 2 is multiplied by 0.5. A component of 0 has
    // no inverse and stays 0.
    ScaleMesh(copy, D3DXVECTOR3(inverse(Scale.x), inverse(Scale.y), inverse(Scale.z)));
    std::vector<D3DXMATERIAL> records(Materials.size());
    for (std::size_t i = 0; i < Materials.size(); ++i) {
        records[i].MatD3D = Materials[i];
        // The records only point into TextureNames, which must not change until the file is
        // written. The cast is needed because D3DXMATERIAL holds a non-const pointer.
        records[i].pTextureFilename =
            TextureNames[i].empty() ? nullptr : const_cast<char*>(TextureNames[i].c_str());
    }
    const HRESULT hr = D3DXSaveMeshToXA(
        ResolvePath(name).c_str(), copy,
        Adjacency ? static_cast<const DWORD*>(Adjacency->GetBufferPointer()) : nullptr,
        records.empty() ? nullptr : records.data(), nullptr, DWORD(records.size()),
        D3DXF_FILEFORMAT_BINARY);
    copy->Release();
    return SUCCEEDED(hr);
}

// Drops the loaded data and leaves the mesh ready for another load. The state blocks and
// TangentDecl are left to InvalidateDeviceObjects.
void TD3DMesh::Clear() {
    Facing.Release();
    ReleaseAndClear(SourceMesh);
    ReleaseAndClear(Mesh);
    ReleaseAndClear(Adjacency);
    ReleaseAndClear(MaterialBuffer);
    Materials.clear();
    TextureNames.clear();
    TextureIndices.clear();
    SubsetOrder.clear();
    for (TVectorarray& a : TangentWork) a.clear();
    NumMaterials = 0;
}

// ---- Drawing ----------------------------------------------------------------------

void TD3DMesh::BindTextures(std::int32_t first, std::int32_t cubeMap, std::int32_t secondTexture) {
    IDirect3DDevice9* d = EngineDevice();
    // The next free stage. With first, second and cube map given, they take stages 0, 1 and 2;
    // first and cube map take 0 and 1; a cube map alone takes 0, and a second texture without a
    // first is then ignored.
    DWORD next = 0;
    if (first >= 0) {
        d->SetTexture(0, EngineTexture(first));
        next = 1;
    }
    if (cubeMap >= 0) {
        if (first >= 0 && secondTexture >= 0) {
            d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            d->SetTexture(1, EngineTexture(secondTexture));
            next = 2;
        } else {
            // Empties the stage after the cube map, so that a texture left there by an earlier
            // draw is not mixed in.
            d->SetTexture(first >= 0 ? 2 : 1, nullptr);
        }
        d->SetTexture(next, EngineCubeMap(cubeMap));
        // The mesh needs no coordinates for the cube map: the pipeline generates the reflection
        // vector per vertex, and three components are passed on for the cube lookup. The result is
        // multiplied with the stage before.
        d->SetTextureStageState(next, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        d->SetTextureStageState(next, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        d->SetTextureStageState(next, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(next, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(next, D3DTSS_COLOROP, D3DTOP_MODULATE);
        return;
    }
    // Also run with no second texture, to clear what an earlier subset may have bound.
    d->SetTexture(next, secondTexture >= 0 ? EngineTexture(secondTexture) : nullptr);
    d->SetTexture(2, nullptr);
}

std::int32_t TD3DMesh::Render(bool blend, std::int32_t texture, std::int32_t cubeMap,
                              std::int32_t normalMap, std::int32_t secondTexture,
                              const D3DMATERIAL9* material, TEffectParams* params) {
    if (!Mesh || !EngineDevice()) return 0;
    // Found out anew for each draw, since a material override can change which subsets are
    // transparent.
    HasTransparent = false;
    if (NoTransparency()) blend = false;
    // With effect parameters the cube map, normal map and second texture arguments are not used;
    // the effect gets its inputs from params.
    if (params) return RenderEffect(blend, texture, material, *params);
    return RenderFixed(blend, texture, cubeMap, normalMap, secondTexture, material);
}

bool TD3DMesh::FacingClip(const D3DXMATRIX* effectWorld, D3DXMATRIX& clip) const {
    TEngine* engine = GameEngine;
    IDirect3DDevice9* d = EngineDevice();
    // False tells the caller to draw whole subsets through the mesh instead of through Facing.
    if (!engine || !d || !engine->FrameShortcuts) return false;
    if (effectWorld) {
        // Direct3D multiplies row vectors, so the order is world, view, projection. An effect's
        // world matrix comes from its parameters, while the fixed-function path reads back the
        // transforms set on the device.
        D3DXMatrixMultiply(&clip, effectWorld, &engine->View);
        D3DXMatrixMultiply(&clip, &clip, &engine->Projection);
    } else {
        D3DXMATRIX world, view, projection;
        d->GetTransform(D3DTS_WORLD, &world);
        d->GetTransform(D3DTS_VIEW, &view);
        d->GetTransform(D3DTS_PROJECTION, &projection);
        D3DXMatrixMultiply(&clip, &world, &view);
        D3DXMatrixMultiply(&clip, &clip, &projection);
    }
    return true;
}

std::int32_t TD3DMesh::RenderFixed(bool blend, std::int32_t texture, std::int32_t cubeMap,
                                   std::int32_t normalMap, std::int32_t secondTexture,
                                   const D3DMATERIAL9* material) {
    IDirect3DDevice9* d = EngineDevice();
    const bool noTransparency = NoTransparency();
    // Must come before any state is changed, the Apply on the next line included, or the restore
    // at the end would bring back the mesh's own states.
    if (SavedStates) SavedStates->Capture();
    if (TextureStates) TextureStates->Apply();
    if (blend) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // Additive drawing: source and target are summed, and depth is not written. Setting
        // HasTransparent here makes pass 1 run whatever the alphas are.
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        HasTransparent = true;
    }
    const bool anyMap = texture >= 0 || cubeMap >= 0 || normalMap >= 0 || secondTexture >= 0;
    D3DXMATRIX clip;
    const bool lists = FacingClip(nullptr, clip);
    const TOpenedTexels* opened = MirrorOpenedTexels();
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 has looked at the subsets by now, so an unset flag means nothing was put off.
        if (pass == 1 && !HasTransparent) break;
        if (!blend) {
            if (pass == 0) {
                d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            } else {
                d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                // Takes the alpha from material times texture and blends it over the target, so a
                // material alpha of 0.5 halves the texture's opacity.
                d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
                d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
                d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
                d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            }
        }
        d->SetTexture(0, nullptr);
        // An override texture is the same for all subsets, so it is bound once. The flag starts
        // afresh in each pass because stage 0 has just been emptied.
        bool overrideBound = false;
        const auto draw = [&](std::uint32_t s) {
            // An override material also supplies the alpha, so all subsets then fall into the same
            // pass.
            const D3DMATERIAL9& m = material ? *material : Materials[s];
            bool skipped = false;
            if (!PassDraws(pass, m.Diffuse.a, blend, noTransparency, skipped)) {
                if (skipped) HasTransparent = true;
                return;
            }
            d->SetMaterial(&m);
            if (TextureIndices[s] < 0 && !anyMap) {
                d->SetTexture(0, nullptr);
            } else if (texture >= 0) {
                if (!overrideBound) BindTextures(texture, cubeMap, secondTexture);
                overrideBound = true;
            } else {
                BindTextures(TextureIndices[s], cubeMap, secondTexture);
            }
            if (TangentDecl) d->SetVertexDeclaration(TangentDecl);
            if (lists)
                Facing.DrawSubset(d, Mesh, s, clip, opened);
            else
                Mesh->DrawSubset(s);
        };
        if (!SubsetOrder.empty()) {
            // Numbers outside the material table are skipped, as draw indexes Materials and
            // TextureIndices with them.
            for (std::int32_t s : SubsetOrder)
                if (s >= 0 && std::uint32_t(s) < NumMaterials) draw(std::uint32_t(s));
        } else {
            for (std::uint32_t s = 0; s < NumMaterials; ++s) draw(s);
        }
    }
    if (SavedStates) SavedStates->Apply();
    // The source's full vertex count, whatever the detail or the number of subsets drawn.
    return std::int32_t(SourceMesh ? SourceMesh->GetNumVertices() : 0);
}

std::int32_t TD3DMesh::RenderEffect(bool blend, std::int32_t texture, const D3DMATERIAL9* material,
                                    TEffectParams& params) {
    IDirect3DDevice9* d = EngineDevice();
    TEffectFile* file = EffectFileAt(*GameEngine, params.EffectIndex);
    ID3DXEffect* fx = file ? file->Effect : nullptr;
    // Without a loaded effect nothing is drawn and 0 is returned; there is no fallback to the
    // fixed-function path.
    if (!fx) return 0;
    const bool noTransparency = NoTransparency();
    // The transparent technique is found by name: "Lit" would pair with "LitTrans". An effect
    // without one uses the plain technique for both passes.
    const std::string plain = params.Technique, trans = plain + "Trans";
    const bool hasTrans = fx->GetTechniqueByName(trans.c_str()) != nullptr;
    TArrEffectParam subsetTable;
    file->GetParamsOfCodes(SubsetCodes, subsetTable);
    // Binds the whole parameter set once; within the loop the smaller subsetTable is enough, as
    // just the material and maps differ between subsets.
    BindEffectParams(*GameEngine, &params, nullptr, false);
    D3DXMATRIX clip;
    // The triangle lists need the exact clip transform, which is known only for these effect
    // kinds. The others draw whole subsets.
    const bool lists = PlainClipTransform(file->GetKind()) && FacingClip(&params.World, clip);
    const TOpenedTexels* opened = MirrorOpenedTexels();
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !HasTransparent) break;
        const std::string& name = pass == 0 && !blend ? plain : (hasTrans ? trans : plain);
        D3DXHANDLE technique = fx->GetTechniqueByName(name.c_str());
        const bool techniqueSet = technique && SUCCEEDED(fx->SetTechnique(technique));
        UINT passes = 0;
        // A failed Begin must not be matched by End, so the pass is left out altogether.
        if (FAILED(fx->Begin(&passes, 0))) continue;
        const auto draw = [&](std::uint32_t s) {
            const D3DMATERIAL9& m = material ? *material : Materials[s];
            bool skipped = false;
            // Blend is passed as false: here blending merely selects the transparent technique,
            // and the subsets are still divided between the passes by alpha.
            if (!PassDraws(pass, m.Diffuse.a, false, noTransparency, skipped)) {
                if (skipped) HasTransparent = true;
                return;
            }
            // The effect may have gone with a device reset in between.
            if (!EffectFileAt(*GameEngine, params.EffectIndex)) return;
            params.TextureIndex = texture >= 0 ? texture : TextureIndices[s];
            params.Material = m;
            // Done before BeginPass, which sends the values to the device; set between BeginPass
            // and EndPass they would need a CommitChanges call.
            BindEffectParams(*GameEngine, &params, &subsetTable, false);
            if (TangentDecl) d->SetVertexDeclaration(TangentDecl);
            // Tested this late so that pass 0 still notes transparent subsets when its technique
            // could not be set, and pass 1 gets its turn.
            if (!techniqueSet) return;
            for (UINT p = 0; p < passes; ++p) {
                // A pass that did not begin must not reach EndPass.
                if (FAILED(fx->BeginPass(p))) continue;
                if (lists)
                    Facing.DrawSubset(d, Mesh, s, clip, opened);
                else
                    Mesh->DrawSubset(s);
                fx->EndPass();
            }
        };
        if (!SubsetOrder.empty()) {
            for (std::int32_t s : SubsetOrder)
                if (s >= 0 && std::uint32_t(s) < NumMaterials) draw(std::uint32_t(s));
        } else {
            for (std::uint32_t s = 0; s < NumMaterials; ++s) draw(s);
        }
        fx->End();
    }
    return std::int32_t(SourceMesh ? SourceMesh->GetNumVertices() : 0);
}
