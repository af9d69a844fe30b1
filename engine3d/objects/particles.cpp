#include "engine3d/objects/particles.h"

#include "engine3d/objects/stubsupport.h"

TParticlesystem::TParticlesystem(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                                 std::int32_t texture)
    : TRenderobject(index, 12), Count(count), Texture(texture) {
    AutoUpdateMatrix = false;
    SetPosition(position);
    StubCall("TParticlesystem", "Create", index);
}

TParticlesystem::~TParticlesystem() {
    StubCall("TParticlesystem", "Destroy", Info.Index);
}

REDUDE_STUB_RENDER_BODIES(TParticlesystem)

void TParticlesystem::SetEmitterPosition(const D3DVECTOR& v) {
    Emission = v;
    RestartAll();
}

TParticleSmoke::TParticleSmoke(std::int32_t index, const D3DVECTOR& position,
                               const D3DVECTOR& direction, std::int32_t count, float a, float b,
                               std::int32_t texture, std::uint8_t mode)
    : TParticlesystem(index, position, count, texture) {
    Emission = VecNormalize(direction);
    Values = {a, b, float(mode)};
}

TParticleSprinkler::TParticleSprinkler(std::int32_t index, const D3DVECTOR& position,
                                       std::int32_t count, std::uint8_t mode)
    : TParticlesystem(index, position, count, -1) {
    Values = {float(mode)};
}

TParticleFirework::TParticleFirework(std::int32_t index, const D3DVECTOR& position,
                                     std::int32_t count, std::int32_t texture)
    : TParticlesystem(index, position, count, texture) {}

TParticleFire::TParticleFire(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                             float a, float b, const D3DXVECTOR2& pair, D3DCOLOR colour,
                             std::int32_t texture, std::int32_t texture2)
    : TParticlesystem(index, position, count, texture) {
    Values = {a, b, pair.x, pair.y, float(colour), float(texture2)};
}

TParticleCloud::TParticleCloud(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                               const float values[5], std::int32_t texture, D3DCOLOR colour,
                               std::uint8_t mode)
    : TParticlesystem(index, position, count, texture) {
    Values.assign(values, values + 5);
    Values.push_back(float(colour));
    Values.push_back(float(mode));
}

TParticleBeam::TParticleBeam(std::int32_t index, const D3DVECTOR& position, float a, float b,
                             std::int32_t texture, D3DCOLOR colour)
    : TParticlesystem(index, position, 0, texture) {
    Values = {a, b, float(colour)};
}

TParticleMosquito::TParticleMosquito(std::int32_t index, const D3DVECTOR& position,
                                     std::int32_t count, float a, float b, float c,
                                     std::int32_t texture)
    : TParticlesystem(index, position, count, texture) {
    Values = {a, b, c};
}

TParticleMagic::TParticleMagic(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                               float a, float b, std::int32_t texture)
    : TParticlesystem(index, position, count, texture) {
    Values = {a, b};
}

TParticleLaserCanon::TParticleLaserCanon(std::int32_t index, const D3DVECTOR& position,
                                         const D3DVECTOR& direction, const D3DXVECTOR2& pair,
                                         std::int32_t texture, const D3DVECTOR& target,
                                         D3DCOLOR colour)
    : TParticlesystem(index, position, 0, texture) {
    Emission = direction;
    Values = {pair.x, pair.y, target.x, target.y, target.z, float(colour)};
}

TParticleStd::TParticleStd(std::int32_t index, const TSingleArray& parameters, std::uint8_t modeA,
                           std::uint8_t modeB)
    : TParticlesystem(index, D3DVECTOR{0, 0, 0}, 0, -1) {
    Values = parameters;
    Values.push_back(float(modeA));
    Values.push_back(float(modeB));
}
