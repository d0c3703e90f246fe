/*
 * A COM plug-in that saves registry keys named by its definition (Parameter) and writes them back.
 * Capture reads each defined key according to its mode into a RegistryKeySpecMap, then stores the
 * map in Configuration as "index" entries holding key text and "index.name" entries holding value
 * text. Restore parses those entries and refuses the whole set if any key is a root or lies
 * outside the definition. Only then does it apply the keys one by one, stopping at the first
 * failure. Errors become messages looked up in the definition by keys such as "__ReadFailed" and
 * shown through PromptError.
 */
#include "plugins/Tanglemoor.Registry/CPluginImpl.h"

#include <comdef.h>
#include <shlwapi.h>

#include <cwchar>

#include "foundation/UniqueHandle.h"
#include "platform/com/ComModule.h"
#include "plugins/Tanglemoor.Registry/RegistryNameWalk.h"
#include "plugins/Tanglemoor.Registry/RegistryParameter.h"
#include "plugins/support/DictionaryEntries.h"
#include "plugins/support/FormatDictionaryText.h"

using Microsoft::WRL::ComPtr;
using velostra::UniqueRegKey;

// GetClassInfo uses this id to find the class's type info.
const CLSID CLSID_TanglemoorRegistryPluginImpl = {
    0x61560699, 0x143D, 0x40F2, {0xB8, 0x81, 0xCA, 0x32, 0x41, 0x24, 0x35, 0x14}};
const GUID LIBID_TanglemoorRegistry = {
    0x99EAB701, 0xF4EB, 0x40D9, {0x86, 0x83, 0xB8, 0x81, 0x13, 0xB7, 0xAC, 0xDA}};

namespace {

// The configuration read back on restore, as the message names it.
constexpr wchar_t kConfigurationName[] = L"config.xml";

void Check(HRESULT hr) {
    // A failed HRESULT becomes a _com_error exception, so a failed dictionary call ends Capture or
    // PromptNotInDefinition by throwing rather than by returning 0.
    if (FAILED(hr)) {
        _com_issue_error(hr);
    }
}

bool IsDeleteTolerated(LSTATUS status) {
    // A value or key that is already gone counts as deleted.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// The decimal number a name starts with, by the C library's text-to-long
// rules; 0 when there is none.
long ReadIndex(const std::wstring& text) {
    // "12" gives 12, "3x" gives 3, and "abc" gives 0, which ParseConfiguration rejects.
    return std::wcstol(text.c_str(), nullptr, 10);
}

std::wstring WithoutTrailingBackslashes(std::wstring path) {
    // "HKCU\Software\" and "HKCU\Software" then compare as equal.
    while (!path.empty() && path.back() == L'\\') {
        path.pop_back();
    }
    return path;
}

bool EqualIgnoringCase(const wchar_t* a, const wchar_t* b, size_t length) {
    // Compares exactly length characters of each string; the callers make sure both strings are at
    // least that long.
    return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

// True when path is base or lies below it (registry names ignore case).
bool IsAtOrBelow(const std::wstring& path, const std::wstring& base) {
    const std::wstring key = WithoutTrailingBackslashes(path);
    const std::wstring root = WithoutTrailingBackslashes(base);
    // An empty base matches nothing. "HKCU\A" matches "HKCU\A" and "HKCU\A\B", but not "HKCU\AB",
    // because the next character must be a backslash.
    if (root.empty() || key.size() < root.size() || !EqualIgnoringCase(key.c_str(), root.c_str(), root.size())) {
        return false;
    }
    return key.size() == root.size() || key[root.size()] == L'\\';
}

}  // namespace

void* CPluginImpl::FindInterface(REFIID iid) noexcept {
    // Answers IPlugin and IProvideClassInfo.
    return velostra::com::CastTo<IPlugin, IProvideClassInfo>(this, iid);
}

STDMETHODIMP CPluginImpl::GetClassInfo(ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    ComPtr<ITypeLib> library;
    const HRESULT hr = velostra::com::ComModule::LoadTypeLibrary(library.GetAddressOf());
    if (FAILED(hr)) {
        return hr;
    }
    return library->GetTypeInfoOfGuid(CLSID_TanglemoorRegistryPluginImpl, info);
}

void CPluginImpl::PromptError(const wchar_t* key, const std::wstring& detail) {
    // The definition supplies the message text for key, with detail placed into it.
    const std::wstring text = VelostraCppLib::FormatDictionaryText(Parameter(), key, detail);
    Site()->Prompt(PromptPriorityError, _bstr_t(text.c_str()));
}

RegistryReader CPluginImpl::Reader() {
    // Each call builds a new reader whose errors go to PromptError.
    return RegistryReader([this](const wchar_t* key, const std::wstring& detail) { PromptError(key, detail); });
}

bool CPluginImpl::ReadValue(HKEY key, RegistryKeySpec& spec, const std::wstring& name) {
    return Reader().ReadValue(key, spec, name);
}

bool CPluginImpl::ReadAllValues(HKEY key, RegistryKeySpec& spec) {
    return Reader().ReadAllValues(key, spec);
}

bool CPluginImpl::ReadSubKeys(HKEY key, RegistryKeySpec& spec, RegistryKeySpecMap& specs) {
    // The key's own values are read first, and that result is not checked. Only the walk's result
    // decides the return value.
    ReadAllValues(key, spec);
    const RegistryWalkResult walk = WalkRegistryNames(key, RegistryNameKind::SubKey, [&](const std::wstring& name) {
        // Built from the parent's full path and used only for messages and the child's entry.
        const std::wstring childPath = spec.GetPath(true) + L"\\" + name;
        UniqueRegKey child;
        const LSTATUS opened = RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, child.put());
        if (opened != ERROR_SUCCESS) {
            PromptError(RegistryReader::MessageKeyFor(opened, L"__ReadFailed"), childPath);
            return false;
        }
        // Each key gets its index before its own sub-keys; a sub-key whose
        // walk fails does not end the walk of its parent.
        RegistryKeySpec* childSpec = specs.Add(static_cast<long>(specs.Size() + 1), RegistryKeyModeData, childPath);
        ReadSubKeys(child.get(), *childSpec, specs);
        return true;
    });
    // Only a Failed walk is reported here; any result other than Completed makes this false.
    if (walk == RegistryWalkResult::Failed) {
        PromptError(L"__ReadFailed", spec.GetPath(true));
    }
    return walk == RegistryWalkResult::Completed;
}

long CPluginImpl::Capture() {
    RegistryKeySpecMap specs;
    // The definition dictionary also holds the "__" message texts, so names starting with '_' are
    // not keys.
    for (const auto& entry : VelostraCppLib::ReadDictionaryEntries(Parameter())) {
        if (!entry.first.empty() && entry.first[0] == L'_') {
            continue;
        }
        const RegistryParameter parameter(entry.first, entry.second);
        RegistryKeySpec* spec =
            specs.Add(static_cast<long>(specs.Size() + 1), parameter.GetMode(), parameter.GetKeyPath());
        // The first key that fails ends the capture with 0 before anything is written to
        // Configuration.
        if (!CaptureKey(*spec, parameter.GetValueNames(), specs)) {
            return 0;
        }
    }
    for (const auto& indexed : specs) {
        const RegistryKeySpec& spec = *indexed.second;
        const std::wstring index = std::to_wstring(indexed.first);
        // Key 2 with a value Color gives the entries "2" (the key text) and "2.Color" (the value
        // text). If put_Item fails, Check throws and leaves the entries already written.
        Check(Configuration()->put_Item(_bstr_t(index.c_str()), _bstr_t(spec.ToText().c_str())));
        for (const auto& value : spec.GetValues()) {
            const std::wstring name = index + L"." + value.first;
            Check(Configuration()->put_Item(_bstr_t(name.c_str()), _bstr_t(value.second->ToText().c_str())));
        }
    }
    return 1;
}

bool CPluginImpl::CaptureKey(RegistryKeySpec& spec, const std::vector<std::wstring>& valueNames,
                             RegistryKeySpecMap& specs) {
    const std::wstring fullPath = spec.GetPath(true);
    // A whole hive is not something a restore may replace; refuse it here so
    // no configuration ever holds one.
    if (spec.GetPath(false).empty()) {
        // Reported with the read-failure message; there is no message of its own.
        PromptError(L"__ReadFailed", fullPath);
        return false;
    }
    UniqueRegKey key;
    const LSTATUS status = RegOpenKeyExW(spec.GetRootKey(), spec.GetPath(false).c_str(), 0, KEY_READ, key.put());
    if (status == ERROR_FILE_NOT_FOUND) {
        // A key that does not exist is stored with mode None, so the restore deletes it.
        spec.SetMode(RegistryKeyModeNone);
        return true;
    }
    if (status != ERROR_SUCCESS) {
        PromptError(RegistryReader::MessageKeyFor(status, L"__ReadFailed"), fullPath);
        return false;
    }
    // Data reads only the listed names, AllData reads every value, and AllSubKey reads values and
    // the whole subtree. Any other mode stores the key with no values.
    switch (spec.GetMode()) {
    case RegistryKeyModeData:
        for (const std::wstring& name : valueNames) {
            ReadValue(key.get(), spec, name);
        }
        break;
    case RegistryKeyModeAllData:
        ReadAllValues(key.get(), spec);
        break;
    case RegistryKeyModeAllSubKey:
        ReadSubKeys(key.get(), spec, specs);
        break;
    default:
        break;
    }
    return true;
}

std::vector<std::wstring> CPluginImpl::DefinedKeys() {
    std::vector<std::wstring> keys;
    for (const auto& entry : VelostraCppLib::ReadDictionaryEntries(Parameter())) {
        // These raw entry names are later compared as full key paths against stored keys.
        if (!entry.first.empty() && entry.first[0] != L'_') {
            keys.push_back(entry.first);
        }
    }
    return keys;
}

bool CPluginImpl::ParseConfiguration(RegistryKeySpecMap& specs) {
    const VelostraCppLib::DictionaryEntryList entries = VelostraCppLib::ReadDictionaryEntries(Configuration());
    // Key entries first, so a value entry finds its key whatever order the
    // dictionary enumerates in.
    for (const auto& entry : entries) {
        // Value entries contain a dot and are handled in the second pass.
        if (entry.first.find(L'.') != std::wstring::npos) {
            continue;
        }
        const long index = ReadIndex(entry.first);
        // A key entry whose name does not start with a non-zero number makes the whole
        // configuration unreadable.
        if (index == 0) {
            return false;
        }
        specs.Add(index, entry.second);
    }
    for (const auto& entry : entries) {
        const size_t dot = entry.first.find(L'.');
        if (dot == std::wstring::npos) {
            continue;
        }
        // The index comes from the part before the first dot and the value name from the rest, so
        // "2.a.b" names value "a.b" of key 2.
        const long index = ReadIndex(entry.first.substr(0, dot));
        RegistryKeySpec* spec = index == 0 ? nullptr : specs.Find(index);
        // A value entry whose key is missing also makes the whole configuration unreadable.
        if (spec == nullptr) {
            return false;
        }
        spec->SetValue(entry.first.substr(dot + 1), entry.second);
    }
    return true;
}

// The first stored key the definition does not cover; none when all are.
const RegistryKeySpec* CPluginImpl::FindUndefinedKey(const RegistryKeySpecMap& specs) {
    const std::vector<std::wstring> definedKeys = DefinedKeys();
    for (const auto& indexed : specs) {
        if (!IsRestorable(*indexed.second, definedKeys)) {
            return indexed.second.get();
        }
    }
    return nullptr;
}

// A definition written before the refusal had its own message says it with
// the configuration's read failure.
void CPluginImpl::PromptNotInDefinition(const RegistryKeySpec& spec) {
    // Check throws if the lookup itself fails.
    VARIANT_BOOL defined = VARIANT_FALSE;
    Check(Parameter()->IsExist(_bstr_t(L"__NotInDefinition"), &defined));
    if (defined == VARIANT_TRUE) {
        PromptError(L"__NotInDefinition", spec.GetPath(true));
    } else {
        PromptError(L"__FailToReadConfiguration", kConfigurationName);
    }
}

// A stored configuration may only name keys the plug-in's definition covers,
// and never a hive or root key itself.
bool CPluginImpl::IsRestorable(const RegistryKeySpec& spec, const std::vector<std::wstring>& definedKeys) const {
    // A path that is empty once trailing backslashes are removed names the root key itself, and is
    // refused whatever the definition holds.
    if (WithoutTrailingBackslashes(spec.GetPath(false)).empty()) {
        return false;
    }
    for (const std::wstring& defined : definedKeys) {
        // One defined entry at or above the stored key is enough.
        if (IsAtOrBelow(spec.GetPath(true), defined)) {
            return true;
        }
    }
    return false;
}

long CPluginImpl::Restore() {
    RegistryKeySpecMap specs;
    // Parsing and the definition check both happen before any write, so a refused configuration
    // changes nothing in the registry.
    if (!ParseConfiguration(specs)) {
        PromptError(L"__FailToReadConfiguration", kConfigurationName);
        return 0;
    }
    if (const RegistryKeySpec* undefined = FindUndefinedKey(specs)) {
        PromptNotInDefinition(*undefined);
        return 0;
    }
    for (const auto& indexed : specs) {
        // Keys are applied in the map's order. A failure stops the restore, and keys already
        // applied stay changed.
        if (!ApplyKey(*indexed.second)) {
            return 0;
        }
    }
    return 1;
}

bool CPluginImpl::ApplyKey(const RegistryKeySpec& spec) {
    const std::wstring fullPath = spec.GetPath(true);
    // Each key's path is shown as information before its work starts.
    Site()->Prompt(PromptPriorityInformation, _bstr_t(fullPath.c_str()));
    const HKEY root = spec.GetRootKey();
    const std::wstring subKey = spec.GetPath(false);
    // Any mode other than the three with data deletes the key with its whole subtree, which is how
    // a key captured as missing is restored. A key that is already absent counts as success.
    if (spec.GetMode() != RegistryKeyModeData && spec.GetMode() != RegistryKeyModeAllData &&
        spec.GetMode() != RegistryKeyModeAllSubKey) {
        const LSTATUS status = static_cast<LSTATUS>(SHDeleteKeyW(root, subKey.c_str()));
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        PromptError(RegistryReader::MessageKeyFor(status, L"__DeleteFailed"), fullPath);
        return false;
    }
    UniqueRegKey key;
    LSTATUS status = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_ALL_ACCESS, key.put());
    if (status == ERROR_FILE_NOT_FOUND) {
        // A missing key is created; any other open failure is reported as a read failure.
        status = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 key.put(), nullptr);
        if (status != ERROR_SUCCESS) {
            PromptError(RegistryReader::MessageKeyFor(status, L"__WriteFailed"), fullPath);
            return false;
        }
    } else if (status != ERROR_SUCCESS) {
        PromptError(RegistryReader::MessageKeyFor(status, L"__ReadFailed"), fullPath);
        return false;
    }
    // AllData and AllSubKey first clear the key's named values, so only stored values remain. Data
    // mode touches only the values it stores.
    if (spec.GetMode() == RegistryKeyModeAllData || spec.GetMode() == RegistryKeyModeAllSubKey) {
        if (!DeleteAllValues(key.get(), spec)) {
            return false;
        }
    }
    // AllSubKey also removes every sub-key before the values are written. The sub-keys themselves
    // come back as their own stored entries, which have later indexes.
    if (spec.GetMode() == RegistryKeyModeAllSubKey && !DeleteAllSubKeys(key.get(), spec)) {
        return false;
    }
    return WriteValues(key.get(), spec);
}

bool CPluginImpl::DeleteValue(HKEY key, const RegistryKeySpec& spec, const std::wstring& name) {
    const LSTATUS status = RegDeleteValueW(key, name.c_str());
    if (IsDeleteTolerated(status)) {
        return true;
    }
    PromptError(RegistryReader::MessageKeyFor(status, L"__DeleteFailed"), spec.GetPath(true) + L" - " + name);
    return false;
}

// All names first: deleting while walking by index would skip names.
bool CPluginImpl::CollectNames(HKEY key, const RegistryKeySpec& spec, RegistryNameKind kind,
                               std::vector<std::wstring>& names) {
    // Only a Failed walk makes this false; any other result keeps the names gathered so far.
    const RegistryWalkResult walk = WalkRegistryNames(key, kind, [&](const std::wstring& name) {
        names.push_back(name);
        return true;
    });
    if (walk == RegistryWalkResult::Failed) {
        PromptError(L"__ReadFailed", spec.GetPath(true));
        return false;
    }
    return true;
}

bool CPluginImpl::DeleteAllValues(HKEY key, const RegistryKeySpec& spec) {
    std::vector<std::wstring> names;
    if (!CollectNames(key, spec, RegistryNameKind::Value, names)) {
        return false;
    }
    for (const std::wstring& valueName : names) {
        // The default value stays.
        if (!valueName.empty() && !DeleteValue(key, spec, valueName)) {
            return false;
        }
    }
    return true;
}

bool CPluginImpl::DeleteAllSubKeys(HKEY key, const RegistryKeySpec& spec) {
    std::vector<std::wstring> names;
    if (!CollectNames(key, spec, RegistryNameKind::SubKey, names)) {
        return false;
    }
    for (const std::wstring& subKeyName : names) {
        // Here any status but success is a failure, including a sub-key that is already gone.
        const LSTATUS status = static_cast<LSTATUS>(SHDeleteKeyW(key, subKeyName.c_str()));
        if (status != ERROR_SUCCESS) {
            PromptError(RegistryReader::MessageKeyFor(status, L"__DeleteFailed"),
                        spec.GetPath(true) + L"\\" + subKeyName);
            return false;
        }
    }
    return true;
}

bool CPluginImpl::WriteValues(HKEY key, const RegistryKeySpec& spec) {
    for (const auto& value : spec.GetValues()) {
        const RegistryValueData& data = *value.second;
        // A missing marker removes the value instead of writing it.
        if (data.IsMissingMarker()) {
            if (!DeleteValue(key, spec, value.first)) {
                return false;
            }
            continue;
        }
        const LSTATUS status =
            RegSetValueExW(key, value.first.c_str(), 0, data.GetType(), data.GetData(), data.GetSize());
        if (status != ERROR_SUCCESS) {
            PromptError(RegistryReader::MessageKeyFor(status, L"__WriteFailed"), spec.GetPath(true) + L" - " + value.first);
            return false;
        }
    }
    return true;
}
