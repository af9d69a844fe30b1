// Volumes in hundredths of a decibel, as the engine and the game give them:
// 0 is full volume, -10000 is silence.
#pragma once

#include <cstdint>

namespace media {

constexpr std::int32_t kVolumeMin = -10000;
constexpr std::int32_t kVolumeMax = 0;

std::int32_t ClampVolume(std::int32_t volume);
// Linear gain of a clamped volume: 10^(v / 2000), so -10000 is 1e-5 and 0 is 1.
double VolumeToGain(std::int32_t volume);

}  // namespace media
