/*
 * Small services around the file system, the registry, the network interfaces and the message box.
 * The file search lists one folder, keeps the names its wildcard matcher accepts and sorts them.
 * The start-up check reads the DirectX version from the registry, may show a message, and then
 * sets the global ProgramFolder whether or not it did.
 */
#include "engine3d/core/system.h"

#include "platform/base/gui/messagebox.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"

#include <algorithm>
#include <filesystem>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace fs = std::filesystem;

namespace {

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Wildcard match with '*' and '?', ASCII case folded.
bool WildMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star takes one character more and the rest of the pattern is
            // tried again. For "*.exe" and "a.b.exe" the star grows to "a", the dot fits but 'e'
            // fails against 'b', so it grows on to "a.b". Earlier stars need no second try.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

void ShowMsg(const std::string& text) {
    ShowMessage(text);
}

std::int32_t FindFiles(const std::string& mask, TStringArray& names) {
    std::string folder = ExtractFilePath(mask);
    std::string pattern = ExtractFileName(mask);
    if (pattern == "*.*") pattern = "*";  // also names without an extension
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(ResolvePath(folder));
    std::vector<std::string> found;
    std::error_code ec;
    // The error-code forms do not throw: a missing folder gives no pass of the loop, and a failure
    // on the way ends it with the names found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // hidden
        // An error code of its own, so that an entry whose type cannot be read is skipped without
        // ending the search.
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        if (WildMatch(pattern, name)) found.push_back(name);
    }
    if (found.empty()) return 0;
    std::sort(found.begin(), found.end());
    names = std::move(found);
    return static_cast<std::int32_t>(names.size());
}

std::string GetLocalIPs() {
    std::string result;
    std::vector<std::string> seen;  // an address on several interfaces is listed once
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return result;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(sin->sin_addr.s_addr) >> 24) == 127) continue;  // loopback, including 127.0.1.1
        char buf[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) continue;
        if (std::find(seen.begin(), seen.end(), buf) != seen.end()) continue;
        seen.emplace_back(buf);
        if (!result.empty()) result += "\r\n";
        result += buf;
    }
    freeifaddrs(list);
    return result;
}

std::int32_t GetDirectXVersion() {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey("\\SOFTWARE\\Microsoft\\DirectX", false)) return 0;
    const std::string version = reg.ReadString("Version").value_or("");
    if (version.empty()) return 0;
    // The length is tested first, as the fourth character exists only from length 4 on.
    if (version.size() < 4 || version[3] < '0' || version[3] > '9')
        throw EConvertError("'" + version + "' holds no version digit");
    return version[3] - '0';
}

bool CheckDirectXAndSetFolder() {
    const std::int32_t version = GetDirectXVersion();
    if (version >= 1 && version < 9)
        ShowMsg("DirectX ist auf Ihrem Rechner nicht oder nur in einer \xC3\xA4lteren Version (" +
                IntToStr(version) +
                ") vorhanden. Das Spiel ben\xC3\xB6tigt DirectX ab Version 9. Die aktuelleste "
                "Version erhalten Sie "
                "bspw. kostenlos bei https://www.microsoft.com/download");
    ProgramFolder = ProgramDir();
    return true;
}

HWND GetDesktopWindowHandle() {
    return nullptr;
}

bool AddFirewallException(const std::string& appPath, const std::string& appName) {
    (void)appPath;
    (void)appName;
    return false;
}
