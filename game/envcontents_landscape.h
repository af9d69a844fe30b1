// The open landscapes' and the space scene's contents (environments 4, 6
// and 7).
#pragma once

#include <cstdint>

class TEngine;

namespace game {

// False for an environment that is neither a landscape nor the space scene.
bool MakeLandscapeContents(TEngine& e, std::uint8_t env);

}  // namespace game
