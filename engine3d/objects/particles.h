// Particle systems (kind 12). The base keeps the particles and one
// billboard image that draws them all, ages them, re-emits or removes the
// dying ones, flies the whole system to a target with its notices, and plays
// the system's own sound; each kind says how a particle starts (InitParticle)
// and what a frame does (Emit). TParticleStd is the emitter driven by a
// settings record; the other kinds are still stand-ins on the real base.
#pragma once

#include "engine3d/core/particleparams.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/images.h"

#include <memory>
#include <vector>

struct TParticle {
    TD3DVector Position{};  // world; for the fire and beam kinds relative to the system
    float Spin = 0;         // billboard roll, radians
    TD3DVector PrevPosition{};
    TD3DVector Velocity{};  // units per second
    float SpinSpeed = 0;    // radians per second
    TD3DVector Acceleration{};
    float Age = 0;             // seconds since the particle (re)started
    float Size[2] = {0, 0};    // billboard width and height
    float Distance = 0;        // the kind's own
    D3DCOLOR Color = 0;        // an alpha byte of 0 kills the particle
    std::int32_t Texture = 0;  // for the kinds that switch textures per particle
};

// Flags.
constexpr std::uint8_t pfColorOverLife = 0x01;
constexpr std::uint8_t pfSizeOverLife = 0x02;
constexpr std::uint8_t pfParticleHoming = 0x20;
constexpr std::uint8_t pfSystemHoming = 0x40;

// Stop modes: what happens to a dying particle.
constexpr std::uint8_t smReEmit = 0;       // starts again at once
constexpr std::uint8_t smStop = 1;         // removed; the kinds end once none is left
constexpr std::uint8_t smEndWithMove = 2;  // as 0, and the system ends with its move

// Notice mask bits of the particle systems' own events.
constexpr std::uint8_t NotifyFlightOver = 4;
constexpr std::uint8_t NotifyTargetReached = 8;

// Engine sound indices of the cannons and fireworks, set by the game.
extern std::int32_t LaserShotSound, HitSound, PlasmaShotSound;
extern std::int32_t FireworkSound1, FireworkSound2, FireworkSound3;

class TParticlesystem : public TRenderobject {
public:
    // Count zeroed particles; none is started here (the kinds end their
    // construction with Restart or a start of their own).
    TParticlesystem(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                    std::int32_t texture, std::uint8_t anchor);
    // Also removes the system's own sound from the engine.
    ~TParticlesystem() override;

    // The billboard once per particle; the summed vertex counts. A system
    // whose texture is gone ends here (DrawGroup 1) and draws nothing.
    std::int32_t Render() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    // Move and rotation, the billboard's step, the age, the end with the
    // move, the flight, the flight-over notice, then Emit.
    void Update() override;
    // Kept in Direction: the system itself does not turn.
    void SetRotation(const D3DVECTOR& v) override;
    // -1 (or a texture that is gone) leaves the billboard's texture.
    void SetTexture(std::int32_t index) override;

    // White, unlit, re-emitting.
    virtual void Reset();
    virtual void Emit() = 0;
    virtual void InitParticle(std::int32_t i) = 0;
    // Ages and moves particle I; False when it was removed (index I then
    // holds the next one).
    virtual bool UpdateParticle(std::int32_t i);
    // Every particle started again, then one draw for the bounds.
    virtual void Restart();

    // A zeroed particle at the end; its index.
    std::int32_t AddParticle();
    // StopMode 1: removed, True; otherwise started again in place, False.
    bool KillParticle(std::int32_t i);
    void SetDriftScale(const D3DVECTOR& v);
    std::int32_t GetParticleCount() const { return std::int32_t(Particles.size()); }
    // Alpha blending when On, no blending otherwise.
    void SetTransparent(bool on);
    // Replaces the system's own sound by the named file of the sound folder
    // and plays it looping from the start (Volume 0: the sound's own). A
    // refused play is logged, not raised.
    void PlaySound(const std::string& name, std::int32_t volume);
    bool IsDead() const { return DrawGroup == 1; }

    std::vector<TParticle> Particles;
    std::unique_ptr<TD3DImage> Billboard;
    std::uint8_t Flags = 0;
    TParticleSettings Settings;
    double Age = 0;  // seconds since construction
    TD3DVector DriftScale{};
    TD3DVector Direction{};
    TD3DVector FlightVelocity{};
    TD3DVector FlightAcceleration{};
    D3DCOLORVALUE BaseColor{};
    std::int32_t SoundIndex = -1;
    std::int16_t Tag = 0;  // the owner's
    std::uint8_t StopMode = smReEmit;

protected:
    void MarkDead() { DrawGroup = 1; }
    float FrameSeconds() const;
    // The target object's position plus TargetOffset, and its world box
    // (empty at the origin when the id does not decode).
    TD3DVector TargetPoint(TBoundingBox* box) const;
    // Event 3 while the callback wants it and P lies inside the box.
    void NotifyTargetBox(const D3DVECTOR& p, const TBoundingBox& box);

private:
    void Fly(float dt);
    void RemoveOwnSound();
    std::int32_t SoundNumber = -1;  // the engine's unique number of the own sound
};

// The emitter of the game's breath, fire and weapon effects: everything it
// does comes from its settings and flags.
class TParticleStd : public TParticlesystem {
public:
    // Values beyond 1,000,000 (vectors by their length) count as unset.
    TParticleStd(std::int32_t index, const TParticleSettings& settings, std::uint8_t flags,
                 std::uint8_t anchor);
    void Emit() override;
    void InitParticle(std::int32_t i) override;
    bool UpdateParticle(std::int32_t i) override;

    double EmitAccumulator = 0;  // emission time not yet turned into particles
};

// The kinds of the particle factory, still stand-ins on the real base: they
// emit nothing and keep their constructor's values.
class TParticleKindStandIn : public TParticlesystem {
public:
    TParticleKindStandIn(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                         std::int32_t texture);
    void Emit() override {}
    void InitParticle(std::int32_t) override {}

    std::int32_t Count = 0;
    std::int32_t Texture = -1;
    TSingleArray Values;  // the kind's further values, in constructor order
};

class TParticleSmoke : public TParticleKindStandIn {
public:
    TParticleSmoke(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& direction,
                   std::int32_t count, float a, float b, std::int32_t texture, std::uint8_t mode);
};
class TParticleSprinkler : public TParticleKindStandIn {
public:
    TParticleSprinkler(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                       std::uint8_t mode);
};
class TParticleFirework : public TParticleKindStandIn {
public:
    TParticleFirework(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                      std::int32_t texture);
};
class TParticleFire : public TParticleKindStandIn {
public:
    TParticleFire(std::int32_t index, const D3DVECTOR& position, std::int32_t count, float a,
                  float b, const D3DXVECTOR2& pair, D3DCOLOR colour, std::int32_t texture,
                  std::int32_t texture2);
};
class TParticleCloud : public TParticleKindStandIn {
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
class TParticleBeam : public TParticleKindStandIn {
public:
    TParticleBeam(std::int32_t index, const D3DVECTOR& position, float a, float b,
                  std::int32_t texture, D3DCOLOR colour);
};
class TParticleMosquito : public TParticleKindStandIn {
public:
    TParticleMosquito(std::int32_t index, const D3DVECTOR& position, std::int32_t count, float a,
                      float b, float c, std::int32_t texture);
};
class TParticleMagic : public TParticleKindStandIn {
public:
    TParticleMagic(std::int32_t index, const D3DVECTOR& position, std::int32_t count, float a,
                   float b, std::int32_t texture);
};
class TParticleLaserCanon : public TParticleKindStandIn {
public:
    TParticleLaserCanon(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& direction,
                        const D3DXVECTOR2& pair, std::int32_t texture, const D3DVECTOR& target,
                        D3DCOLOR colour);
};
class TParticlePlasmaCanon : public TParticleLaserCanon {
public:
    using TParticleLaserCanon::TParticleLaserCanon;
};
