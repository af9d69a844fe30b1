#include "game/gamelog.h"

#include "platform/base/log.h"

namespace game {

void LogLine(const std::string& text) {
    OutputDebugString("game: " + text);
}

}  // namespace game
