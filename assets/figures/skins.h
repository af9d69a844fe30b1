// The figures' skins (256 x 256) and the effect textures of the figures,
// the scenes and the particle kinds.
#pragma once

#include "assets/figures/body.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace figures {

// The body's atlas in the white (light) or black (dark) palette.
QImage PaintSkin(const Body& body, bool white, std::uint32_t seed);

// An effect texture by file name (without folder); a null image for a name
// it does not know. TGA pictures carry alpha; JPEG ones lie on pure black.
QImage PaintEffect(const std::string& name);

}  // namespace figures
