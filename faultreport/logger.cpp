/*
 * Keeps a plain text log behind one global pointer that is set for as long as a TLoggerScope
 * lives. The scope creates the logger and writes the first entry, and its destructor writes the
 * last one before freeing it. TLogger derives the log's name from the program file and tries up to
 * two folders through Open, which sets File and Path_ only on success. Log does nothing while File
 * is null, so callers need not know whether a log could be opened.
 */
#include "faultreport/logger.h"

#include "platform/base/pascal.h"
#include "platform/base/paths.h"

#include <fcntl.h>
#include <unistd.h>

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
    // A variable that is set but empty counts as unset. With only HOME=/home/a the base is
    // /home/a/.local/share; with neither variable the empty result tells the constructor that
    // there is no second place to try.
    if (xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    std::error_code ec;
    const std::filesystem::path folder = base / "Quendal";
    // The error code keeps a failure from throwing; a folder that could not be made shows up when
    // Open fails in it.
    std::filesystem::create_directories(folder, ec);
    return folder.string() + "/";
}

}  // namespace

std::string LongTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    // A separate locale object takes the time format from the environment without changing the
    // process's own locale, which plain strftime would use.
    locale_t loc = newlocale(LC_TIME_MASK, "", nullptr);
    if (loc) {
        strftime_l(text, sizeof text, "%X", &local, loc);
        freelocale(loc);
    } else {
        std::strftime(text, sizeof text, "%X", &local);
    }
    return text;
}

std::string OwnProgramFile() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

TLogger::TLogger(const std::string& programFile) {
    FileName = programFile.empty() ? std::string("tressick") : ExtractFileName(programFile);
    Folder = programFile.empty() ? std::string() : ExtractFilePath(programFile);
    const std::string logName = ChangeFileExt(FileName, ".log");
    // For /opt/app/prog the first try is /opt/app/prog.log, and only its failure leads to the data
    // folder.
    if (Folder.empty() || !Open(Folder + logName)) {
        const std::string fallback = DataFolder();
        if (!fallback.empty()) Open(fallback + logName);
    }
}

bool TLogger::Open(const std::string& path) {
    // Rewritten, but never through a link put in the log's place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // From here the stream owns the descriptor, so the destructor's fclose closes both; only a
    // failed fdopen leaves it to be closed by hand.
    File = ::fdopen(fd, "wb");
    if (!File) {
        ::close(fd);
        return false;
    }
    Path_ = path;
    return true;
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
    // Flushing each entry hands it to the system at once, so it outlasts a crash of the program.
    std::fflush(File);
}

TLoggerScope::TLoggerScope(const std::string& programFile) {
    // One scope at a time: a second would replace the pointer to the first logger.
    Logger = new TLogger(programFile);
    Logger->Log("Starting Application", "Initialization");
}

TLoggerScope::~TLoggerScope() {
    Logger->Log("Terminating Application", "Finalization");
    delete Logger;
    Logger = nullptr;
}
