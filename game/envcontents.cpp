/*
 * Offers the environment number to the room, landscape and torch room builders in turn until one
 * accepts it.
 */
#include "game/envcontents.h"

#include "game/envcontents_landscape.h"
#include "game/envcontents_rooms.h"
#include "game/envcontents_torchrooms.h"

namespace game {

void MakeEnvironmentContents(TEngine& e, std::uint8_t env) {
    if (!MakeRoomContents(e, env) && !MakeLandscapeContents(e, env)) MakeTorchRoomContents(e, env);
}

}  // namespace game
