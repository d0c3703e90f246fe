/*
 * Parses and formats the "[MODE]path" key-spec text, maps the path's root name to a predefined
 * HKEY, and stores the values captured from the key by name. The text constructor keeps the
 * defaults when the brackets are missing, and keeps mode NONE for an unknown word while still
 * taking the path. The spec owns its values: each SetValue overload builds a RegistryValueData and
 * hands it to Store, which replaces any value of the same name and returns the new one's raw
 * pointer.
 */
#include "plugins/Tanglemoor.Registry/RegistryKeySpec.h"

#include "plugins/Tanglemoor.Registry/RegistryText.h"

RegistryKeySpec::RegistryKeySpec(const std::wstring& text) {
    std::wstring word;
    std::wstring body;
    if (!ScanBracketedText(text, word, body)) {
        return;
    }
    // The word comes back upper-cased, so "[data]" matches too; any other word leaves mode NONE
    // but the body still becomes the path.
    if (word == L"ALL_SUBKEY") {
        mode_ = RegistryKeyModeAllSubKey;
    } else if (word == L"ALL_DATA") {
        mode_ = RegistryKeyModeAllData;
    } else if (word == L"DATA") {
        mode_ = RegistryKeyModeData;
    }
    path_ = body;
}

RegistryKeySpec::RegistryKeySpec(RegistryKeyMode mode, const std::wstring& path) : mode_(mode), path_(path) {}

std::wstring RegistryKeySpec::GetPath(bool full) const {
    if (full) {
        return path_;
    }
    // Example: "HKEY_CURRENT_USER\Software\X" gives "Software\X"; a bare "HKEY_CURRENT_USER" has
    // no separator and gives an empty string.
    const size_t separator = path_.find(L'\\');
    return separator == std::wstring::npos ? std::wstring() : path_.substr(separator + 1);
}

HKEY RegistryKeySpec::GetRootKey() const {
    // A path with no backslash gives null even when it is a bare root name such as "HKEY_USERS".
    const size_t separator = path_.find(L'\\');
    if (separator == std::wstring::npos) {
        return nullptr;
    }
    static const struct {
        const wchar_t* name;
        HKEY key;
    } kRoots[] = {
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"HKEY_USERS", HKEY_USERS},
        {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
        {L"HKEY_PERFORMANCE_TEXT", HKEY_PERFORMANCE_TEXT},
        {L"HKEY_PERFORMANCE_NLSTEXT", HKEY_PERFORMANCE_NLSTEXT},
    };
    // Only the root part is upper-cased, so "hkey_local_machine\..." matches; the sub-key path
    // keeps its case.
    const std::wstring root = ToUpperAscii(path_.substr(0, separator));
    for (const auto& candidate : kRoots) {
        if (root == candidate.name) {
            return candidate.key;
        }
    }
    return nullptr;
}

const wchar_t* RegistryKeySpec::ModeWord(RegistryKeyMode mode) {
    switch (mode) {
    case RegistryKeyModeData:
        return L"DATA";
    case RegistryKeyModeAllData:
        return L"ALL_DATA";
    case RegistryKeyModeAllSubKey:
        return L"ALL_SUBKEY";
    // Any other mode, RegistryKeyModeNone included, prints as NONE.
    default:
        return L"NONE";
    }
}

// Example: ALL_DATA with "HKEY_USERS\x" gives "[ALL_DATA]HKEY_USERS\x", which the text constructor
// parses back to the same mode and path.
std::wstring RegistryKeySpec::ToText() const {
    return L"[" + std::wstring(ModeWord(mode_)) + L"]" + path_;
}

RegistryValueData* RegistryKeySpec::Store(const std::wstring& name, std::unique_ptr<RegistryValueData> value) {
    // The pointer is taken before the move; it stays valid until a later value of the same name
    // replaces this entry.
    RegistryValueData* stored = value.get();
    values_[name] = std::move(value);
    return stored;
}

RegistryValueData* RegistryKeySpec::SetValue(const std::wstring& name) {
    return Store(name, RegistryValueData::CreateMissingMarker());
}

RegistryValueData* RegistryKeySpec::SetValue(const std::wstring& name, const std::wstring& text) {
    return Store(name, std::make_unique<RegistryValueData>(text));
}

RegistryValueData* RegistryKeySpec::SetValue(const std::wstring& name, DWORD type, const BYTE* bytes, DWORD size) {
    return Store(name, std::make_unique<RegistryValueData>(type, bytes, size));
}
