// X files: the object-by-object reader (ID3DXFile) and meshes loaded from
// and saved to X files.
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>

#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/d3dx9xof.h"
#include "platform/d3dx/meshimpl.h"
#include "platform/d3dx/xfilemodel.h"

using namespace d3dx::xfile;

// These ids reach callers through kTemplateIds and DataObject::GetType. The parser drops the GUIDs
// it meets in a file, so the id of an object is derived from its template name alone.
const GUID TID_D3DRMMesh{0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMFrame{0x3D82AB46, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMFrameTransformMatrix{0xF6F23F41, 0x7686, 0x11CF,
                                             {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_D3DRMMaterial{0x3D82AB4D, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMMeshMaterialList{0xF6F23F42, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_D3DRMMeshNormals{0xF6F23F43, 0x7686, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_D3DRMMeshTextureCoords{0xF6F23F40, 0x7686, 0x11CF,
                                          {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_D3DRMTextureFilename{0xA42790E1, 0x7810, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};
const GUID TID_D3DRMAnimationSet{0x3D82AB50, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMAnimation{0x3D82AB4F, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
const GUID TID_D3DRMAnimationKey{0x10DD46A8, 0x775B, 0x11CF, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}};

// GUID is 16 bytes without padding (4 + 2 + 2 + 8), so comparing the bytes is the same as
// comparing the fields.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Our reader knows the standard templates by name; the block is the
// declarations of those it reads, for callers that register it.
const char D3DRM_XTEMPLATES[] =
    "xof 0303txt 0032\n"
    "template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }\n"
    "template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> FLOAT u; FLOAT v; }\n"
    "template Matrix4x4 { <F6F23F45-7686-11cf-8F52-0040333594A3> array FLOAT matrix[16]; }\n"
    "template ColorRGBA { <35FF44E0-6C7C-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }\n"
    "template ColorRGB { <D3E16E81-7835-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }\n"
    "template TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> STRING filename; }\n"
    "template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power; "
    "ColorRGB specularColor; ColorRGB emissiveColor; [...] }\n"
    "template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433> DWORD nFaceVertexIndices; "
    "array DWORD faceVertexIndices[nFaceVertexIndices]; }\n"
    "template MeshTextureCoords { <F6F23F40-7686-11cf-8F52-0040333594A3> DWORD nTextureCoords; "
    "array Coords2d textureCoords[nTextureCoords]; }\n"
    "template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3> DWORD nMaterials; DWORD nFaceIndexes; "
    "array DWORD faceIndexes[nFaceIndexes]; [Material] }\n"
    "template MeshNormals { <F6F23F43-7686-11cf-8F52-0040333594A3> DWORD nNormals; array Vector normals[nNormals]; "
    "DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }\n"
    "template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; "
    "DWORD nFaces; array MeshFace faces[nFaces]; [...] }\n"
    "template FrameTransformMatrix { <F6F23F41-7686-11cf-8F52-0040333594A3> Matrix4x4 frameMatrix; }\n"
    "template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }\n";
// One less than the array, to leave out the terminating zero: the size covers the text alone.
const DWORD D3DRM_XTEMPLATE_BYTES = DWORD(sizeof(D3DRM_XTEMPLATES) - 1);

namespace {

// Maps template names to the ids GetType reports. The comparison is exact, including case, and a
// template missing here gets the zero GUID.
const std::pair<const char*, const GUID*> kTemplateIds[] = {
    {"Mesh", &TID_D3DRMMesh},
    {"Frame", &TID_D3DRMFrame},
    {"FrameTransformMatrix", &TID_D3DRMFrameTransformMatrix},
    {"Material", &TID_D3DRMMaterial},
    {"MeshMaterialList", &TID_D3DRMMeshMaterialList},
    {"MeshNormals", &TID_D3DRMMeshNormals},
    {"MeshTextureCoords", &TID_D3DRMMeshTextureCoords},
    {"TextureFilename", &TID_D3DRMTextureFilename},
    {"AnimationSet", &TID_D3DRMAnimationSet},
    {"Animation", &TID_D3DRMAnimation},
    {"AnimationKey", &TID_D3DRMAnimationKey},
};

// Owns the parsed tree. The enumerator and its data objects share it through a shared_ptr, so the
// raw XObject pointers they hold stay valid until the last of them is gone. The tree must not be
// changed after parsing.
struct SharedDoc {
    XDocument doc;
};

class FileObject;

// A view of one parsed object, handed out by EnumObject or by the GetChild of another DataObject.
// It copies nothing from the tree except the numbers packed by Lock.
class DataObject final : public ComObject<ID3DXFileData> {
public:
    // obj must belong to the tree in doc. For a child reached through a reference, obj is already
    // the target, and the flag is the only sign of how it was reached.
    DataObject(std::shared_ptr<SharedDoc> doc, const XObject* obj, bool reference)
        : doc_(std::move(doc)), obj_(obj), reference_(reference) {}

    HRESULT GetEnum(ID3DXFileEnumObject**) override { return E_NOTIMPL; }
    // Meant to be called twice: first with a null name to learn the size, then with a buffer. The
    // size includes the terminating zero, so "Hip" needs 4, while an unnamed object reports 0.
    HRESULT GetName(char* name, SIZE_T* size) override {
        if (!size) return D3DERR_INVALIDCALL;
        SIZE_T need = obj_->name.empty() ? 0 : obj_->name.size() + 1;
        if (!name) {
            *size = need;
            return S_OK;
        }
        if (need == 0) {
            // An unnamed object still yields an empty string, provided the buffer has room for the
            // zero.
            if (*size) name[0] = 0;
            *size = 0;
            return S_OK;
        }
        // The caller's size is left unchanged here; the size needed comes from a call with a null
        // name.
        if (*size < need) return D3DXFERR_BADVALUE;
        std::memcpy(name, obj_->name.c_str(), need);
        *size = need;
        return S_OK;
    }
    HRESULT GetId(GUID* id) override {
        if (!id) return D3DERR_INVALIDCALL;
        *id = GUID{};
        return S_OK;
    }
    // Rebuilds the packed copy on each call, with every number as 4 bytes in file order and
    // strings left out. The pointer is valid until the next Lock on this object or until the
    // object goes away. Without numbers the size is 0 and the pointer must not be read.
    HRESULT Lock(SIZE_T* size, const void** data) override {
        if (!size || !data) return D3DERR_INVALIDCALL;
        packed_.clear();
        for (const XValue& v : obj_->values) {
            if (v.kind == XValue::Kind::String) continue;
            // A matrix in a text file may have its entries written as "1" or "0", which the
            // tokenizer reads as Integers. They must be packed as floats here: 1 becomes
            // 0x3F800000, not 0x00000001.
            if (v.kind == XValue::Kind::Integer && obj_->templateName != "FrameTransformMatrix") {
                auto u = std::uint32_t(v.number);
                packed_.insert(packed_.end(), reinterpret_cast<const std::uint8_t*>(&u),
                               reinterpret_cast<const std::uint8_t*>(&u) + 4);
            } else {
                // Values from files with 64-bit floats are narrowed too, so the entry size does
                // not depend on the file.
                float f = float(v.number);
                packed_.insert(packed_.end(), reinterpret_cast<const std::uint8_t*>(&f),
                               reinterpret_cast<const std::uint8_t*>(&f) + 4);
            }
        }
        *size = packed_.size();
        *data = packed_.data();
        return S_OK;
    }
    // Nothing to release: the packed bytes stay until the next Lock or the end of the object.
    HRESULT Unlock() override { return S_OK; }
    // An unlisted template is no error: the call succeeds with the zero GUID, so callers have to
    // compare the id rather than rely on the result code.
    HRESULT GetType(GUID* type) override {
        if (!type) return D3DERR_INVALIDCALL;
        *type = GUID{};
        for (const auto& [name, id] : kTemplateIds)
            if (obj_->templateName == name) *type = *id;
        return S_OK;
    }
    BOOL IsReference() override { return reference_; }
    // Counts references as well, including those whose target does not exist, so GetChild can fail
    // for an index below this count.
    HRESULT GetChildren(SIZE_T* children) override {
        if (!children) return D3DERR_INVALIDCALL;
        *children = obj_->children.size();
        return S_OK;
    }
    HRESULT GetChild(SIZE_T id, ID3DXFileData** child) override {
        if (!child) return D3DERR_INVALIDCALL;
        *child = nullptr;
        if (id >= obj_->children.size()) return D3DXFERR_NOTFOUND;
        const XObject* c = obj_->children[id].get();
        // Noted before c is replaced by the target, which is itself not marked as a reference.
        bool ref = c->isReference;
        // The first object of that name in file order is taken. A reference that holds only a GUID
        // has an empty name and finds nothing.
        if (ref) c = doc_->doc.FindNamed(c->name);
        if (!c) return D3DXFERR_NOTFOUND;
        *child = new DataObject(doc_, c, ref);
        return S_OK;
    }

    // Gives D3DXLoadMeshFromXof the parsed object itself, with its strings and children, which the
    // packed bytes of Lock lack.
    const XObject& Object() const { return *obj_; }
    const XDocument& Document() const { return doc_->doc; }

private:
    std::shared_ptr<SharedDoc> doc_;
    // Points into the tree owned by doc_ and is not freed here.
    const XObject* obj_;
    bool reference_;
    // Backing store for the pointer returned by Lock.
    std::vector<std::uint8_t> packed_;
};

// The top level of one parsed file. It holds the file object and a share of the tree; the data
// objects it creates take their own share and can outlive it.
class EnumObject final : public ComObject<ID3DXFileEnumObject> {
public:
    EnumObject(ID3DXFile* file, std::shared_ptr<SharedDoc> doc) : file_(file), doc_(std::move(doc)) {}
    HRESULT GetFile(ID3DXFile** file) override {
        if (!file) return D3DERR_INVALIDCALL;
        *file = file_.copy();
        return S_OK;
    }
    // Counts top-level objects only; nested ones are reached through GetChild of a data object or
    // by name.
    HRESULT GetChildren(SIZE_T* children) override {
        if (!children) return D3DERR_INVALIDCALL;
        *children = doc_->doc.objects.size();
        return S_OK;
    }
    HRESULT GetChild(SIZE_T id, ID3DXFileData** child) override {
        if (!child) return D3DERR_INVALIDCALL;
        *child = nullptr;
        if (id >= doc_->doc.objects.size()) return D3DXFERR_NOTFOUND;
        *child = new DataObject(doc_, doc_->doc.objects[id].get(), false);
        return S_OK;
    }
    // Searches nested objects too, unlike GetChild. When a name occurs twice, the first in file
    // order is returned.
    HRESULT GetDataObjectByName(const char* name, ID3DXFileData** object) override {
        if (!name || !object) return D3DERR_INVALIDCALL;
        *object = nullptr;
        const XObject* o = doc_->doc.FindNamed(name);
        if (!o) return D3DXFERR_NOTFOUND;
        *object = new DataObject(doc_, o, false);
        return S_OK;
    }

private:
    ComPtr<ID3DXFile> file_;
    std::shared_ptr<SharedDoc> doc_;
};

// Opened in binary mode so that no line-end translation alters the bytes. An empty file counts as
// read; ParseXFile then refuses it for being shorter than the 16-byte header.
bool ReadFile(const char* path, std::string& out) {
    std::ifstream f(ResolvePath(path), std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
}

class FileObject final : public ComObject<ID3DXFile> {
public:
    // What source points at depends on loadOptions: a path, or a D3DXF_FILELOADMEMORY record.
    // Other options are refused, so the pointer is not read as the wrong type.
    HRESULT CreateEnumObject(const void* source, DWORD loadOptions, ID3DXFileEnumObject** enumObject) override {
        if (!source || !enumObject) return D3DERR_INVALIDCALL;
        *enumObject = nullptr;
        std::string bytes;
        if (loadOptions == D3DXF_FILELOAD_FROMFILE) {
            if (!ReadFile(static_cast<const char*>(source), bytes)) return D3DXFERR_NOTFOUND;
        } else if (loadOptions == D3DXF_FILELOAD_FROMMEMORY) {
            const auto* mem = static_cast<const D3DXF_FILELOADMEMORY*>(source);
            if (!mem->lpMemory) return D3DERR_INVALIDCALL;
            // The caller's memory is needed only during this call. The parser in turn copies names
            // and strings into the tree, so bytes may go away as well.
            bytes.assign(static_cast<const char*>(mem->lpMemory), mem->dSize);
        } else {
            return E_NOTIMPL;
        }
        // A fresh tree for each call, so enumerators made from the same file object share nothing.
        auto doc = std::make_shared<SharedDoc>();
        if (!ParseXFile(bytes.data(), bytes.size(), doc->doc, nullptr)) return D3DXFERR_PARSEERROR;
        *enumObject = new EnumObject(this, std::move(doc));
        return S_OK;
    }
    HRESULT RegisterTemplates(const void* data, SIZE_T size) override {
        // The templates are known by name; a block that is no X file is refused.
        if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) return D3DXFERR_BADFILE;
        // Nothing from the block is stored, so registering has no effect on how later files are
        // read.
        return S_OK;
    }
};

}  // namespace

// Builds the device mesh from a flattened one, then the buffers the caller asked for; a null
// output pointer means not wanted, except for mesh, which is required. The mesh is handed over
// last, once the other outputs have been dealt with.
HRESULT d3dx::MakeMeshFromX(const XFlatMesh& flat, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                 ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh) {
    if (flat.indices.empty()) return D3DXERR_LOADEDMESHASNODATA;
    // The vertex format follows the data present: position is always there, the other parts only
    // if the file had them.
    DWORD fvf = D3DFVF_XYZ;
    if (flat.hasNormals) fvf |= D3DFVF_NORMAL;
    if (flat.hasColors) fvf |= D3DFVF_DIFFUSE;
    if (flat.hasTexCoords) fvf |= D3DFVF_TEX1;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    if (FAILED(hr)) return hr;
    d3dx::meshalgo::CpuMesh cpu;
    cpu.layout = d3dx::LayoutOf(decl);
    UINT stride = cpu.layout.stride;
    cpu.vertices.resize(flat.vertices.size() * stride);
    for (std::size_t i = 0; i < flat.vertices.size(); ++i) {
        // The copies below go in the order the format lays out its parts: position, normal,
        // colour, texture coordinates. With all of them the offsets are 0, 12, 24 and 28 and the
        // stride is 36. A new part has to be added to the format and here at the matching place.
        std::uint8_t* p = cpu.vertices.data() + i * stride;
        const XFlatVertex& v = flat.vertices[i];
        std::memcpy(p, v.pos.data(), 12);
        p += 12;
        if (flat.hasNormals) {
            std::memcpy(p, v.normal.data(), 12);
            p += 12;
        }
        if (flat.hasColors) {
            std::memcpy(p, &v.color, 4);
            p += 4;
        }
        if (flat.hasTexCoords) std::memcpy(p, v.uv.data(), 8);
    }
    cpu.indices = flat.indices;
    cpu.attributes = flat.attributes;
    d3dx::MeshImpl* m = d3dx::MeshImpl::FromCpu(cpu, options, decl, device, &hr);
    if (!m) return hr;

    // Materials: the records, then the texture names they point at.
    std::size_t count = flat.materials.size();
    // One block holds count records and, behind them, the texture names with their zeros. Two
    // materials of which one uses "a.bmp" need 2 * sizeof(D3DXMATERIAL) + 6 bytes. The copy loop
    // must use the same condition as this sum, or the names would not fit.
    std::size_t bytes = count * sizeof(D3DXMATERIAL);
    for (const auto& mat : flat.materials)
        if (!mat.textureFile.empty()) bytes += mat.textureFile.size() + 1;
    if (materials) {
        *materials = nullptr;
        // At least one byte is requested, so a mesh without materials still gets a buffer.
        if (FAILED(hr = D3DXCreateBuffer(DWORD(std::max<std::size_t>(bytes, 1)), materials))) {
            // The mesh has not been handed to the caller yet, so it has to be released here.
            m->Release();
            return hr;
        }
        auto* base = static_cast<std::uint8_t*>((*materials)->GetBufferPointer());
        auto* recs = reinterpret_cast<D3DXMATERIAL*>(base);
        char* names = reinterpret_cast<char*>(base + count * sizeof(D3DXMATERIAL));
        for (std::size_t i = 0; i < count; ++i) {
            const XMaterialData& x = flat.materials[i];
            D3DMATERIAL9& d = recs[i].MatD3D;
            // Cleared first because the file has no ambient colour; that field stays zero.
            d = D3DMATERIAL9{};
            d.Diffuse = {x.diffuse[0], x.diffuse[1], x.diffuse[2], x.diffuse[3]};
            // The file stores specular and emissive as r g b only, so alpha is set to 1.
            d.Specular = {x.specular[0], x.specular[1], x.specular[2], 1};
            d.Emissive = {x.emissive[0], x.emissive[1], x.emissive[2], 1};
            d.Power = x.power;
            recs[i].pTextureFilename = nullptr;
            if (!x.textureFile.empty()) {
                std::memcpy(names, x.textureFile.c_str(), x.textureFile.size() + 1);
                // Points into the same buffer, so the name lives only as long as the caller keeps
                // the materials buffer.
                recs[i].pTextureFilename = names;
                names += x.textureFile.size() + 1;
            }
        }
    }
    // Reported even when the materials themselves were not asked for.
    if (numMaterials) *numMaterials = DWORD(count);
    if (effectInstances) {
        *effectInstances = nullptr;
        // Effect instances are not read from the file. The caller gets zeroed records, one per
        // material and at least one, which means no effect name and no defaults.
        D3DXCreateBuffer(DWORD(std::max<std::size_t>(1, count) * sizeof(D3DXEFFECTINSTANCE)), effectInstances);
        if (*effectInstances)
            std::memset((*effectInstances)->GetBufferPointer(), 0, (*effectInstances)->GetBufferSize());
    }
    if (adjacency) {
        auto adj = d3dx::meshalgo::GenerateAdjacency(cpu, 0.0f);
        *adjacency = D3DXMakeBuffer(adj.data(), DWORD(adj.size() * 4));
    }
    *mesh = m;
    return S_OK;
}

namespace {

// The load functions call this before checking arguments, so a caller that ignores an early error
// finds null pointers and a zero count rather than leftovers.
void ClearOuts(ID3DXBuffer** a, ID3DXBuffer** b, ID3DXBuffer** c, DWORD* n, ID3DXMesh** mesh) {
    if (a) *a = nullptr;
    if (b) *b = nullptr;
    if (c) *c = nullptr;
    if (n) *n = 0;
    if (mesh) *mesh = nullptr;
}

}  // namespace

HRESULT D3DXFileCreate(ID3DXFile** file) {
    // A failed allocation gives null instead of an exception, and that becomes E_OUTOFMEMORY.
    if (!file) return D3DERR_INVALIDCALL;
    *file = new (std::nothrow) FileObject();
    return *file ? S_OK : E_OUTOFMEMORY;
}

// Runs the whole chain: parse, read the scene, flatten it to one mesh, build the device mesh. A
// failure in the first three gives the same D3DXERR_INVALIDDATA, as the reason text is not asked
// for.
HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh) {
    ClearOuts(adjacency, materials, effectInstances, numMaterials, mesh);
    if (!memory || !device || !mesh) return D3DERR_INVALIDCALL;
    XDocument doc;
    XSceneData scene;
    XFlatMesh flat;
    if (!ParseXFile(memory, size, doc, nullptr) || !ReadScene(doc, scene, nullptr) ||
        !FlattenScene(scene, flat, nullptr))
        return D3DXERR_INVALIDDATA;
    return d3dx::MakeMeshFromX(flat, options, device, adjacency, materials, effectInstances, numMaterials, mesh);
}

HRESULT D3DXLoadMeshFromXA(const char* filename, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                           ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                           ID3DXMesh** mesh) {
    // The in-memory loader clears the outputs again, but it is not reached when the name is null
    // or the file cannot be read.
    ClearOuts(adjacency, materials, effectInstances, numMaterials, mesh);
    if (!filename) return D3DERR_INVALIDCALL;
    std::string bytes;
    // The file is read before device and mesh are checked, so a missing file is reported as
    // D3DERR_NOTFOUND even if one of those is null.
    if (!ReadFile(filename, bytes)) return D3DERR_NOTFOUND;
    return D3DXLoadMeshFromXInMemory(bytes.data(), DWORD(bytes.size()), options, device, adjacency, materials,
                                     effectInstances, numMaterials, mesh);
}

// Loads the single mesh behind a data object. Unlike the whole-file loaders it applies no frame
// transforms, so the vertices stay in the mesh's own space.
HRESULT D3DXLoadMeshFromXof(ID3DXFileData* meshData, DWORD options, IDirect3DDevice9* device,
                            ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                            DWORD* numMaterials, ID3DXMesh** mesh) {
    ClearOuts(adjacency, materials, effectInstances, numMaterials, mesh);
    if (!meshData || !device || !mesh) return D3DERR_INVALIDCALL;
    // The cast is unchecked: meshData must be a DataObject made by the enumerator in this file.
    auto* data = static_cast<DataObject*>(meshData);
    if (data->Object().templateName != "Mesh") return D3DXFERR_BADTYPE;
    XMeshData m;
    XFlatMesh flat;
    // The document goes along with the object so that references inside the mesh can be resolved.
    if (!ReadMeshObject(data->Object(), data->Document(), m, nullptr) || !FlattenMesh(m, flat, nullptr))
        return D3DXERR_INVALIDDATA;
    return d3dx::MakeMeshFromX(flat, options, device, adjacency, materials, effectInstances, numMaterials, mesh);
}

// The reverse of loading: pulls the device mesh into CPU memory and spreads its vertices over the
// separate lists of the X form. Each vertex becomes one position, even where several share the
// same place. With 3 materials an attribute of 5 is stored as 2; with none, faceMaterials stays
// empty.
HRESULT d3dx::MeshToX(ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD numMaterials, XMeshData& x) {
    x = XMeshData{};
    d3dx::MeshImpl* impl = d3dx::AsMesh(mesh);
    d3dx::meshalgo::CpuMesh cpu;
    HRESULT hr = impl->ToCpu(cpu);
    if (FAILED(hr)) return hr;
    const std::size_t nv = cpu.VertexCount();
    const auto* normal = cpu.layout.Find(d3dx::meshalgo::Part::Normal);
    const auto* uv = cpu.layout.Find(d3dx::meshalgo::Part::TexCoord, 0);
    const auto* colour = cpu.layout.Find(d3dx::meshalgo::Part::Diffuse);
    for (std::size_t v = 0; v < nv; ++v) {
        const std::uint8_t* p = cpu.vertices.data() + v * cpu.layout.stride;
        x.positions.push_back(cpu.Position(v));
        if (normal) {
            std::array<float, 3> n;
            std::memcpy(n.data(), p + normal->offset, 12);
            x.normals.push_back(n);
        }
        // Needs at least 8 bytes for u and v; further components are not copied.
        if (uv && uv->size >= 8) {
            std::array<float, 2> t;
            std::memcpy(t.data(), p + uv->offset, 8);
            x.texcoords.push_back(t);
        }
        // Taken only if the element is stored as a packed 4-byte colour, since the bits are copied
        // unchanged.
        if (colour && colour->isColor) {
            std::uint32_t c;
            std::memcpy(&c, p + colour->offset, 4);
            x.colors.push_back(c);
        }
    }
    for (std::size_t f = 0; f < cpu.FaceCount(); ++f)
        x.faces.push_back({cpu.indices[f * 3], cpu.indices[f * 3 + 1], cpu.indices[f * 3 + 2]});
    // There is exactly one normal per vertex, so the same indices serve both lists.
    if (normal) x.normalFaces = x.faces;
    for (DWORD i = 0; i < numMaterials; ++i) {
        XMaterialData m;
        // The ambient colour and the alpha of specular and emissive are lost here, as
        // XMaterialData has no place for them.
        const D3DMATERIAL9& d = materials[i].MatD3D;
        m.diffuse = {d.Diffuse.r, d.Diffuse.g, d.Diffuse.b, d.Diffuse.a};
        m.power = d.Power;
        m.specular = {d.Specular.r, d.Specular.g, d.Specular.b};
        m.emissive = {d.Emissive.r, d.Emissive.g, d.Emissive.b};
        // The name is copied, so the caller's string is not needed afterwards. A null pointer
        // leaves the field empty, which stands for no texture.
        if (materials[i].pTextureFilename) m.textureFile = materials[i].pTextureFilename;
        x.materials.push_back(std::move(m));
    }
    // Attributes beyond the materials given fall back to the last one.
    if (numMaterials)
        for (auto a : cpu.attributes) x.faceMaterials.push_back(std::min<std::uint32_t>(a, numMaterials - 1));
    return S_OK;
}

// Adjacency and effect instances are accepted to fit the interface but not written.
HRESULT D3DXSaveMeshToXA(const char* filename, ID3DXMesh* mesh, const DWORD*, const D3DXMATERIAL* materials,
                         const D3DXEFFECTINSTANCE*, DWORD numMaterials, DWORD format) {
    // A null materials pointer is allowed as long as the count is 0.
    if (!filename || !mesh || (numMaterials && !materials)) return D3DERR_INVALIDCALL;
    // Checked before anything is converted or opened, so an unsupported format leaves an existing
    // file untouched.
    if (format != D3DXF_FILEFORMAT_BINARY && format != D3DXF_FILEFORMAT_TEXT) return E_NOTIMPL;
    XMeshData x;
    HRESULT hr = d3dx::MeshToX(mesh, materials, numMaterials, x);
    if (FAILED(hr)) return hr;
    std::string bytes = WriteMeshFile(x, format == D3DXF_FILEFORMAT_BINARY);
    // Opening truncates the file, so this waits until the mesh has been converted and the complete
    // contents are in memory.
    std::ofstream out(ResolvePath(filename), std::ios::binary | std::ios::trunc);
    if (!out) return D3DERR_INVALIDCALL;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closed before the result is tested, because buffered data may be written only now and a full
    // disk would show up here.
    out.close();
    return out ? S_OK : E_FAIL;
}
