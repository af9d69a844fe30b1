/*
 * Collects runnable engine programs below a folder into the global EngineFiles. SearchEngines
 * resolves the root and hands it to Walk, which lists each folder through SortedNames, recurses
 * first and then keeps the files that IsEngineCandidate accepts. Results are appended, so a second
 * search without emptying the list enters the same paths again. A folder or file that cannot be
 * read is passed over without an error.
 */
#include "app/engines/enginesearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine3d/core/global.h"
#include "platform/base/paths.h"

std::vector<std::string> EngineFiles;

namespace {

constexpr int MaxDepth = 8;

// Only the name is lowered, so ext must be given in lower case: for "A.SO" the 'S' (83) + 32 gives
// 's' (115).
bool EndsWithNoCase(const std::string& name, std::string_view ext) {
    if (name.size() < ext.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = name[name.size() - ext.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != ext[i]) return false;
    }
    return true;
}

bool SkippedName(const std::string& name) {
    if (name.empty() || name[0] == '.') return true;
    for (std::string_view ext : {".so", ".log", ".txt", ".bmp", ".ini", ".dll", ".exe"})
        if (EndsWithNoCase(name, ext)) return true;
    return false;
}

std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());  // bytewise
    return names;
}

void Walk(const std::string& folder, int depth) {
    const std::vector<std::string> names = SortedNames(folder);
    // The root has depth 0, so files in a folder at depth 8 are still tested, but its sub-folders
    // are not entered.
    if (depth < MaxDepth)
        for (const std::string& name : names) {
            if (name[0] == '.') continue;
            struct stat st {};
            const std::string path = folder + "/" + name;
            // lstat sees the link itself, not its target, so a link back to a parent folder cannot
            // send the walk in circles.
            if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Walk(path, depth + 1);
        }
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        if (IsEngineCandidate(path)) EngineFiles.push_back(path);
    }
}

}  // namespace

bool IsEngineCandidate(const std::string& path) {
    if (SkippedName(ExtractFileName(path))) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::access(path.c_str(), X_OK) != 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char magic[4] = {};
    const ssize_t n = ::read(fd, magic, sizeof magic);
    ::close(fd);
    // The literal is in two parts because E is a hex digit: written together, \x7fE would be read
    // as one escape.
    if (n >= 4 && std::memcmp(magic,
                              "\x7f"
                              "ELF",
                              4) == 0)
        return true;
    return n >= 2 && magic[0] == '#' && magic[1] == '!';
}

void SearchEngines(const std::string& folder) {
    std::string root = ResolvePath(ProgramFolder + "/" + folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    Walk(root, 0);
}
