// ApplyPieceSettings: a creature's sounds, animation table, speeds, scales
// and the particle system it carries, written into its figure.
#include <cmath>

#include "engine3d/core/engine.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/core/renderobject.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/host/mainwindowport.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/piecesets.h"

namespace game {

namespace {

// Turns the index an AddParticle call returned into the object id that LinkObjects takes: index 3
// becomes 1200003.
std::int32_t ParticleSystemId(std::int32_t index) {
    return 12 * 100000 + index;
}

// Colour fade and size change.
constexpr std::uint8_t EffectFlags = 3;

// A null name yields -1 without reaching the engine. The volume is an offset from the middle of
// the option: 50 gives 0, 30 gives -2000.
std::int32_t LoadSound(const char* name) {
    if (!name) return -1;
    return GameEngine->AddSound(name, (GameOptions.VSound - 50) * 100);
}

// Packs the values that differ between the emitters into one settings record. The cap of 25
// particles is shared, and each size goes into both components, so width and height stay equal.
TParticleSettings Emitter(float radius, const TD3DVector& minVelocity,
                          const TD3DVector& maxVelocity, const TD3DVector& acceleration, float rate,
                          float life, float startSize, float endSize,
                          const D3DCOLORVALUE& startColour, const D3DCOLORVALUE& endColour) {
    TParticleSettings p;
    p.EmitRadius = radius;
    p.MinVelocity = minVelocity;
    p.MaxVelocity = maxVelocity;
    p.Acceleration = acceleration;
    p.EmitRate = rate;
    p.ParticleLife = life;
    p.MaxParticles = 25;
    p.StartSize[0] = p.StartSize[1] = startSize;
    p.EndSize[0] = p.EndSize[1] = endSize;
    p.StartColor = startColour;
    p.EndColor = endColour;
    return p;
}

// The creature's particle system for a figure size S; -1 when none was made.
std::int32_t MakeCreatureEffect(TCreatureEffect effect, float s) {
    // Lengths multiplied by s grow with the figure, those multiplied by r only with its root. For
    // s = 4, r is 2: the embers get an emit radius of 0.8, a life of 4 and a size going from 3 to
    // 6.
    const float r = std::sqrt(s);
    TEngine& e = *GameEngine;
    switch (effect) {
        case TCreatureEffect::Embers:
            return e.AddParticleStd(
                Emitter(0.2f * s, {-0.05f, 0, -0.05f}, {0.05f, 0, 0.05f}, {0, 0.05f * s, 0}, 5,
                        2 * r, 1.5f * r, 3 * r, {1, 1, 1, 0.5f}, {0.5f, 0.5f, 0.1f, 0.1f}),
                EffectFlags, "burning4.tga", 12);
        // The Y velocity starts at exactly 0.5 against an acceleration of -0.8, so the smoke stops
        // rising after 0.625 time units and then sinks.
        case TCreatureEffect::BlueSmoke:
            return e.AddParticleStd(
                Emitter(0, {-0.3f, 0.5f, -0.3f}, {0.3f, 0.5f, 0.3f}, {0, -0.8f, 0}, 5, 2 * r,
                        0.5f * s, 2 * s, {0.5f, 0.5f, 1, 0.6f}, {1, 1, 1, 0.1f}),
                EffectFlags, "smoke.tga", 12);
        case TCreatureEffect::GreenSmoke:
            return e.AddParticleStd(
                Emitter(0, {-0.1f, 0.1f, -0.1f}, {0.1f, 0.2f, 0.1f}, {0, 0, 0}, 3, 5 * r, s,
                        0.6f * s, {0, 1, 0, 0.8f}, {0.5f, 1, 0.5f, 0.3f}),
                EffectFlags, "smoke.tga", 1);
        case TCreatureEffect::Swarm: {
            TParticleParams p;
            p.ValueA = 1.5f * s;
            p.ValueB = 0.5f * s;
            p.ValueD = s;
            return e.AddParticleSystem(TD3DVector(0, 0, 0), 24, 0, &p, -1);
        }
        case TCreatureEffect::Fire: {
            TParticleParams p;
            p.Colour = 0xA0FFFF00;
            p.ValueA = 0.6f * r;
            p.ValueB = 0.1f * s;
            p.ValueD = p.ValueE = 0.6f * r;
            return e.AddParticleSystem(TD3DVector(0, 0, 0), 13, 0, &p, -1);
        }
        case TCreatureEffect::None:
            break;
    }
    // Reached for None; the caller links nothing when the index is negative.
    return -1;
}

}  // namespace

// Locals start with a static set's defaults, a creature row replaces them, and one common tail
// writes them to the figure. An empty figure slot is left alone.
void ApplyPieceSettings(int figureIndex, std::uint8_t set, std::uint8_t kind) {
    // Also guards the helpers above, which use GameEngine without testing it.
    if (!DeviceReady()) return;
    TFigur* f = CheckedAt(Figures, figureIndex).get();
    if (!f) return;
    // Runs before the table's values go in, since a later reset could undo them.
    f->ResetState();

    const float w = FigureScaleFactor;
    const float s = GameOptions.Scale * w;
    float m = 1.0f;
    std::int32_t moveSound = -1, attackSound = -1, deathSound = -1;
    std::uint8_t moveSoundMode = 2;
    bool attackLoop = false;

    if (const TCreature* c = IsStaticPieceSet(set) ? nullptr : FindCreature(set, kind)) {
        moveSound = LoadSound(c->MoveSound);
        attackSound = LoadSound(c->AttackSound);
        deathSound = LoadSound(c->DeathSound);
        // Larger figures step more slowly: w = 4 halves the row's rate. Only w counts here, not
        // the user's Scale.
        f->SetMoveAnimSpeed(c->RateFactor / std::sqrt(w));
        for (std::uint8_t i = 0; i < c->OverrideCount; ++i) {
            const TAnimOverride& o = c->Overrides[i];
            // The frame test comes first, so an entry with Start -1 needs a real mode: -1 would be
            // cast to 255.
            if (o.Start < 0)
                f->SetAnimationMode(o.Entry, std::uint8_t(o.Mode), o.Speed);
            else if (o.Mode >= 0)
                f->SetAnimationEx(o.Entry, o.Start, o.End, std::uint8_t(o.Mode), o.Speed);
            else
                f->SetAnimation(o.Entry, o.Start, o.End, o.Speed);
        }
        // StepFrame1 decides for both frames, so a row sets the two together or neither.
        if (c->StepFrame1 >= 0) {
            f->StepFrame1 = c->StepFrame1;
            f->StepFrame2 = c->StepFrame2;
        }
        m = c->ModelScale;
        moveSoundMode = c->MoveSoundMode;
        attackLoop = c->AttackSoundLoop;
        // Only a model can carry the effect; without one it would stay behind.
        if (f->ModelObjectId >= 0) {
            // Sized by s alone; the row's ModelScale does not enlarge the effect.
            const std::int32_t effect = MakeCreatureEffect(c->Effect, s);
            if (effect >= 0) GameEngine->LinkObjects(f->ModelObjectId, ParticleSystemId(effect));
        }
    }

    // Static sets pass here too and write -1, so no sound of an earlier creature remains.
    f->MoveSound = moveSound;
    f->AttackSound = attackSound;
    f->DeathSound = deathSound;
    f->MoveSoundMode = moveSoundMode;
    f->AttackSoundLoop = attackLoop;
    const float speed = float(MainWindow().MoveSpeedPosition());
    // The set decides, not whether a row was found: a slider position of 8 gives 8 for a static
    // set and 2 for any other.
    f->SetAnimSpeed(IsStaticPieceSet(set) ? speed : speed / 4);
    f->SetModelScale(TD3DVector(m, m, m));
    f->SetScale(s);
    f->SetWireframe(false);
}

}  // namespace game
