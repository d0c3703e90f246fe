/*
 * Reads registry values into a RegistryKeySpec and reports failures through the reader's sink,
 * with access denial mapped to its own message key by MessageKeyFor. ReadValue tries a 1024-byte
 * buffer first and retries once at the size the platform asks for. ReadAllValues walks every value
 * name and calls ReadValue for each.
 */
#include "plugins/Tanglemoor.Registry/RegistryReader.h"

#include <vector>

#include "plugins/Tanglemoor.Registry/RegistryNameWalk.h"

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
    // ERROR_MORE_DATA leaves the needed size in size: a 3000-byte value grows the buffer from 1024
    // to 3000; a value that grows again before the second call fails that read.
    if (status == ERROR_MORE_DATA) {
        buffer.resize(size);
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer.data(), &size);
    }
    if (status == ERROR_SUCCESS) {
        spec.SetValue(name, type, buffer.data(), size);
        return true;
    }
    // A name that does not exist is recorded as the missing marker and still counts as success.
    if (status == ERROR_FILE_NOT_FOUND) {
        spec.SetValue(name);
        return true;
    }
    // The detail reads like "HKEY_USERS\x - Name"; the default value's empty name leaves nothing
    // after the dash.
    Report(MessageKeyFor(status, L"__ReadFailed"), spec.GetPath(true) + L" - " + name);
    return false;
}

bool RegistryReader::ReadAllValues(HKEY key, RegistryKeySpec& spec) const {
    // Values read before a failing name stay recorded.
    const RegistryWalkResult walk = WalkRegistryNames(key, RegistryNameKind::Value, [&](const std::wstring& name) {
        // The result is ignored and the visitor always answers true, so an unreadable value is
        // reported but does not stop the walk; only a failed walk returns false.
        ReadValue(key, spec, name);
        return true;
    });
    if (walk == RegistryWalkResult::Failed) {
        Report(L"__ReadFailed", spec.GetPath(true));
        return false;
    }
    return true;
}
