#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace velostra::test {

// Writes registry values for one test under HKEY_LOCAL_MACHINE and puts
// everything back when it goes: keys it created are removed, values it
// changed in existing keys get their old data (or vanish again).
class RegistryScratch {
public:
    RegistryScratch() = default;
    ~RegistryScratch();
    RegistryScratch(const RegistryScratch&) = delete;
    RegistryScratch& operator=(const RegistryScratch&) = delete;

    // Paths below HKEY_LOCAL_MACHINE, without the root.
    void CreateKey(const std::wstring& path);
    void SetString(const std::wstring& path, const std::wstring& name, const std::wstring& value);
    void SetDword(const std::wstring& path, const std::wstring& name, DWORD value);
    void SetMultiString(const std::wstring& path, const std::wstring& name, const std::vector<std::wstring>& values);
    void SetBinary(const std::wstring& path, const std::wstring& name, const std::vector<BYTE>& data);
    void DeleteValue(const std::wstring& path, const std::wstring& name);
    // Adds an entry to a multi-string value, keeping what is there.
    void AppendMultiString(const std::wstring& path, const std::wstring& name, const std::wstring& entry);
    // Until the scratch goes, an existing key can be read but not opened for
    // changes (its access rights allow reading only)...
    void DenyChanges(const std::wstring& path);
    // ... or is not there at all (moved aside with its values and subkeys).
    void HideKey(const std::wstring& path);

    static bool KeyExists(const std::wstring& path);
    static bool ReadValue(const std::wstring& path, const std::wstring& name, DWORD& type, std::vector<BYTE>& data);
    static std::wstring ReadString(const std::wstring& path, const std::wstring& name);
    static DWORD ReadDword(const std::wstring& path, const std::wstring& name);
    static std::vector<std::wstring> ReadMultiString(const std::wstring& path, const std::wstring& name);

private:
    struct SavedValue {
        std::wstring path;
        std::wstring name;
        bool existed;
        DWORD type;
        std::vector<BYTE> data;
    };

    void Remember(const std::wstring& path, const std::wstring& name);
    void Write(const std::wstring& path, const std::wstring& name, DWORD type, const void* data, DWORD size);

    struct SavedSecurity {
        std::wstring path;
        std::vector<BYTE> descriptor;
    };
    struct HiddenKey {
        std::wstring path;
        std::wstring aside;
    };

    std::vector<std::wstring> createdKeys_;
    std::vector<SavedValue> savedValues_;
    std::vector<SavedSecurity> savedSecurity_;
    std::vector<HiddenKey> hiddenKeys_;
};

}  // namespace velostra::test
