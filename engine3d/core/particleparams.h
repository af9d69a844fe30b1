// The records of the particle factories: the optional record of
// AddParticleSystem (the caller's replacements for a kind's textures and
// values; Count may be written back) and the settings of the configurable
// system that AddParticleStd takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine3d/core/global.h"

struct TParticleParams {
    std::int32_t Count = 0;
    TD3DVector Direction{};
    TD3DVector Target{};
    TD3DVector TargetCorner{};  // with Target, the cannons' target box
    D3DCOLOR Colour = 0;
    float ValueA = 0, ValueB = 0;  // several kinds take their count from the sum
    float ValueC = 0;
    float ValueD = 0, ValueE = 0;  // given to some kinds as one pair
    std::string TextureName;       // at most 40 characters; empty: the kind's own
    std::string SecondTextureName;
};

// The configurable emitter; the particle base also reads MaxParticles,
// ParticleLife, EmitDuration, TargetId and TargetOffset.
struct TParticleSettings {
    TD3DVector EmitterPos{};  // becomes the system's position
    float EmitRadius = 0;     // half side of the start square in the x-z plane
    TD3DVector MinVelocity{}, MaxVelocity{};
    TD3DVector Acceleration{};
    float SpinSpeed = 0;        // radians per second
    float EmitRate = 0;         // particles per second
    float EmitDuration = 0;     // seconds of emission, 0 or less: for ever; also the flight time
    float ParticleLife = 0;     // seconds; below 0: unlimited
    std::int32_t SourceId = 0;  // engine object id the particles start at (0: none)
    std::int32_t TargetId = 0;  // engine object id the particles or the system fly to
    TD3DVector SourceOffset{};  // in the source object's frame
    TD3DVector TargetOffset{};  // added to the target's position
    std::int32_t Texture = 0;
    std::int32_t MaxParticles = 0;             // 0 or less: no bound
    float StartSize[2] = {}, EndSize[2] = {};  // width, height
    D3DCOLORVALUE StartColor{}, EndColor{};
};

// The record as the game lays it out: 39 four-byte fields, the texture index
// in field 25 (counted from 0).
constexpr std::size_t ParticleSettingsFields = 39;
constexpr std::size_t ParticleSettingsTexture = 25;
static_assert(sizeof(TParticleSettings) == ParticleSettingsFields * 4);
static_assert(offsetof(TParticleSettings, Texture) == ParticleSettingsTexture * 4);
