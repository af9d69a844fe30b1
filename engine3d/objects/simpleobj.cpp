/*
 * Draws, colours and picks simple solids, and builds the cube, sphere and grid on top of them.
 * Everything works on one mesh, whose vertex layout follows the Specular flag. A derived
 * constructor makes the mesh first and then calls SetColor, which converts the layout and writes
 * the colour into each vertex; without a mesh it only sets the material. Render brackets its draw
 * with two state blocks, which have to be recorded again whenever Specular changes. The shadow
 * volume comes from a separate welded copy of the mesh.
 */
#include "engine3d/objects/simpleobj.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/effectparams.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/objectray.h"
#include "engine3d/objects/xmesh.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/meshhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr DWORD GridFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x152

// The colour sits at offset 12 in both the lit and the unlit layout, and SetColor relies on that.
// The lit vertex takes 36 bytes, the unlit one, without a normal, 24.
const D3DVERTEXELEMENT9 LitElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

const D3DVERTEXELEMENT9 UnlitElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

constexpr std::uint8_t OptionNoEffects = 1 << RenderNoEffects;

// 12 bytes of position, 12 of normal, 4 of colour and 8 of texture coordinates make the stride of
// GridFVF. The grid is copied into its buffer as raw bytes and the sphere's locked buffer is read
// through this type, so padding would shift every vertex.
static_assert(sizeof(TSObjGrid::TGridVertex) == 36);

bool HasNormals(ID3DXMesh* mesh) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (!mesh || FAILED(mesh->GetDeclaration(decl))) return false;
    // D3DDECL_END carries stream 0xFF, which ends the walk.
    for (const D3DVERTEXELEMENT9* e = decl; e->Stream != 0xFF; ++e)
        if (e->Usage == D3DDECLUSAGE_NORMAL) return true;
    return false;
}

}  // namespace

// ---- The solid --------------------------------------------------------------------

TSimpleObj::TSimpleObj(std::int32_t index) : TRenderobject(index, 11) {
    DrawGroup = 0;
    SetWireframe(false);
    // Opaque yellow, the same colour as the material set below.
    Colour = 0xFFFFFF00;
    ReleaseAndClear(Mesh);
    SetCurrentMaterial(MaterialFromRGBA(1, 1, 0, 1));
    CreateStateBlocks();
}

TSimpleObj::~TSimpleObj() {
    ReleaseAndClear(Mesh);
    ReleaseAndClear(ShadowMesh);
    ReleaseStateBlocks();
}

void TSimpleObj::ReleaseStateBlocks() {
    ReleaseAndClear(SavedState);
    ReleaseAndClear(DrawState);
}

void TSimpleObj::CreateStateBlocks() {
    ReleaseStateBlocks();
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return;
    for (IDirect3DStateBlock9** block : {&SavedState, &DrawState}) {
        if (FAILED(d->BeginStateBlock())) continue;
        // Recording a null texture clears stage 0 for untextured solids and also makes Capture
        // save the caller's texture.
        d->SetTexture(0, nullptr);
        // The choice is fixed when the block is recorded: the material's diffuse colour when lit,
        // the vertex colour otherwise.
        d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, Specular ? D3DMCS_MATERIAL : D3DMCS_COLOR1);
        if (FAILED(d->EndStateBlock(block))) *block = nullptr;
    }
}

bool TSimpleObj::ConvertVertexFormat() {
    IDirect3DDevice9* d = EngineDevice();
    if (!Mesh || !d) return false;
    const D3DVERTEXELEMENT9* elements = Specular ? LitElements : UnlitElements;
    IDirect3DVertexDeclaration9* decl = nullptr;
    // The declaration is made only to learn whether the device accepts the layout, and is dropped
    // at once.
    if (FAILED(d->CreateVertexDeclaration(elements, &decl)) || !decl) return false;
    decl->Release();
    ID3DXMesh* clone = nullptr;
    if (FAILED(Mesh->CloneMesh(D3DXMESH_MANAGED, elements, d, &clone)) || !clone) return false;
    // The old mesh is released only after the clone exists, so a failure leaves the solid as it
    // was.
    Mesh->Release();
    Mesh = clone;
    return true;
}

void TSimpleObj::SetColor(D3DCOLOR colour) {
    Colour = colour;
    SetCurrentMaterial(MaterialFromColor(colour));
    if (!Mesh || !ConvertVertexFormat()) return;
    void* data = nullptr;
    if (FAILED(Mesh->LockVertexBuffer(0, &data)) || !data) return;
    auto* p = static_cast<std::uint8_t*>(data);
    const DWORD stride = Mesh->GetNumBytesPerVertex();
    // The stride is read after the conversion, as it depends on the layout: the colour of vertex 2
    // lies at byte 2 * 24 + 12 = 60 unlit and at 2 * 36 + 12 = 84 lit.
    for (DWORD i = 0, n = Mesh->GetNumVertices(); i < n; ++i)
        std::memcpy(p + i * stride + 12, &colour, sizeof colour);
    Mesh->UnlockVertexBuffer();
}

void TSimpleObj::ComputeBounds() {
    if (!Mesh) return;
    MeshBoundingBox(Mesh, LocalBox);
    BuildBoundingBoxLines();
    UpdateMatrix();
}

// Returns -1 when the solid is hidden or has no mesh or device, otherwise the vertex count,
// multiplied by the passes when an effect draws: 24 vertices in 2 passes give 48. An effect that
// cannot begin gives 0.
std::int32_t TSimpleObj::Render() {
    IDirect3DDevice9* d = EngineDevice();
    if (!Visible || !Mesh || !d) return -1;
    if (SavedState) SavedState->Capture();
    if (DrawState) DrawState->Apply();
    std::int32_t result = 0;
    const DWORD vertices = Mesh->GetNumVertices();
    const bool effects = !Effects.empty() && !(GameEngine->RenderOptions & OptionNoEffects);
    if (effects) {
        if (!EffectParams.Prepared) PrepareEffectParams();
        BindEffectParams(*GameEngine, &EffectParams, nullptr, false);
        // Only the first effect in the list draws the solid.
        const TEffectFile* file = EffectFileAt(*GameEngine, Effects[0]);
        ID3DXEffect* fx = file ? file->Effect : nullptr;
        D3DXHANDLE technique =
            fx ? fx->GetTechniqueByName(EffectParams.Technique.c_str()) : nullptr;
        UINT passes = 0;
        if (technique && SUCCEEDED(fx->SetTechnique(technique)) &&
            SUCCEEDED(fx->Begin(&passes, 0))) {
            for (UINT i = 0; i < passes; ++i) {
                // EndPass may only follow a BeginPass that succeeded.
                if (FAILED(fx->BeginPass(i))) continue;
                Mesh->DrawSubset(0);
                fx->EndPass();
            }
            fx->End();
            result = std::int32_t(vertices * passes);
        }
    } else {
        d->SetTransform(D3DTS_WORLD, &World);
        d->SetMaterial(&Material);
        // With index -1 the null texture applied by DrawState stays bound.
        if (TextureIndex != -1) d->SetTexture(0, EngineTexture(TextureIndex));
        Mesh->DrawSubset(0);
        result = std::int32_t(vertices);
    }
    if (SavedState) SavedState->Apply();
    return result;
}

bool TSimpleObj::Pick(const D3DVECTOR& origin, const D3DVECTOR& end, float& u, float& v,
                      float& distance, TD3DVector& hitPoint, bool skipBoxTest, bool force) {
    // Stays -1 on every path that reports no hit. The force flag overrides Pickable, but not
    // Visible.
    distance = -1;
    if (!Visible || (!Pickable && !force) || !Mesh) return false;
    // The ray is brought to the mesh, so no vertex has to be transformed. WorldHit later converts
    // the distance found there into the world point and distance.
    const TObjectRay ray = ObjectRay(*this, origin, end);
    if (!skipBoxTest && !RayMeetsLocalBox(*this, ray)) return false;
    // Only the mesh decides: a box hit alone is no hit.
    BOOL hit = FALSE;
    float meshDistance = 0;
    if (FAILED(D3DXIntersect(Mesh, &ray.Origin, &ray.Direction, &hit, nullptr, &u, &v,
                             &meshDistance, nullptr, nullptr)) ||
        !hit)
        return false;
    WorldHit(*this, ray, meshDistance, origin, hitPoint, distance);
    return true;
}

HRESULT TSimpleObj::RestoreMesh() {
    if (FAILED(Restore())) return E_FAIL;
    CreateStateBlocks();
    return 0;
}

HRESULT TSimpleObj::InvalidateMesh() {
    if (FAILED(Release())) return E_FAIL;
    // Direct3D 9 refuses to reset a device while state blocks exist, so they go here and
    // RestoreMesh records them again. The converted meshes are in the managed pool and survive the
    // reset.
    ReleaseStateBlocks();
    return 0;
}

void TSimpleObj::SetSpecular(bool on) {
    // The base call comes first because both the state blocks and the vertex conversion below read
    // Specular.
    TRenderobject::SetSpecular(on);
    CreateStateBlocks();
    // The unlit format carries no normals: the lit one gets them again.
    const bool hadNormals = HasNormals(Mesh);
    // The normals are checked before the conversion, since afterwards a lit mesh always has a
    // normal element, filled or not. A mesh that already had normals keeps them.
    if (ConvertVertexFormat() && on && !hadNormals) D3DXComputeNormals(Mesh, nullptr);
}

bool TSimpleObj::CreateShadowVolume() {
    if (!CastsShadow || !Mesh) return false;
    // The copy is made on the first call and reused afterwards.
    if (!ShadowMesh) {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        if (FAILED(Mesh->GetDeclaration(decl)) ||
            FAILED(Mesh->CloneMesh(D3DXMESH_MANAGED, decl, EngineDevice(), &ShadowMesh)) ||
            !ShadowMesh) {
            ShadowMesh = nullptr;
            // A failed copy switches the shadow off, so later calls return at once and do not try
            // again.
            CastsShadow = false;
            return false;
        }
        // Welded, so that the faces share their edges.
        CleanMesh(ShadowMesh, kCleanWeldAll | 1, 1.0f);
    }
    return BuildShadowVolumes(ShadowMesh);
}

void TSimpleObj::BuildTriMesh() {
    if (Mesh) CreateTriMeshGeom(Mesh);
}

// ---- Cube, sphere and grid ------------------------------------------------------

TSObjCube::TSObjCube(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& rotation,
                     const D3DVECTOR& size, D3DCOLOR colour)
    : TSimpleObj(index) {
    Info.Kind = 11;
    SetPosition(position);
    SetRotation(rotation);
    SetScale(size);
    // The box has edges of length 1 about the origin, so the scale is its size: (2, 1, 3) gives a
    // solid 2 by 1 by 3. Without a device Mesh stays null, which the two calls below tolerate.
    if (IDirect3DDevice9* d = EngineDevice()) D3DXCreateBox(d, 1, 1, 1, &Mesh, nullptr);
    SetColor(colour);
    ComputeBounds();
}

TSObjSphere::TSObjSphere(std::int32_t index, const D3DVECTOR& position, float size, D3DCOLOR colour,
                         std::int32_t slices, std::int32_t stacks)
    : TSimpleObj(index), Slices(slices), Stacks(stacks) {
    Info.Kind = 11;
    SetPosition(position);
    SetUniformScaleV(size);
    // Radius 0.5 makes the diameter 1, so size is the diameter: 4 gives a radius of 2. The counts
    // are tested before the cast to UINT, which would turn a negative one into a huge number.
    if (IDirect3DDevice9* d = EngineDevice();
        d && slices > 0 && stacks > 0 &&
        SUCCEEDED(D3DXCreateSphere(d, 0.5f, UINT(slices), UINT(stacks), &Mesh, nullptr)))
        ComputeSphereTexCoords();
    SetColor(colour);
    ComputeBounds();
}

void TSObjSphere::ComputeSphereTexCoords() {
    IDirect3DDevice9* d = EngineDevice();
    ID3DXMesh* work = nullptr;
    // The D3DX sphere has no texture coordinates, so a clone in GridFVF supplies room for them. If
    // cloning fails the plain sphere stays.
    if (!Mesh || FAILED(Mesh->CloneMeshFVF(D3DXMESH_MANAGED, GridFVF, d, &work)) || !work) return;
    void* data = nullptr;
    if (SUCCEEDED(work->LockVertexBuffer(0, &data)) && data) {
        auto* vertices = static_cast<TSObjGrid::TGridVertex*>(data);
        const float pi = 3.14159265358979f;
        for (DWORD i = 0, n = work->GetNumVertices(); i < n; ++i) {
            const TD3DVector& p = vertices[i].Position;
            const float length = VecLength(p);
            // U follows the angle about the vertical axis, from -0.5 to 0.5: +x gives 0, +z 0.25.
            vertices[i].U = std::atan2(p.z, p.x) / (2 * pi);
            // V runs from 0 at the top through 0.5 at the equator to 1 at the bottom. The clamp
            // keeps rounding from pushing the quotient outside the domain of acos, and a vertex at
            // the origin gets 0 in place of a division by zero.
            vertices[i].V = length > 0 ? std::acos(std::clamp(p.y / length, -1.0f, 1.0f)) / pi : 0;
        }
        work->UnlockVertexBuffer();
    }
    ID3DXMesh* back = nullptr;
    if (SUCCEEDED(work->CloneMeshFVF(D3DXMESH_MANAGED, GridFVF, d, &back)) && back) {
        Mesh->Release();
        Mesh = back;
    }
    work->Release();
}

TSObjGrid::TSObjGrid(std::int32_t index, const D3DVECTOR& position, std::int32_t columns,
                     std::int32_t rows, float sizeX, float sizeZ, D3DCOLOR colour)
    : TSimpleObj(index), Columns(columns), Rows(rows) {
    // Makes CreateShadowVolume return before it copies the mesh.
    CastsShadow = false;
    SetPosition(position);
    BuildGrid(sizeX, sizeZ);
    SetColor(colour);
}

TSObjGrid::~TSObjGrid() {
    Vertices.clear();
    Indices.clear();
}

void TSObjGrid::BuildGrid(float sizeX, float sizeZ) {
    // Also keeps the divisions below from dividing by zero; the grid then has no mesh.
    if (Columns < 1 || Rows < 1) return;
    const float rows = float(Rows), columns = float(Columns);
    // Rows divide the x extent and columns the z extent, with one more vertex than cells each way.
    // Two rows over sizeX 10 put vertices at x -5, 0 and 5, with U 0, 0.25 and 0.5, so the grid
    // spans half the texture.
    for (std::int32_t i = 0; i <= Rows; ++i)
        for (std::int32_t j = 0; j <= Columns; ++j)
            Vertices.push_back({TD3DVector(float(i) * sizeX / rows - sizeX / 2, 0,
                                           float(j) * sizeZ / columns - sizeZ / 2),
                                TD3DVector(0, 0, 1), 0, float(i) / rows * 0.5f,
                                float(j) / columns * 0.5f});
    // Each row of vertices holds w entries, so vertex (i, j) has index i * w + j. With 2 columns w
    // is 3, and the first cell becomes the triangles 1, 3, 0 and 1, 4, 3, which share the edge
    // from 1 to 3.
    const auto w = std::uint32_t(Columns + 1);
    for (std::uint32_t i = 0; i < std::uint32_t(Rows); ++i)
        for (std::uint32_t j = 0; j < std::uint32_t(Columns); ++j)
            Indices.insert(Indices.end(), {i * w + j + 1, (i + 1) * w + j, i * w + j, i * w + j + 1,
                                           (i + 1) * w + j + 1, (i + 1) * w + j});
    VertexCount = std::int32_t(Vertices.size());
    IndexCount = std::int32_t(Indices.size());
    IDirect3DDevice9* d = EngineDevice();
    if (!d ||
        FAILED(D3DXCreateMeshFVF(DWORD(IndexCount / 3), DWORD(VertexCount), D3DXMESH_MANAGED,
                                 GridFVF, d, &Mesh)) ||
        !Mesh) {
        Mesh = nullptr;
        return;
    }
    void* data = nullptr;
    if (SUCCEEDED(Mesh->LockIndexBuffer(0, &data)) && data) {
        auto* out = static_cast<std::uint16_t*>(data);
        // The mesh is made without D3DXMESH_32BIT, so its indices are 16 bits wide and a vertex
        // number must not exceed 65535.
        for (std::size_t k = 0; k < Indices.size(); ++k) out[k] = std::uint16_t(Indices[k]);
        Mesh->UnlockIndexBuffer();
    }
    if (SUCCEEDED(Mesh->LockVertexBuffer(0, &data)) && data) {
        std::memcpy(data, Vertices.data(), Vertices.size() * sizeof(TGridVertex));
        Mesh->UnlockVertexBuffer();
    }
    // The bounds can be taken before the constructor's SetColor, since recolouring leaves the
    // positions alone.
    ComputeBounds();
}
