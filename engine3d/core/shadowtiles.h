// A shadow volume's screen rectangle cut to where the opaque surfaces' coarse
// depth lets its part in a receiver be seen.
#pragma once

#include "platform/d3d9/d3d9types.h"

class TOccluderDepth;

// Cuts Rect (viewport pixels) to the bounds of its 16 x 16 tiles that are
// not covered by surfaces lying before Nearest by the depth's margin: a
// stored surface at Nearest or farther can only be seen there. False, Rect
// unchanged, when no such tile is left.
bool CutToDepth(const TOccluderDepth& depth, const D3DVIEWPORT9& viewport, double nearest,
                RECT& rect);
