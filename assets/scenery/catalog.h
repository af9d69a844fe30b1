// Every scenery model of the ten environments, by environment, as the
// scenery category writes them into Data/.
#pragma once

#include "assets/scenery/kit.h"

namespace scenery {

const std::vector<SceneryModel>& LivingRoomModels();  // environment 2
const std::vector<SceneryModel>& BedroomModels();     // 3
const std::vector<SceneryModel>& CellarModels();      // 5
const std::vector<SceneryModel>& MeadowModels();      // 4
const std::vector<SceneryModel>& VolcanoModels();     // 6
const std::vector<SceneryModel>& StationModels();     // 7
const std::vector<SceneryModel>& DragonHallModels();  // 8
const std::vector<SceneryModel>& TorchHallModels();   // 9
const std::vector<SceneryModel>& CandleRoomModels();  // 10

// All of them, environment 1's first.
std::vector<SceneryModel> AllSceneryModels();

}  // namespace scenery
