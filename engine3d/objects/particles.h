// Particle systems (kind 12). The base keeps the particles and one
// billboard image that draws them all, ages them, re-emits or removes the
// dying ones, flies the whole system to a target with its notices, and plays
// the system's own sound; each kind says how a particle starts (InitParticle)
// and what a frame does (Emit). TParticleStd is the emitter driven by a
// settings record; the factory's kinds by code follow it.
#pragma once

#include "engine3d/core/particleparams.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/particleclip.h"

#include <functional>
#include <memory>
#include <string>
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

// Engine sound indices of the cannons and fireworks, set by the game; -1
// plays nothing.
extern std::int32_t LaserShotSound, HitSound, PlasmaShotSound;
extern std::int32_t FireworkSound1, FireworkSound2, FireworkSound3;

class TParticlesystem : public TRenderobject {
public:
    // Count zeroed particles; none is started here (the kinds end their
    // construction with Restart or a start of their own).
    TParticlesystem(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                    std::int32_t texture, std::uint8_t anchor);
    // Also removes the system's own sound from the engine, and gives back
    // its texture references.
    ~TParticlesystem() override;
    // One texture reference the system holds (Serial: its entry's), given
    // back when it goes (TEngine::GiveBackTexture).
    void HoldTexture(std::int32_t index, std::uint64_t serial);
    // Whether the particles write depth: blended billboards leave the depth
    // buffer to what lies behind them, so no shadow count can fall on them.
    bool WritesDepth() const;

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

    // The kinds' frame: the base update of each particle, then Step (True
    // when it removed the particle, whose index then holds the next); the
    // system ends once none is left.
    void EachParticle(const std::function<bool(std::int32_t)>& step);
    // The kinds' draw: each particle at its position at its full size,
    // without a visibility test or spin; Adjust may change a particle and
    // its scale first.
    struct TKindDraw {
        bool Relative = false;    // positions relative to the system
        bool Colours = true;      // each particle's colour (else the billboard's)
        bool Textures = true;     // switch to each particle's texture when it changes
        bool NeedTexture = true;  // a system without its texture ends here
    };
    using TDrawAdjust = std::function<void(std::size_t, TParticle&, TD3DVector& scale)>;
    std::int32_t DrawKind(const TKindDraw& how, const TDrawAdjust& adjust = {});
    // The world box and sphere around the box drawn (a point at the position
    // when nothing was drawn).
    void SetDrawnBounds(bool any, const TBoundingBox& box);

private:
    void Fly(float dt);
    // Whether this run of billboards can be clipped to their passing
    // pixels: the shortcuts on, fixed function; View then holds the states.
    bool ClipReady(IDirect3DDevice9* device, TBillboardClipView& view);
    // Before one billboard's draw: the scissor round what of it can pass
    // the alpha test (View's own where that cannot be told); False when
    // nothing of it can.
    bool ClipBillboard(IDirect3DDevice9* device, const TBillboardClipView& view);
    // The texture's passable texels, read once (null when they cannot be).
    const TPassableTexels* ClipTexels(IDirect3DTexture9* texture);
    std::vector<std::unique_ptr<TPassableTexels>> ClipTexels_;
    std::vector<IDirect3DTexture9*> ClipUnreadable_;
    void RemoveOwnSound();
    std::int32_t SoundNumber = -1;  // the engine's unique number of the own sound
    std::vector<std::pair<std::int32_t, std::uint64_t>> HeldTextures_;  // entry, serial
};

// Settings whose magnitude is beyond 1,000,000 (a vector's: its length)
// count as unset and get their defaults: EmitRadius and EmitRate 1,
// EmitDuration 1, the velocities, the acceleration, the offsets, SpinSpeed
// and the two ids 0. The others stay as they are. Returns the names of the
// fields replaced, in the record's order.
std::vector<std::string> ReplaceUnsetParticleSettings(TParticleSettings& s);

// The emitter of the game's breath, fire and weapon effects: everything it
// does comes from its settings and flags.
class TParticleStd : public TParticlesystem {
public:
    // Unset values get their defaults (ReplaceUnsetParticleSettings).
    TParticleStd(std::int32_t index, const TParticleSettings& settings, std::uint8_t flags,
                 std::uint8_t anchor);
    void Emit() override;
    void InitParticle(std::int32_t i) override;
    bool UpdateParticle(std::int32_t i) override;

    double EmitAccumulator = 0;  // emission time not yet turned into particles
};

// ---- The factory's kinds by code -------------------------------------------------------
// Each starts from the base with a centred quad and ends its construction
// with Restart (the cannons with Fire).

// A flame that rises and narrows, with an optional glow billboard as the
// last particle. Positions relative to the system.
class TParticleFire : public TParticlesystem {
public:
    TParticleFire(std::int32_t index, const D3DVECTOR& position, std::int32_t count, float radius,
                  float height, const D3DXVECTOR2& scale, D3DCOLOR colour, std::int32_t texture,
                  std::int32_t glowTexture);
    std::int32_t Render() override;
    void Emit() override;
    void InitParticle(std::int32_t i) override;

    float Radius = 0, Height = 0;
    float FlameWidth = 0, FlameHeight = 0;
    std::int32_t GlowTexture = -1;
};

// Grey puffs drifting along DriftScale and fading out at Range.
class TParticleSmoke : public TParticlesystem {
public:
    TParticleSmoke(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& direction,
                   std::int32_t count, float startSize, float range, std::int32_t texture,
                   std::uint8_t styleFlag);
    std::int32_t Render() override;
    void Emit() override;
    void InitParticle(std::int32_t i) override;

    float Range = 0, StartSize = 0;
    std::uint8_t StyleFlag = 0;  // kept, not read
};

// A column of rising streaks that dim with their height. Positions relative
// to the system.
class TParticleBeam : public TParticlesystem {
public:
    // Colour 0: every streak takes a new random colour each frame.
    TParticleBeam(std::int32_t index, const D3DVECTOR& position, float width, float height,
                  std::int32_t texture, D3DCOLOR colour);
    std::int32_t Render() override;
    void Emit() override;
    void InitParticle(std::int32_t i) override;
    // Every streak started somewhere up the column, so that it starts full.
    void Restart() override;

    float Width = 0, Height = 0;
    bool RandomColors = false;
};

// Flickering coloured sparks that are thrown up again when they fall below
// the system.
class TParticleMagic : public TParticlesystem {
public:
    TParticleMagic(std::int32_t index, const D3DVECTOR& position, std::int32_t count, float width,
                   float height, std::int32_t texture);
    std::int32_t Render() override;
    void Emit() override;
    void InitParticle(std::int32_t i) override;
    void Restart() override;

    float Width = 0, Height = 0;
    D3DCOLOR Palette[5] = {};
};

// Sparks shot up and falling back, with bangs.
class TParticleFirework : public TParticlesystem {
public:
    TParticleFirework(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                      std::int32_t texture);
    std::int32_t Render() override;
    void Emit() override;
    void InitParticle(std::int32_t i) override;
};

// A water jet drawn as lines from each drop's last position to its present
// one (the first half of the drops).
class TParticleSprinkler : public TParticlesystem {
public:
    TParticleSprinkler(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                       std::uint8_t mode);
    std::int32_t Render() override;
    void Emit() override;
    void InitParticle(std::int32_t i) override;

    std::uint8_t Mode = 0;
    float Angle = 0;
};

// Particles drifting and bouncing in a box around the system, fading
// towards its walls.
class TParticleCloud : public TParticlesystem {
public:
    // BlendMode as the image's: 0 opaque, 1 alpha blending, 2 additive.
    TParticleCloud(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                   float halfWidth, float halfHeight, float particleWidth, float particleHeight,
                   float speed, std::int32_t texture, D3DCOLOR colour, std::uint8_t blendMode);
    void Emit() override;
    void InitParticle(std::int32_t i) override;
    bool UpdateParticle(std::int32_t i) override;

    float HalfWidth = 0, HalfHeight = 0;
    float ParticleWidth = 0, ParticleHeight = 0;
    float Speed = 0;

protected:
    // For the variants: everything but the start, which must run their own
    // InitParticle.
    struct TNoStart {};
    TParticleCloud(TNoStart, std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                   float halfWidth, float halfHeight, float particleWidth, float particleHeight,
                   float speed, std::int32_t texture, D3DCOLOR colour, std::uint8_t blendMode);
};

// A cloud that rises and falls back, flickering in new colours every frame.
class TParticleMagicCloud : public TParticleCloud {
public:
    TParticleMagicCloud(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                        float halfWidth, float halfHeight, float particleWidth,
                        float particleHeight, float speed, std::int32_t texture, D3DCOLOR colour,
                        std::uint8_t blendMode);
    void InitParticle(std::int32_t i) override;
    bool UpdateParticle(std::int32_t i) override;
};

// A cloud of yellow, red, dark and smoke-grey flecks.
class TParticleFireBall : public TParticleCloud {
public:
    TParticleFireBall(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                      float halfWidth, float halfHeight, float particleWidth, float particleHeight,
                      float speed, std::int32_t texture, D3DCOLOR colour, std::uint8_t blendMode);
    void InitParticle(std::int32_t i) override;
    bool UpdateParticle(std::int32_t i) override;
};

// Tiny billboards humming in an upright cylinder on the system position.
class TParticleMosquito : public TParticlesystem {
public:
    TParticleMosquito(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                      float width, float height, float particleScale, std::int32_t texture);
    std::int32_t Render() override;
    void Emit() override;
    void InitParticle(std::int32_t i) override;

    float Width = 0, Height = 0;
    float ParticleScale = 0;  // billboard size in hundredths
};

// Shots from the system position along a direction at a fixed interval; a
// shot entering the target box plays the hit sound.
class TParticleLaserCanon : public TParticlesystem {
public:
    TParticleLaserCanon(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& direction,
                        const D3DXVECTOR2& shotSize, std::int32_t texture,
                        const TBoundingBox& targetBox, D3DCOLOR colour);
    std::int32_t Render() override;
    void Emit() override;
    void InitParticle(std::int32_t i) override;
    // Arms the cannon: one shot at once, then one per interval.
    virtual void Fire();
    virtual void PlayHitSound();
    virtual void PlayShotSound();

    TD3DVector ShotDirection{};
    float ShotInterval = 0;  // milliseconds
    double ShotTimer = 0;    // milliseconds since the last shot
    TBoundingBox TargetBox{};
    float ShotSize[2] = {0, 0};

protected:
    struct TNoStart {};
    TParticleLaserCanon(TNoStart, std::int32_t index, const D3DVECTOR& position,
                        const D3DVECTOR& direction, const D3DXVECTOR2& shotSize,
                        std::int32_t texture, const TBoundingBox& targetBox, D3DCOLOR colour);
    // A shot's start speed and acceleration along the direction, per unit
    // of shot width.
    float MuzzleSpeed = 50, ShotAcceleration = 100;
};

// The slower, heavier shots of the same cannon.
class TParticlePlasmaCanon : public TParticleLaserCanon {
public:
    TParticlePlasmaCanon(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& direction,
                         const D3DXVECTOR2& shotSize, std::int32_t texture,
                         const TBoundingBox& targetBox, D3DCOLOR colour);
    void Fire() override;
    void PlayShotSound() override;
};
