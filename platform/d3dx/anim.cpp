/*
 * Turns the frame trees of .x files into live frames, meshes, skin data and an animation
 * controller, and writes them back. Loading parses the bytes into a scene, lets a Builder make
 * frames and mesh containers through the caller's allocator, then hands the named frame matrices
 * and the animation keys to a controller. Saving goes the other way, from frames and animation
 * sets to a scene written as one file. The walks share the same links: meshes chained through
 * pNextMeshContainer, children through pFrameFirstChild and then pFrameSibling. A controller
 * writes straight into the frame matrices, so the frames must outlive its use.
 */
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9anim.h"
#include "platform/d3dx/d3dx9animctl.h"
#include "platform/d3dx/meshimpl.h"
#include "platform/d3dx/xfilemodel.h"

namespace {

using namespace d3dx::xfile;

// Bone influences kept per bone, plus software skinning over a vertex layout given as an FVF. The
// bone count is fixed at construction, so pointers to offset matrices stay good as long as the
// object lives.
class SkinInfoImpl final : public ComObject<ID3DXSkinInfo> {
public:
    SkinInfoImpl(DWORD numVertices, DWORD fvf, DWORD numBones) : numVertices_(numVertices), fvf_(fvf), bones_(numBones) {
        for (auto& b : bones_) D3DXMatrixIdentity(&b.offset);
    }

    // Replaces the bone's whole list rather than adding to it; n == 0 empties it and then allows
    // null arrays.
    HRESULT SetBoneInfluence(DWORD bone, DWORD n, const DWORD* vertices, const float* weights) override {
        if (bone >= bones_.size() || (n && (!vertices || !weights))) return D3DERR_INVALIDCALL;
        // Indices are checked before anything is stored, so a refused call leaves the old list
        // intact. GetMaxVertexInfluences and UpdateSkinnedMesh index per-vertex arrays with these
        // values and rely on this check.
        for (DWORD i = 0; i < n; ++i)
            if (vertices[i] >= numVertices_) return D3DERR_INVALIDCALL;
        bones_[bone].vertices.assign(vertices, vertices + n);
        bones_[bone].weights.assign(weights, weights + n);
        return S_OK;
    }
    DWORD GetNumBoneInfluences(DWORD bone) override {
        return bone < bones_.size() ? DWORD(bones_[bone].vertices.size()) : 0;
    }
    // Copies the full list with no size argument: the caller sizes both arrays from
    // GetNumBoneInfluences. Null arrays are refused even for a bone without influences.
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) override {
        if (bone >= bones_.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
        std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
        std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
        return S_OK;
    }
    // Tallies how often each vertex is listed over all bones and returns the highest tally. If
    // vertex 5 is listed by bones 0, 2 and 3 and no vertex is listed more often, the result is 3;
    // with no influences it is 0.
    HRESULT GetMaxVertexInfluences(DWORD* out) override {
        if (!out) return D3DERR_INVALIDCALL;
        std::vector<DWORD> count(numVertices_, 0);
        DWORD most = 0;
        for (const auto& b : bones_)
            for (DWORD v : b.vertices) most = std::max(most, ++count[v]);
        *out = most;
        return S_OK;
    }
    DWORD GetNumBones() override { return DWORD(bones_.size()); }
    HRESULT SetBoneName(DWORD bone, const char* name) override {
        if (bone >= bones_.size() || !name) return D3DERR_INVALIDCALL;
        bones_[bone].name = name;
        return S_OK;
    }
    // The pointer goes into the stored string, so the next SetBoneName for this bone can
    // invalidate it.
    const char* GetBoneName(DWORD bone) override { return bone < bones_.size() ? bones_[bone].name.c_str() : nullptr; }
    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset) override {
        if (bone >= bones_.size() || !offset) return D3DERR_INVALIDCALL;
        bones_[bone].offset = *offset;
        return S_OK;
    }
    // Gives the stored matrix itself, not a copy; writing through the pointer changes the bone.
    D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) override { return bone < bones_.size() ? &bones_[bone].offset : nullptr; }
    DWORD GetFVF() override { return fvf_; }
    // Changes only how vertex data is read from now on; influences and bones stay as they are.
    HRESULT SetFVF(DWORD fvf) override {
        fvf_ = fvf;
        return S_OK;
    }

    // Skins on the CPU. transforms, and invTranspose when given, need one matrix for each bone.
    // The stored bone offsets are not applied here, so the caller multiplies them into transforms
    // beforehand.
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* transforms, const D3DXMATRIX* invTranspose, const void* src,
                              void* dst) override {
        if (!transforms || !src || !dst) return D3DERR_INVALIDCALL;
        UINT stride = D3DXGetFVFVertexSize(fvf_);
        // A position takes three floats, 12 bytes; a shorter vertex cannot hold one.
        if (stride < 12) return D3DERR_INVALIDCALL;
        bool normals = (fvf_ & D3DFVF_NORMAL) != 0;
        // In an FVF vertex the normal directly follows the position part, so the size of that part
        // alone is its offset. With XYZ, NORMAL and one 2D texture coordinate the stride is 32 and
        // the normal sits at byte 12.
        UINT normalOffset = D3DXGetFVFVertexSize(fvf_ & D3DFVF_POSITION_MASK);
        const auto* s = static_cast<const std::uint8_t*>(src);
        auto* d = static_cast<std::uint8_t*>(dst);
        // Copying whole vertices first carries over colours, texture coordinates and vertices no
        // bone touches; only positions and normals are overwritten later.
        if (s != d) std::memmove(d, s, std::size_t(numVertices_) * stride);
        // Weighted sums of the bone-moved positions and normals.
        std::vector<D3DXVECTOR3> pos(numVertices_, D3DXVECTOR3(0, 0, 0)), nor(numVertices_, D3DXVECTOR3(0, 0, 0));
        std::vector<bool> moved(numVertices_, false);
        // The unskinned values are taken out before any result is written, so src and dst may be
        // the same buffer.
        std::vector<D3DXVECTOR3> srcPos(numVertices_), srcNor(numVertices_);
        for (DWORD v = 0; v < numVertices_; ++v) {
            std::memcpy(&srcPos[v], s + std::size_t(v) * stride, 12);
            if (normals) std::memcpy(&srcNor[v], s + std::size_t(v) * stride + normalOffset, 12);
        }
        for (std::size_t b = 0; b < bones_.size(); ++b) {
            const D3DXMATRIX& m = transforms[b];
            // Without inverse transposes the normals use the bone matrix itself. That gives right
            // directions for rotation and uniform scale, as the length is restored at the end.
            const D3DXMATRIX& n = invTranspose ? invTranspose[b] : transforms[b];
            for (std::size_t i = 0; i < bones_[b].vertices.size(); ++i) {
                DWORD v = bones_[b].vertices[i];
                float w = bones_[b].weights[i];
                D3DXVECTOR3 p, q;
                D3DXVec3TransformCoord(&p, &srcPos[v], &m);
                // Weights are used as stored, not scaled to a sum of 1. A vertex moved to x = 2
                // and x = 4 with weights 0.5 and 0.5 lands on 3.
                pos[v] = pos[v] + p * w;
                if (normals) {
                    D3DXVec3TransformNormal(&q, &srcNor[v], &n);
                    nor[v] = nor[v] + q * w;
                }
                moved[v] = true;
            }
        }
        for (DWORD v = 0; v < numVertices_; ++v) {
            // A vertex without influences has a zero sum; writing it would collapse the vertex to
            // the origin instead of leaving it in place.
            if (!moved[v]) continue;
            std::memcpy(d + std::size_t(v) * stride, &pos[v], 12);
            if (normals) {
                // A weighted sum of unit normals is usually shorter than 1, so it is brought back
                // to unit length.
                D3DXVec3Normalize(&nor[v], &nor[v]);
                std::memcpy(d + std::size_t(v) * stride + normalOffset, &nor[v], 12);
            }
        }
        return S_OK;
    }

private:
    // vertices and weights run in parallel: weights[i] belongs to vertices[i].
    struct Bone {
        std::string name;
        D3DXMATRIX offset;
        std::vector<DWORD> vertices;
        std::vector<float> weights;
    };
    DWORD numVertices_, fvf_;
    std::vector<Bone> bones_;
};

// Builds the frame tree through the caller's allocator. It borrows the device and the allocator
// without taking references, so both must outlive it.
class Builder {
public:
    Builder(DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc)
        : options_(options), device_(device), alloc_(alloc) {}

    // One frame with its meshes and children; null with *hr on failure.
    D3DXFRAME* Frame(const XFrameData& f, const std::vector<XMeshData>& meshes, int depth, HRESULT* hr) {
        // The recursion goes one call deeper per level, so a limit keeps a deeply nested file from
        // exhausting the stack. Top frames start at depth 0; depth 200 is still accepted and 201
        // fails.
        if (depth > 200) {
            *hr = D3DXERR_INVALIDDATA;
            return nullptr;
        }
        D3DXFRAME* frame = nullptr;
        *hr = alloc_->CreateFrame(f.name.empty() ? nullptr : f.name.c_str(), &frame);
        // A success code without a frame is turned into E_FAIL, so that a null result always comes
        // with a failing *hr.
        if (FAILED(*hr) || !frame) {
            if (SUCCEEDED(*hr)) *hr = E_FAIL;
            return nullptr;
        }
        std::memcpy(&frame->TransformationMatrix, f.matrix.data(), 64);
        // The links are cleared before anything is attached because D3DXFrameDestroy follows them
        // if a later step fails.
        frame->pMeshContainer = nullptr;
        frame->pFrameSibling = nullptr;
        frame->pFrameFirstChild = nullptr;
        // tail points at the link to fill next, which appends containers in file order without
        // searching for the end of the chain.
        D3DXMESHCONTAINER** tail = &frame->pMeshContainer;
        for (const XMeshData& m : meshes) {
            D3DXMESHCONTAINER* c = Container(m, hr);
            if (!c) {
                // The frame is not linked to its parent or siblings yet, so this frees just the
                // part of the tree built below it.
                D3DXFrameDestroy(frame, alloc_);
                return nullptr;
            }
            *tail = c;
            tail = &c->pNextMeshContainer;
        }
        // Children are chained the same way: the first through pFrameFirstChild, the following
        // ones through the previous child's pFrameSibling.
        D3DXFRAME** child = &frame->pFrameFirstChild;
        for (const XFrameData& c : f.children) {
            D3DXFRAME* cf = Frame(c, c.meshes, depth + 1, hr);
            if (!cf) {
                D3DXFrameDestroy(frame, alloc_);
                return nullptr;
            }
            *child = cf;
            child = &cf->pFrameSibling;
        }
        return frame;
    }

private:
    // Flattens one mesh, builds a device mesh and, if the file has skin weights, a skin info, then
    // offers all of it to the allocator. Null with *hr set on failure.
    D3DXMESHCONTAINER* Container(const XMeshData& m, HRESULT* hr) {
        XFlatMesh flat;
        if (!FlattenMesh(m, flat, nullptr)) {
            *hr = D3DXERR_INVALIDDATA;
            return nullptr;
        }
        // These hold the only references taken here and drop them on return. An allocator that
        // wants to keep the mesh or the skin info must add its own reference, and must copy the
        // material, effect and adjacency arrays during the call.
        ComPtr<ID3DXBuffer> adjacency, materials, effects;
        ComPtr<ID3DXMesh> mesh;
        DWORD numMaterials = 0;
        *hr = d3dx::MakeMeshFromX(flat, options_, device_, adjacency.put(), materials.put(), effects.put(),
                                  &numMaterials, mesh.put());
        if (FAILED(*hr)) return nullptr;
        ComPtr<SkinInfoImpl> skin;
        if (!flat.skins.empty()) {
            // A new object starts with a count of 1, so it is adopted; a plain assignment would
            // add a second reference and leak it.
            skin = ComPtr<SkinInfoImpl>::Attach(
                new SkinInfoImpl(mesh->GetNumVertices(), mesh->GetFVF(), DWORD(flat.skins.size())));
            for (std::size_t b = 0; b < flat.skins.size(); ++b) {
                const XSkinWeightsData& s = flat.skins[b];
                // Bone order follows the order of the skin weights in the file; the bone's index
                // is its position in flat.skins.
                skin->SetBoneName(DWORD(b), s.boneName.c_str());
                D3DXMATRIX offset;
                std::memcpy(&offset, s.offset.data(), 64);
                skin->SetBoneOffsetMatrix(DWORD(b), &offset);
                skin->SetBoneInfluence(DWORD(b), DWORD(s.vertices.size()), s.vertices.data(), s.weights.data());
            }
        }
        D3DXMESHDATA data{};
        data.Type = D3DXMESHTYPE_MESH;
        data.pMesh = mesh.get();
        D3DXMESHCONTAINER* c = nullptr;
        *hr = alloc_->CreateMeshContainer(
            m.name.empty() ? nullptr : m.name.c_str(), &data,
            numMaterials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr,
            static_cast<const D3DXEFFECTINSTANCE*>(effects->GetBufferPointer()), numMaterials,
            static_cast<const DWORD*>(adjacency->GetBufferPointer()), skin.get(), &c);
        // As with frames, success without an object counts as a failure.
        if (FAILED(*hr) || !c) {
            if (SUCCEEDED(*hr)) *hr = E_FAIL;
            return nullptr;
        }
        c->pNextMeshContainer = nullptr;
        return c;
    }

    DWORD options_;
    IDirect3DDevice9* device_;
    ID3DXAllocateHierarchy* alloc_;
};

// The file's animation sets on a controller over the named frames; the
// first set plays on track 0.
HRESULT MakeController(const XSceneData& scene, D3DXFRAME* root, ID3DXAnimationController** out) {
    ComPtr<ID3DXAnimationController> ctl;
    UINT sets = UINT(std::max<std::size_t>(1, scene.animationSets.size()));
    // The output limit comes from counting frames with a non-empty name, the same test the
    // registration below uses, so the outputs fit exactly. The controller gets two tracks.
    HRESULT hr = D3DXCreateAnimationController(std::max(1u, D3DXFrameNumNamedMatrices(root)), sets, 2, 30, ctl.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = D3DXFrameRegisterNamedMatrices(root, ctl.get()))) return hr;
    for (const XAnimationSetData& set : scene.animationSets) {
        ComPtr<ID3DXKeyframedAnimationSet> ks;
        // The capacity is the number of animations in the file's set, which is enough even when
        // some without a frame name are skipped below.
        hr = D3DXCreateKeyframedAnimationSet(set.name.c_str(), double(scene.ticksPerSecond), D3DXPLAY_LOOP,
                                             UINT(set.animations.size()), 0, nullptr, ks.put());
        if (FAILED(hr)) return hr;
        for (const XAnimationData& a : set.animations) {
            // Outputs are matched by name, so keys without a frame name could not drive anything.
            if (a.frameName.empty()) continue;
            std::vector<D3DXKEY_VECTOR3> sk, tk;
            std::vector<D3DXKEY_QUATERNION> rk;
            for (const XAnimationKeyData& key : a.keys)
                for (std::size_t k = 0; k < key.times.size(); ++k) {
                    const std::vector<float>& v = key.values[k];
                    float t = float(key.times[k]);
                    // The key type picks the list: 0 rotation, 1 scale, 2 translation, 4 matrix.
                    // Keys of another type, or with too few values, are passed over.
                    if (key.type == 0 && v.size() >= 4) {
                        rk.push_back({t, D3DXQUATERNION{v[1], v[2], v[3], v[0]}});  // stored w first
                    } else if (key.type == 1 && v.size() >= 3) {
                        sk.push_back({t, D3DXVECTOR3(v[0], v[1], v[2])});
                    } else if (key.type == 2 && v.size() >= 3) {
                        tk.push_back({t, D3DXVECTOR3(v[0], v[1], v[2])});
                    } else if (key.type == 4 && v.size() >= 16) {
                        // A whole matrix: split into scale, rotation and translation.
                        D3DXMATRIX m;
                        std::memcpy(&m, v.data(), 64);
                        // With row vectors the length of each of the first three rows is the scale
                        // along that axis. A row (0, 2, 0) gives scale 2 and becomes (0, 1, 0)
                        // once divided, leaving a pure rotation for the quaternion.
                        D3DXVECTOR3 rows[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
                        D3DXVECTOR3 sc(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
                        D3DXMATRIX r = m;
                        float* f = &r._11;
                        // The lengths index the rows in the loop below; a row of length 0 is left
                        // undivided to avoid dividing by zero.
                        const float lens[3] = {sc.x, sc.y, sc.z};
                        for (int row = 0; row < 3; ++row)
                            for (int c = 0; c < 3; ++c)
                                if (lens[row] > 0) f[row * 4 + c] /= lens[row];
                        D3DXQUATERNION q;
                        D3DXQuaternionRotationMatrix(&q, &r);
                        // One matrix key yields three keys at the same time, so all three lists
                        // stay in step.
                        sk.push_back({t, sc});
                        rk.push_back({t, q});
                        tk.push_back({t, D3DXVECTOR3(m._41, m._42, m._43)});
                    }
                }
            // The set copies and sorts the keys, so the local vectors may go away afterwards.
            hr = ks->RegisterAnimationSRTKeys(a.frameName.c_str(), UINT(sk.size()), UINT(rk.size()), UINT(tk.size()),
                                              sk.data(), rk.data(), tk.data(), nullptr);
            if (FAILED(hr)) return hr;
        }
        if (FAILED(hr = ctl->RegisterAnimationSet(ks.get()))) return hr;
    }
    // GetAnimationSet hands out a new reference and the track takes its own, hence the Release.
    ID3DXAnimationSet* first = nullptr;
    if (SUCCEEDED(ctl->GetAnimationSet(0, &first))) {
        ctl->SetTrackAnimationSet(0, first);
        first->Release();
    }
    // A step of zero moves no track but writes the outputs, so the animated frames already show
    // the pose at position 0 when the load returns.
    ctl->AdvanceTime(0, nullptr);
    *out = ctl.Detach();
    return S_OK;
}

}  // namespace

// The caller receives the single reference the new object starts with.
HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo) {
    if (!skinInfo) return D3DERR_INVALIDCALL;
    *skinInfo = new (std::nothrow) SkinInfoImpl(numVertices, fvf, numBones);
    return *skinInfo ? S_OK : E_OUTOFMEMORY;
}

// Parses, builds the frames, then adds the controller. The result is the head of a sibling chain,
// since a file may hold several top frames. A file without animation sets succeeds and leaves
// *animController null.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData*,
                                           D3DXFRAME** frameHierarchy, ID3DXAnimationController** animController) {
    // Out parameters are cleared before any check, so no failure path leaves an old pointer in
    // them.
    if (frameHierarchy) *frameHierarchy = nullptr;
    if (animController) *animController = nullptr;
    if (!memory || !device || !alloc || !frameHierarchy) return D3DERR_INVALIDCALL;
    XDocument doc;
    XSceneData scene;
    if (!ParseXFile(memory, size, doc, nullptr) || !ReadScene(doc, scene, nullptr)) return D3DXERR_INVALIDDATA;
    // A file that holds neither frames nor meshes, such as one with animations alone, has nothing
    // to return.
    if (scene.root.children.empty() && scene.root.meshes.empty()) return D3DXERR_LOADEDMESHASNODATA;
    Builder b(options, device, alloc);
    HRESULT hr = S_OK;
    D3DXFRAME* first = nullptr;
    D3DXFRAME** tail = &first;
    // Meshes outside every frame hang on an unnamed frame of their own.
    if (!scene.root.meshes.empty()) {
        XFrameData holder;
        D3DXFRAME* f = b.Frame(holder, scene.root.meshes, 0, &hr);
        // Nothing else exists at this point and Frame has cleaned up after itself, so there is
        // nothing to destroy.
        if (!f) return hr;
        *tail = f;
        tail = &f->pFrameSibling;
    }
    for (const XFrameData& top : scene.root.children) {
        D3DXFRAME* f = b.Frame(top, top.meshes, 0, &hr);
        if (!f) {
            // first heads the chain of top frames finished so far; destroying it takes its
            // siblings along.
            D3DXFrameDestroy(first, alloc);
            return hr;
        }
        *tail = f;
        tail = &f->pFrameSibling;
    }
    if (animController && !scene.animationSets.empty()) {
        hr = MakeController(scene, first, animController);
        // MakeController has released its controller by now, so nothing still points into the
        // matrices of the frames being destroyed.
        if (FAILED(hr)) {
            D3DXFrameDestroy(first, alloc);
            return hr;
        }
    }
    *frameHierarchy = first;
    return S_OK;
}

// Reads the whole file in binary mode, as text mode could alter the bytes of a binary .x file,
// then goes through the in-memory loader.
HRESULT D3DXLoadMeshHierarchyFromXA(const char* filename, DWORD options, IDirect3DDevice9* device,
                                    ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* userDataLoader,
                                    D3DXFRAME** frameHierarchy, ID3DXAnimationController** animController) {
    if (frameHierarchy) *frameHierarchy = nullptr;
    if (animController) *animController = nullptr;
    if (!filename) return D3DERR_INVALIDCALL;
    std::ifstream f(ResolvePath(filename), std::ios::binary);
    if (!f) return D3DERR_NOTFOUND;
    std::string bytes(std::istreambuf_iterator<char>(f), {});
    return D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), DWORD(bytes.size()), options, device, alloc,
                                              userDataLoader, frameHierarchy, animController);
}

// Compares names case-sensitively and returns the first match, so of two frames with one name the
// later is not reachable this way.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name) {
    if (!name) return nullptr;
    // Depth first: the frame, its children, then its siblings.
    std::vector<const D3DXFRAME*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        const D3DXFRAME* f = stack.back();
        stack.pop_back();
        if (f->Name && std::strcmp(f->Name, name) == 0) return const_cast<D3DXFRAME*>(f);
        // The sibling goes on the stack before the child, so the child comes off first. For A with
        // child B and sibling C the order is A, B, C.
        if (f->pFrameSibling) stack.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild) stack.push_back(f->pFrameFirstChild);
    }
    return nullptr;
}

// Frees root, its siblings and everything below them. A null root is accepted; an explicit stack
// replaces recursion, so depth is no concern.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc) {
    if (!alloc) return D3DERR_INVALIDCALL;
    std::vector<D3DXFRAME*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        D3DXFRAME* f = stack.back();
        stack.pop_back();
        // Links are read before DestroyFrame, because f must not be touched once the allocator has
        // freed it. The container loop keeps next for the same reason.
        if (f->pFrameSibling) stack.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild) stack.push_back(f->pFrameFirstChild);
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c;) {
            D3DXMESHCONTAINER* next = c->pNextMeshContainer;
            alloc->DestroyMeshContainer(c);
            c = next;
        }
        alloc->DestroyFrame(f);
    }
    return S_OK;
}

namespace {

// Copies a frame, its meshes and its children into scene data, with the same depth limit as
// loading. The frame's own siblings are left to the caller.
HRESULT FrameToX(const D3DXFRAME* f, XFrameData& out, int depth) {
    if (depth > 200) return D3DXERR_INVALIDDATA;
    out.name = f->Name ? f->Name : "";
    std::memcpy(out.matrix.data(), &f->TransformationMatrix, 64);
    for (const D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
        // Only plain meshes can be written; other mesh types and empty containers are skipped
        // without an error.
        if (c->MeshData.Type != D3DXMESHTYPE_MESH || !c->MeshData.pMesh) continue;
        XMeshData m;
        HRESULT hr = d3dx::MeshToX(c->MeshData.pMesh, c->pMaterials, c->pMaterials ? c->NumMaterials : 0, m);
        if (FAILED(hr)) return hr;
        m.name = c->Name ? c->Name : "";
        if (ID3DXSkinInfo* skin = c->pSkinInfo) {
            DWORD most = 0;
            skin->GetMaxVertexInfluences(&most);
            m.maxWeightsPerVertex = most;
            for (DWORD b = 0; b < skin->GetNumBones(); ++b) {
                XSkinWeightsData w;
                w.boneName = skin->GetBoneName(b) ? skin->GetBoneName(b) : "";
                DWORD n = skin->GetNumBoneInfluences(b);
                w.vertices.resize(n);
                w.weights.resize(n);
                // A bone without influences has empty vectors whose data() may be null, and
                // SkinInfoImpl refuses null arrays.
                if (n) skin->GetBoneInfluence(b, w.vertices.data(), w.weights.data());
                if (const D3DXMATRIX* off = skin->GetBoneOffsetMatrix(b)) std::memcpy(w.offset.data(), off, 64);
                m.skins.push_back(std::move(w));
            }
        }
        out.meshes.push_back(std::move(m));
    }
    for (const D3DXFRAME* c = f->pFrameFirstChild; c; c = c->pFrameSibling) {
        XFrameData child;
        HRESULT hr = FrameToX(c, child, depth + 1);
        if (FAILED(hr)) return hr;
        out.children.push_back(std::move(child));
    }
    return S_OK;
}

}  // namespace

HRESULT D3DXSaveMeshHierarchyToFileA(const char* filename, DWORD format, const D3DXFRAME* frameRoot,
                                     ID3DXAnimationController* animController, ID3DXSaveUserData*) {
    if (!filename || !frameRoot) return D3DERR_INVALIDCALL;
    // Just the binary and text forms are supported; any other format is turned down before work
    // starts.
    if (format != D3DXF_FILEFORMAT_BINARY && format != D3DXF_FILEFORMAT_TEXT) return E_NOTIMPL;
    XSceneData scene;
    // The root's siblings are saved as further top frames, matching the chain the loader returns.
    for (const D3DXFRAME* f = frameRoot; f; f = f->pFrameSibling) {
        XFrameData x;
        HRESULT hr = FrameToX(f, x, 0);
        if (FAILED(hr)) return hr;
        scene.root.children.push_back(std::move(x));
    }
    if (animController) {
        // One tick rate for the file: the first set's; other sets' key times follow it.
        double fileTicks = 0;
        for (UINT i = 0; i < animController->GetNumAnimationSets(); ++i) {
            ID3DXAnimationSet* set = nullptr;
            if (FAILED(animController->GetAnimationSet(i, &set))) continue;
            XAnimationSetData x;
            double ticks = 0;
            bool ok = d3dx::AnimationSetToX(set, x, ticks);
            // x holds copies of the keys by now, so the set can be released whether or not it was
            // converted.
            set->Release();
            // Sets of a class that AnimationSetToX does not know are left out and the save goes
            // on.
            if (!ok) continue;
            // Zero means no rate has been picked yet; the first converted set supplies it.
            if (fileTicks == 0) fileTicks = ticks;
            // Rescales key times so they keep their seconds. With a file rate of 4800, tick 15 of
            // a set at 30 ticks per second (0.5 s) becomes 15 * 4800 / 30 = 2400; the 0.5 rounds
            // to the nearest tick.
            if (ticks != fileTicks)
                for (auto& a : x.animations)
                    for (auto& k : a.keys)
                        for (auto& t : k.times) t = std::uint32_t(double(t) * fileTicks / ticks + 0.5);
            scene.animationSets.push_back(std::move(x));
        }
        if (fileTicks > 0) scene.ticksPerSecond = std::uint32_t(fileTicks + 0.5);
    }
    std::string bytes = WriteSceneFile(scene, format == D3DXF_FILEFORMAT_BINARY);
    // Opening truncates, so this waits until the scene has been converted; a frame that fails
    // above leaves an existing file alone.
    std::ofstream out(ResolvePath(filename), std::ios::binary | std::ios::trunc);
    if (!out) return D3DERR_INVALIDCALL;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes buffered data, so the test after it also catches write errors that surface
    // only then.
    out.close();
    return out ? S_OK : E_FAIL;
}
