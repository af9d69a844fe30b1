// The torch and candle rooms' contents (environments 8, 9 and 10).
#pragma once

#include <cstdint>

class TEngine;

namespace game {

// False for an environment that is not one of these rooms.
bool MakeTorchRoomContents(TEngine& e, std::uint8_t env);

}  // namespace game
