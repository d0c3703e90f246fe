#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/ByteBuffer.h"
#include "foundation/UniqueHandle.h"

namespace velostra {

// One open registry key named by "HKEY_CURRENT_USER\..." or
// "HKEY_LOCAL_MACHINE\..." (root names compared ignoring case). Open for the
// object's whole life; every failure throws the velostra::Exception family.
class RegistryKey {
public:
    RegistryKey(const std::wstring& path, REGSAM access);
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    static void OpenKey(const std::wstring& path, REGSAM access, UniqueRegKey& key);
    // True when the key is there, readable or not.
    static bool Exists(const std::wstring& path);

    const std::wstring& GetPath() const { return path_; }
    HKEY GetHandle() const { return key_.get(); }

    bool HasValue(const std::wstring& name) const;

    ByteBuffer GetValue(const std::wstring& name, DWORD expectedType) const;
    ByteBuffer GetBinaryValue(const std::wstring& name) const;
    DWORD GetDwordValue(const std::wstring& name) const;
    std::wstring GetStringValue(const std::wstring& name) const;
    std::vector<std::wstring> GetMultiStringValue(const std::wstring& name) const;

    void SetValue(const std::wstring& name, DWORD type, const ByteBuffer& data);
    void SetBinaryValue(const std::wstring& name, const ByteBuffer& data);
    void SetDwordValue(const std::wstring& name, DWORD value);
    void SetStringValue(const std::wstring& name, const std::wstring& value);
    void SetMultiStringValue(const std::wstring& name, const std::vector<std::wstring>& values);

    void DeleteValue(const std::wstring& name);

private:
    std::wstring Label(const std::wstring& name) const;

    std::wstring path_;
    REGSAM access_;
    UniqueRegKey key_;
};

}  // namespace velostra
