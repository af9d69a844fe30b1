// TFigur: the animation player over the figure's table, the model's
// animation event with the footstep sounds, and the list of attached
// effects.
#include <cctype>
#include <cmath>

#include "engine3d/core/engine.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/particles.h"
#include "game/figure.h"
#include "game/figure_effects.h"
#include "game/figure_lookup.h"
#include "game/options.h"

namespace game {

namespace {

// Plays the figure's animations, sounds its footsteps and keeps its attached effects.
// PlayAnimation hands a table entry to the MD2 object and records it as CurrentAnim; the model's
// event then comes back through OnModelAnimation, which counts finished passes and times the steps
// by frame. Effects are records that point to engine particle systems by index, and following ones
// are moved whenever the figure's transform is applied.
constexpr std::size_t MaxEffectName = 50;

TParticlesystem* ParticleSystem(std::int32_t index) {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->ParticleSystems, index)) return nullptr;
    return GameEngine->ParticleSystems[std::size_t(index)];
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative values, so each char goes through unsigned char first.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Without an MD2 object nothing changes, not even CurrentAnim. With animations switched off the
// number is still recorded, but only animation 0 reaches the model, to stop it.
void TFigur::PlayAnimation(std::uint8_t anim, float speed) {
    TD3DMD2* md2 = MD2Object();
    if (!md2) return;
    if (anim == 0) md2->SetAnimation(0, -1, 0, 0, 0);
    const TFigurAnim& entry = AnimTable[anim];
    CurrentAnimMode = entry.Mode;
    const float s = speed * entry.Speed;
    if (GameOptions.Animated) {
        if (anim == 0) {
            // Only a looping move sound needs stopping; the other modes play single sounds that
            // run out.
            if (MoveSound >= 0 && MoveSoundMode == 0) GameEngine->StopSound(MoveSound);
            if (AttackSound >= 0) GameEngine->StopSound(AttackSound);
        } else {
            md2->SetAnimation(CurrentAnimMode, -1, float(entry.StartFrame), float(entry.EndFrame),
                              s);
            if (anim == 2) {
                FootPhase = false;
                // Mode 2 is left out because OnModelAnimation plays that sound step by step.
                if (MoveSound >= 0 && MoveSoundMode != 2)
                    PlayGameSound(MoveSound, true, MoveSoundMode == 0);
            } else if (anim == 5 && AttackSound >= 0) {
                PlayGameSound(AttackSound, true, AttackSoundLoop);
            }
        }
    }
    CurrentAnim = anim;
    AnimEndCount = 0;
}

void TFigur::OnModelAnimation(bool ended, float frame) {
    if (ended) ++AnimEndCount;
    if (CurrentAnim != 2 || MoveSoundMode != 2 || !GameOptions.Animated) return;
    // A step at each change of foot; the heavy rooks raise dust with it.
    const float f1 = float(StepFrame1), f2 = float(StepFrame2);
    const bool dusty = Kind == 1 && (PieceSet == 5 || PieceSet == 7);
    // With step frames 10 and 13, frame 11 sounds the first foot and frame 13 the second, each
    // once, because FootPhase remembers which came last. A negative second frame means one step
    // per pass; FootPhase then stays set and ended triggers the next sound.
    if (frame >= f1 && (frame < f2 || f2 < 0)) {
        if (!FootPhase || ended) {
            PlayGameSound(MoveSound, true, false);
            if (dusty) RaiseFootDust(*this, 0);
        }
        FootPhase = true;
    } else if (f2 > -1 && (frame >= f2 || frame < f1) && FootPhase) {
        PlayGameSound(MoveSound, true, false);
        if (dusty) RaiseFootDust(*this, 1);
        FootPhase = false;
    }
}

void TFigur::AddEffect(std::uint8_t objectKind, std::int32_t objectIndex, const D3DVECTOR& offset,
                       const std::string& name, bool follow) {
    Effects.push_back(
        TFigurEffect{objectKind, objectIndex, follow, offset, name.substr(0, MaxEffectName)});
    // The record must be in the list first, as the update works by index, and the system is moved
    // into place before it restarts.
    UpdateEffectPosition(std::int32_t(Effects.size()) - 1);
    if (objectKind == 12)
        if (TParticlesystem* system = ParticleSystem(objectIndex)) system->Restart();
}

bool TFigur::RemoveEffect(std::int32_t i) {
    const TFigurEffect& e = CheckedAt(Effects, i);
    // Only particle systems with an index can be removed; other records stay, and false tells the
    // caller so. A bad i raises the range error.
    if (e.ObjectKind != 12 || e.ObjectIndex <= -1) return false;
    if (TParticlesystem* system = ParticleSystem(e.ObjectIndex)) {
        system->Settings.EmitDuration = 0.1f;
        system->Settings.TargetId = 0;
        system->StopMode = smStop;
    }
    // The reference e points into the list, so erasing comes last.
    Effects.erase(Effects.begin() + i);
    return true;
}

void TFigur::RemoveEffectsByName(const std::string& name) {
    std::size_t i = 0;
    while (i < Effects.size()) {
        // The entry that moves into a freed place is looked at next.
        if (SameName(Effects[i].Name, name) && RemoveEffect(std::int32_t(i))) continue;
        ++i;
    }
}

void TFigur::ClearEffects() {
    // Runs backwards so that an erase does not shift the entries still to be visited.
    for (std::int32_t i = std::int32_t(Effects.size()) - 1; i >= 0; --i) RemoveEffect(i);
    if (TRenderobject* model = ModelObject()) model->RemoveLinkedObjects();
}

void TFigur::UpdateEffectPosition(std::int32_t i) {
    if (i < 0 || std::size_t(i) >= Effects.size()) return;
    const TFigurEffect& e = Effects[std::size_t(i)];
    if (!e.Follow || e.ObjectIndex <= -1) return;
    // The offset is stored in the figure's frame and turned anew at each update, so the effect
    // keeps its side when the figure rotates.
    const TD3DVector offset = TurnWithFigure(*this, e.Offset);
    if (e.ObjectKind == 12)
        if (TParticlesystem* system = ParticleSystem(e.ObjectIndex))
            system->SetPosition(Position + offset);
}

}  // namespace game
