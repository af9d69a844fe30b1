/*
 * Stamps each text with the current time and appends it to a log path rebuilt on every call.
 */
#include "engine3d/core/enginelog.h"

#include "engine3d/core/global.h"
#include "platform/base/log.h"
#include "platform/base/pascal.h"
#include "platform/base/paths.h"

std::string EngineLogPath() {
    return ResolvePath(ProgramFolder + "\\log.log");
}

void WriteEngineLog(const std::string& text) {
    AppendLogLine(EngineLogPath(), DateTimeToStr(Now()) + ": " + text);
}
