/*
 * Offers helpers that read, write and delete registry values, plus two guards built on them.
 * RegistryData keeps a value's type and raw bytes so it can be written back unchanged.
 * SavedRegistryValue and SavedFile take a snapshot when constructed and restore it when destroyed;
 * when nothing existed at first, they delete whatever is there by then. Both are non-copyable, so
 * each snapshot is restored once.
 */
#pragma once
// Keeps a piece of the shared test prefix (a registry value, a file) as it
// was and puts it back when the test ends, whatever the test did to it.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace velostra::test {

// The type stays REG_NONE until a query fills it in.
struct RegistryData {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Queries twice: first with no buffer to learn the size, then into a buffer of that size. It
// resizes again because the second call reports how many bytes it actually wrote. It returns
// nullopt when the key cannot be opened, the value is absent or either query fails.
inline std::optional<RegistryData> ReadRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RegistryData data;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &data.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        data.bytes.resize(size);
        status = RegQueryValueExW(key, name.c_str(), nullptr, &data.type, data.bytes.data(), &size);
        data.bytes.resize(size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return data;
}

// The REG_SZ text of a value, or nullopt when it is absent.
inline std::optional<std::wstring> ReadRegistryText(HKEY root, const std::wstring& subKey, const std::wstring& name) {
    const auto data = ReadRegistryValue(root, subKey, name);
    if (!data) {
        return std::nullopt;
    }
    // Any value type is read as UTF-16, and an odd trailing byte is dropped by the division.
    // Cutting at the first NUL removes the terminator that REG_SZ data carries.
    std::wstring text(reinterpret_cast<const wchar_t*>(data->bytes.data()), data->bytes.size() / sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
}

// RegCreateKeyExW creates a missing key first. A failure to open or set is ignored, and nothing
// reports it to the caller.
inline void WriteRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& name, DWORD type,
                               const void* bytes, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(bytes), size);
        RegCloseKey(key);
    }
}

inline void WriteRegistryText(HKEY root, const std::wstring& subKey, const std::wstring& name,
                              const std::wstring& text) {
    // The size counts the terminating NUL, so "winspool,FILE:" (14 characters) is stored as 30
    // bytes.
    WriteRegistryValue(root, subKey, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Does nothing when the key cannot be opened.
inline void DeleteRegistryValue(HKEY root, const std::wstring& subKey, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
}

class SavedRegistryValue {
public:
    // saved is initialised last by declaration order and reads this->subKey and this->name,
    // because the parameters have already been moved from.
    SavedRegistryValue(HKEY root, std::wstring subKey, std::wstring name)
        : root(root), subKey(std::move(subKey)), name(std::move(name)),
          saved(ReadRegistryValue(root, this->subKey, this->name)) {}
    // Writes back the original type and bytes, or deletes the value when there was none at
    // construction.
    ~SavedRegistryValue() {
        if (saved) {
            WriteRegistryValue(root, subKey, name, saved->type, saved->bytes.data(),
                               static_cast<DWORD>(saved->bytes.size()));
        } else {
            DeleteRegistryValue(root, subKey, name);
        }
    }
    // Copying is deleted so that two destructors never restore the same value, where the later one
    // could undo the earlier one.
    SavedRegistryValue(const SavedRegistryValue&) = delete;
    SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;

private:
    HKEY root;
    std::wstring subKey;
    std::wstring name;
    std::optional<RegistryData> saved;
};

class SavedFile {
public:
    // this->path is used because the parameter has already been moved into the member.
    explicit SavedFile(std::wstring path) : path(std::move(path)), saved(TryReadBytes(this->path)) {}
    ~SavedFile() {
        if (saved) {
            WriteBytes(path, *saved);
        } else {
            DeleteFileW(path.c_str());
        }
    }
    SavedFile(const SavedFile&) = delete;
    SavedFile& operator=(const SavedFile&) = delete;

private:
    std::wstring path;
    std::optional<std::string> saved;
};

}  // namespace velostra::test
