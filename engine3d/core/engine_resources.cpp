// The shared X and MD2 models, materials and cube maps, the release of a
// counted resource, and the removal of any object by kind and index.
#include "engine3d/core/engine.h"

#include "engine3d/core/effectfile.h"
#include "engine3d/core/pakread.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/resources.h"
#include "engine3d/core/water.h"
#include "engine3d/objects/objectclasses.h"
#include "platform/base/paths.h"
#include "platform/d3dx/d3dx9tex.h"

#include <stdexcept>

namespace {

// A linear search that ignores case and skips empty slots; a missing list counts as an empty one,
// and -1 means not found.
template <class T>
std::int32_t FindByName(const std::vector<T*>* list, const std::string& name) {
    if (!list) return -1;
    for (std::size_t i = 0; i < list->size(); ++i) {
        T* entry = (*list)[i];
        if (entry && SameText(entry->GetName(), name)) return std::int32_t(i);
    }
    return -1;
}

// A slot freed after a failed creation; the list shrinks when it was the last.
template <class T>
void DropSlot(std::vector<T*>& list, std::int32_t slot) {
    // A slot in the middle stays in the list as null, since removing it would shift the indexes by
    // which other objects are known.
    delete list[std::size_t(slot)];
    list[std::size_t(slot)] = nullptr;
    if (std::size_t(slot) + 1 == list.size()) list.pop_back();
}

// Frees the object of a list slot; False for an index outside the list. The
// slot is emptied even when it was empty already.
template <class T, class Before>
bool FreeSlot(std::vector<T*>& list, std::int32_t index, bool& freed, Before before) {
    // The list keeps its length, so indexes held elsewhere stay valid. The callback runs while the
    // object is still alive and can read from it, but must not grow the list, because slot is a
    // reference into it. The freed flag is only ever raised here, so the caller has to start it at
    // False.
    if (index < 0 || std::size_t(index) >= list.size()) return false;
    T*& slot = list[std::size_t(index)];
    if (slot) {
        before(slot);
        delete slot;
        freed = true;
    }
    slot = nullptr;
    return true;
}

template <class T>
bool FreeSlot(std::vector<T*>& list, std::int32_t index, bool& freed) {
    return FreeSlot(list, index, freed, [](T*) {});
}

// Objects name their projector by index. Resetting it to -1 keeps them from picking up another
// projector that is later placed in the same slot.
template <class T>
void ClearProjector(std::vector<T*>& list, std::int32_t projector) {
    for (T* object : list)
        if (object && object->ProjectorIndex == projector) object->ProjectorIndex = -1;
}

// Division by zero gives 0 instead of infinity, so a zero axis in a model's initial scale yields a
// scale of 0.
float SafeDivide(float a, float b) {
    return b == 0 ? 0.0f : a / b;
}

}  // namespace

std::int32_t TEngine::FindResource(const std::vector<TTexture*>* list,
                                   const std::string& name) const {
    return FindByName(list, name);
}
std::int32_t TEngine::FindResource(const std::vector<TXFile*>* list,
                                   const std::string& name) const {
    return FindByName(list, name);
}
std::int32_t TEngine::FindResource(const std::vector<TQuakeModel*>* list,
                                   const std::string& name) const {
    return FindByName(list, name);
}
std::int32_t TEngine::FindResource(const std::vector<TCubicEnv*>* list,
                                   const std::string& name) const {
    return FindByName(list, name);
}
std::int32_t TEngine::FindResource(const std::vector<TD3DSound*>* list,
                                   const std::string& name) const {
    return FindByName(list, name);
}
// Materials are never shared by name.
std::int32_t TEngine::FindResource(const std::vector<TMaterial*>*, const std::string&) const {
    return -1;
}

// Returns the index of the model in XFiles, or -1. For load modes other than 2 and 3 a model of
// the same name is reused, and then scale and detail are applied to it instead of reading the file
// again.
std::int32_t TEngine::LoadXFile(const std::string& name, const D3DVECTOR& scale,
                                std::uint8_t loadMode, std::uint16_t options, float detail) {
    // Skinned and tree meshes are one model per object.
    if (loadMode != 2 && loadMode != 3) {
        std::int32_t found = FindResource(&XFiles, name);
        if (found >= 0) {
            // The one shared model takes the new scale for all its users.
            TXFile* model = XFiles[std::size_t(found)];
            TD3DVector initial{};
            // SetScale is given a ratio to the scale read here, not the requested value itself: 3
            // requested against 2 gives 1.5.
            model->GetScale(true, initial);
            model->SetScale(TD3DVector(SafeDivide(scale.x, initial.x),
                                       SafeDivide(scale.y, initial.y),
                                       SafeDivide(scale.z, initial.z)));
            model->SetMeshDetail(detail);
            LastObjectIndex = found;
            return found;
        }
    }
    // A new model needs a positive detail; zero or less means 1.
    if (detail <= 0) detail = 1.0f;
    std::int32_t slot = PlaceInList(XFiles, static_cast<TXFile*>(nullptr));
    XFiles[std::size_t(slot)] = ObjectClasses().XFile(name, scale, loadMode, options, detail);
    // Failure shows only in the Loaded flag, so the model already sits in its slot and DropSlot
    // has to delete it.
    if (!XFiles[std::size_t(slot)]->Loaded) {
        if (DeveloperBuild) ShowMessage("Can not create xFile!");
        DropSlot(XFiles, slot);
        slot = -1;
    }
    LastObjectIndex = slot;
    return slot;
}

// Returns the index of the model in MD2Models, or -1. A model already loaded under this name is
// returned as it is, and LastObjectIndex changes only when a load is attempted.
std::int32_t TEngine::LoadMD2File(const std::string& name) {
    std::int32_t found = FindResource(&MD2Models, name);
    if (found >= 0) return found;
    std::int32_t slot = PlaceInList(MD2Models, static_cast<TQuakeModel*>(nullptr));
    TQuakeModel* model = ObjectClasses().QuakeModel();
    // The list owns the model before loading starts, so the failure path can free it through its
    // slot.
    MD2Models[std::size_t(slot)] = model;
    if (OnLogText) OnLogText("Create MD2File " + name);
    // A file that is missing, not an MD2 file, empty, beyond the model's
    // limits or cut short makes no entry.
    bool loaded = false;
    // A False result, a Loaded flag that is not set and a standard exception all count as the same
    // failure.
    try {
        loaded = model->LoadFromFile(name) && model->Loaded;
    } catch (const std::exception&) {
        loaded = false;
    }
    if (!loaded) {
        DropSlot(MD2Models, slot);
        LastObjectIndex = -1;
        return -1;
    }
    if (OnLogText) OnLogText("Ok MD2File " + name);
    LastObjectIndex = slot;
    return slot;
}

std::int32_t TEngine::AddMaterial(const std::string& name, const D3DMATERIAL9& material) {
    static const D3DMATERIAL9 Empty{};
    // An unnamed material or one with all fields zero gets no entry, and the caller receives -1.
    // Any other call makes a new entry, even for a name already in use.
    if (name.empty() || SameMaterial(material, Empty)) return -1;
    TMaterial* entry = new TMaterial(name);
    entry->Material = material;
    entry->AddRef();
    return PlaceInList(Materials, entry);
}

// Shares cube maps by name: a second request returns the existing index, whatever renderTarget
// says, and leaves LastResult alone. Otherwise the map is created in a new slot.
std::int32_t TEngine::AddCubicEnv(const std::string& name, bool renderTarget) {
    if (name.empty()) return -1;
    std::int32_t found = FindResource(&CubeMaps, name);
    if (found >= 0) return found;
    std::int32_t slot = PlaceInList(CubeMaps, new TCubicEnv(name));
    TCubicEnv* entry = CubeMaps[std::size_t(slot)];
    HRESULT hr = E_FAIL;
    // An exception is turned into a failed result, so that the slot taken above is still given
    // back.
    try {
        hr = renderTarget ? CreateRenderCubeTexture(entry->CubeTexture)
                          : LoadCubeTexture(name, entry->CubeTexture);
    } catch (...) {
        hr = E_FAIL;
    }
    // The return value says only that creation failed; the reason is kept in LastResult.
    LastResult = hr;
    if (SUCCEEDED(hr)) return slot;
    DropSlot(CubeMaps, slot);
    return -1;
}

// Swaps the texture inside an existing entry, so users that hold the index get the new one without
// being told. If creation fails the result is -1, but the entry stays in its slot under the new
// name.
std::int32_t TEngine::ReplaceCubicEnv(const std::string& name, std::int32_t index,
                                      bool renderTarget) {
    if (!IsValidSlot(&CubeMaps, index)) return -1;
    TCubicEnv* entry = CubeMaps[std::size_t(index)];
    if (entry->CubeTexture) entry->CubeTexture->Release();
    // Cleared before loading, because a failed load would otherwise leave a pointer to the
    // released texture.
    entry->CubeTexture = nullptr;
    entry->SetName(name);
    HRESULT hr = E_FAIL;
    try {
        hr = renderTarget ? CreateRenderCubeTexture(entry->CubeTexture)
                          : LoadCubeTexture(name, entry->CubeTexture);
    } catch (...) {
        hr = E_FAIL;
    }
    LastResult = hr;
    return SUCCEEDED(hr) ? index : -1;
}

// The pack comes first, then the Textures folder below the program folder. Since hr starts as a
// failure, the folder is tried both when the name is not in the pack and when the packed bytes do
// not make a cube texture.
HRESULT TEngine::LoadCubeTexture(const std::string& name, IDirect3DCubeTexture9*& cubeTexture) {
    HRESULT hr = E_FAIL;
    TPakLocation where;
    if (FindInPak(name, &where) >= 0) {
        QByteArray bytes = ReadPakRecord(where);
        hr = D3DXCreateCubeTextureFromFileInMemory(Device, bytes.constData(), UINT(bytes.size()),
                                                   &cubeTexture);
    }
    if (FAILED(hr))
        hr = D3DXCreateCubeTextureFromFileA(
            Device, ResolvePath(ProgramFolder + "\\Textures\\" + name).c_str(), &cubeTexture);
    return hr;
}

HRESULT TEngine::CreateRenderCubeTexture(IDirect3DCubeTexture9*& cubeTexture) {
    // The faces are 256 pixels square with one mip level. Direct3D requires render targets in the
    // default pool, and such a texture must be released before the device can be reset.
    if (!Device) return E_FAIL;
    // X8R8G8B8 rather than 24-bit R8G8B8, which hardly any device offers as
    // a render target.
    return Device->CreateCubeTexture(256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                     D3DPOOL_DEFAULT, &cubeTexture, nullptr);
}

// True means that the resource was really deleted. Only textures are counted down here; the X and
// MD2 models are freed at once, so the caller must check their count first, as RemoveObject does.
bool TEngine::ReleaseResource(std::uint8_t kind, std::int32_t index) {
    switch (kind) {
        case 13: {
            if (!IsValidSlot(&Textures, index)) return false;
            TTexture*& t = Textures[std::size_t(index)];
            t->Release();
            // Other users still hold the texture: the count has dropped by one, but the slot stays
            // filled and the result is False.
            if (t->RefCount() > 0) return false;
            delete t;
            t = nullptr;
            return true;
        }
        case 15: {
            bool freed = false;
            // FreeSlot also succeeds on an empty slot, so freed is needed to tell whether a model
            // was there.
            return FreeSlot(XFiles, index, freed) && freed;
        }
        case 16: {
            bool freed = false;
            return FreeSlot(MD2Models, index, freed) && freed;
        }
        default:
            return false;
    }
}

// Deletes one object and empties its place, then tells OnObjectRemoved. The sky objects, the
// background and the post effect exist once each, so their index is ignored.
bool TEngine::RemoveObject(std::uint8_t kind, std::int32_t index) {
    bool freed = false;
    switch (kind) {
        case 1: {
            std::int32_t model = -1;
            // The model index is read just before the object is deleted. The count is checked
            // afterwards, and the shared model goes too once nobody refers to it.
            FreeSlot(D3DObjects, index, freed, [&](TD3DObject* o) { model = o->GetModelIndex(); });
            if (freed && IsValidSlot(&XFiles, model) && XFiles[std::size_t(model)]->RefCount() < 1)
                ReleaseResource(15, model);
            break;
        }
        case 2: {
            std::int32_t model = -1;
            FreeSlot(MD2Objects, index, freed, [&](TD3DMD2* o) { model = o->GetModelIndex(); });
            if (freed && IsValidSlot(&MD2Models, model) &&
                MD2Models[std::size_t(model)]->RefCount() < 1)
                ReleaseResource(16, model);
            break;
        }
        case 3:
            FreeSlot(Sprites, index, freed);
            break;
        case 4:
            FreeSlot(Images, index, freed);
            break;
        case 5:
            FreeSlot(ImageArrays, index, freed);
            break;
        case 6:
            FreeSlot(Texts2D, index, freed);
            break;
        case 7:
            FreeSlot(TextureFonts, index, freed);
            break;
        case 8:
            FreeSlot(Texts3D, index, freed);
            break;
        case 9:
            FreeSlot(Terrains, index, freed);
            break;
        case 10:
            FreeSlot(Waters, index, freed);
            break;
        case 11:
            FreeSlot(SimpleObjects, index, freed);
            break;
        case 12:
            FreeSlot(ParticleSystems, index, freed);
            break;
        // Whatever its count: objects that still name it draw with the default
        // texture, as an empty slot reads as -1.
        case 13:
            FreeSlot(Textures, index, freed);
            break;
        case 18:
            // Noted before the background is freed, as the pointer cannot be relied on to tell
            // afterwards.
            freed = Background != nullptr;
            FreeBackground();
            break;
        case 19:
            FreeSlot(Sounds, index, freed);
            break;
        case 20:
            freed = SkyObjectA != nullptr;
            delete SkyObjectA;
            SkyObjectA = nullptr;
            break;
        case 21:
            freed = SkyObjectB != nullptr;
            delete SkyObjectB;
            SkyObjectB = nullptr;
            break;
        case 22:
            freed = SkyDome != nullptr;
            delete SkyDome;
            SkyDome = nullptr;
            break;
        case 23:
            // Checked before the sweep, so a bad index touches no object.
            if (index < 0 || std::size_t(index) >= Projectors.size()) return false;
            // Every object using this projector lets go of it before it is deleted, so none is
            // left naming an empty slot.
            ClearProjector(Terrains, index);
            ClearProjector(D3DObjects, index);
            ClearProjector(MD2Objects, index);
            ClearProjector(Images, index);
            ClearProjector(SimpleObjects, index);
            FreeSlot(Projectors, index, freed);
            break;
        case 25:
            freed = PostEffect != nullptr;
            delete PostEffect;
            PostEffect = nullptr;
            break;
        default:
            return false;
    }
    // The handler runs after the deletion and learns only the kind. A model freed along with its
    // object causes no call of its own.
    if (freed && OnObjectRemoved) OnObjectRemoved(kind);
    return freed;
}

// The id is split into kind and index; one that cannot be decoded removes nothing.
bool TEngine::RemoveObjectById(std::int32_t id) {
    TObjectInfo info;
    if (!DecodeObjectId(id, info)) return false;
    return RemoveObject(info.Kind, info.Index);
}
