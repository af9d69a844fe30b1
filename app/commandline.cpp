/*
 * Walks the arguments once from left to right and stops at the first error, leaving its text in
 * Error; a repeated option keeps its last value.
 */
#include "app/commandline.h"

#include <charconv>

namespace {
bool ToMs(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    // The whole text must be a number: "500" passes, while "500ms", "-1", an empty text and a
    // number too big for int fail.
    const auto [p, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && p == end && value >= 0;
}
}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option at the end without its value falls through to the unknown argument.
        const bool hasValue = i + 1 < args.size();
        if (a == "--program-folder" && hasValue) {
            c.ProgramFolder = args[++i];
        } else if (a == "--screenshot" && hasValue) {
            c.Screenshot = args[++i];
        } else if (a == "--after" && hasValue) {
            if (!ToMs(args[++i], c.ScreenshotAfter)) c.Error = "--after needs milliseconds";
        } else if (a == "--script" && hasValue) {
            c.Script = args[++i];
        } else {
            c.Error = "unknown argument " + a;
        }
        if (!c.Error.empty()) return c;
    }
    return c;
}

std::string CommandLineUsage() {
    return "usage: redude [--program-folder DIR] [--screenshot FILE.png --after MS] "
           "[--script FILE]";
}
