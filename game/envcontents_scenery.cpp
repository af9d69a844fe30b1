/*
 * Turns table-like descriptions of lights, objects, fires and sounds into engine objects.
 * AddExtraLights comes first, because it stores the new light indices in the shared
 * LightSourceIds, and MakeScenery later looks them up to fill an object's light slots. MakeScenery
 * creates one mesh per row and applies texture, fallback material, physics, technique and normal
 * map in a fixed order, steered by PerPixelLighting and the row's flags. A model or looping sound
 * that fails to load costs one log line and the rest of the environment is still built.
 */
#include "game/envcontents_scenery.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/models.h"
#include "game/environment.h"
#include "game/gamelog.h"
#include "game/objects.h"
#include "game/options.h"

namespace game {

namespace {

D3DMATERIAL9 FallbackMaterial(TFallback f) {
    const D3DCOLORVALUE white = MakeColorValue(1, 1, 1, 1);
    switch (f) {
        case TFallback::Vm:
            return MakeMaterial(white, white, MakeColorValue(0.2f, 0.2f, 0.2f, 1),
                                MakeColorValue(0.2f, 0.2f, 0.2f, 1), 100);
        case TFallback::Om:
            return MakeMaterial(white, white, MakeColorValue(0.5f, 0.5f, 0.5f, 1),
                                MakeColorValue(0.2f, 0.2f, 0.2f, 0.2f), 100);
        case TFallback::M8:
            return MakeMaterial(white, white, MakeColorValue(0.3f, 0.3f, 0.3f, 1),
                                MakeColorValue(0.1f, 0.1f, 0.1f, 1), 10);
        case TFallback::Candle:
            return MakeMaterial(white, white, white, white, 10);
        default:
            return DefaultMaterial;
    }
}

std::uint8_t EffectKind(TTechnique t) {
    return t == TTechnique::NM || t == TTechnique::NM2 || t == TTechnique::NM3 ? 3 : 2;
}

}  // namespace

const char* TechniqueName(TTechnique t) {
    switch (t) {
        case TTechnique::PP:
            return "PerPixelPointLighting";
        case TTechnique::PP2:
            return "PerPixelPointLightingMultiPass2";
        case TTechnique::PP3:
            return "PerPixelPointLightingMultiPass3";
        case TTechnique::NM:
            return "NormalMappingPointLighting";
        case TTechnique::NM2:
            return "NormalMappingPointLightingMultiPass2";
        case TTechnique::NM3:
            return "NormalMappingPointLightingMultiPass3";
        case TTechnique::None:
            break;
    }
    return "";
}

void AddExtraLights(TEngine& e, std::initializer_list<TExtraLight> lights, std::size_t first) {
    std::size_t slot = first;
    for (const TExtraLight& l : lights) {
        const std::int32_t i = e.AddLightSource(l.Position, l.Diffuse, l.Ambient, l.Specular,
                                                l.BaseRadius, l.MinRadius, l.Radius, 1);
        // A light beyond the end of LightSourceIds is still created in the engine, but its index
        // is not kept. With first = 2, two lights land in entries 2 and 3.
        if (slot < LightSourceIds.size()) LightSourceIds[slot++] = i;
    }
}

std::array<std::int8_t, 5> Slots(std::initializer_list<std::pair<int, int>> pairs) {
    std::array<std::int8_t, 5> s{-1, -1, -1, -1, -1};
    // Pairs with a slot outside 0 to 4 are dropped, and a repeated slot keeps its last light. {{1,
    // 2}, {2, 3}} gives {-1, 2, 3, -1, -1}.
    for (const auto& [slot, light] : pairs)
        if (slot >= 0 && slot < 5) s[std::size_t(slot)] = std::int8_t(light);
    return s;
}

TD3DObject* MeshOf(TEngine& e, std::int32_t i) {
    return TEngine::IsValidSlot(&e.D3DObjects, i) ? e.D3DObjects[std::size_t(i)] : nullptr;
}

std::int32_t MakeScenery(TEngine& e, const TSceneryRow& row) {
    const std::int32_t i = e.AddD3DObject(row.Model, row.Position, row.Rotation, row.Scale,
                                          row.Group, 0, 0, -1.0f, "");
    TD3DObject* o = MeshOf(e, i);
    if (!o) {
        LogLine(std::string("MakeEnvironmentContents: no model ") + row.Model);
        return -1;
    }
    if (row.ScaleThen.x != 0 || row.ScaleThen.y != 0 || row.ScaleThen.z != 0)
        o->SetScale(row.ScaleThen);
    o->Pickable = row.Pickable;
    o->CastsShadow = !row.NoShadow;
    o->InAllPasses = row.ShadowPass;
    if (*row.Texture) o->LoadTexture(row.Texture);
    // The fallback material depends on the option alone, not on whether the technique is accepted
    // later.
    const bool fallback = row.Material != TFallback::None && !PerPixelLighting;
    if (fallback) o->SetMaterial(FallbackMaterial(row.Material));
    if (row.StaticBox && o->CreatePhysics(2, false)) o->PhysicsDriven = true;
    // This leaves after the static box, so a MaterialOnly object still collides but gets no normal
    // map, technique or light slots.
    if (fallback && row.MaterialOnly) return i;
    if (*row.NormalMap && row.NormalMapFirst) o->LoadNormalMap(row.NormalMap);
    if (row.Technique != TTechnique::None) {
        const std::uint8_t kind = row.EffectKind ? row.EffectKind : EffectKind(row.Technique);
        const bool added = o->AddEffect(kind, TechniqueName(row.Technique));
        // Without IfAccepted the map is loaded even when AddEffect refuses the technique. A row
        // with no technique reaches its normal map only through NormalMapFirst.
        if (*row.NormalMap && !row.NormalMapFirst && (added || !row.IfAccepted))
            o->LoadNormalMap(row.NormalMap);
    }
    // The entries are read now, so the lights must already be registered. Slot value 2 copies
    // LightSourceIds[2], an engine index, and -1 keeps what the object already has.
    for (std::size_t k = 0; k < row.Slots.size(); ++k)
        if (row.Slots[k] >= 0) o->LightIndices[k] = LightSourceIds[std::size_t(row.Slots[k])];
    return i;
}

void MakeSceneryRows(TEngine& e, std::initializer_list<TSceneryRow> rows) {
    for (const TSceneryRow& r : rows) MakeScenery(e, r);
}

// No record, so that the fire kind's own settings apply: a record's values
// would be used as they stand, and an empty one makes a fire of size 0.
std::int32_t AddFire(TEngine& e, const TD3DVector& position) {
    return e.AddParticleSystem(position, 13, 0, nullptr, -1.0f);
}

void PlayLoopingSound(TEngine& e, const std::string& name) {
    // The id is stored even when sound is off, and stays negative after a failed load.
    AmbientSoundId = e.AddSound(name, 0);
    if (AmbientSoundId < 0) {
        LogLine("MakeEnvironmentContents: no sound " + name);
        return;
    }
    if (GameOptions.SoundOn) e.PlaySound(AmbientSoundId, true, true, 0);
}

}  // namespace game
