// The building blocks of the environments' contents: extra light sources,
// scenery rows, fires and looping sounds.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine3d/core/global.h"

class TEngine;
class TD3DObject;

namespace game {

// One extra light source; appended to the engine's list, its index kept in
// LightSourceIds in creation order.
struct TExtraLight {
    TD3DVector Position;
    D3DCOLORVALUE Ambient, Diffuse, Specular;
    float BaseRadius, MinRadius, Radius;
};

// From LightSourceIds[first] on.
void AddExtraLights(TEngine& e, std::initializer_list<TExtraLight> lights, std::size_t first = 0);

enum class TTechnique : std::uint8_t { None, PP, PP2, PP3, NM, NM2, NM3 };

// The material an object gets when per-pixel lighting is off.
enum class TFallback : std::uint8_t { None, Default, Vm, Om, M8, Candle };

// One scenery object. Slots: slot k := LightSourceIds[Slots[k]], -1 left.
struct TSceneryRow {
    const char* Model = "";
    TD3DVector Position{0, 0, 0};
    TD3DVector Rotation{0, 0, 0};
    TD3DVector Scale{1, 1, 1};
    const char* Texture = "";
    TTechnique Technique = TTechnique::None;
    const char* NormalMap = "";
    bool IfAccepted = false;  // the normal map only when the technique took
    std::array<std::int8_t, 5> Slots{-1, -1, -1, -1, -1};
    TFallback Material = TFallback::None;
    bool NoShadow = false;
    bool Pickable = false;
    std::uint8_t Group = 5;
    std::uint8_t EffectKind = 0;  // 0: the technique's own kind
    // Without per-pixel lighting the material instead of technique and slots.
    bool MaterialOnly = false;
    bool NormalMapFirst = false;  // loaded before the technique, always
    bool StaticBox = false;       // a fixed box in the figures' collisions
    bool ShadowPass = true;       // the shadow pass's drawing group flag
    // The object's own scale, set right after creation; zero keeps it.
    TD3DVector ScaleThen{0, 0, 0};
};

// A single scale number for all three axes.
inline TD3DVector S(float s) {
    return TD3DVector(s, s, s);
}

// Slots from (slot, light) pairs.
std::array<std::int8_t, 5> Slots(std::initializer_list<std::pair<int, int>> pairs);

// The engine index; -1, with one log line, when the model does not load.
std::int32_t MakeScenery(TEngine& e, const TSceneryRow& row);
// The mesh in slot I, null for an empty slot or -1.
TD3DObject* MeshOf(TEngine& e, std::int32_t i);
void MakeSceneryRows(TEngine& e, std::initializer_list<TSceneryRow> rows);

// The technique's name and effect kind.
const char* TechniqueName(TTechnique t);

// A fire particle system (kind 13 with its own settings); -1 when none.
std::int32_t AddFire(TEngine& e, const TD3DVector& position);

// Loads the looping sound into AmbientSoundId and plays it when sounds are on.
void PlayLoopingSound(TEngine& e, const std::string& name);

}  // namespace game
