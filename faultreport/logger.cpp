#include "faultreport/logger.h"

#include "platform/base/pascal.h"
#include "platform/base/paths.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <locale.h>

TLogger* Logger = nullptr;

namespace {

// The writable data folder ($XDG_DATA_HOME/Quendal/), created when missing.
std::string DataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    std::error_code ec;
    const std::filesystem::path folder = base / "Quendal";
    std::filesystem::create_directories(folder, ec);
    return folder.string() + "/";
}

}  // namespace

std::string LongTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    locale_t loc = newlocale(LC_TIME_MASK, "", nullptr);
    if (loc) {
        strftime_l(text, sizeof text, "%X", &local, loc);
        freelocale(loc);
    } else {
        std::strftime(text, sizeof text, "%X", &local);
    }
    return text;
}

TLogger::TLogger(const std::string& programPath) {
    // Started through PATH the first element names no folder: the program
    // file's own folder then.
    const std::string path =
        programPath.find('/') == std::string::npos ? ProgramDir() + "/" + programPath : programPath;
    FileName = ExtractFileName(path);
    Folder = ExtractFilePath(path);
    const std::string logName = ChangeFileExt(FileName, ".log");
    if (!Open(Folder + logName)) {
        const std::string fallback = DataFolder();
        if (!fallback.empty()) Open(fallback + logName);
    }
}

bool TLogger::Open(const std::string& path) {
    File = std::fopen(path.c_str(), "wb");
    if (File) Path_ = path;
    return File != nullptr;
}

TLogger::~TLogger() {
    if (File) std::fclose(File);
}

void TLogger::Log(const std::string& message, const std::string& place) {
    if (!File) return;
    // The entry's own CR LF, then the line end of the write: an empty line.
    const std::string entry =
        Utf8ToCp1252("STATUS INFO : @ " + LongTimeText() + " MSG : " + message + " IN : " + place) +
        "\r\n\r\n";
    std::fputs(entry.c_str(), File);
    std::fflush(File);
}

TLoggerScope::TLoggerScope(const std::string& programPath) {
    Logger = new TLogger(programPath);
    Logger->Log("Starting Application", "Initialization");
}

TLoggerScope::~TLoggerScope() {
    Logger->Log("Terminating Application", "Finalization");
    delete Logger;
    Logger = nullptr;
}
