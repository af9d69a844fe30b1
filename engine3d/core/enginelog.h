// The engine log: time-stamped lines appended to "log.log" in the program
// folder. Every caller writes only behind the developer switch, so the file
// stays untouched in normal use.
#pragma once

#include <string>

// <program folder>\log.log.
std::string EngineLogPath();

// Appends "<date and time>: Text" to the log, creating the file when it is
// missing. Throws std::ios_base::failure when the file cannot be written.
void WriteEngineLog(const std::string& text);
