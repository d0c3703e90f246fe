/*
 * Turns plug-in ids into folders under pluginFolder_, reads each folder's plugin.xml (a
 * locale-specific file first) into a Definition, and builds Plugin objects from those definitions.
 * Definitions are cached in definitions_ on first use; definitions that fail to read are not
 * cached. LoadPluginXml validates version 1.0 and 1.1 files and gives 1.0 files the attributes of
 * 1.1. ReadDefinition then resolves a Module that points to another plug-in's module and checks an
 * optional TargetOS range against the running Windows version. CreateAll walks every subfolder,
 * logs the ones that fail and leaves System plug-ins out of its result.
 */
#include "core/plugin/PluginDatabase.h"

#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>

#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "foundation/VelostraProfile.h"

namespace velostra::core {

namespace {

// The read-permission mode of _waccess.
constexpr int kReadAccess = 4;

// A directory of that name does not count as a file.
bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Matching is case-sensitive; any other text, including empty, gives Normal.
PluginType ParseType(const std::wstring& text) {
    if (text == L"BOOTSTRAP") {
        return PluginType::Bootstrap;
    }
    if (text == L"SYSTEM") {
        return PluginType::System;
    }
    return PluginType::Normal;
}

DOMElement GetModule(const DOMDocument& document, const std::wstring& pluginId) {
    DOMElement module = document.GetDocumentElement().SelectSingleNode(L"Module");
    if (module.IsNull()) {
        throw InvalidFormatException(L"PluginDatabase::CreatePlugin", pluginId + L"\\plugin.xml: no Module");
    }
    return module;
}

// The decimal digits the text starts with; no digit (also a sign or a blank
// first) gives 0, and a number too large for an int stops growing at its limit.
int LeadingInteger(const std::wstring& text) {
    // Examples: L"12abc" gives 12, L"-3" gives 0. Capping at INT_MAX on every step keeps value *
    // 10 within long long.
    long long value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = std::min<long long>(value * 10 + (text[i] - L'0'), INT_MAX);
    }
    return static_cast<int>(value);
}

// -1, 0 or 1 in the order major, minor, service pack.
int Compare(const PluginDatabase::Version& a, const PluginDatabase::Version& b) {
    if (a.major != b.major) {
        return a.major < b.major ? -1 : 1;
    }
    if (a.minor != b.minor) {
        return a.minor < b.minor ? -1 : 1;
    }
    if (a.servicePack != b.servicePack) {
        return a.servicePack < b.servicePack ? -1 : 1;
    }
    return 0;
}

// Copies only the major, minor and service-pack-major numbers; the build number is not used.
// Returns false when GetVersionExW fails.
bool GetRunningVersion(PluginDatabase::Version& version) {
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
        return false;
    }
#pragma GCC diagnostic pop
    version.major = static_cast<int>(info.dwMajorVersion);
    version.minor = static_cast<int>(info.dwMinorVersion);
    version.servicePack = info.wServicePackMajor;
    return true;
}

}  // namespace

PluginDatabase::PluginDatabase(const std::wstring& pluginFolder, const std::wstring& locale,
                               const std::wstring& privateFolder)
    : pluginFolder_(pluginFolder), locale_(locale), privateFolder_(privateFolder) {}

// Rejects empty ids, L".", anything containing L"..", control characters and characters Windows
// forbids in file names, path separators included. E.g. L"Foo" passes; L"a/b" and L"a..b" fail.
bool PluginDatabase::IsValidPluginId(const std::wstring& pluginId) {
    if (pluginId.empty() || pluginId == L"." || pluginId.find(L"..") != std::wstring::npos) {
        return false;
    }
    for (wchar_t c : pluginId) {
        if (c < 32 || std::wcschr(L"<>:\"/\\|?*", c) != nullptr) {
            return false;
        }
    }
    return true;
}

// Prefers the localised file, e.g. folder L"C:\\P\\", id L"Foo" and locale L"ja" give
// L"C:\\P\\Foo\\plugin_ja.xml", and falls back to plugin.xml. pluginFolder_ is concatenated
// without a separator. Access denied throws AccessViolationException; errors other than not-found
// return the path so that Load reports them.
std::wstring PluginDatabase::GetPluginXmlPath(const std::wstring& pluginId) const {
    const wchar_t* where = L"PluginDatabase::GetPluginXmlPath";
    // An id comes from a configuration file: it may only name a folder under
    // the plugins folder, so nothing else is ever looked at.
    if (!IsValidPluginId(pluginId)) {
        throw NotFoundException(where, pluginId);
    }
    const std::wstring localised =
        pluginFolder_ + FormatPrintf(L"%s\\plugin_%s.xml", pluginId.c_str(), locale_.c_str());
    if (_waccess(localised.c_str(), kReadAccess) == 0) {
        return localised;
    }
    // errno here is the one set by the failed _waccess.
    if (errno == EACCES) {
        throw AccessViolationException(where, localised);
    }
    if (errno != ENOENT) {
        return localised;
    }
    const std::wstring plain = pluginFolder_ + pluginId + L"\\plugin.xml";
    if (_waccess(plain.c_str(), kReadAccess) == 0) {
        return plain;
    }
    if (errno == ENOENT) {
        throw NotFoundException(where, plain);
    }
    if (errno == EACCES) {
        throw AccessViolationException(where, plain);
    }
    return plain;
}

// A cached id counts as installed without touching the disk. Invalid ids give NotFound and so
// false, but an AccessViolationException still reaches the caller.
bool PluginDatabase::IsInstalled(const std::wstring& pluginId) const {
    if (definitions_.count(pluginId) != 0) {
        return true;
    }
    try {
        GetPluginXmlPath(pluginId);
        return true;
    } catch (const NotFoundException&) {
        return false;
    }
}

// Version 1.1 is validated and missing attributes get defaults. A 1.0 or unversioned file is
// validated against the 1.0 schema and rewritten in 1.1 form, with hidden TRUE becoming type
// SYSTEM. Any other version is not validated but is still returned with supported false, so its
// name and description can be shown.
std::unique_ptr<DOMDocument> PluginDatabase::LoadPluginXml(const std::wstring& pluginId, bool& supported) const {
    auto document = std::make_unique<DOMDocument>();
    document->Load(GetPluginXmlPath(pluginId));
    DOMElement root = document->GetDocumentElement();
    const std::wstring version = root.GetAttribute(L"version");
    if (version == L"1.1") {
        document->Validate(VelostraProfile::GetModulePath(L"VelostraPlugin11.xsd"));
        if (root.GetAttribute(L"requireAdministrator").empty()) {
            root.SetAttribute(L"requireAdministrator", L"FALSE");
        }
        if (root.GetAttribute(L"type").empty()) {
            root.SetAttribute(L"type", L"NORMAL");
        }
        supported = true;
    } else if (version == L"1.0" || version.empty()) {
        document->Validate(VelostraProfile::GetModulePath(L"VelostraPlugin10.xsd"));
        root.SetAttribute(L"version", L"1.0");
        root.SetAttribute(L"requireAdministrator", L"FALSE");
        root.SetAttribute(L"type", root.GetAttribute(L"hidden") == L"TRUE" ? L"SYSTEM" : L"NORMAL");
        supported = true;
    } else {
        supported = false;
    }
    return document;
}

// Name, description, type and icon are read even for unsupported files. The icon falls back to the
// shared plugin.png in the plugins folder, whose existence is not checked. With ref, classId,
// codeBase and the parameters come from the referenced plug-in, and this module's parameters
// override the same names. E.g. ref L"Base" with codeBase L"b.dll" gives pluginFolder_ +
// L"Base\\b.dll".
PluginDatabase::Definition PluginDatabase::ReadDefinition(const std::wstring& pluginId) const {
    bool supported = false;
    std::unique_ptr<DOMDocument> document = LoadPluginXml(pluginId, supported);
    DOMElement root = document->GetDocumentElement();
    Definition definition;
    definition.name = root.GetAttribute(L"name");
    definition.description = root.GetAttribute(L"description");
    definition.support = root.GetAttribute(L"support");
    definition.requireAdministrator = root.GetAttribute(L"requireAdministrator") == L"TRUE";
    definition.type = ParseType(root.GetAttribute(L"type"));
    definition.iconPath = pluginFolder_ + pluginId + L"\\plugin.png";
    if (!FileExists(definition.iconPath)) {
        definition.iconPath = pluginFolder_ + L"plugin.png";
    }

    if (!supported) {
        definition.status = PluginStatus::NotSupported;
        return definition;
    }

    DOMElement module = GetModule(*document, pluginId);
    const std::wstring ref = module.GetAttribute(L"ref");
    std::wstring moduleId = pluginId;
    std::wstring codeBase;
    if (!ref.empty()) {
        moduleId = ref;
        bool referencedSupported = false;
        std::unique_ptr<DOMDocument> referenced = LoadPluginXml(ref, referencedSupported);
        DOMElement referencedModule = GetModule(*referenced, ref);
        definition.classId = referencedModule.GetAttribute(L"classId");
        codeBase = referencedModule.GetAttribute(L"codeBase");
        LoadParameters(referencedModule, definition.parameters);
        LoadParameters(module, definition.parameters);
        supported = referencedSupported;
    } else {
        definition.classId = module.GetAttribute(L"classId");
        codeBase = module.GetAttribute(L"codeBase");
        LoadParameters(module, definition.parameters);
    }
    definition.modulePath = pluginFolder_ + moduleId + L"\\" + codeBase;

    if (!supported) {
        definition.status = PluginStatus::NotSupported;
    } else {
        // TargetOS is read from this plug-in's own Module, not from the referenced one.
        DOMElement targetOs = module.SelectSingleNode(L"TargetOS");
        if (!targetOs.IsNull() && !IsWindowsSupported(targetOs)) {
            definition.status = PluginStatus::WindowsNotSupported;
        }
    }
    return definition;
}

// definitions_ is filled from a const method; only successfully read definitions are inserted.
const PluginDatabase::Definition& PluginDatabase::GetDefinition(const std::wstring& pluginId) const {
    auto found = definitions_.find(pluginId);
    if (found == definitions_.end()) {
        // A definition that cannot be read is not kept: each item naming it
        // reports its own error.
        found = definitions_.emplace(pluginId, ReadDefinition(pluginId)).first;
    }
    return found->second;
}

// Each call builds a new Plugin from the cached definition; the status is set afterwards because
// the constructor always starts at Ready.
std::unique_ptr<Plugin> PluginDatabase::CreatePlugin(const std::wstring& pluginId) const {
    const Definition& definition = GetDefinition(pluginId);
    auto plugin = std::make_unique<Plugin>(pluginId, definition.type, definition.classId, definition.modulePath,
                                           definition.name, definition.description, definition.support,
                                           definition.iconPath,
                                           definition.requireAdministrator, definition.parameters, locale_,
                                           privateFolder_);
    plugin->SetStatus(definition.status);
    return plugin;
}

// Parameters without a name are ignored, and a later Parameter with the same name overwrites an
// earlier one.
void PluginDatabase::LoadParameters(const DOMElement& module, Plugin::ValueMap& parameters) {
    for (const DOMElement& parameter : module.SelectNodes(L"Parameter")) {
        const std::wstring name = parameter.GetAttribute(L"name");
        if (!name.empty()) {
            parameters[name] = parameter.GetAttribute(L"value");
        }
    }
}

// L"6.1-2" gives major 6, minor 1, service pack 2. The dash is searched in the whole text, so
// L"6-2" gives major 6 and service pack 2, and minor is left unset.
PluginDatabase::Version PluginDatabase::ParseVersion(const std::wstring& text) {
    Version version;
    const size_t dot = text.find(L'.');
    version.major = LeadingInteger(text.substr(0, dot));
    if (dot != std::wstring::npos) {
        version.minor = LeadingInteger(text.substr(dot + 1));
    }
    const size_t dash = text.find(L'-');
    if (dash != std::wstring::npos) {
        version.servicePack = LeadingInteger(text.substr(dash + 1));
    }
    return version;
}

// When the running version cannot be read, the plug-in is allowed. A bound whose major is 0, as an
// empty attribute gives, is ignored. E.g. minVersion L"6.1" on a running 6.0 compares 1 > 0 and
// fails.
bool PluginDatabase::IsWindowsSupported(const DOMElement& targetOs) {
    Version running;
    if (!GetRunningVersion(running)) {
        return true;
    }
    const Version minimum = ParseVersion(targetOs.GetAttribute(L"minVersion"));
    const Version maximum = ParseVersion(targetOs.GetAttribute(L"maxVersion"));
    if (minimum.major != 0 && Compare(minimum, running) > 0) {
        return false;
    }
    if (maximum.major != 0 && Compare(maximum, running) < 0) {
        return false;
    }
    return true;
}

// If the search cannot start, e.g. the folder is missing, the result is empty. IsInstalled sits
// outside the try, so an AccessViolationException it raises leaves CreateAll.
std::vector<std::unique_ptr<Plugin>> PluginDatabase::CreateAll() const {
    std::vector<std::unique_ptr<Plugin>> plugins;
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle search(FindFirstFileW((pluginFolder_ + L"*").c_str(), &found));
    if (!search) {
        return plugins;
    }
    do {
        const std::wstring folder = found.cFileName;
        if (folder == L"." || folder == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            continue;
        }
        if (!IsInstalled(folder)) {
            continue;
        }
        try {
            std::unique_ptr<Plugin> plugin = CreatePlugin(folder);
            // System plug-ins are still created and their definitions cached, but they are not
            // returned.
            if (plugin->GetType() != PluginType::System) {
                plugins.push_back(std::move(plugin));
            }
        } catch (const Exception& e) {
            // A failing folder is logged and the scan goes on with the next one.
            ErrorLog::Write(L"PluginDatabase::CreateAll", e.GetMessageText());
        }
    } while (FindNextFileW(search.get(), &found));
    return plugins;
}

}  // namespace velostra::core
