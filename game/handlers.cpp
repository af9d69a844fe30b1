#include "game/handlers.h"

#include "game/figure.h"
#include "game/lights.h"
#include "game/messages.h"

namespace game {

std::int8_t AnimatedFigure = -1;
std::uint8_t AnimatedModelKind = 0;

void FreeGameFigures() {
    Figures.clear();
    GamePlayer().TargetCells.clear();
}

void RestoreSceneLights() {
    SetupLights();
}

void HandleLowFrameRate(float) {}

void FigureNearTarget(int, TBoardPos) {
    if (!DeviceReady()) return;
}

void FigureArrived(int figure, TBoardPos) {
    if (AnimatedFigure == figure) {
        MoveAnimating = false;
        AnimatedFigure = -1;
        AnimatedModelKind = 0;
    }
}

bool AttackEffectEvent(std::uint8_t, std::int32_t, const TMove*) {
    return true;
}

}  // namespace game
