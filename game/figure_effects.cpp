#include "game/figure_effects.h"

#include "game/messages.h"

namespace game {

void PlayAttackEffect(int) {
    if (!DeviceReady()) return;
}

void PlayDeathEffect(int) {
    if (!DeviceReady()) return;
}

void PlayGraveBeam(int) {
    if (!DeviceReady()) return;
}

}  // namespace game
