// The particle factory's kinds, still stand-ins on the real base: they keep
// their constructor's values and emit nothing.
#include "engine3d/objects/particles.h"

TParticleKindStandIn::TParticleKindStandIn(std::int32_t index, const D3DVECTOR& position,
                                           std::int32_t count, std::int32_t texture)
    : TParticlesystem(index, position, count, texture, 1), Count(count), Texture(texture) {}

TParticleSmoke::TParticleSmoke(std::int32_t index, const D3DVECTOR& position,
                               const D3DVECTOR& direction, std::int32_t count, float a, float b,
                               std::int32_t texture, std::uint8_t mode)
    : TParticleKindStandIn(index, position, count, texture) {
    Direction = VecNormalize(direction);
    Values = {a, b, float(mode)};
}

TParticleSprinkler::TParticleSprinkler(std::int32_t index, const D3DVECTOR& position,
                                       std::int32_t count, std::uint8_t mode)
    : TParticleKindStandIn(index, position, count, -1) {
    Values = {float(mode)};
}

TParticleFirework::TParticleFirework(std::int32_t index, const D3DVECTOR& position,
                                     std::int32_t count, std::int32_t texture)
    : TParticleKindStandIn(index, position, count, texture) {}

TParticleFire::TParticleFire(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                             float a, float b, const D3DXVECTOR2& pair, D3DCOLOR colour,
                             std::int32_t texture, std::int32_t texture2)
    : TParticleKindStandIn(index, position, count, texture) {
    Values = {a, b, pair.x, pair.y, float(colour), float(texture2)};
}

TParticleCloud::TParticleCloud(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                               const float values[5], std::int32_t texture, D3DCOLOR colour,
                               std::uint8_t mode)
    : TParticleKindStandIn(index, position, count, texture) {
    Values.assign(values, values + 5);
    Values.push_back(float(colour));
    Values.push_back(float(mode));
}

TParticleBeam::TParticleBeam(std::int32_t index, const D3DVECTOR& position, float a, float b,
                             std::int32_t texture, D3DCOLOR colour)
    : TParticleKindStandIn(index, position, 0, texture) {
    Values = {a, b, float(colour)};
}

TParticleMosquito::TParticleMosquito(std::int32_t index, const D3DVECTOR& position,
                                     std::int32_t count, float a, float b, float c,
                                     std::int32_t texture)
    : TParticleKindStandIn(index, position, count, texture) {
    Values = {a, b, c};
}

TParticleMagic::TParticleMagic(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                               float a, float b, std::int32_t texture)
    : TParticleKindStandIn(index, position, count, texture) {
    Values = {a, b};
}

// The cannon's direction stands in its drift scale until the kind is built.
TParticleLaserCanon::TParticleLaserCanon(std::int32_t index, const D3DVECTOR& position,
                                         const D3DVECTOR& direction, const D3DXVECTOR2& pair,
                                         std::int32_t texture, const D3DVECTOR& target,
                                         D3DCOLOR colour)
    : TParticleKindStandIn(index, position, 0, texture) {
    DriftScale = direction;
    Values = {pair.x, pair.y, target.x, target.y, target.z, float(colour)};
}
