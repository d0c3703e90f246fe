/*
 * Captures and restores the current user's Explorer file-extension and URL-association UserChoice
 * keys. Capture walks the sub-keys of both roots under HKEY_CURRENT_USER. For each sub-key that
 * has a UserChoice key, it puts a marker entry "section\name" and one "section\name\value" entry
 * per value into the site's dictionary. Restore reads those entries back into two maps. For every
 * existing sub-key it deletes UserChoice and recreates it from the stored values, then tells the
 * shell that associations changed. Problems are reported to the host as prompts carrying a message
 * key and the registry path.
 */
#include "plugins/Tanglemoor.DefaultProgram/DefaultProgramAssociations.h"

#include <shlobj.h>

#include <vector>

#include "foundation/UniqueHandle.h"
#include "plugins/Tanglemoor.Registry/RegistryKeySpec.h"
#include "plugins/Tanglemoor.Registry/RegistryNameWalk.h"
#include "plugins/Tanglemoor.Registry/RegistryReader.h"
#include "plugins/Tanglemoor.Registry/RegistryValueData.h"
#include "plugins/support/DictionaryEntries.h"

using velostra::UniqueRegKey;
using VelostraCppLib::SiteContext;

namespace {

constexpr wchar_t kFileExts[] = L"FileExts";
constexpr wchar_t kUrlAssociations[] = L"UrlAssociations";
constexpr wchar_t kFileExtsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr wchar_t kUrlAssociationsKey[] = L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations";
constexpr wchar_t kUserChoice[] = L"UserChoice";
constexpr wchar_t kCurrentUser[] = L"HKEY_CURRENT_USER\\";

// The lambda captures context by reference, so the returned reader must not outlive the context it
// was made from.
RegistryReader Reader(const SiteContext& context) {
    return RegistryReader(
        [&context](const wchar_t* key, const std::wstring& detail) { context.PromptText(PromptPriorityError, key, detail); });
}

const wchar_t* OpenFailureKey(LSTATUS status) {
    return RegistryReader::MessageKeyFor(status, L"__ReadFailed");
}

// The sub-key names of an open key; false when they cannot all be read.
bool ReadSubKeyNames(HKEY key, std::vector<std::wstring>& names) {
    // The callback returns true to keep walking. Only a Failed result marks the list incomplete,
    // and the names read before the failure stay in names.
    return WalkRegistryNames(key, RegistryNameKind::SubKey, [&](const std::wstring& name) {
               names.push_back(name);
               return true;
           }) != RegistryWalkResult::Failed;
}

// Writes one stored "UserChoice" value. This plug-in deletes no values: a
// stored REG_NONE becomes an empty value of that type, whatever text follows
// the type name. A text that is no value form at all is refused rather than
// written as an empty value.
LSTATUS WriteStoredValue(HKEY key, const std::wstring& name, const std::wstring& text) {
    // REG_NONE is checked first because it is written with no data at all.
    if (RegistryValueData::NamesNoneType(text)) {
        return RegSetValueExW(key, name.c_str(), 0, REG_NONE, nullptr, 0);
    }
    const RegistryValueData data(text);
    // The caller reports this status like any other failed write.
    if (data.IsMissingMarker()) {
        return ERROR_INVALID_DATA;
    }
    return RegSetValueExW(key, name.c_str(), 0, data.GetType(), data.GetData(), data.GetSize());
}

}  // namespace

bool RegistryNameLess::operator()(const std::wstring& a, const std::wstring& b) const {
    // The comparison is ordinal and ignores case, as registry key names do. For example, a stored
    // ".TXT" and an existing ".txt" key map to the same entry.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

long DefaultProgramAssociations::Capture(const SiteContext& context) {
    const bool fileExts = CaptureAssociations(context, kFileExts, kFileExtsKey);
    const bool urlAssociations = CaptureAssociations(context, kUrlAssociations, kUrlAssociationsKey);
    // Both sections are always captured, even when the first one fails. The result is 1 only when
    // both succeed.
    return fileExts && urlAssociations ? 1 : 0;
}

bool DefaultProgramAssociations::CaptureAssociations(const SiteContext& context, const std::wstring& section,
                                                     const std::wstring& path) {
    const std::wstring fullPath = kCurrentUser + path;
    UniqueRegKey root;
    const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, root.put());
    // A missing root means there is nothing to capture, which counts as success.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
        return true;
    }
    if (status != ERROR_SUCCESS) {
        context.PromptText(PromptPriorityError, L"__ReadFailed", fullPath);
        return false;
    }
    // This query, with every output null, only checks that the opened key can be queried.
    if (RegQueryInfoKeyW(root.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
        context.PromptText(PromptPriorityError, L"__ReadFailed", fullPath);
        return false;
    }
    std::vector<std::wstring> names;
    // The names that were read are captured even when the walk was incomplete; the gap is reported
    // once, after the loop.
    const bool complete = ReadSubKeyNames(root.get(), names);
    const RegistryReader reader = Reader(context);
    for (const std::wstring& name : names) {
        const std::wstring subKeyPath = fullPath + L"\\" + name;
        UniqueRegKey subKey;
        LSTATUS opened = RegOpenKeyExW(root.get(), name.c_str(), 0, KEY_READ, subKey.put());
        if (opened != ERROR_SUCCESS) {
            context.PromptText(PromptPriorityError, OpenFailureKey(opened), subKeyPath);
            continue;
        }
        UniqueRegKey userChoice;
        opened = RegOpenKeyExW(subKey.get(), kUserChoice, 0, KEY_QUERY_VALUE, userChoice.put());
        // A sub-key without UserChoice gets no entry, so on Restore any UserChoice found there is
        // deleted and not recreated.
        if (opened == ERROR_FILE_NOT_FOUND) {
            continue;
        }
        const std::wstring userChoicePath = subKeyPath + L"\\" + kUserChoice;
        if (opened != ERROR_SUCCESS) {
            context.PromptText(PromptPriorityError, OpenFailureKey(opened), userChoicePath);
            continue;
        }
        const std::wstring entry = section + L"\\" + name;
        // The empty marker records the sub-key even when UserChoice has no values, so Restore
        // recreates an empty UserChoice for it.
        context.Put(entry, L"");
        RegistryKeySpec spec(RegistryKeyModeAllData, userChoicePath);
        reader.ReadAllValues(userChoice.get(), spec);
        for (const auto& value : spec.GetValues()) {
            // For example, ".txt" with a value "ProgId" yields "FileExts\.txt" = "" and
            // "FileExts\.txt\ProgId" = that value's text.
            context.Put(entry + L"\\" + value.first, value.second->ToText());
        }
    }
    if (!complete) {
        context.PromptText(PromptPriorityError, L"__ReadFailed", fullPath + L"\\*");
    }
    return complete;
}

void DefaultProgramAssociations::ReadConfiguration(const SiteContext& context, AssociationMap& fileExts,
                                                   AssociationMap& urlAssociations) {
    for (const auto& entry : VelostraCppLib::ReadDictionaryEntries(context.Configuration())) {
        const std::wstring& name = entry.first;
        const size_t first = name.find(L'\\');
        // Names without a backslash, and sections other than the two known ones, are ignored.
        if (first == std::wstring::npos) {
            continue;
        }
        const std::wstring section = name.substr(0, first);
        AssociationMap* map = section == kFileExts ? &fileExts : section == kUrlAssociations ? &urlAssociations : nullptr;
        if (map == nullptr) {
            continue;
        }
        const size_t second = name.find(L'\\', first + 1);
        if (second == std::wstring::npos) {
            (*map)[name.substr(first + 1)];
            continue;
        }
        // A value entry is kept only when its sub-key's marker was read earlier in the
        // enumeration; otherwise it is dropped.
        const auto subKey = map->find(name.substr(first + 1, second - first - 1));
        if (subKey != map->end()) {
            // Everything after the second backslash is the value name. For example,
            // "UrlAssociations\http\Hash" gives sub-key "http" and value "Hash".
            subKey->second[name.substr(second + 1)] = entry.second;
        }
    }
}

long DefaultProgramAssociations::Restore(const SiteContext& context) {
    AssociationMap fileExts;
    AssociationMap urlAssociations;
    ReadConfiguration(context, fileExts, urlAssociations);
    const std::pair<const wchar_t*, const AssociationMap*> roots[] = {{kFileExtsKey, &fileExts},
                                                                      {kUrlAssociationsKey, &urlAssociations}};
    bool complete = true;
    for (const auto& root : roots) {
        const std::wstring fullPath = std::wstring(kCurrentUser) + root.first;
        UniqueRegKey key;
        // The root is created if it is missing. A failure here ends Restore with 0, even before
        // the second root is processed.
        const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, root.first, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
        if (status != ERROR_SUCCESS) {
            context.PromptText(PromptPriorityError, RegistryReader::MessageKeyFor(status, L"__WriteFailed"), fullPath);
            return 0;
        }
        // RestoreUserChoices comes before the && so that it runs for both roots even after a
        // failure.
        complete = RestoreUserChoices(context, key.get(), fullPath, *root.second) && complete;
    }
    // The shell is notified whether or not every write succeeded.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    if (!complete) {
        return 0;
    }
    context.Prompt(PromptPriorityInformation, L"OK");
    return 1;
}

bool DefaultProgramAssociations::RestoreUserChoices(const SiteContext& context, HKEY root,
                                                    const std::wstring& rootPath, const AssociationMap& choices) {
    std::vector<std::wstring> names;
    // Only sub-keys that exist now are restored; a stored sub-key with no matching registry key is
    // not created.
    if (!ReadSubKeyNames(root, names)) {
        context.PromptText(PromptPriorityError, L"__ReadFailed", L"Enum UserChoice");
        return false;
    }
    bool result = true;
    for (const std::wstring& name : names) {
        UniqueRegKey subKey;
        const LSTATUS opened = RegOpenKeyExW(root, name.c_str(), 0, KEY_ALL_ACCESS, subKey.put());
        if (opened != ERROR_SUCCESS) {
            context.PromptText(PromptPriorityError, OpenFailureKey(opened), rootPath + L"\\" + name);
            result = false;
            continue;
        }
        // The clear runs before the lookup, so a sub-key with no stored choice ends with no
        // UserChoice. A UserChoice that is already absent counts as cleared.
        const LSTATUS cleared = RegDeleteTreeW(subKey.get(), kUserChoice);
        if (cleared != ERROR_SUCCESS && cleared != ERROR_FILE_NOT_FOUND) {
            context.PromptText(PromptPriorityError, L"__WriteFailed", L"Clear UserChoice");
            result = false;
            continue;
        }
        // The lookup uses RegistryNameLess, so a stored name that differs from the key name only
        // in case still matches.
        const auto stored = choices.find(name);
        if (stored == choices.end()) {
            continue;
        }
        UniqueRegKey userChoice;
        if (RegCreateKeyExW(subKey.get(), kUserChoice, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            userChoice.put(), nullptr) != ERROR_SUCCESS) {
            context.PromptText(PromptPriorityError, L"__WriteFailed", rootPath + L"\\" + name + L"\\" + kUserChoice);
            result = false;
            continue;
        }
        for (const auto& value : stored->second) {
            // A failed value is reported and the remaining values are still written.
            if (WriteStoredValue(userChoice.get(), value.first, value.second) != ERROR_SUCCESS) {
                context.PromptText(PromptPriorityError, L"__WriteFailed", value.first);
                result = false;
            }
        }
    }
    return result;
}
