/*
 * Turns Windows-style paths into ones that exist on a case-sensitive file system and cuts paths
 * into their parts. ResolvePath first normalizes the separators, then walks the path folder by
 * folder, comparing folded names with the directory listing. The two existence tests go through
 * it, while the Extract helpers and ChangeFileExt work on the text alone and never touch the disk.
 * Errors from the file system are taken as error codes and end as an empty, false or unmatched
 * result.
 */
#include "platform/base/paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsSep(char c) {
    return c == '/' || c == '\\';
}

// ASCII fold plus Latin-1 letters of UTF-8 (U+00C0..U+00DE -> +0x20) so that
// "Ä" and "ä" match as Windows would.
std::string FoldCase(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            r += static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            auto c2 = static_cast<unsigned char>(s[i + 1]);
            // "Ä" is C3 84 and becomes C3 A4, which is "ä". 0x97 is left out because U+00D7 is the
            // multiplication sign, not a letter.
            if (c2 >= 0x80 && c2 <= 0x9E && c2 != 0x97) c2 = static_cast<unsigned char>(c2 + 0x20);
            r += static_cast<char>(c);
            r += static_cast<char>(c2);
            ++i;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

std::size_t LastSep(std::string_view p) {
    // The index runs one above the tested character, so the unsigned counter can stop at 0 without
    // wrapping.
    for (std::size_t i = p.size(); i > 0; --i)
        if (IsSep(p[i - 1])) return i - 1;
    return std::string_view::npos;
}

}  // namespace

std::string ProgramDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::string dir = exe.parent_path().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string NormalizeSeparators(std::string_view path) {
    std::string r;
    r.reserve(path.size());
    for (char c : path) {
        if (IsSep(c)) {
            // Looking at the output rather than the input collapses mixed runs too: "a\/b" becomes
            // "a/b".
            if (!r.empty() && r.back() == '/') continue;
            r += '/';
        } else {
            r += c;
        }
    }
    return r;
}

std::string ResolvePath(std::string_view path) {
    const std::string norm = NormalizeSeparators(path);
    std::error_code ec;
    // An exact path wins here without listing any folder.
    if (norm.empty() || fs::exists(norm, ec)) return norm;

    // Split into components; walk from the root or the current folder.
    std::vector<std::string> parts;
    std::size_t start = 0;
    const bool absolute = norm[0] == '/';
    if (absolute) start = 1;
    while (start <= norm.size()) {
        std::size_t end = norm.find('/', start);
        if (end == std::string::npos) end = norm.size();
        if (end > start) parts.emplace_back(norm.substr(start, end - start));
        start = end + 1;
    }
    const bool trailingSep = norm.size() > 1 && norm.back() == '/';

    std::string cur = absolute ? "/" : "";
    bool lost = false;  // once a component is missing, the rest stays as written
    for (const std::string& part : parts) {
        std::string chosen = part;
        // "." and ".." are copied as they stand, since matching them against a listing makes no
        // sense.
        if (!lost && part != "." && part != "..") {
            // An empty prefix is listed as ".", but the result stays relative without gaining a
            // "./".
            const fs::path dir = cur.empty() ? fs::path(".") : fs::path(cur);
            if (!fs::exists(dir / part, ec)) {
                const std::string want = FoldCase(part);
                std::vector<std::string> matches;
                // An unreadable folder sets ec and ends the loop, which then counts as no match
                // instead of throwing.
                for (fs::directory_iterator it(dir, ec), endIt; !ec && it != endIt;
                     it.increment(ec)) {
                    const std::string name = it->path().filename().string();
                    if (FoldCase(name) == want) matches.push_back(name);
                }
                if (matches.empty()) {
                    lost = true;
                } else {
                    // Listing order is unspecified, so sorting makes the choice repeatable:
                    // "WOOD.jpg" is taken before "Wood.jpg".
                    std::sort(matches.begin(), matches.end());
                    chosen = matches.front();
                }
                ec.clear();
            }
        }
        if (!cur.empty() && cur.back() != '/') cur += '/';
        cur += chosen;
    }
    if (trailingSep && !cur.empty() && cur.back() != '/') cur += '/';
    return cur;
}

bool FileExists(std::string_view path) {
    std::error_code ec;
    return fs::is_regular_file(ResolvePath(path), ec);
}

bool DirectoryExists(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(ResolvePath(path), ec);
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t p = LastSep(path);
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t p = LastSep(path);
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// The last dot of the name counts: "a.tar.gz" gives ".gz", and ".profile" is all extension.
std::string ExtractFileExt(std::string_view path) {
    const std::string name = ExtractFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const std::size_t sep = LastSep(path);
    const std::size_t dot = path.rfind('.');
    // A dot in a folder name is no extension: in "maps.v2\level" the dot is at 4 and the separator
    // at 7, so ext is appended.
    const bool hasExt =
        dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep);
    std::string r(hasExt ? path.substr(0, dot) : path);
    r += ext;
    return r;
}
