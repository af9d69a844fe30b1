/*
 * Limits volumes to the valid range and converts them to linear gain: -2000 gives 0.1.
 */
#include "platform/media/volume.h"

#include <algorithm>
#include <cmath>

namespace media {

std::int32_t ClampVolume(std::int32_t volume) {
    return std::clamp(volume, kVolumeMin, kVolumeMax);
}

double VolumeToGain(std::int32_t volume) {
    return std::pow(10.0, ClampVolume(volume) / 2000.0);
}

}  // namespace media
