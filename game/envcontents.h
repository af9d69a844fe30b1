// The contents of the environments: their extra light sources, scenery,
// fires, images and looping sounds, made inside the build's recording so
// that the next build removes them.
#pragma once

#include <cstdint>

class TEngine;

namespace game {

// The environment part of the build for env 1..10 (nothing for the others).
void MakeEnvironmentContents(TEngine& e, std::uint8_t env);

}  // namespace game
