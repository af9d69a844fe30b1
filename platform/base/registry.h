// Registry keys with string values, kept in INI files below
// $XDG_CONFIG_HOME/Quendal/ (default ~/.config/Quendal/), one file per root
// key. Key paths use backslashes as on Windows; key and value names compare
// case-insensitively. A missing value reads as missing (std::nullopt).
//
// A process parses each file once and keeps it in memory (again only when
// the file changed on disk while nothing of ours waits to be written).
// Writes change the memory and are written when a key is closed, flushed or
// its object destroyed: under an advisory lock (flock on "<file>.lock") the
// file is read again, this process's changes are applied on top, and the
// result goes to a temporary file of its own that is renamed over the file.
// So two programs writing at once keep each other's values.
//
// HKEY_LOCAL_MACHINE "\SOFTWARE\Microsoft\DirectX" is answered by the layer:
// the key always exists and its value "Version" is what the installed
// provider returns (the Direct3D layer installs one); empty until then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

class TRegistry {
public:
    explicit TRegistry(HKEY root = HKEY_CURRENT_USER) : RootKey(root) {}
    // Writes what is still pending.
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey;

    // A path starting with '\' is taken from the root, any other from the
    // open key (or the root when none is open).
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    // Writes what is pending; false when that failed.
    bool CloseKey();
    bool KeyExists(std::string_view key) const;
    // The open key's path from the root, without leading backslash.
    const std::string& CurrentPath() const { return current_; }

    bool ValueExists(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    // False when no key is open or the key is read-only; the file is written
    // by CloseKey, Flush or the destructor.
    bool WriteString(std::string_view name, std::string_view value);
    bool DeleteValue(std::string_view name);
    // Writes the changes of this process's root file now; false when the file
    // could not be written (the changes stay pending).
    bool Flush();
    std::vector<std::string> GetValueNames() const;

private:
    std::string Absolute(std::string_view key) const;

    std::string current_;
    bool open_ = false;
    bool readOnly_ = false;
};

// The folder holding the registry files (created on first write).
std::string RegistryFolder();

// How often a registry file was parsed in this process (for tests).
std::uint64_t RegistryParseCount();

// Installs the answer to HKLM "\SOFTWARE\Microsoft\DirectX" "Version";
// nullptr removes it (the value then reads as empty).
void SetDirectXVersionProvider(std::function<std::string()> provider);
