// The default scene's room: the shell, its floor, door, windows and shelves
// in the room's frame (origin, scale 0.7), the furniture in the table's
// frame (models 12 to 20 at (-0.55, 0.62, -0.28), scale 0.052, some moved
// or turned by the scene), the side table and the floor lamp at their own
// placements. Each model is designed in world units and written in its own
// units; see assets/README.md for the placements.
#pragma once

#include "assets/scenery/kit.h"

namespace scenery {

const std::vector<SceneryModel>& DefaultRoomModels();

}  // namespace scenery
