// The shell's log lines (dropped input, caught errors) through the platform's
// debug sink.
#pragma once

#include <string>

void ShellLog(const std::string& text);
