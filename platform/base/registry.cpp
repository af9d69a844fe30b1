#include "platform/base/registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::mutex gMutex;  // guards the files and the provider
std::function<std::string()> gDirectXProvider;

constexpr std::string_view kDirectXKey = "SOFTWARE\\MICROSOFT\\DIRECTX";

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

// Backslash runs collapsed, no leading or trailing backslash.
std::string CleanKey(std::string_view key) {
    std::string r;
    for (char c : key) {
        if (c == '\\' || c == '/') {
            if (!r.empty() && r.back() != '\\') r += '\\';
        } else {
            r += c;
        }
    }
    while (!r.empty() && r.back() == '\\') r.pop_back();
    return r;
}

bool IsDirectXKey(HKEY root, std::string_view key) {
    return root == HKEY_LOCAL_MACHINE && Upper(key) == kDirectXKey;
}

// Percent-escapes the characters the file format gives a meaning.
std::string Escape(std::string_view s, bool isName) {
    std::string r;
    for (char c : s) {
        const bool special = c == '%' || c == '\n' || c == '\r' || c == '\0' || c == '[' ||
                             c == ']' || (isName && (c == '=' || c == ';'));
        if (special) {
            static const char* hex = "0123456789ABCDEF";
            const auto b = static_cast<unsigned char>(c);
            r += '%';
            r += hex[b >> 4];
            r += hex[b & 15];
        } else {
            r += c;
        }
    }
    return r;
}

std::string Unescape(std::string_view s) {
    auto hexVal = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexVal(s[i + 1]) >= 0 && hexVal(s[i + 2]) >= 0) {
            r += static_cast<char>(hexVal(s[i + 1]) * 16 + hexVal(s[i + 2]));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};

struct Hive {
    std::vector<Section> sections;

    Section* Find(std::string_view key) {
        const std::string u = Upper(key);
        for (Section& s : sections)
            if (Upper(s.name) == u) return &s;
        return nullptr;
    }
    bool HasKey(std::string_view key) {
        if (key.empty()) return true;
        const std::string u = Upper(key);
        for (const Section& s : sections) {
            const std::string n = Upper(s.name);
            if (n == u ||
                (n.size() > u.size() && n.compare(0, u.size(), u) == 0 && n[u.size()] == '\\'))
                return true;
        }
        return false;
    }
};

std::string RootName(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

fs::path HivePath(HKEY root) {
    return fs::path(RegistryFolder()) / (RootName(root) + ".ini");
}

// A missing or unreadable file is an empty hive; malformed lines are skipped.
Hive Load(HKEY root) {
    Hive hive;
    std::ifstream in(HivePath(root), std::ios::binary);
    std::string line;
    Section* cur = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name =
                CleanKey(Unescape(std::string_view(line).substr(1, line.size() - 2)));
            cur = hive.Find(name);
            if (!cur) {
                hive.sections.push_back({name, {}});
                cur = &hive.sections.back();
            }
            continue;
        }
        const auto eq = line.find('=');
        if (!cur || eq == std::string::npos) continue;
        std::string name = Unescape(std::string_view(line).substr(0, eq));
        std::string value = Unescape(std::string_view(line).substr(eq + 1));
        bool replaced = false;
        for (auto& [n, v] : cur->values)
            if (Upper(n) == Upper(name)) {
                v = value;
                replaced = true;
            }
        if (!replaced) cur->values.emplace_back(std::move(name), std::move(value));
    }
    return hive;
}

// Written to a temporary file and renamed, so a crash never leaves half a file.
bool Save(HKEY root, const Hive& hive) {
    std::error_code ec;
    const fs::path path = HivePath(root);
    fs::create_directories(path.parent_path(), ec);
    if (ec) return false;
    std::ostringstream out;
    for (const Section& s : hive.sections) {
        out << '[' << Escape(s.name, false) << "]\n";
        for (const auto& [n, v] : s.values)
            out << Escape(n, true) << '=' << Escape(v, false) << '\n';
        out << '\n';
    }
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        const std::string data = out.str();
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
        f.flush();
        if (!f) return false;
    }
    fs::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

std::string RegistryFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".config";
    }
    return (base / "Quendal").string();
}

void SetDirectXVersionProvider(std::function<std::string()> provider) {
    std::lock_guard lock(gMutex);
    gDirectXProvider = std::move(provider);
}

std::string TRegistry::Absolute(std::string_view key) const {
    if (!key.empty() && (key[0] == '\\' || key[0] == '/')) return CleanKey(key);
    if (open_ && !current_.empty()) return CleanKey(current_ + "\\" + std::string(key));
    return CleanKey(key);
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    const std::string path = Absolute(key);
    if (IsDirectXKey(RootKey, path)) {
        current_ = path;
        open_ = true;
        readOnly_ = true;
        return true;
    }
    std::lock_guard lock(gMutex);
    Hive hive = Load(RootKey);
    if (!hive.HasKey(path)) {
        if (!canCreate) return false;
        hive.sections.push_back({path, {}});
        if (!Save(RootKey, hive)) return false;
    }
    current_ = path;
    open_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
    if (!OpenKey(key, false)) return false;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey() {
    current_.clear();
    open_ = false;
    readOnly_ = false;
}

bool TRegistry::KeyExists(std::string_view key) const {
    const std::string path = Absolute(key);
    if (IsDirectXKey(RootKey, path)) return true;
    std::lock_guard lock(gMutex);
    return Load(RootKey).HasKey(path);
}

std::optional<std::string> TRegistry::ReadString(std::string_view name) const {
    if (!open_) return std::nullopt;
    if (IsDirectXKey(RootKey, current_)) {
        if (Upper(name) != "VERSION") return std::nullopt;
        std::function<std::string()> provider;
        {
            std::lock_guard lock(gMutex);
            provider = gDirectXProvider;
        }
        return provider ? provider() : std::string();
    }
    std::lock_guard lock(gMutex);
    Hive hive = Load(RootKey);
    const Section* s = hive.Find(current_);
    if (!s) return std::nullopt;
    const std::string u = Upper(name);
    for (const auto& [n, v] : s->values)
        if (Upper(n) == u) return v;
    return std::nullopt;
}

bool TRegistry::ValueExists(std::string_view name) const {
    return ReadString(name).has_value();
}

bool TRegistry::WriteString(std::string_view name, std::string_view value) {
    if (!open_ || readOnly_) return false;
    std::lock_guard lock(gMutex);
    Hive hive = Load(RootKey);
    Section* s = hive.Find(current_);
    if (!s) {
        hive.sections.push_back({current_, {}});
        s = &hive.sections.back();
    }
    const std::string u = Upper(name);
    bool found = false;
    for (auto& [n, v] : s->values)
        if (Upper(n) == u) {
            v = std::string(value);
            found = true;
        }
    if (!found) s->values.emplace_back(std::string(name), std::string(value));
    return Save(RootKey, hive);
}

bool TRegistry::DeleteValue(std::string_view name) {
    if (!open_ || readOnly_) return false;
    std::lock_guard lock(gMutex);
    Hive hive = Load(RootKey);
    Section* s = hive.Find(current_);
    if (!s) return false;
    const std::string u = Upper(name);
    const auto before = s->values.size();
    std::erase_if(s->values, [&](const auto& nv) { return Upper(nv.first) == u; });
    if (s->values.size() == before) return false;
    return Save(RootKey, hive);
}

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> names;
    if (!open_) return names;
    if (IsDirectXKey(RootKey, current_)) return {"Version"};
    std::lock_guard lock(gMutex);
    Hive hive = Load(RootKey);
    if (const Section* s = hive.Find(current_))
        for (const auto& nv : s->values) names.push_back(nv.first);
    return names;
}
