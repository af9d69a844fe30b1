#include "game/handlers.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "engine3d/core/engine.h"
#include "engine3d/core/particleparams.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "game/board3d.h"
#include "game/clock.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_effects.h"
#include "game/figure_lookup.h"
#include "game/gamelog.h"
#include "game/host/mainwindowport.h"
#include "game/lights.h"
#include "game/messages.h"
#include "game/options.h"
#include "game/state.h"

namespace game {

std::int8_t AnimatedFigure = -1;
std::uint8_t AnimatedModelKind = 0;

TCaptureSteps DefaultCaptureSteps() {
    return TCaptureSteps{PlayAttackEffect, PlayDeathEffect, PlayGraveBeam, CaptureFigureAt,
                         WaitAndRender};
}

TCaptureSteps CaptureSteps = DefaultCaptureSteps();

namespace {

constexpr std::uint8_t DeathAnim = 4;

TFigur* FigureAt(int index) {
    if (index < 0 || index >= int(Figures.size())) return nullptr;
    return Figures[std::size_t(index)].get();
}

// Runs a handler's body; nothing it raises leaves the engine's callback.
template <class F>
void Guarded(const char* name, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        LogLine(std::string(name) + ": " + e.what());
    }
}

// The seconds the victim's death range takes at the speed its model plays.
double DeathSeconds(const TFigur& victim) {
    const TFigurAnim& death = victim.AnimTable[DeathAnim];
    const TD3DMD2* md2 = victim.MD2Object();
    const float speed = md2 && md2->Speed > 0 ? md2->Speed : 1.0f;
    return std::fabs(double(death.EndFrame - death.StartFrame)) / double(speed);
}

// Until the victim's death has ended; also ends when the victim has no
// animated model any more, Animated goes off, or the death has had its time.
void WaitForDeath(int victimIndex) {
    const TFigur* v = FigureAt(victimIndex);
    if (!v) return;
    const double limit = DeathSeconds(*v) + DeathWaitSlackSeconds;
    const double start = WaitClockSeconds();
    for (;;) {
        v = FigureAt(victimIndex);
        if (!v || !v->MD2Object() || v->AnimEndCount >= 1 || !GameOptions.Animated) return;
        if (WaitClockSeconds() - start > limit) {
            LogLine("FigureNearTarget: the victim's death did not end in time");
            return;
        }
        CaptureSteps.Wait(10);
    }
}

void PlayCapture(int figure, TBoardPos target) {
    if (!DeviceReady() || (target.X == -1 && target.Y == -1)) return;
    const int victim = FindFigureAt(target).Index;
    TFigur* v = FigureAt(victim);
    if (!v || victim == figure) return;
    bool carried = false;
    if (v->GetModelKind() == MD2Model) {
        TFigur* a = FigureAt(figure);
        if (!a) return;
        a->PauseMove(true);
        CaptureSteps.Attack(figure);
        // A ranged attack: the effect's hit completes the capture.
        if (!a->GetOnBoard()) return;
        if (GameOptions.Animated) CaptureSteps.Wait(1000);
        CaptureSteps.Death(victim);
        CaptureSteps.GraveBeam(victim);
        if (GameOptions.Animated) {
            WaitForDeath(victim);
            if (TFigur* f = FigureAt(figure)) f->PlayAnimation(0, 5.0f);
            CaptureSteps.Wait(1000);
        }
        if (TFigur* f = FigureAt(figure)) f->PauseMove(false);
        CaptureSteps.Capture(target);
        carried = true;
    } else if (!GameOptions.PhysicsOn) {
        CaptureSteps.Capture(target);
        carried = true;
    }
    if (carried) PlayRandomMoveSound();
}

// The burst where a bishop's effect of set 5 or 7 struck. Follow: the model
// object id the burst follows, 0 none.
void ImpactBurst(const TFigur& attacker, const TD3DVector& hit, const TBoundingBox& box,
                 std::int32_t follow) {
    const std::uint8_t set = attacker.GetPieceSet();
    if (attacker.GetKind() != 2 || (set != 5 && set != 7)) return;
    const bool dark = set == 5 && GamePlayer().EngineSide != 1;
    const float size = (dark ? 0.9f : 0.8f) * GameOptions.Scale * FigureScaleFactor;
    TParticleSettings s;
    s.EmitterPos = TD3DVector(hit.x, hit.y - 1.0f, hit.z);
    s.EmitRadius = 0.2f * (box.MaxX - box.MinX);
    s.MinVelocity = TD3DVector(0.05f, 0.1f, 0.05f);
    s.MaxVelocity = dark ? TD3DVector(0.05f, 0.1f, 0.05f) : TD3DVector(0.05f, 0.5f, 0.05f);
    s.Acceleration = TD3DVector(0, 0.5f, 0);
    s.EmitRate = 5.0f;
    s.EmitDuration = 5.0f;
    s.ParticleLife = 1.5f;
    s.SourceId = follow;
    s.SourceOffset = TD3DVector(0, 0.2f * (box.MaxY - box.MinY), 0);
    s.StartSize[0] = s.StartSize[1] = size;
    s.EndSize[0] = s.EndSize[1] = 0.3f;
    s.StartColor = dark ? D3DCOLORVALUE{1, 0.8f, 0, 0.8f} : D3DCOLORVALUE{1, 1, 0, 0.5f};
    s.EndColor = dark ? D3DCOLORVALUE{0, 0, 0, 0.1f} : D3DCOLORVALUE{1, 0.2f, 0, 0.1f};
    GameEngine->AddParticleStd(s, 11, "particle4.tga", 0);
}

bool EffectHit(std::uint8_t event, std::int32_t effect, const TMove* move) {
    if (!DeviceReady() || event < 1 || event > 3) return true;
    TEngine& e = *GameEngine;
    if (!TEngine::IsValidSlot(&e.ParticleSystems, effect)) return true;
    TParticlesystem* system = e.ParticleSystems[std::size_t(effect)];
    TObjectInfo target{};
    const bool targetExists =
        system->Settings.TargetId > 0 && e.DecodeObjectId(system->Settings.TargetId, target);
    TD3DVector hit = move ? TD3DVector(move->Target) : TD3DVector(target.Position);
    TBoardPos square{-1, -1};
    if (const TD3DTerrain* board = BoardSurface()) {
        const TPos cell = board->WorldToCell(hit.x, hit.z);
        square = TBoardPos{cell.X - BoardLayout.CellOffset.X, cell.Y - BoardLayout.CellOffset.Y};
    }
    const bool onBoard = square.X >= 0 && square.X <= 7 && square.Y >= 0 && square.Y <= 7;
    TFigur* victim = onBoard ? FigureAt(FindFigureAt(square).Index) : nullptr;
    TFigur* attacker = FigureAt(system->Tag);
    // The burst follows the figure on the hit square, or nothing.
    const std::int32_t follow = victim ? victim->ModelObjectId : 0;

    if (event == 3) {
        if (!targetExists) return true;
        if (attacker) ImpactBurst(*attacker, hit, target.Box, follow);
        return false;
    }
    if (victim) PlayDeathEffect(victim->Index);
    if (attacker) {
        attacker->PauseMove(false);
        attacker->SetOnBoard(true);
        if (victim) ImpactBurst(*attacker, hit, victim->GetWorldBox(), follow);
    }
    // The burst may have moved the list: look the effect up again.
    if (TEngine::IsValidSlot(&e.ParticleSystems, effect)) {
        TParticlesystem* s = e.ParticleSystems[std::size_t(effect)];
        s->SetMoveNotify(0);
        s->Settings.TargetId = -1;
        s->StopMode = smStop;
    }
    return true;
}

}  // namespace

void FreeGameFigures() {
    Figures.clear();
    GamePlayer().TargetCells.clear();
}

void RestoreSceneLights() {
    Guarded("RestoreSceneLights", [] { SetupLights(); });
}

void HandleLowFrameRate(float) {
    Guarded("HandleLowFrameRate", [] {
        if (!HasMainWindow()) return;
        MainWindowPort& w = MainWindow();
        if (!w.NoPanelOpen()) return;
        bool& ask = GameOptions.AskLowFrameRate;
        const bool shadows = w.ButtonDown(TButton::Schatten);
        const bool mirror = w.ButtonDown(TButton::MirrorBrett);
        if (!ask || (!shadows && !mirror)) {
            ask = false;
        } else if (!w.AskWarningYesNo("Graphical performance is very slow on your system. Do you "
                                      "want to deactivate some options to increase "
                                      "performance?")) {
            ask = false;
        } else if (shadows) {
            if (GameEngine) GameEngine->SetShadows(false);
            w.SetButtonDown(TButton::Schatten, false);
        } else {
            w.SetButtonDown(TButton::MirrorBrett, false);
            w.MirrorBrettClick();
        }
        if (!ask && GameEngine) GameEngine->OnLowFrameRate = nullptr;
    });
}

void FigureNearTarget(int figure, TBoardPos target) {
    Guarded("FigureNearTarget", [&] { PlayCapture(figure, target); });
}

void FigureArrived(int figure, TBoardPos) {
    if (AnimatedFigure == figure) {
        MoveAnimating = false;
        AnimatedFigure = -1;
        AnimatedModelKind = 0;
    }
    Guarded("FigureArrived", [&] {
        const TFigur* f = FigureAt(figure);
        if (!f) return;
        const TBoardPos at = f->GetBoardPos();
        // A figure left standing on the square goes to its row.
        std::vector<int> others;
        if (at.X >= 0 && at.Y >= 0)
            for (const auto& o : Figures)
                if (o && o->Index != figure && o->GetBoardPos() == at) others.push_back(o->Index);
        for (const int i : others) {
            WaitAndRender(500);
            if (FigureAt(i)) PlaceCapturedFigure(i);
        }
        if (TFigur* g = FigureAt(figure)) g->RemoveEffectsByName("p0");
    });
}

bool AttackEffectEvent(std::uint8_t event, std::int32_t effect, const TMove* move) {
    bool result = true;
    Guarded("AttackEffectEvent", [&] { result = EffectHit(event, effect, move); });
    return result;
}

}  // namespace game
