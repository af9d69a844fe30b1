// The game's log lines (the debug sink of platform/base).
#pragma once

#include <string>

namespace game {

void LogLine(const std::string& text);

}  // namespace game
