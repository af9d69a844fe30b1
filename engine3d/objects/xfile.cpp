// The model resource and its frame tree.
#include "engine3d/objects/models.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/pakread.h"
#include "engine3d/objects/treemesh.h"
#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/d3dx9xof.h"
#include "platform/d3dx/meshhelpers.h"

#include <QByteArray>

namespace {

// Pre-order over a frame, its first child's subtree and its sibling chain,
// without recursion (a chain may be long). Visit returns false to stop; it
// may replace the frame the walk goes on from.
template <class Visit>
bool Walk(TD3DFrame* start, Visit&& visit) {
    // The sibling is pushed before the child, so the child's subtree is popped first. For a root
    // with children A and B, where A has a child C, the order is root, A, C, B. The start frame's
    // own siblings are walked too.
    std::vector<TD3DFrame*> pending{start};
    while (!pending.empty()) {
        TD3DFrame* f = pending.back();
        pending.pop_back();
        if (!f) continue;
        if (!visit(f)) return false;
        // The links are read after the visit, so a visitor that sets the frame to null ends this
        // branch, its sibling chain included, while the frames already pending are still visited.
        if (!f) continue;
        pending.push_back(f->NextSibling);
        pending.push_back(f->FirstChild);
    }
    return true;
}

// Keeps a scale component of 0 from turning the factor into an infinity or NaN that would be
// multiplied into the vertices.
float SafeDivide(float a, float b) {
    return b == 0 ? 0.0f : a / b;
}

// An exact comparison: its callers use it to skip a scaling that would change nothing but still
// rebuild the draw meshes.
bool IsOne(const D3DVECTOR& v) {
    return v.x == 1 && v.y == 1 && v.z == 1;
}

// The first GetName call asks for the size, terminator included, and the second fills the string.
// Cutting at the first zero byte then drops the terminator. An unnamed object or a failed call
// gives an empty name.
std::string DataName(ID3DXFileData* data) {
    SIZE_T size = 0;
    if (FAILED(data->GetName(nullptr, &size)) || size == 0) return {};
    std::string name(size, '\0');
    if (FAILED(data->GetName(name.data(), &size))) return {};
    name.resize(std::strlen(name.c_str()));
    return name;
}

}  // namespace

// ---- Frames -------------------------------------------------------------------

TD3DFrame::~TD3DFrame() {
    // Must run before FreeChildren, while the meshes and links the walk follows still exist.
    InvalidateDeviceObjects();
    FreeChildren();
}

// Frees more than the children: the frame's own two meshes and its following siblings go as well.
// To delete one frame out of a chain, unlink it and clear its NextSibling first.
HRESULT TD3DFrame::FreeChildren() {
    delete Mesh;
    Mesh = nullptr;
    delete SkinnedMesh;
    SkinnedMesh = nullptr;
    // Each frame taken off its links before it is freed, so that no
    // destructor recurses along a chain.
    std::vector<TD3DFrame*> pending{FirstChild, NextSibling};
    FirstChild = NextSibling = nullptr;
    while (!pending.empty()) {
        TD3DFrame* f = pending.back();
        pending.pop_back();
        if (!f) continue;
        pending.push_back(f->FirstChild);
        pending.push_back(f->NextSibling);
        // With its links cleared, the frame's destructor finds just its own meshes to free, so the
        // nesting stays one level deep however long the chain is.
        f->FirstChild = f->NextSibling = nullptr;
        delete f;
    }
    return 0;
}

HRESULT TD3DFrame::RestoreDeviceObjects() {
    Walk(this, [](TD3DFrame* f) {
        if (f->Mesh) f->Mesh->RestoreDeviceObjects();
        if (f->SkinnedMesh) f->SkinnedMesh->RestoreDeviceObjects();
        return true;
    });
    return 0;
}

HRESULT TD3DFrame::InvalidateDeviceObjects() {
    Walk(this, [](TD3DFrame* f) {
        if (f->Mesh) f->Mesh->InvalidateDeviceObjects();
        if (f->SkinnedMesh) f->SkinnedMesh->InvalidateDeviceObjects();
        return true;
    });
    return 0;
}

// Sums what the meshes return. A frame's skinned mesh goes before its plain one and is given the
// texture and effect parameters alone; blending, the other maps and the material override do not
// reach it.
std::int32_t TD3DFrame::Render(bool blend, std::int32_t texture, std::int32_t cubeMap,
                               std::int32_t normalMap, std::int32_t secondTexture,
                               const D3DMATERIAL9* material, TEffectParams* params) {
    std::int32_t sum = 0;
    Walk(this, [&](TD3DFrame* f) {
        if (f->SkinnedMesh)
            sum += f->SkinnedMesh->Update(texture, params);
        else if (f->Mesh)
            sum += f->Mesh->Render(blend, texture, cubeMap, normalMap, secondTexture, material,
                                   params);
        return true;
    });
    return sum;
}

// Rescales the vertices of plain meshes. Skinned meshes and the frame matrices keep their values.
void TD3DFrame::Scale(const D3DVECTOR& factor) {
    Walk(this, [&](TD3DFrame* f) {
        if (f->Mesh) f->Mesh->SetScale(factor);
        return true;
    });
}

bool TD3DFrame::HasTransparency() {
    // The visitor stops the walk at the first transparent mesh, and the negation turns that early
    // stop into true. The flag is set while a mesh is drawn, so before the first Render the answer
    // is false.
    return !Walk(this, [](TD3DFrame* f) { return !(f->Mesh && f->Mesh->HasTransparent); });
}

std::int32_t TD3DFrame::IntersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                                     bool& hit, float& u, float& v, float& distance) {
    // Stays -1 when no frame has a mesh. Otherwise it holds the result of the last mesh tested,
    // and a result of 0 ends the walk.
    std::int32_t result = -1;
    Walk(this, [&](TD3DFrame* f) {
        ID3DXMesh* mesh = f->Mesh          ? f->Mesh->Mesh
                          : f->SkinnedMesh ? f->SkinnedMesh->CombinedMesh
                                           : nullptr;
        if (!mesh) return true;
        result = IntersectMesh(mesh, origin, direction, hit, u, v, distance);
        return result != 0;
    });
    return result;
}

bool TD3DFrame::SetTangents(bool on) {
    // Frames without a plain mesh count as success; the first mesh that refuses ends the walk, and
    // the frames after it are not asked.
    return Walk(this, [on](TD3DFrame* f) { return !f->Mesh || f->Mesh->SetTangents(on); });
}

void TD3DFrame::RebuildMeshDetail(float ratio) {
    Walk(this, [ratio](TD3DFrame* f) {
        if (f->Mesh) f->Mesh->SetDetail(ratio);
        return true;
    });
}

// The match is exact, and with duplicate names the first frame in walk order wins. Null when there
// is none.
TD3DFrame* TD3DFrame::FindFrame(const std::string& name) {
    TD3DFrame* found = nullptr;
    Walk(this, [&](TD3DFrame* f) {
        if (f->Name == name) found = f;
        return !found;
    });
    return found;
}

bool TD3DFrame::ForEachFrame(const std::function<void(TD3DFrame*& frame)>& visitor) {
    Walk(this, [&](TD3DFrame*& f) {
        visitor(f);
        return true;
    });
    return true;
}

// Writes this frame's own mesh, the plain one first; children and siblings are not saved.
bool TD3DFrame::SaveToFile(const std::string& name) {
    if (Mesh) return Mesh->SaveToFile(name);
    return SkinnedMesh && SkinnedMesh->SaveToFile(name);
}

void TD3DFrame::SetTexture(std::int32_t texture, std::int32_t subset) {
    Walk(this, [&](TD3DFrame* f) {
        if (f->Mesh) f->Mesh->SetSubsetTexture(texture, subset);
        return true;
    });
}

// ---- The model ------------------------------------------------------------------

TXFile::TXFile(const std::string& name, const D3DVECTOR& initialScale, std::uint8_t mode,
               std::uint16_t meshOptions, float meshDetail)
    : TRefObject(name),
      Root(new TD3DFrame()),
      Mode(mode),
      IsSingleMesh(mode == 0),
      MeshOptions(meshOptions),
      MeshDetail(meshDetail),
      InitialScale(initialScale) {
    // The order matters: loading fills the system-memory source meshes, restoring makes the draw
    // copies from them, and the scale is applied last.
    Loaded = SUCCEEDED(Load());
    if (!Loaded) return;
    RestoreDeviceObjects();
    // Goes straight to the frames and leaves CurrentScale alone, so a later SetScale works on top
    // of the initial scale.
    if (!IsOne(InitialScale) && Root) Root->Scale(InitialScale);
}

TXFile::~TXFile() {
    TXFile::InvalidateDeviceObjects();
    delete Root;
    Root = nullptr;
}

// Mode picks the content: 0 one plain mesh in the root, 2 a skinned mesh from the named resource,
// 3 a generated tree, and other values a frame hierarchy. What is created hangs on Root, which
// owns it even when loading fails.
HRESULT TXFile::Load() {
    if (!Root) return E_FAIL;
    Root->Name = "root";
    if (Mode == 3 || Mode == 2) {
        // What the making lets out fails the load; the frame frees the half-built mesh.
        try {
            if (Mode == 3)
                Root->SkinnedMesh = new TD3DTreeMesh();
            else
                Root->SkinnedMesh = new TD3DSkinnedMesh(GetName());
        } catch (const std::exception&) {
            return E_FAIL;
        }
        return Root->SkinnedMesh->InitDeviceObjects();
    }
    if (Mode == 0) {
        Root->Mesh = new TD3DMesh();
        return Root->Mesh->Load(GetName(), MeshOptions, MeshDetail);
    }
    return LoadFrameTree();
}

HRESULT TXFile::LoadFrameTree() {
    ID3DXFile* file = nullptr;
    if (FAILED(D3DXFileCreate(&file)) || !file) return S_OK;
    // The parser has to know the templates before it can enumerate objects of their types.
    if (FAILED(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES))) {
        file->Release();
        return S_OK;
    }
    const std::string path = ProgramFolder + "\\Data\\" + GetName();
    ID3DXFileEnumObject* objects = nullptr;
    QByteArray bytes;  // a pack entry, alive while the enumeration reads it
    HRESULT opened = E_FAIL;
    // A loose file in the data folder takes precedence over a pack entry of the same name.
    if (FileExists(path)) {
        const std::string resolved = ResolvePath(path);
        opened = file->CreateEnumObject(resolved.c_str(), D3DXF_FILELOAD_FROMFILE, &objects);
    } else {
        TPakLocation where;
        if (!GameEngine || GameEngine->FindInPak(GetName(), &where) < 0) {
            // Neither in the data folder nor in the pack: nothing to read.
            file->Release();
            return E_FAIL;
        }
        bytes = ReadPakRecord(where);
        D3DXF_FILELOADMEMORY memory{bytes.constData(), SIZE_T(bytes.size())};
        opened = file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &objects);
    }
    if (SUCCEEDED(opened) && objects) {
        SIZE_T count = 0;
        objects->GetChildren(&count);
        for (SIZE_T i = 0; i < count; ++i) {
            ID3DXFileData* data = nullptr;
            if (FAILED(objects->GetChild(i, &data)) || !data) break;
            // Top-level objects are loaded into Root itself: a mesh outside any frame becomes
            // Root's mesh, and a top-level frame becomes its child.
            const HRESULT hr = LoadFrame(data, Root);
            data->Release();
            if (FAILED(hr)) break;
        }
        objects->Release();
    }
    file->Release();
    // Whatever was read counts: a frame tree is loaded with the frames so far.
    return S_OK;
}

// Recurses through the X objects, with parent as the frame that receives a mesh or matrix. Types
// other than mesh, matrix and frame are passed over and count as success, while a failure travels
// up and ends the enumeration.
HRESULT TXFile::LoadFrame(ID3DXFileData* data, TD3DFrame* parent) {
    GUID type{};
    HRESULT hr = data->GetType(&type);
    if (FAILED(hr)) return hr;
    if (type == TID_D3DRMMesh) {
        LoadMesh(data, parent);
    } else if (type == TID_D3DRMFrameTransformMatrix) {
        SIZE_T size = 0;
        const void* values = nullptr;
        hr = data->Lock(&size, &values);
        if (FAILED(hr)) return hr;
        // A block shorter than a full 4x4 matrix leaves the frame's matrix as it was.
        if (values && size >= sizeof(D3DMATRIX))
            std::memcpy(&parent->Matrix, values, sizeof(D3DMATRIX));
        data->Unlock();
    } else if (type == TID_D3DRMFrame) {
        auto* frame = new TD3DFrame(DataName(data));
        // In front of the parent's children: they end up in reverse file order.
        frame->NextSibling = parent->FirstChild;
        // Linked before its content is read, so a failure further down leaves the frame owned by
        // the tree. File order A, B, C ends as C, B, A.
        parent->FirstChild = frame;
        SIZE_T count = 0;
        data->GetChildren(&count);
        for (SIZE_T i = 0; i < count; ++i) {
            ID3DXFileData* child = nullptr;
            hr = data->GetChild(i, &child);
            if (FAILED(hr) || !child) return FAILED(hr) ? hr : E_FAIL;
            hr = LoadFrame(child, frame);
            child->Release();
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

void TXFile::LoadMesh(ID3DXFileData* data, TD3DFrame* parent) {
    // A second mesh in one frame is dropped.
    if (parent->Mesh) return;
    parent->Mesh = new TD3DMesh();
    parent->Mesh->FileName = DataName(data).substr(0, 255);
    // The result is not passed on, so a mesh that fails to load leaves an empty TD3DMesh in its
    // frame and the rest of the tree still loads. An empty one draws nothing.
    parent->Mesh->LoadFromXof(data, MeshOptions, MeshDetail);
}

HRESULT TXFile::RestoreDeviceObjects() {
    if (Root) Root->RestoreDeviceObjects();
    return 0;
}

HRESULT TXFile::InvalidateDeviceObjects() {
    if (Root) Root->InvalidateDeviceObjects();
    return 0;
}

std::int32_t TXFile::Render(bool blend, std::int32_t texture, std::int32_t cubeMap,
                            std::int32_t normalMap, std::int32_t secondTexture,
                            const D3DMATERIAL9* material, TEffectParams* params) {
    if (!Root) return 0;
    // The rebuild waits for the next draw, so several SetMeshDetail calls between two frames cost
    // one rebuild.
    if (DetailChanged) {
        Root->RebuildMeshDetail(MeshDetail);
        DetailChanged = false;
    }
    return Root->Render(blend, texture, cubeMap, normalMap, secondTexture, material, params);
}

std::int32_t TXFile::IntersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                                  bool& hit, float& u, float& v, float& distance) {
    if (!Root) return -1;
    return Root->IntersectRay(origin, direction, hit, u, v, distance);
}

// The pointer is borrowed, without an added reference: the caller must not release it, nor keep it
// past a scale, detail or device change, which replace the draw mesh.
ID3DXMesh* TXFile::GetRootMesh() const {
    if (!Root) return nullptr;
    if (Root->Mesh) return Root->Mesh->Mesh;
    return Root->SkinnedMesh ? Root->SkinnedMesh->CombinedMesh : nullptr;
}

void TXFile::GetBoundingBox(TBoundingBox& box) const {
    // Reset first, so modes other than 0 and 1, or a root without a mesh, leave the default box.
    // In mode 1 the root frame's mesh alone is measured.
    box = TBoundingBox{};
    if (Mode != 0 && Mode != 1) return;
    MeshBoundingBox(GetRootMesh(), box);
}

bool TXFile::IsTransparent() {
    return Root && Root->HasTransparency();
}

void TXFile::SetScale(const D3DVECTOR& scale) {
    // The meshes are rescaled in place, so they get the ratio from the current to the wanted
    // scale: going from 2 to 3 multiplies by 1.5.
    const TD3DVector factor(SafeDivide(scale.x, CurrentScale.x),
                            SafeDivide(scale.y, CurrentScale.y),
                            SafeDivide(scale.z, CurrentScale.z));
    if (IsOne(factor)) return;
    if (Root) Root->Scale(factor);
    CurrentScale = scale;
}

void TXFile::SetUniformScale(float s) {
    SetScale(D3DVECTOR{s, s, s});
}

void TXFile::GetScale(bool initial, TD3DVector& scale) const {
    scale = initial ? InitialScale : CurrentScale;
}

void TXFile::SetMeshDetail(float ratio) {
    // Non-positive and unchanged ratios are ignored. The value is stored as given; TD3DMesh clamps
    // it to 0.1..1 when it is applied.
    if (ratio <= 0 || ratio == MeshDetail || !Root) return;
    MeshDetail = ratio;
    DetailChanged = true;
}

bool TXFile::SetTangents(bool on) {
    return !Root || Root->SetTangents(on);
}

void TXFile::SetTexture(std::int32_t texture, std::int32_t subset) {
    if (Root) Root->SetTexture(texture, subset);
}

bool TXFile::SaveToFile(const std::string& name) {
    return Root && Root->SaveToFile(name);
}

void TXFile::SetWorldMatrix(const D3DXMATRIX& m) {
    // Without a skinned mesh the call does nothing; the animation setters that follow keep to the
    // same rule.
    if (TD3DSkinnedMesh* s = GetSkinnedMesh()) s->SetWorldMatrix(m);
}

void TXFile::SelectAnimation(std::int32_t track, std::int32_t set) {
    if (TD3DSkinnedMesh* s = GetSkinnedMesh()) s->SelectAnimation(track, set);
}

void TXFile::SetTrackDesc(std::int32_t track, const D3DXTRACK_DESC* desc) {
    if (TD3DSkinnedMesh* s = GetSkinnedMesh()) s->SetTrackDesc(track, desc);
}

void TXFile::SetTrackPosition(std::int32_t track, double position) {
    if (TD3DSkinnedMesh* s = GetSkinnedMesh()) s->SetTrackPosition(track, position);
}

void TXFile::SetPaused(bool paused) {
    if (TD3DSkinnedMesh* s = GetSkinnedMesh()) s->Paused = paused;
}

bool TXFile::GetAnimationInfo(TSMAnimInfo& info) const {
    TD3DSkinnedMesh* s = GetSkinnedMesh();
    // Mode 2 alone reports, so a generated tree (mode 3) gives false. Info is left untouched then.
    if (Mode != 2 || !s || !s->AnimController) return false;
    s->GetAnimationInfo(info);
    return true;
}

double TXFile::GetAnimationProgress(std::int32_t set) const {
    TD3DSkinnedMesh* s = GetSkinnedMesh();
    return Mode == 2 && s ? s->GetAnimationProgress(set) : 0.0;
}

bool TXFile::Save() {
    // Directories in the resource's name are dropped, so the file lands directly in the data
    // folder.
    return SaveToFile(ProgramFolder + "\\Data\\" + ExtractFileName(GetName()));
}
