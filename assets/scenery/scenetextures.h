// The scenes' textures and normal maps (category textures-scene) and the
// scenes' pictures with alpha (category images-scene): sprites, the fire's
// animation cells, a web and a grass card.
#pragma once

#include "assets/textures/catalog.h"

#include <vector>

namespace scenery {

std::vector<textures::TextureFile> SceneTextures();  // textures-scene
std::vector<textures::TextureFile> SceneImages();    // images-scene

}  // namespace scenery
