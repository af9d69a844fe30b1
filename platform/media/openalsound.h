// Sound buffers on OpenAL: one AL buffer and one source per sound, on the
// default output device.
#pragma once

#include <memory>

#include "platform/media/media.h"

namespace media {

// nullptr when no output device opens.
std::unique_ptr<SoundDevice> OpenOpenAlDevice();

}  // namespace media
