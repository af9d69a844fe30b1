// Where debug messages and log lines go. Debug text goes to one replaceable
// sink (standard error by default); log files are appended line by line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

using LogSink = std::function<void(std::string_view text)>;

// Replaces the debug sink; nullptr restores standard error.
void SetDebugSink(LogSink sink);
// One debug message to the sink. Safe from any thread.
void OutputDebugString(std::string_view text);

// Appends Text and a line end to the file, creating it when missing (an
// existing file is never rewritten). Throws std::ios_base::failure when the
// file cannot be opened or written.
void AppendLogLine(const std::string& path, std::string_view text);
