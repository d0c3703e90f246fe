#include "plugins/Tanglemoor.Registry/RegistryReader.h"

#include <vector>

namespace {

constexpr DWORD kFirstReadSize = 1024;

}  // namespace

const wchar_t* RegistryReader::MessageKeyFor(LSTATUS status, const wchar_t* otherwise) {
    return status == ERROR_ACCESS_DENIED ? L"__AccessViolation" : otherwise;
}

bool RegistryReader::ReadValue(HKEY key, RegistryKeySpec& spec, const std::wstring& name) const {
    std::vector<BYTE> buffer(kFirstReadSize);
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(buffer.size());
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer.data(), &size);
    if (status == ERROR_MORE_DATA) {
        buffer.resize(size);
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer.data(), &size);
    }
    if (status == ERROR_SUCCESS) {
        spec.SetValue(name, type, buffer.data(), size);
        return true;
    }
    if (status == ERROR_FILE_NOT_FOUND) {
        spec.SetValue(name);
        return true;
    }
    Report(MessageKeyFor(status, L"__ReadFailed"), spec.GetPath(true) + L" - " + name);
    return false;
}

bool RegistryReader::ReadAllValues(HKEY key, RegistryKeySpec& spec) const {
    DWORD count = 0;
    DWORD longestName = 0;
    LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                      &longestName, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        Report(L"__ReadFailed", spec.GetPath(true));
        return false;
    }
    std::vector<wchar_t> name(longestName + 1);
    for (DWORD index = 0; index < count; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        status = RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            return true;
        }
        if (status != ERROR_SUCCESS) {
            Report(L"__ReadFailed", spec.GetPath(true));
            return false;
        }
        ReadValue(key, spec, std::wstring(name.data(), length));
    }
    return true;
}
