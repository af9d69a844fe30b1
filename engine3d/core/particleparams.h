// The optional record of the particle factory: the caller's replacements
// for a kind's textures and values. Count may be written back.
#pragma once

#include <cstdint>
#include <string>

#include "engine3d/core/global.h"

struct TParticleParams {
    std::int32_t Count = 0;
    TD3DVector Direction{};
    TD3DVector Target{};
    TD3DVector Unused{};  // not read by the factory
    D3DCOLOR Colour = 0;
    float ValueA = 0, ValueB = 0;  // several kinds take their count from the sum
    float ValueC = 0;
    float ValueD = 0, ValueE = 0;  // given to some kinds as one pair
    std::string TextureName;       // at most 40 characters; empty: the kind's own
    std::string SecondTextureName;
};

// The standard system's settings record as 4-byte fields: 39 of them, the
// texture index in field 25 (counted from 0).
constexpr std::size_t ParticleSettingsFields = 39;
constexpr std::size_t ParticleSettingsTexture = 25;
