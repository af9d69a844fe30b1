/*
 * Marks each line with a prefix that tells it apart in the debug output.
 */
#include "app/shelllog.h"

#include "platform/base/log.h"

void ShellLog(const std::string& text) {
    OutputDebugString("redude: " + text);
}
