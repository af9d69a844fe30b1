/*
 * Routes debug text to a replaceable callback or to standard error, and appends lines to files;
 * one mutex guards the sink and serialises the appends.
 */
#include "platform/base/log.h"

#include <cstdio>
#include <fstream>
#include <ios>
#include <mutex>

namespace {

std::mutex gMutex;
LogSink gSink;

}  // namespace

void SetDebugSink(LogSink sink) {
    std::lock_guard lock(gMutex);
    gSink = std::move(sink);
}

void OutputDebugString(std::string_view text) {
    LogSink sink;
    {
        // Copied under the lock but called outside it, so a sink may call AppendLogLine or
        // SetDebugSink without deadlocking.
        std::lock_guard lock(gMutex);
        sink = gSink;
    }
    if (sink) {
        sink(text);
        return;
    }
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void AppendLogLine(const std::string& path, std::string_view text) {
    std::lock_guard lock(gMutex);
    std::ofstream f(path, std::ios::binary | std::ios::app);
    if (!f) throw std::ios_base::failure("Cannot open " + path);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.put('\n');
    f.flush();
    if (!f) throw std::ios_base::failure("Cannot write " + path);
}
