// Particle systems (kind 12) and the kinds the factories build: stand-ins
// that record their calls.
#pragma once

#include "engine3d/core/renderobject.h"

class TParticlesystem : public TRenderobject {
public:
    TParticlesystem(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                    std::int32_t texture);
    ~TParticlesystem() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    // Emission vector := V, then every particle restarts.
    void SetEmitterPosition(const D3DVECTOR& v);
    virtual void RestartAll() {}

    TD3DVector Emission{};
    std::int32_t Count = 0;
    std::int32_t Texture = -1;
    std::uint8_t EndMode = 0;  // 2: removed once the particles have died out
    float ParticleLife = -1;   // seconds; -1: particles do not die of age
    TSingleArray Values;       // the kind's further values, in constructor order
};

class TParticleSmoke : public TParticlesystem {
public:
    TParticleSmoke(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& direction,
                   std::int32_t count, float a, float b, std::int32_t texture, std::uint8_t mode);
};
class TParticleSprinkler : public TParticlesystem {
public:
    TParticleSprinkler(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                       std::uint8_t mode);
};
class TParticleFirework : public TParticlesystem {
public:
    TParticleFirework(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                      std::int32_t texture);
};
class TParticleFire : public TParticlesystem {
public:
    TParticleFire(std::int32_t index, const D3DVECTOR& position, std::int32_t count, float a,
                  float b, const D3DXVECTOR2& pair, D3DCOLOR colour, std::int32_t texture,
                  std::int32_t texture2);
};
class TParticleCloud : public TParticlesystem {
public:
    TParticleCloud(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                   const float values[5], std::int32_t texture, D3DCOLOR colour, std::uint8_t mode);
};
class TParticleFireBall : public TParticleCloud {
public:
    using TParticleCloud::TParticleCloud;
};
class TParticleMagicCloud : public TParticleCloud {
public:
    using TParticleCloud::TParticleCloud;
};
class TParticleBeam : public TParticlesystem {
public:
    TParticleBeam(std::int32_t index, const D3DVECTOR& position, float a, float b,
                  std::int32_t texture, D3DCOLOR colour);
};
class TParticleMosquito : public TParticlesystem {
public:
    TParticleMosquito(std::int32_t index, const D3DVECTOR& position, std::int32_t count, float a,
                      float b, float c, std::int32_t texture);
};
class TParticleMagic : public TParticlesystem {
public:
    TParticleMagic(std::int32_t index, const D3DVECTOR& position, std::int32_t count, float a,
                   float b, std::int32_t texture);
};
class TParticleLaserCanon : public TParticlesystem {
public:
    TParticleLaserCanon(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& direction,
                        const D3DXVECTOR2& pair, std::int32_t texture, const D3DVECTOR& target,
                        D3DCOLOR colour);
};
class TParticlePlasmaCanon : public TParticleLaserCanon {
public:
    using TParticleLaserCanon::TParticleLaserCanon;
};
class TParticleStd : public TParticlesystem {
public:
    TParticleStd(std::int32_t index, const TSingleArray& parameters, std::uint8_t modeA,
                 std::uint8_t modeB);
};
