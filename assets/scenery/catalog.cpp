/*
 * Joins the per-environment model lists into one vector that the caller owns.
 */
#include "assets/scenery/catalog.h"

#include "assets/scenery/rooms.h"

namespace scenery {

std::vector<SceneryModel> AllSceneryModels() {
    std::vector<SceneryModel> all = DefaultRoomModels();
    // Entries land in this order, not by environment number: the cellar comes before the meadow.
    for (const auto* list : {&LivingRoomModels(), &BedroomModels(), &CellarModels(),
                             &DragonHallModels(), &TorchHallModels(), &CandleRoomModels(),
                             &MeadowModels(), &VolcanoModels(), &StationModels()})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

}  // namespace scenery
