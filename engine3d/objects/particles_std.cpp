// The configurable emitter: particles at a fixed rate for a given time from
// a square around the emitter (or a point fixed to another object), with a
// random start velocity, growing and changing colour over their life, and
// optionally steered onto a target.
#include "engine3d/core/engine.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/particles.h"
#include "platform/base/pascal.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this a setting counts as unset.
constexpr float Unset = 1000000.0f;

// Without MaxParticles, no frame adds more particles than this; the rest
// are dropped as those the bound refuses are.
constexpr double MostPerFrame = 10000;

bool Default(float& value, float fallback) {
    if (!(std::fabs(value) > Unset)) return false;
    value = fallback;
    return true;
}
bool Default(std::int32_t& value) {
    if (!(std::abs(std::int64_t(value)) > std::int64_t(Unset))) return false;
    value = 0;
    return true;
}
bool Default(TD3DVector& value) {
    if (!(VecLength(value) > Unset)) return false;
    value = TD3DVector(0, 0, 0);
    return true;
}

float Between(float low, float high) {
    return low + float(Random()) * (high - low);
}

float Along(float start, float end, float life, float age) {
    return start + (end - start) / life * age;
}

}  // namespace

std::vector<std::string> ReplaceUnsetParticleSettings(TParticleSettings& s) {
    std::vector<std::string> replaced;
    auto note = [&](bool was, const char* name) {
        if (was) replaced.emplace_back(name);
    };
    note(Default(s.EmitRadius, 1.0f), "EmitRadius");
    note(Default(s.MinVelocity), "MinVelocity");
    note(Default(s.MaxVelocity), "MaxVelocity");
    note(Default(s.Acceleration), "Acceleration");
    note(Default(s.SpinSpeed, 0.0f), "SpinSpeed");
    note(Default(s.EmitRate, 1.0f), "EmitRate");
    note(Default(s.EmitDuration, 1.0f), "EmitDuration");
    note(Default(s.SourceId), "SourceId");
    note(Default(s.TargetId), "TargetId");
    note(Default(s.SourceOffset), "SourceOffset");
    note(Default(s.TargetOffset), "TargetOffset");
    return replaced;
}

TParticleStd::TParticleStd(std::int32_t index, const TParticleSettings& settings,
                           std::uint8_t flags, std::uint8_t anchor)
    : TParticlesystem(index, settings.EmitterPos, 1000, settings.Texture, anchor) {
    Particles.clear();
    EmitAccumulator = 0;
    Settings = settings;
    Flags = flags;
    TParticleSettings& s = Settings;
    ReplaceUnsetParticleSettings(s);
    SetTransparent(true);
    StopMode = smStop;
    // A record without alpha still shows its particles.
    if (Flags & pfColorOverLife) {
        if (s.StartColor.a == 0 && s.EndColor.a == 0) s.StartColor.a = 1.0f;
    } else if (s.StartColor.a == 0) {
        s.StartColor.a = 1.0f;
    }
}

void TParticleStd::InitParticle(std::int32_t i) {
    TParticle& p = Particles[std::size_t(i)];
    const TParticleSettings& s = Settings;
    p.Size[0] = s.StartSize[0];
    p.Size[1] = s.StartSize[1];
    const float ox = (2 * float(Random()) - 1) * s.EmitRadius;
    const float oz = (2 * float(Random()) - 1) * s.EmitRadius;
    const TD3DVector offset(ox, 0, oz);
    TObjectInfo source;
    if (s.SourceId > 0 && GameEngine && GameEngine->DecodeObjectId(s.SourceId, source)) {
        D3DXQUATERNION q;
        D3DXQuaternionRotationYawPitchRoll(&q, source.Rotation.y, source.Rotation.x,
                                           source.Rotation.z);
        D3DXMATRIX turn;
        D3DXMatrixRotationQuaternion(&turn, &q);
        TD3DVector fixed;
        D3DXVec3TransformCoord(&fixed, &s.SourceOffset, &turn);
        p.Position = source.Position + fixed + offset;
    } else {
        p.Position = Position + offset;
    }
    p.Velocity.x = Between(s.MinVelocity.x, s.MaxVelocity.x);
    p.Velocity.y = Between(s.MinVelocity.y, s.MaxVelocity.y);
    p.Velocity.z = Between(s.MinVelocity.z, s.MaxVelocity.z);
    p.Acceleration = s.Acceleration;
    p.SpinSpeed = s.SpinSpeed;
    p.Distance = VecLength(p.Position);
    p.Color = ColorValueToARGB(s.StartColor);
    p.Age = 0;
}

bool TParticleStd::UpdateParticle(std::int32_t i) {
    const float dt = FrameSeconds();
    const TParticleSettings& s = Settings;
    TParticle& p = Particles[std::size_t(i)];
    p.Age += dt;
    // A life of 0 or less ends every particle at its first update.
    if (p.Age > s.ParticleLife) return !KillParticle(i);
    p.Position = p.Position + p.Velocity * dt;
    p.Velocity = p.Velocity + p.Acceleration * dt;
    p.Spin += p.SpinSpeed * dt;
    if (Flags & pfParticleHoming) {
        // The acceleration that lands the particle on the target at the end
        // of its life; within its last step it keeps the one it has.
        const float rest = s.ParticleLife - p.Age;
        TBoundingBox box{};
        TObjectInfo target;
        if (s.TargetId > 0 && GameEngine && GameEngine->DecodeObjectId(s.TargetId, target)) {
            box = target.Box;
            if (rest > dt) {
                const TD3DVector d = target.Position + s.TargetOffset - p.Position;
                p.Acceleration = (d - p.Velocity * rest) * (2 / (rest * rest));
            }
        }
        NotifyTargetBox(p.Position, box);
    }
    if (Flags & pfSizeOverLife)
        for (int k = 0; k < 2; ++k)
            p.Size[k] = Along(s.StartSize[k], s.EndSize[k], s.ParticleLife, p.Age);
    if (Flags & pfColorOverLife) {
        const D3DCOLORVALUE &a = s.StartColor, &b = s.EndColor;
        const float life = s.ParticleLife, age = p.Age;
        p.Color = ColorValueToARGB({Along(a.r, b.r, life, age), Along(a.g, b.g, life, age),
                                    Along(a.b, b.b, life, age), Along(a.a, b.a, life, age)});
    }
    return true;
}

void TParticleStd::Emit() {
    std::int32_t i = 0;
    while (i < GetParticleCount())
        if (UpdateParticle(i)) ++i;
    const TParticleSettings& s = Settings;
    if (s.EmitDuration <= 0 || Age < s.EmitDuration) {
        EmitAccumulator += GameEngine ? GameEngine->FrameTime : 0.0;
        // The whole particles due; a rate set after construction may make
        // that any number, which is why the count made is bounded below.
        const double n = std::trunc(EmitAccumulator * s.EmitRate);
        // Emissions the bound refuses are dropped, not deferred: only as
        // many are made as there is room for.
        const double room =
            s.MaxParticles > 0 ? double(std::max(0, s.MaxParticles - GetParticleCount()))
                               : MostPerFrame;
        const std::int64_t made = n > 0 ? std::int64_t(std::min(n, room)) : 0;
        for (std::int64_t k = 0; k < made; ++k) InitParticle(AddParticle());
        if (std::fabs(s.EmitRate) > 0.00001f)
            EmitAccumulator -= n / s.EmitRate;
        else
            EmitAccumulator = 0;
        if (!std::isfinite(EmitAccumulator)) EmitAccumulator = 0;
    } else if (Particles.empty() && StopMode == smStop) {
        MarkDead();
    }
}
