// The game's answers to the engine's and the figures' events: the freeing of
// all objects, a finished device reset, a too low frame rate, and each
// figure's near-target and arrival notices.
#pragma once

#include <cstdint>

#include "chess/player.h"
#include "engine3d/core/renderobject.h"

namespace game {

// The figure whose arrival ends the current RenderDelay, -1 none.
extern std::int8_t AnimatedFigure;
// Its model kind when the wait began; 0 none.
extern std::uint8_t AnimatedModelKind;

void FreeGameFigures();
void RestoreSceneLights();
void HandleLowFrameRate(float fps);
void FigureNearTarget(int figure, TBoardPos target);
void FigureArrived(int figure, TBoardPos target);
// The move notice of a flying attack (its Tag: the attacker's index).
bool AttackEffectEvent(std::uint8_t event, std::int32_t effect, const TMove* move);

}  // namespace game
