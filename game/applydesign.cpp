#include "game/applydesign.h"

#include "game/messages.h"
#include "platform/base/pascal.h"

namespace game {

void ApplyBoardDesign(std::int16_t design, std::int16_t material, std::uint8_t, std::uint8_t,
                      bool) {
    if (design < 0 || design > 12 || material < 0 || material > 16) throw RangeError();
    if (!DeviceReady()) return;
}

}  // namespace game
