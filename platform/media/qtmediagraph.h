// MP3 music and AVI video on Qt Multimedia. What plays depends on the
// multimedia plug-ins present (GStreamer or FFmpeg).
#pragma once

#include <memory>

#include "platform/media/media.h"

namespace media {

// nullptr without a Qt application object; video also needs a widget
// application. The graph is Qt's from the first PlayAudio or PlayVideo on:
// only then is the module with Qt Multimedia loaded (from the program's own
// folder, else the build's program folder); without it nothing plays.
std::unique_ptr<MediaGraph> OpenQtMediaGraph();

// The module's file name and its one function, which makes a new graph.
inline constexpr char kQtMediaModule[] = "libredude_qtmedia.so";
inline constexpr char kQtMediaFactory[] = "RedudeCreateQtMediaGraph";
using QtMediaFactory = MediaGraph* (*)();

}  // namespace media
