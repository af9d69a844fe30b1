// MP3 music and AVI video on Qt Multimedia. What plays depends on the
// multimedia plug-ins present (GStreamer or FFmpeg).
#pragma once

#include <memory>

#include "platform/media/media.h"

namespace media {

// nullptr without a Qt application object; video also needs a widget
// application.
std::unique_ptr<MediaGraph> OpenQtMediaGraph();

}  // namespace media
