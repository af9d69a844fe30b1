#include "game/piecesets.h"

namespace game {

bool IsStaticPieceSet(std::uint8_t set) {
    return set < 5 || set == 11;
}

}  // namespace game
