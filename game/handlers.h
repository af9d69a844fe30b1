// The game's answers to the engine's and the figures' events: the freeing of
// all objects, a finished device reset, a too low frame rate, each figure's
// near-target and arrival notices, and the attack effects' notices.
#pragma once

#include <cstdint>

#include "chess/player.h"
#include "engine3d/core/renderobject.h"

namespace game {

// The figure whose arrival ends the current RenderDelay, -1 none.
extern std::int8_t AnimatedFigure;
// Its model kind when the wait began; 0 none.
extern std::uint8_t AnimatedModelKind;

// The steps of a capture that FigureNearTarget plays out, replaceable so that
// tests can record their order.
struct TCaptureSteps {
    void (*Attack)(int figure);
    void (*Death)(int figure);
    void (*GraveBeam)(int figure);
    int (*Capture)(TBoardPos pos);
    void (*Wait)(int milliseconds);
};
extern TCaptureSteps CaptureSteps;
// The game's own steps.
TCaptureSteps DefaultCaptureSteps();

// The wait for the victim's death ends after the death range at its speed
// plus this much.
constexpr double DeathWaitSlackSeconds = 1.0;

void FreeGameFigures();
void RestoreSceneLights();
void HandleLowFrameRate(float fps);
void FigureNearTarget(int figure, TBoardPos target);
void FigureArrived(int figure, TBoardPos target);
// The attack effects' notice (a TMoveNotify): event 1 near the move's target
// (with its record), 2 flight time over, 3 the target's box reached. False
// ends the reports of event 3.
bool AttackEffectEvent(std::uint8_t event, std::int32_t effect, const TMove* move);

}  // namespace game
