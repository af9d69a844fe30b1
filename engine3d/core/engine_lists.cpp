// Object ids, the kind lists behind them and the small list operations.
#include "engine3d/core/engine.h"

#include "engine3d/core/renderobject.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"

namespace {

// Turns integer object ids into engine objects and does the small jobs on the engine's lists. An
// id is kind * 100000 + index: DecodeObjectId splits it, KindToList binds a TKindList to this
// engine, and that view's Size and At switch on the kind to reach the right vector. GetObjectList
// and GetRenderObject both start from DecodeObjectId, so an id that fails there yields no list and
// no object. Slots may be null, and a slot's position is part of the id, so entries must not be
// shifted.
template <class T>
TRenderobject* Slot(const std::vector<T*>& list, std::size_t i) {
    return i < list.size() ? list[i] : nullptr;
}

// Null slots are skipped, so a list holding two objects around one empty slot counts 2 although
// its size is 3.
template <class T>
std::int32_t Occupied(const std::vector<T*>& list) {
    std::int32_t n = 0;
    for (T* p : list) n += p != nullptr;
    return n;
}

// These kinds must match the cases in Size and At; a kind accepted here but absent there would
// look like an empty list.
bool IsRenderObjectKind(std::uint8_t kind) {
    switch (kind) {
        case 1:
        case 2:
        case 4:
        case 5:
        case 8:
        case 9:
        case 11:
        case 12:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::size_t TEngine::TKindList::Size() const {
    const TEngine& e = *Engine;
    switch (Kind) {
        case 1:
            return e.D3DObjects.size();
        case 2:
            return e.MD2Objects.size();
        case 4:
            return e.Images.size();
        case 5:
            return e.ImageArrays.size();
        case 8:
            return e.Texts3D.size();
        case 9:
            return e.Terrains.size();
        case 11:
            return e.SimpleObjects.size();
        case 12:
            return e.ParticleSystems.size();
        default:
            return 0;
    }
}

TRenderobject* TEngine::TKindList::At(std::size_t i) const {
    const TEngine& e = *Engine;
    switch (Kind) {
        case 1:
            return Slot(e.D3DObjects, i);
        case 2:
            return Slot(e.MD2Objects, i);
        case 4:
            return Slot(e.Images, i);
        case 5:
            return Slot(e.ImageArrays, i);
        case 8:
            return Slot(e.Texts3D, i);
        case 9:
            return Slot(e.Terrains, i);
        case 11:
            return Slot(e.SimpleObjects, i);
        case 12:
            return Slot(e.ParticleSystems, i);
        default:
            return nullptr;
    }
}

bool TEngine::KindToList(std::uint8_t kind, TKindList& list) {
    if (!IsRenderObjectKind(kind)) return false;
    list.Kind = kind;
    list.Engine = this;
    return true;
}

bool TEngine::DecodeObjectId(std::int32_t id, TObjectInfo& info) {
    // Cleared before the first check, so a failed decode leaves a default record and not the
    // caller's old values.
    info = TObjectInfo{};
    try {
        if (id <= -1) return false;
        // Id 1200007 gives kind 12 and index 7.
        std::int32_t kind = id / 100000;
        // Must come before the cast to eight bits: id 25700000 has kind 257, which would narrow to
        // 1 and find a wrong object.
        if (kind > 255) return false;
        std::int32_t index = id - kind * 100000;
        TKindList list;
        if (!KindToList(std::uint8_t(kind), list)) return false;
        if (index < 0 || std::size_t(index) >= list.Size()) return false;
        TRenderobject* object = list.At(std::size_t(index));
        if (!object) return false;
        // The object writes the record itself, so the Kind and Index that callers go on to use are
        // its own answer, not the digits of the id.
        object->GetObjectInfo(info);
        return true;
    } catch (...) {
        // GetObjectInfo may have filled part of the record before it threw.
        info = TObjectInfo{};
        return false;
    }
}

TRenderobject* TEngine::GetRenderObject(std::int32_t id) {
    TObjectInfo info;
    if (!DecodeObjectId(id, info)) return nullptr;
    TKindList list;
    if (!GetObjectList(id, list)) return nullptr;
    // Checked again because this index comes from the object's record, not from the id that was
    // tested.
    if (info.Index < 0 || std::size_t(info.Index) >= list.Size()) return nullptr;
    return list.At(std::size_t(info.Index));
}

bool TEngine::GetObjectList(std::int32_t id, TKindList& list) {
    TObjectInfo info;
    if (!DecodeObjectId(id, info)) return false;
    return KindToList(info.Kind, list);
}

std::int32_t TEngine::CountObjects(std::uint8_t kind) {
    switch (kind) {
        case 1:
            return Occupied(D3DObjects);
        case 2:
            return Occupied(MD2Objects);
        case 3:
            // The fade sprite lives outside the Sprites list, so it is added by hand.
            return Occupied(Sprites) + (FadeSprite ? 1 : 0);
        case 4:
            return Occupied(Images);
        case 8:
            return Occupied(Texts3D);
        case 12:
            return Occupied(ParticleSystems);
        case 13:
            return Occupied(Textures);
        case 15:
            return Occupied(XFiles);
        case 16:
            return Occupied(MD2Models);
        case 19:
            return Occupied(Sounds);
        default:
            return 0;
    }
}

bool TEngine::ApplyMaterial(std::int32_t index) {
    if (!Device || index < 0 || index >= std::int32_t(Materials.size()) ||
        !Materials[std::size_t(index)])
        return false;
    return SUCCEEDED(Device->SetMaterial(&Materials[std::size_t(index)]->Material));
}

void TEngine::ApplyTexture(std::int32_t stage, std::int32_t index) {
    // A bad index or an empty slot returns early, leaving the texture and blend states of the
    // previous call in force.
    if (!Device || index < 0 || index >= std::int32_t(Textures.size()) ||
        !Textures[std::size_t(index)])
        return;
    TTexture* t = Textures[std::size_t(index)];
    // Blending is a state of the whole device, not of one stage, so with several stages the last
    // call decides it for all of them.
    if (t->UseColorKey) {
        Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        Device->SetTextureStageState(DWORD(stage), D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
        Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    Device->SetTexture(DWORD(stage), t->Texture);
}
