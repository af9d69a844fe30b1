// The clouds (plain, magic and the fire ball), the insect swarm and the two
// cannons.
#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/particles.h"
#include "platform/base/pascal.h"

#include <algorithm>
#include <cmath>

namespace {

// Moves, colours and ends the particles of box clouds, an insect swarm and two cannons. A
// constructor stores shape and colour values first and then calls Restart or Fire, because
// InitParticle reads those values. After that Emit does a frame's work: it walks the shared
// Particles list, and when a step reports a removal the index stays put, since the next particle
// now sits there. The cloud variants let the plain cloud's InitParticle and UpdateParticle run
// first and then overwrite parts of the result. Positions are kept in world space around the
// system's Position.
float Rnd() {
    return float(Random());
}

// Clamps before shifting, so that a channel out of range cannot spill into its neighbour: (300,
// -5, 16) becomes 255, 0, 16 and packs to 0xFFFF0010.
D3DCOLOR Opaque(std::int64_t r, std::int64_t g, std::int64_t b) {
    auto c = [](std::int64_t v) { return D3DCOLOR(std::clamp<std::int64_t>(v, 0, 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Bounces V off the planes Centre -/+ Half.
void Bounce(float& v, float& speed, float centre, float half) {
    // The value is put back on the plane as well as reversed; left outside, it could be reversed
    // again next frame and stick there. With centre 10, half 2 and speed 3, a value of 12.5
    // becomes 12 with speed -3. A value exactly on the plane does not bounce.
    if (v > centre + half) {
        v = centre + half;
        speed = -speed;
    } else if (v < centre - half) {
        v = centre - half;
        speed = -speed;
    }
}

}  // namespace

// ---- Cloud --------------------------------------------------------------------------------

TParticleCloud::TParticleCloud(TNoStart, std::int32_t index, const D3DVECTOR& position,
                               std::int32_t count, float halfWidth, float halfHeight,
                               float particleWidth, float particleHeight, float speed,
                               std::int32_t texture, D3DCOLOR colour, std::uint8_t blendMode)
    : TParticlesystem(index, position, count, texture, 1),
      HalfWidth(halfWidth),
      HalfHeight(halfHeight),
      ParticleWidth(particleWidth),
      ParticleHeight(particleHeight),
      Speed(speed) {
    BaseColor = ARGBToColorValue(colour);
    Billboard->SetTransparent(blendMode);
}

TParticleCloud::TParticleCloud(std::int32_t index, const D3DVECTOR& position, std::int32_t count,
                               float halfWidth, float halfHeight, float particleWidth,
                               float particleHeight, float speed, std::int32_t texture,
                               D3DCOLOR colour, std::uint8_t blendMode)
    : TParticleCloud(TNoStart{}, index, position, count, halfWidth, halfHeight, particleWidth,
                     particleHeight, speed, texture, colour, blendMode) {
    // Virtual calls made during construction reach only the class being built, so this start
    // always runs the plain cloud's InitParticle. The variants therefore take the TNoStart
    // constructor and call Restart themselves.
    Restart();
}

void TParticleCloud::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    // The height offset is scaled by HalfWidth too, not by HalfHeight, so the starting spot keeps
    // its shape in a flat or tall box.
    p.Position = Position + TD3DVector(0.2f * Rnd() * HalfWidth, 0.2f * Rnd() * HalfWidth,
                                       0.2f * Rnd() * HalfWidth);
    p.Size[0] = ParticleWidth;
    p.Size[1] = ParticleHeight;
    p.SpinSpeed = 0;
    // The upward part has a floor of 0.1, so a particle does not start level. With Speed 2 and
    // HalfHeight 5 the scale is 10, and a draw of 0.5 gives 0.55 * 10 = 5.5 upwards and no
    // sideways motion.
    p.Velocity = TD3DVector(Rnd() - 0.5f, 0.9f * Rnd() + 0.1f, Rnd() - 0.5f) * (Speed * HalfHeight);
    p.Acceleration = TD3DVector(0, 0, 0);
    p.Age = 0;
    // Blue as the record has it: 0.3 r plus 0.7 of the base blue.
    const float r = (0.3f * Rnd() + 0.7f) * BaseColor.r;
    const float g = (0.3f * Rnd() + 0.7f) * BaseColor.g;
    const float b = 0.3f * Rnd() + 0.7f * BaseColor.b;
    p.Color = ColorValueToARGB(MakeColorValue(r, g, b, 1.0f));
}

bool TParticleCloud::UpdateParticle(std::int32_t i) {
    // After a removal index i belongs to another particle or to none, so nothing below may touch
    // it.
    if (!TParticlesystem::UpdateParticle(i)) return false;
    TParticle& p = Particles[std::size_t(i)];
    Bounce(p.Position.y, p.Velocity.y, Position.y, HalfHeight);
    Bounce(p.Position.x, p.Velocity.x, Position.x, HalfWidth);
    Bounce(p.Position.z, p.Velocity.z, Position.z, HalfWidth);
    p.Distance = VecLength(p.Position - Position);
    // Width and height grow with the distance from the centre: at distance 3 with HalfWidth 6,
    // outward is 0.5 and the size equals ParticleWidth; at the centre it is 0. A zero half size
    // counts as ratio 0 to avoid dividing by zero.
    const float outward = HalfWidth != 0 ? p.Distance / HalfWidth : 0;
    p.Size[0] = 2 * ParticleWidth * outward;
    p.Size[1] = 2 * ParticleHeight * outward;
    const float upward = HalfHeight != 0 ? p.Distance / HalfHeight : 0;
    // The larger ratio decides the fade: distance 3 with HalfWidth 6 and HalfHeight 4 gives
    // max(0.5, 0.75), so alpha 0.25. Beyond either half size it is held at 0, the value that kills
    // a particle.
    const float alpha = std::max(1 - std::max(outward, upward), 0.0f);
    p.Color = (p.Color & 0x00FFFFFF) | D3DCOLOR(ColorChannelByte(alpha)) << 24;
    return true;
}

void TParticleCloud::Emit() {
    std::int32_t i = 0;
    // The size is read again on each pass because UpdateParticle, which is virtual and may be a
    // variant's, can shorten the list.
    while (i < std::int32_t(Particles.size()))
        if (UpdateParticle(i)) ++i;
    if (Particles.empty()) MarkDead();
}

// ---- Magic cloud --------------------------------------------------------------------------

TParticleMagicCloud::TParticleMagicCloud(std::int32_t index, const D3DVECTOR& position,
                                         std::int32_t count, float halfWidth, float halfHeight,
                                         float particleWidth, float particleHeight, float speed,
                                         std::int32_t texture, D3DCOLOR colour,
                                         std::uint8_t blendMode)
    : TParticleCloud(TNoStart{}, index, position, count, halfWidth, halfHeight, particleWidth,
                     particleHeight, speed, texture, colour, blendMode) {
    Restart();
}

// Each particle rises, stops after 5 s and falls back.
void TParticleMagicCloud::InitParticle(std::int32_t i) {
    TParticleCloud::InitParticle(i);
    TParticle& p = Particles[std::size_t(i)];
    // Derived from the velocity the plain cloud has just drawn, so that call must come first. A
    // rise of 5 gets -1 per second: it stands still at 5 s and is back at its starting height at
    // 10 s, unless it bounces off the top before.
    p.Acceleration = TD3DVector(0, -p.Velocity.y / 5, 0);
}

bool TParticleMagicCloud::UpdateParticle(std::int32_t i) {
    if (!TParticleCloud::UpdateParticle(i)) return false;
    TParticle& p = Particles[std::size_t(i)];
    const float r = (0.8f * Rnd() + 0.2f) * BaseColor.r;
    const float g = (0.8f * Rnd() + 0.2f) * BaseColor.g;
    const float b = 0.8f * Rnd() + 0.2f;
    // Full alpha replaces the fade the plain cloud has just written, so a particle near the walls
    // stays visible.
    p.Color = ColorValueToARGB(MakeColorValue(r, g, b, 1.0f));
    // KillParticle returns True for a removal while this method returns False for one, hence the
    // negation. A particle started again in place counts as kept.
    if (p.Position.y < Position.y) return !KillParticle(i);
    return true;
}

// ---- Fire ball ----------------------------------------------------------------------------

TParticleFireBall::TParticleFireBall(std::int32_t index, const D3DVECTOR& position,
                                     std::int32_t count, float halfWidth, float halfHeight,
                                     float particleWidth, float particleHeight, float speed,
                                     std::int32_t texture, D3DCOLOR colour, std::uint8_t blendMode)
    : TParticleCloud(TNoStart{}, index, position, count, halfWidth, halfHeight, particleWidth,
                     particleHeight, speed, texture, colour, blendMode) {
    Restart();
}

void TParticleFireBall::InitParticle(std::int32_t i) {
    TParticleCloud::InitParticle(i);
    TParticle& p = Particles[std::size_t(i)];
    p.Size[0] = ParticleWidth;
    p.Size[1] = ParticleHeight;
    p.SpinSpeed = 0;
    // Replaces the plain cloud's upward start with one in any direction, scaled by Speed alone;
    // position, age and colour stay as that call set them.
    p.Velocity = TD3DVector(Rnd() - 0.5f, Rnd() - 0.5f, Rnd() - 0.5f) * Speed;
    p.Acceleration = TD3DVector(Rnd() - 0.5f, Rnd() - 0.5f, Rnd() - 0.5f);
}

// A new colour every frame: smoke drifting up, else yellow in the core, red
// around it and dark outside.
bool TParticleFireBall::UpdateParticle(std::int32_t i) {
    if (!TParticleCloud::UpdateParticle(i)) return false;
    TParticle& p = Particles[std::size_t(i)];
    const float d = p.Distance;
    const float s = HalfHeight != 0 ? d / HalfHeight : 0;
    // Overwrites the plain cloud's size: here it follows HalfHeight and lacks the factor 2, so
    // ParticleWidth is reached at a distance of HalfHeight.
    p.Size[0] = ParticleWidth * s;
    p.Size[1] = ParticleHeight * s;
    // Drawn anew each frame, so a fleck switches between smoke and fire. The first smoke frame
    // also discards its starting velocity for a slow climb.
    if (Rnd() < 0.5f) {
        const float life = Settings.ParticleLife < 0.00001f ? 1.0f : Settings.ParticleLife;
        // Grey darkens with age: a quarter of the way through its life gives 75, and past its end
        // the value is held at 0, black. A life near zero counts as one second to keep the
        // division valid.
        const std::int64_t g = std::max<std::int64_t>(Round((1 - p.Age / life) * 100.0), 0);
        p.Color = Opaque(g, g, g);
        p.Velocity = TD3DVector(0, 0.5f, 0);
    } else if (d < 0.3f * HalfWidth) {
        const std::int64_t v = 200 + Round(54 * Rnd());
        p.Color = Opaque(v, v, 0);
    } else if (d < 0.5f * HalfWidth) {
        p.Color = Opaque(100 + Round(154 * Rnd()), 0, 0);
    } else {
        const std::int64_t v = Round(50 * Rnd());
        p.Color = Opaque(v, v, 0);
    }
    return true;
}

// ---- Swarm --------------------------------------------------------------------------------

TParticleMosquito::TParticleMosquito(std::int32_t index, const D3DVECTOR& position,
                                     std::int32_t count, float width, float height,
                                     float particleScale, std::int32_t texture)
    : TParticlesystem(index, position, count, texture, 1),
      Width(width),
      Height(height),
      ParticleScale(particleScale) {
    Restart();
}

void TParticleMosquito::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    p.Position = Position + TD3DVector((Rnd() - 0.5f) * Width, (Rnd() - 0.5f) * Height,
                                       (Rnd() - 0.5f) * Width);
    // A ParticleScale of 50 gives a square billboard of 0.5 units.
    p.Size[0] = p.Size[1] = 0.01f * ParticleScale;
    p.Age = 0;
    p.Texture = TextureIndex;
    p.Color = 0xFFFFFFFF;
}

// The jitter is a step of 0 or a tenth of the width on each axis, added to
// the position: the swarm hums in place wherever it stands.
void TParticleMosquito::Emit() {
    EachParticle([this](std::int32_t i) {
        TParticle& p = Particles[std::size_t(i)];
        const float step = 0.1f * Width;
        // The steps are per frame, not per second, and never negative: with Width 2 each axis
        // moves by 0 or 0.2. An insect thus creeps one way until it leaves the cylinder and
        // InitParticle gives it a new random place.
        p.Position =
            p.Position + TD3DVector(float(1 - Random(2)) * step, float(1 - Random(2)) * step,
                                    float(1 - Random(2)) * step);
        if (!PointInCylinder(p.Position, Position, Width, Height)) InitParticle(i);
        return false;
    });
}

std::int32_t TParticleMosquito::Render() {
    return DrawKind(TKindDraw{});
}

// ---- Cannons ------------------------------------------------------------------------------

TParticleLaserCanon::TParticleLaserCanon(TNoStart, std::int32_t index, const D3DVECTOR& position,
                                         const D3DVECTOR& direction, const D3DXVECTOR2& shotSize,
                                         std::int32_t texture, const TBoundingBox& targetBox,
                                         D3DCOLOR colour)
    : TParticlesystem(index, position, 0, texture, 1) {
    // Unit length, so that the speed of a shot depends only on the factors in InitParticle.
    ShotDirection = VecNormalize(direction);
    BaseColor = ARGBToColorValue(colour);
    TargetBox = targetBox;
    ShotSize[0] = shotSize.x;
    ShotSize[1] = shotSize.y;
}

TParticleLaserCanon::TParticleLaserCanon(std::int32_t index, const D3DVECTOR& position,
                                         const D3DVECTOR& direction, const D3DXVECTOR2& shotSize,
                                         std::int32_t texture, const TBoundingBox& targetBox,
                                         D3DCOLOR colour)
    : TParticleLaserCanon(TNoStart{}, index, position, direction, shotSize, texture, targetBox,
                          colour) {
    Fire();
}

void TParticleLaserCanon::Fire() {
    Reset();
    // The cannon is built with no particles, so one must exist before Restart can start it.
    // Calling Fire again also sends the shots in flight back to the cannon.
    AddParticle();
    ShotInterval = 200.0f;
    ShotTimer = 0;
    Restart();
}

void TParticleLaserCanon::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    p.Position = Position;
    // Wider shots fly faster: width 2 gives 50 * 2 = 100 units per second for the laser and 10 * 2
    // = 20 for the plasma cannon.
    p.Velocity = ShotDirection * (MuzzleSpeed * ShotSize[0]);
    p.Acceleration = ShotDirection * (ShotAcceleration * ShotSize[0]);
    p.Age = 0;
    p.Size[0] = ShotSize[0];
    p.Size[1] = ShotSize[1];
    p.Color = ColorValueToARGB(BaseColor);
    p.Texture = TextureIndex;
}

// Shots fly on, hit or age out; a new one leaves once the timer passes the
// interval. An empty cannon keeps firing.
void TParticleLaserCanon::Emit() {
    std::int32_t i = 0;
    while (i < std::int32_t(Particles.size())) {
        if (!UpdateParticle(i)) continue;
        bool removed = false;
        if (PointInBox(Particles[std::size_t(i)].Position, TargetBox)) {
            PlayHitSound();
            // Only stop mode 1 removes the shot; otherwise it starts again from the cannon in the
            // same slot and the index moves on.
            removed = KillParticle(i);
        }
        if (!removed) ++i;
    }
    ShotTimer += double(FrameSeconds()) * 1000.0;
    // At most one shot leaves per frame, and the excess time is dropped. At 16 ms a frame, 12
    // frames make 192 and the 13th, at 208, fires.
    if (ShotTimer > ShotInterval) {
        // Added after the loop, so the new shot is not aged in its first frame.
        InitParticle(AddParticle());
        ShotTimer = 0;
        PlayShotSound();
    }
}

std::int32_t TParticleLaserCanon::Render() {
    return DrawKind(TKindDraw{});
}

void TParticleLaserCanon::PlayShotSound() {
    if (GameEngine) GameEngine->PlaySound(LaserShotSound, true, false, 0);
}

void TParticleLaserCanon::PlayHitSound() {
    if (GameEngine) GameEngine->PlaySound(HitSound, true, false, 0);
}

TParticlePlasmaCanon::TParticlePlasmaCanon(std::int32_t index, const D3DVECTOR& position,
                                           const D3DVECTOR& direction, const D3DXVECTOR2& shotSize,
                                           std::int32_t texture, const TBoundingBox& targetBox,
                                           D3DCOLOR colour)
    : TParticleLaserCanon(TNoStart{}, index, position, direction, shotSize, texture, targetBox,
                          colour) {
    // Both factors must be set before Fire, whose Restart already reads them through InitParticle.
    MuzzleSpeed = 10;
    ShotAcceleration = 50;
    Fire();
}

void TParticlePlasmaCanon::Fire() {
    TParticleLaserCanon::Fire();
    // Must follow the inherited Fire, which sets the interval to 200.
    ShotInterval = 1000.0f;
}

void TParticlePlasmaCanon::PlayShotSound() {
    if (GameEngine) GameEngine->PlaySound(PlasmaShotSound, true, false, 0);
}
