#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "plugins/Tanglemoor.Registry/RegistryValueData.h"

// How much of a key a capture takes and a restore replaces.
enum RegistryKeyMode : int {
    RegistryKeyModeData = 0,       // "DATA": the listed values
    RegistryKeyModeAllData = 1,    // "ALL_DATA": every value of the key
    RegistryKeyModeAllSubKey = 2,  // "ALL_SUBKEY": every value and sub-key
    RegistryKeyModeNone = 3,       // "NONE": the key did not exist
};

// One registry key with its mode and the values captured from it; text form
// "[MODE]HKEY_...\sub\key".
class RegistryKeySpec {
public:
    using ValueMap = std::map<std::wstring, std::unique_ptr<RegistryValueData>>;

    // Parses the text form; text without a bracketed word gives mode NONE and
    // an empty path.
    explicit RegistryKeySpec(const std::wstring& text);
    RegistryKeySpec(RegistryKeyMode mode, const std::wstring& path);
    RegistryKeySpec(const RegistryKeySpec&) = delete;
    RegistryKeySpec& operator=(const RegistryKeySpec&) = delete;

    RegistryKeyMode GetMode() const { return mode_; }
    void SetMode(RegistryKeyMode mode) { mode_ = mode; }
    // full: the whole path; otherwise the sub-key path after the root (empty
    // when the path names no sub-key).
    std::wstring GetPath(bool full) const;
    // The predefined key the path starts with, or null for an unknown root.
    HKEY GetRootKey() const;
    std::wstring ToText() const;

    // Each replaces a value of the same name. (name): the marker of a value
    // that did not exist.
    RegistryValueData* SetValue(const std::wstring& name);
    RegistryValueData* SetValue(const std::wstring& name, const std::wstring& text);
    RegistryValueData* SetValue(const std::wstring& name, DWORD type, const BYTE* bytes, DWORD size);
    const ValueMap& GetValues() const { return values_; }

    static const wchar_t* ModeWord(RegistryKeyMode mode);

private:
    RegistryValueData* Store(const std::wstring& name, std::unique_ptr<RegistryValueData> value);

    RegistryKeyMode mode_ = RegistryKeyModeNone;
    std::wstring path_;
    ValueMap values_;
};
