#include "game/input3d.h"

#include "game/messages.h"

namespace game {

std::uint8_t PieceCursorMode = 0;
int HeldFigure = -1;

bool OnPickResult(const TArrCollisionInfo&) {
    return true;
}

void SetPieceCursorMode(std::uint8_t mode) {
    if (!DeviceReady()) return;
    if (mode == 0) HeldFigure = -1;
    PieceCursorMode = mode;
}

}  // namespace game
