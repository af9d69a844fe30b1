// Registry keys with string values, kept in INI files below
// $XDG_CONFIG_HOME/Quendal/ (default ~/.config/Quendal/), one file per root
// key. Key paths use backslashes as on Windows; key and value names compare
// case-insensitively. A missing value reads as missing (std::nullopt).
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

    HKEY RootKey;

    // A path starting with '\' is taken from the root, any other from the
    // open key (or the root when none is open).
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    bool KeyExists(std::string_view key) const;
    // The open key's path from the root, without leading backslash.
    const std::string& CurrentPath() const { return current_; }

    bool ValueExists(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    // False when no key is open, the key is read-only, or the file cannot be written.
    bool WriteString(std::string_view name, std::string_view value);
    bool DeleteValue(std::string_view name);
    std::vector<std::string> GetValueNames() const;

private:
    std::string Absolute(std::string_view key) const;

    std::string current_;
    bool open_ = false;
    bool readOnly_ = false;
};

// The folder holding the registry files (created on first write).
std::string RegistryFolder();

// Installs the answer to HKLM "\SOFTWARE\Microsoft\DirectX" "Version";
// nullptr removes it (the value then reads as empty).
void SetDirectXVersionProvider(std::function<std::string()> provider);
