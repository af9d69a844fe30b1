#include "game/options.h"

namespace game {

TGameOptions GameOptions;

}  // namespace game
