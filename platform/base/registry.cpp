/*
 * Serves registry calls from in-memory hives, one per root file, and writes changes back by
 * merging. Reads and writes reach a hive through State, which loads the file or loads it again
 * when it is stale. A write is applied to the hive at once and also queued as a Change; the free
 * Flush replays that queue over a fresh copy of the file. The helpers take no lock themselves, so
 * gMutex must be held around State and the free Flush. The DirectX key bypasses the hives and is
 * answered from the provider.
 */
#include "platform/base/registry.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex gMutex;  // guards the files and the provider
std::function<std::string()> gDirectXProvider;

// Upper case and without a leading backslash, to match what Upper makes of a path cleaned by
// CleanKey.
constexpr std::string_view kDirectXKey = "SOFTWARE\\MICROSOFT\\DIRECTX";

// Folds ASCII letters only; all other bytes must match exactly.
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
        // A '%' without two hex digits after it is kept literally, so hand-edited text such as
        // "50%" survives.
        if (s[i] == '%' && i + 2 < s.size() && hexVal(s[i + 1]) >= 0 && hexVal(s[i + 2]) >= 0) {
            r += static_cast<char>(hexVal(s[i + 1]) * 16 + hexVal(s[i + 2]));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

struct Value {
    std::string name;
    std::string value;
};

// Values keep their file order in the vector, and the index finds them by upper-case name. Both
// must change together. Pointers from Find last only until the vector next grows or shrinks.
struct Section {
    std::string name;
    std::vector<Value> values;
    std::unordered_map<std::string, std::size_t> index;  // upper-case name -> values

    Value* Find(std::string_view name) {
        const auto it = index.find(Upper(name));
        return it == index.end() ? nullptr : &values[it->second];
    }
    void Set(std::string_view name, std::string_view value) {
        // An existing value keeps its place and the spelling of its name; only the content is
        // replaced.
        if (Value* v = Find(name)) {
            v->value = std::string(value);
            return;
        }
        index.emplace(Upper(name), values.size());
        values.push_back({std::string(name), std::string(value)});
    }
    bool Erase(std::string_view name) {
        const auto it = index.find(Upper(name));
        if (it == index.end()) return false;
        values.erase(values.begin() + std::ptrdiff_t(it->second));
        // Removing an element shifts all later positions down by one, so the index is built anew.
        index.clear();
        for (std::size_t i = 0; i < values.size(); ++i) index.emplace(Upper(values[i].name), i);
        return true;
    }
};

struct Hive {
    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> index;  // upper-case key -> sections

    Section* Find(std::string_view key) {
        const auto it = index.find(Upper(key));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    Section& Make(std::string_view key) {
        // The returned reference, like any Section pointer held before, can dangle after the next
        // Make that adds a section, since the vector may reallocate.
        if (Section* s = Find(key)) return *s;
        index.emplace(Upper(key), sections.size());
        sections.push_back({std::string(key), {}, {}});
        return sections.back();
    }
    bool HasKey(std::string_view key) const {
        // The root itself exists even in an empty hive.
        if (key.empty()) return true;
        const std::string u = Upper(key);
        if (index.count(u)) return true;
        // A key also exists when merely a deeper one is stored: "Software\App" implies "Software".
        // The backslash test keeps "Software\Ap" from matching "Software\App".
        for (const auto& [n, i] : index)
            if (n.size() > u.size() && n.compare(0, u.size(), u) == 0 && n[u.size()] == '\\') return true;
        return false;
    }
};

// One change not yet in the file: a value set, a value deleted, or a key made.
struct Change {
    enum Kind { SetValue, DeleteValue, MakeKey } kind;
    std::string key, name, value;

    // Used twice for a change: on the hive in memory when it is made, and on the freshly read file
    // when it is flushed. Deleting never creates a missing key, whereas setting a value does.
    void ApplyTo(Hive& hive) const {
        if (kind == DeleteValue) {
            if (Section* s = hive.Find(key)) s->Erase(name);
            return;
        }
        Section& s = hive.Make(key);
        if (kind == SetValue) s.Set(name, value);
    }
};

// What identifies one version of the file on disk.
struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const fs::path& path) {
    struct stat st {};
    Stamp s;
    // A missing file yields the default stamp, so two looks at a file that is still missing
    // compare equal and cause no new parse.
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// A root key's file as this process knows it: parsed once, changed in
// memory, its changes kept until they are written.
struct HiveState {
    bool loaded = false;
    Stamp stamp;
    Hive hive;
    std::vector<Change> pending;
};

// Map nodes don't move, so a HiveState reference stays valid while other files are added.
std::map<std::string, HiveState> gHives;  // by file path
std::uint64_t gParses = 0;

std::string RootName(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

fs::path HivePath(HKEY root) {
    return fs::path(RegistryFolder()) / (RootName(root) + ".ini");
}

// A missing or unreadable file is an empty hive; malformed lines are skipped.
Hive Parse(const fs::path& path) {
    // Counts attempts on missing files too, and the reading that a flush does for its merge.
    ++gParses;
    Hive hive;
    std::string data;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return hive;
        std::ostringstream all;
        all << in.rdbuf();
        data = all.str();
    }
    Section* cur = nullptr;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        std::string_view line(data.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // A header seen twice continues the same section, because Make returns the one already
            // there. cur is taken anew at each header, so growth of the section list can't leave
            // it dangling.
            cur = &hive.Make(CleanKey(Unescape(line.substr(1, line.size() - 2))));
            continue;
        }
        const auto eq = line.find('=');
        // Lines before the first header belong to no key and are dropped.
        if (!cur || eq == std::string_view::npos) continue;
        // With duplicate names the last line wins.
        cur->Set(Unescape(line.substr(0, eq)), Unescape(line.substr(eq + 1)));
    }
    return hive;
}

// The hive of a root, parsed on first use. The file is parsed again only
// when it changed on disk and nothing of ours waits to be written (a later
// write merges with it anyway).
HiveState& State(HKEY root) {
    const fs::path path = HivePath(root);
    HiveState& st = gHives[path.string()];
    // Pending changes block the reload because parsing would replace the hive and hide values this
    // process has set but not yet written.
    if (!st.loaded || (st.pending.empty() && StampOf(path) != st.stamp)) {
        // The stamp is taken before the parse. If the file changes in between, the old stamp no
        // longer matches and the next call reads again; the other order would miss that change.
        st.stamp = StampOf(path);
        st.hive = Parse(path);
        st.loaded = true;
    }
    return st;
}

std::string Serialize(const Hive& hive) {
    std::string out;
    // Sections without values are written as well, so a key that was merely created survives.
    for (const Section& s : hive.sections) {
        out += '[';
        out += Escape(s.name, false);
        out += "]\n";
        for (const Value& v : s.values) {
            out += Escape(v.name, true);
            out += '=';
            out += Escape(v.value, false);
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // A signal may interrupt the call before anything is written; that is retried, and short
        // writes continue from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// Writes the pending changes: under an advisory lock the file is read again,
// the changes are applied on top of it (so that what another writer stored
// meanwhile stays), and the result goes to a temporary file of this writer's
// own that is renamed over the file.
bool Flush(HKEY root) {
    const fs::path path = HivePath(root);
    const auto known = gHives.find(path.string());
    // Without pending changes nothing is touched, so closing a key that was only read creates
    // neither folder nor lock file.
    if (known == gHives.end() || known->second.pending.empty()) return true;
    HiveState& st = known->second;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return false;
    // The lock sits on a separate file because the rename replaces the data file; a lock on that
    // would stay with the old inode and not stop writers opening the new one.
    const std::string lockPath = path.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return false;
    while (::flock(lock, LOCK_EX) != 0)
        if (errno != EINTR) {
            ::close(lock);
            return false;
        }
    // Reading must follow the lock, or a value stored by another writer in between would be
    // overwritten.
    Hive merged = Parse(path);
    // Changes are replayed in the order they were made, so setting a value and then deleting it
    // leaves it deleted.
    for (const Change& c : st.pending) c.ApplyTo(merged);
    // The temporary file lies in the same folder, since rename can't cross file systems. mkstemp
    // fills in the X characters in place.
    std::string tmp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    bool ok = fd >= 0;
    if (ok) {
        // The data is synced before the rename, so the name isn't moved to content whose write
        // already failed.
        ok = WriteAll(fd, Serialize(merged)) && ::fsync(fd) == 0;
        // close stands first so that the descriptor is released even when writing failed.
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
        if (!ok) ::unlink(tmp.c_str());
    }
    // On failure the hive and the queue stay as they were, and a later flush of this root tries
    // again.
    if (ok) {
        st.hive = std::move(merged);
        st.stamp = StampOf(path);
        st.pending.clear();
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

}  // namespace

std::string RegistryFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification requires.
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
    // With "Software\App" open, "Recent" gives "Software\App\Recent", while "\Recent" gives
    // "Recent".
    if (!key.empty() && (key[0] == '\\' || key[0] == '/')) return CleanKey(key);
    if (open_ && !current_.empty()) return CleanKey(current_ + "\\" + std::string(key));
    return CleanKey(key);
}

TRegistry::~TRegistry() { Flush(); }

bool TRegistry::Flush() {
    if (IsDirectXKey(RootKey, current_)) return true;
    std::lock_guard lock(gMutex);
    // The leading :: is needed: a plain Flush would name this member function.
    return ::Flush(RootKey);
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    const std::string path = Absolute(key);
    // The DirectX key opens without the hive and is read-only even here, so WriteString and
    // DeleteValue refuse it.
    if (IsDirectXKey(RootKey, path)) {
        current_ = path;
        open_ = true;
        readOnly_ = true;
        return true;
    }
    std::lock_guard lock(gMutex);
    HiveState& st = State(RootKey);
    if (!st.hive.HasKey(path)) {
        // A failed open returns before the members change, so the key opened earlier stays open.
        if (!canCreate) return false;
        const Change make{Change::MakeKey, path, {}, {}};
        make.ApplyTo(st.hive);
        st.pending.push_back(make);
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

bool TRegistry::CloseKey() {
    // Flush comes before the reset because it looks at current_. The key is closed even when
    // writing fails; the changes then wait in the shared hive state.
    const bool written = Flush();
    current_.clear();
    open_ = false;
    readOnly_ = false;
    return written;
}

bool TRegistry::KeyExists(std::string_view key) const {
    const std::string path = Absolute(key);
    if (IsDirectXKey(RootKey, path)) return true;
    std::lock_guard lock(gMutex);
    return State(RootKey).hive.HasKey(path);
}

std::optional<std::string> TRegistry::ReadString(std::string_view name) const {
    if (!open_) return std::nullopt;
    if (IsDirectXKey(RootKey, current_)) {
        if (Upper(name) != "VERSION") return std::nullopt;
        // The provider is copied under the lock and called after its release. gMutex isn't
        // recursive, so a provider that itself used the registry would otherwise deadlock.
        std::function<std::string()> provider;
        {
            std::lock_guard lock(gMutex);
            provider = gDirectXProvider;
        }
        return provider ? provider() : std::string();
    }
    std::lock_guard lock(gMutex);
    Section* s = State(RootKey).hive.Find(current_);
    // A key that exists only through a deeper one has no section of its own, hence no values.
    if (!s) return std::nullopt;
    if (const Value* v = s->Find(name)) return v->value;
    return std::nullopt;
}

bool TRegistry::ValueExists(std::string_view name) const {
    return ReadString(name).has_value();
}

// True means the change is in memory and queued, not that it has reached the disk.
bool TRegistry::WriteString(std::string_view name, std::string_view value) {
    if (!open_ || readOnly_) return false;
    std::lock_guard lock(gMutex);
    HiveState& st = State(RootKey);
    const Change set{Change::SetValue, current_, std::string(name), std::string(value)};
    set.ApplyTo(st.hive);
    st.pending.push_back(set);
    return true;
}

bool TRegistry::DeleteValue(std::string_view name) {
    if (!open_ || readOnly_) return false;
    std::lock_guard lock(gMutex);
    HiveState& st = State(RootKey);
    Section* s = st.hive.Find(current_);
    // A missing value returns false and queues nothing, so it causes no later write.
    if (!s || !s->Find(name)) return false;
    const Change erase{Change::DeleteValue, current_, std::string(name), {}};
    erase.ApplyTo(st.hive);
    st.pending.push_back(erase);
    return true;
}

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> names;
    if (!open_) return names;
    if (IsDirectXKey(RootKey, current_)) return {"Version"};
    std::lock_guard lock(gMutex);
    if (const Section* s = State(RootKey).hive.Find(current_))
        for (const Value& v : s->values) names.push_back(v.name);
    return names;
}

std::uint64_t RegistryParseCount() {
    std::lock_guard lock(gMutex);
    return gParses;
}
