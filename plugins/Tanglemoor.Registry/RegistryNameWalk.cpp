/*
 * Walks an open key's names: one RegQueryInfoKeyW call gives the count and longest-name length for
 * the requested kind, then RegEnumKeyExW or RegEnumValueW runs per index with one buffer reused
 * across the loop. The visitor gets each name as its own string and decides whether the walk goes
 * on.
 */
#include "plugins/Tanglemoor.Registry/RegistryNameWalk.h"

#include <vector>

namespace {

LSTATUS QueryCounts(HKEY key, RegistryNameKind kind, DWORD& count, DWORD& longestName) {
    // Only the pair for the requested kind is passed; the other outputs stay null, so
    // RegQueryInfoKeyW does not fill them.
    DWORD* subKeys = kind == RegistryNameKind::SubKey ? &count : nullptr;
    DWORD* subKeyName = kind == RegistryNameKind::SubKey ? &longestName : nullptr;
    DWORD* values = kind == RegistryNameKind::Value ? &count : nullptr;
    DWORD* valueName = kind == RegistryNameKind::Value ? &longestName : nullptr;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, subKeys, subKeyName, nullptr, values, valueName, nullptr,
                            nullptr, nullptr);
}

LSTATUS EnumerateName(HKEY key, RegistryNameKind kind, DWORD index, wchar_t* name, DWORD& length) {
    return kind == RegistryNameKind::SubKey
               ? RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
               : RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

RegistryWalkResult WalkRegistryNames(HKEY key, RegistryNameKind kind, const RegistryNameVisitor& visit) {
    DWORD count = 0;
    DWORD longestName = 0;
    if (QueryCounts(key, kind, count, longestName) != ERROR_SUCCESS) {
        return RegistryWalkResult::Failed;
    }
    // The reported longest length excludes the terminating null, hence the +1: a longest name of 7
    // characters gives an 8-unit buffer.
    std::vector<wchar_t> name(longestName + 1);
    for (DWORD index = 0; index < count; ++index) {
        // Reset each round because the enumeration call overwrites it with the name's length,
        // without the null, which then sizes the string below.
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS status = EnumerateName(key, kind, index, name.data(), length);
        if (status == ERROR_NO_MORE_ITEMS) {
            return RegistryWalkResult::Completed;
        }
        // Any other status fails the whole walk, including ERROR_MORE_DATA for a name that grew
        // past the queried maximum.
        if (status != ERROR_SUCCESS) {
            return RegistryWalkResult::Failed;
        }
        if (!visit(std::wstring(name.data(), length))) {
            return RegistryWalkResult::Stopped;
        }
    }
    // A key with no names of the kind runs no rounds and returns Completed without calling the
    // visitor.
    return RegistryWalkResult::Completed;
}
