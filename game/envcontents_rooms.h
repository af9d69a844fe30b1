// The furnished rooms' contents (environments 1, 2, 3 and 5).
#pragma once

#include <cstdint>

class TEngine;

namespace game {

// False for an environment that is not one of the rooms.
bool MakeRoomContents(TEngine& e, std::uint8_t env);

}  // namespace game
