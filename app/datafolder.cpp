/*
 * Chooses a folder for written data by trying the program folder first and falling back to the
 * user's data folder; file-system errors go into error codes and steer the choice instead of being
 * thrown.
 */
#include "app/datafolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine3d/core/global.h"

namespace fs = std::filesystem;

namespace {

bool Writable(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::access(folder.c_str(), W_OK) != 0) return false;
    // access lets the superuser through, so the owner's own bit is read too: mode 0555 on a folder
    // of this user gives false.
    return st.st_uid != ::geteuid() || (st.st_mode & S_IWUSR) != 0;
}

// The folder below Base, made when Base is writable; False when it cannot be used.
bool Usable(const fs::path& base, const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        if (!Writable(base)) return false;
        fs::create_directories(folder, ec);
    }
    return Writable(folder);
}

}  // namespace

std::string UserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // A relative XDG_DATA_HOME is ignored, as the XDG standard asks.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "share";
    }
    return (base / "Quendal").string();
}

std::string WritableDataFolder(const std::string& name) {
    const fs::path program(ProgramFolder);
    if (!ProgramFolder.empty() && Usable(program, program / name)) return (program / name).string();
    const fs::path user = fs::path(UserDataFolder()) / name;
    std::error_code ec;
    // The path is returned even when it could not be made.
    fs::create_directories(user, ec);
    return user.string();
}
