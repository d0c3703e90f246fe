/*
 * Holds one saved configuration and moves it between config.xml and its workers. Load picks a
 * loader by the root's version attribute and lets it build each worker; Save rebuilds a version
 * 1.2 document from whichever workers exist; the Enable methods add or drop single workers. It
 * also builds the shell link that starts the restore program on this configuration, saving it on
 * the desktop and listing it in the jump list. The name becomes a file name there, so every
 * shortcut path first passes IsPlainFileName.
 */
#include "core/config/Configuration.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <propsys.h>

#include <comdef.h>

#include <cstring>

#include "core/config/ConfigElements.h"
#include "core/config/ConfigurationLoader_12.h"
#include "core/config/ConfigurationWriter.h"
#include "core/config/NetworkInterfaceSection.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/DomainWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "core/workers/InternetOptionWorker.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "core/workers/NetworkRedirectionWorker.h"
#include "core/workers/PrinterWorker.h"
#include "core/workers/SharedResourceWorker.h"
#include "foundation/DOMDocument.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"

using Microsoft::WRL::ComPtr;

namespace velostra::core {

namespace {

// Used both as the link's application user-model ID and as the ID handed to the jump list, so one
// constant keeps the two the same.
const wchar_t kApplicationId[] = L"Tanglemoor.Velostra";

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}, 2: the item's title.
const PROPERTYKEY kTitleKey = {{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}}, 2};
// {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5: the application user-model ID.
const PROPERTYKEY kAppUserModelIdKey = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// A title holds at most 255 characters.
const size_t kTitleLength = 255;

// Creates a default-constructed worker only when none exists, so enabling twice keeps the existing
// worker and what it holds; disabling destroys it.
template <typename T>
void Enable(std::unique_ptr<T>& worker, bool enable) {
    if (!enable) {
        worker.reset();
    } else if (!worker) {
        worker = std::make_unique<T>();
    }
}

// The text is copied into CoTaskMemAlloc memory because PropVariantClear frees pwszVal with
// CoTaskMemFree; bytes counts the terminator, e.g. "Office" gives 7 × 2 = 14 bytes.
HRESULT SetStringProperty(IPropertyStore* store, const PROPERTYKEY& key, const std::wstring& text) {
    PROPVARIANT value;
    ::PropVariantInit(&value);
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    value.pwszVal = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (value.pwszVal == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(value.pwszVal, text.c_str(), bytes);
    // vt is set only after a successful copy, so on allocation failure the variant is still empty
    // and the early return leaks nothing.
    value.vt = VT_LPWSTR;
    const HRESULT hr = store->SetValue(key, value);
    ::PropVariantClear(&value);
    return hr;
}

// The executable of this process, whose icons the link's iconId_ indexes.
std::wstring RunningProgramFile() {
    wchar_t file[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, file, MAX_PATH);
    return file;
}

}  // namespace

// Only a pointer to jumpList is kept, so the caller's JumpList must outlive this configuration.
Configuration::Configuration(const std::wstring& baseDirectory, NetworkServices services, JumpList& jumpList)
    : baseDirectory_(baseDirectory), services_(std::move(services)), jumpList_(&jumpList) {}

Configuration::~Configuration() = default;

// Destroys every worker, so nothing of a previously loaded configuration survives into the next
// Load.
void Configuration::ReleaseWorkers() {
    networkDatabase_.reset();
    networkInterface_.reset();
    domain_.reset();
    sharedResource_.reset();
    internetOption_.reset();
    networkRedirection_.reset();
    printer_.reset();
    desktop_.reset();
    execution_.reset();
    velostraPlugin_.reset();
}

void Configuration::Load(const std::wstring& path) {
    // path_ is cleared first and set only after LoadDocument returns, so after any exception
    // GetPath is empty.
    path_.clear();
    ReleaseWorkers();
    if (!::PathFileExistsW(path.c_str())) {
        throw NotFoundException(L"Configuration::Load", path);
    }
    // Only _com_error is translated; the project's own exceptions from LoadDocument pass through
    // unchanged.
    try {
        LoadDocument(path);
    } catch (const _com_error& error) {
        // Whatever the XML library could not make sense of is a malformed
        // file, to be reported as one.
        throw InvalidFormatException(L"Configuration::Load",
                                     FormatPrintf(L"%s [0x%08x]", path.c_str(), static_cast<unsigned>(error.Error())));
    }
    path_ = path;
}

void Configuration::LoadDocument(const std::wstring& path) {
    const std::wstring where = L"Configuration::Load";
    DOMDocument document;
    document.Load(path);
    const DOMElement root = document.SelectSingleNode(L"//Velostra");
    if (root.IsNull()) {
        throw InvalidFormatException(where, L"Not Found <Velostra> as Root Element");
    }
    // The version picks the loader: 1.2, 1.1, or 1.0 and a missing attribute alike; any other
    // text, e.g. "2.0", is rejected as not supported.
    const std::wstring version = root.GetAttribute(L"version");
    std::unique_ptr<ConfigurationLoader_10> loader;
    if (version == L"1.2") {
        loader = std::make_unique<ConfigurationLoader_12>(&document, services_);
    } else if (version == L"1.1") {
        loader = std::make_unique<ConfigurationLoader_11>(&document, services_);
    } else if (version == L"1.0" || version.empty()) {
        loader = std::make_unique<ConfigurationLoader_10>(&document, services_);
    } else {
        throw NotSupportedFormatException(where, path);
    }
    // Version 1.0 files are read without an icon ID (it stays 0) and without a plug-in section.
    const bool version10 = version == L"1.0" || version.empty();

    name_ = root.GetAttribute(L"name");
    // An absent iconId reads as 0; text that is not an integer makes the file invalid.
    iconId_ = version10 ? 0 : ConfigElements::ReadInteger(root, L"iconId", where);

    // Validate runs before any worker is built; the workers are then loaded in the same order Save
    // writes their sections.
    loader->Validate();
    networkDatabase_ = loader->LoadNetworkDatabase();
    networkInterface_ = loader->LoadNetworkInterface();
    domain_ = loader->LoadDomain();
    sharedResource_ = loader->LoadSharedResource();
    internetOption_ = loader->LoadInternetOption();
    networkRedirection_ = loader->LoadNetworkRedirection();
    printer_ = loader->LoadPrinter();
    desktop_ = loader->LoadDesktop();
    execution_ = loader->LoadExecution();
    if (!version10) {
        // The plug-in loader is handed this configuration itself, not only the document.
        velostraPlugin_ = loader->LoadVelostraPlugin(*this);
    }
}

void Configuration::Save(const std::wstring& path) {
    // The whole document is built in memory first; DOMDocument::Save then
    // replaces the file in one step, so a failure leaves the old file whole.
    DOMDocument document;
    DOMElement root = document.CreateElement(L"Velostra");
    // The version is always 1.2 whatever Load read, so saving an older file upgrades it.
    root.SetAttribute(L"version", L"1.2");
    root.SetAttribute(L"name", name_);
    root.SetAttributeAsInteger(L"iconId", iconId_);

    ConfigurationWriter writer(document);
    // Each present worker adds one section; an absent worker writes no section at all.
    if (networkDatabase_) {
        root.AppendChild(writer.WriteNetworkDatabase(*networkDatabase_));
    }
    if (networkInterface_) {
        // The network-interface section is built by a free function, not by the writer.
        root.AppendChild(WriteNetworkInterfaceSection(document, *networkInterface_));
    }
    if (domain_) {
        root.AppendChild(writer.WriteDomain(*domain_));
    }
    if (sharedResource_) {
        root.AppendChild(writer.WriteSharedResource(*sharedResource_));
    }
    if (internetOption_) {
        root.AppendChild(writer.WriteInternetOption(*internetOption_));
    }
    if (networkRedirection_) {
        root.AppendChild(writer.WriteNetworkRedirection(*networkRedirection_));
    }
    if (printer_) {
        root.AppendChild(writer.WritePrinter(*printer_));
    }
    if (desktop_) {
        root.AppendChild(writer.WriteDesktop(*desktop_));
    }
    if (execution_) {
        root.AppendChild(writer.WriteExecution(*execution_));
    }
    if (velostraPlugin_) {
        root.AppendChild(writer.WriteVelostraPlugin(*velostraPlugin_));
    }
    // The root becomes the document element only after all sections are appended.
    document.SetDocumentElement(root);
    document.Save(path);
}

// Each of the nine built-in workers that is present counts one step, plus one per plug-in; e.g.
// network interface and printer present and a plug-in worker with three plug-ins give 5. The
// plug-in worker adds nothing of its own.
int Configuration::GetItemCount() const {
    int count = 0;
    for (const bool present : {networkDatabase_ != nullptr, networkInterface_ != nullptr, domain_ != nullptr,
                               sharedResource_ != nullptr, internetOption_ != nullptr,
                               networkRedirection_ != nullptr, printer_ != nullptr, desktop_ != nullptr,
                               execution_ != nullptr}) {
        count += present ? 1 : 0;
    }
    if (velostraPlugin_) {
        count += static_cast<int>(velostraPlugin_->GetPlugins().size());
    }
    return count;
}

// Passes "Office"; fails "", "..", "a\\b", "C:x", "Office." and "Office ", and any name with a
// control character below 0x20.
bool Configuration::IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") {
        return false;
    }
    // Windows drops a trailing dot or blank from a folder name, so "Office."
    // would stand for the configuration folder of "Office".
    if (name.back() == L'.' || name.back() == L' ') {
        return false;
    }
    for (const wchar_t c : name) {
        if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) {
            return false;
        }
    }
    return true;
}

// Builds <desktop>\\<name>.lnk; both callers check name_ with IsPlainFileName before calling this.
std::wstring Configuration::GetShortCutPath(const wchar_t* where) const {
    wchar_t desktop[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE)) {
        throw RuntimeException(where, L"SHGetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)", ::GetLastError());
    }
    return FormatPrintf(L"%s\\%s.lnk", desktop, name_.c_str());
}

// The link starts the restore program with this configuration's config.xml path in quotes, which
// keep a path with blanks as one argument, and takes its icon from the running executable at index
// iconId_.
ComPtr<IShellLinkW> Configuration::CreateShellLink(const std::wstring& description) const {
    const wchar_t* where = L"Configuration::CreateShortCut";
    ComPtr<IUnknown> object;
    ComPtr<IShellLinkW> link;
    // The object is created as IUnknown, run, then queried for IShellLinkW; any of the three steps
    // failing throws.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  reinterpret_cast<void**>(object.GetAddressOf()))) ||
        FAILED(::OleRun(object.Get())) || FAILED(object.As(&link))) {
        throw RuntimeException(where, L"CreateInstance(CLSID_ShellLink)", ::GetLastError());
    }
    const std::wstring target = VelostraProfile::GetProgramPath(0);
    const std::wstring arguments = L"\"" + VelostraProfile::GetConfigFilePath(name_) + L"\"";
    const std::wstring icon = RunningProgramFile();
    if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetArguments(arguments.c_str())) ||
        FAILED(link->SetDescription(description.c_str())) || FAILED(link->SetIconLocation(icon.c_str(), iconId_))) {
        throw RuntimeException(where, L"IShellLinkW", ::GetLastError());
    }
    return link;
}

// A link without a property store is accepted silently; a failure setting either property or
// committing is only logged, and the link is still used. The title keeps the first kTitleLength
// characters, e.g. 255 of a 300-character name.
void Configuration::SetJumpListIdentity(IShellLinkW* link) const {
    ComPtr<IPropertyStore> store;
    if (FAILED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(store.GetAddressOf())))) {
        return;
    }
    HRESULT hr = SetStringProperty(store.Get(), kTitleKey, name_.substr(0, kTitleLength));
    if (SUCCEEDED(hr)) {
        hr = SetStringProperty(store.Get(), kAppUserModelIdKey, kApplicationId);
    }
    if (SUCCEEDED(hr)) {
        hr = store->Commit();
    }
    if (FAILED(hr)) {
        ErrorLog::WriteWithResult(L"Configuration::CreateShortCut", L"IPropertyStore: title and application ID not set",
                                  hr);
    }
}

// A jump-list failure is only logged, never thrown.
void Configuration::AddToJumpList(IShellLinkW* link) const {
    const HRESULT hr = jumpList_->Add(link, kApplicationId);
    if (FAILED(hr)) {
        ErrorLog::WriteWithResult(L"Configuration::CreateShortCut", L"SHAddToRecentDocs: not listed in the jump list",
                                  hr);
    }
}

void Configuration::CreateShortCut(const std::wstring& description, bool onDesktop) const {
    const wchar_t* where = L"Configuration::CreateShortCut";
    if (!onDesktop) {
        // Only the jump list: a convenience that must never stop a restore.
        try {
            // The name check throws inside the try so that it ends up in the same log as every
            // other jump-list failure.
            if (!IsPlainFileName(name_)) {
                throw InvalidFormatException(where, L"configuration name is not a file name");
            }
            ComPtr<IShellLinkW> link = CreateShellLink(description);
            SetJumpListIdentity(link.Get());
            AddToJumpList(link.Get());
        } catch (const Exception& error) {
            ErrorLog::Write(where, error.GetMessageText());
        }
        return;
    }

    // The name becomes a file name on the desktop and a folder name in the
    // argument: it must not reach into any other folder.
    if (!IsPlainFileName(name_)) {
        throw InvalidFormatException(where, FormatPrintf(L"configuration name '%s' is not a file name", name_.c_str()));
    }
    // Desktop order: build the link, set its identity, save the .lnk file, then list it; every
    // failure before the jump-list step throws to the caller.
    ComPtr<IShellLinkW> link = CreateShellLink(description);
    SetJumpListIdentity(link.Get());
    ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file))) {
        throw RuntimeException(where, L"IShellLinkWPtr::QueryInterface(IID_IPersistFile)", ::GetLastError());
    }
    const std::wstring shortCut = GetShortCutPath(where);
    if (FAILED(file->Save(shortCut.c_str(), TRUE))) {
        throw RuntimeException(where, FormatPrintf(L"IPersistFilePtr::Save(%s)", shortCut.c_str()), ::GetLastError());
    }
    AddToJumpList(link.Get());
}

void Configuration::DeleteShortCut() {
    const wchar_t* where = L"Configuration::DeleteShortCut";
    if (!IsPlainFileName(name_)) {
        // No shortcut of ours can carry such a name; nothing outside the
        // desktop folder is touched.
        ErrorLog::Write(where, FormatPrintf(L"configuration name '%s' is not a file name", name_.c_str()));
        return;
    }
    const std::wstring shortCut = GetShortCutPath(where);
    // A shortcut that does not exist is no error; only a failing delete of an existing one throws.
    if (::PathFileExistsW(shortCut.c_str()) && !::DeleteFileW(shortCut.c_str())) {
        throw RuntimeException(where, FormatPrintf(L"DeleteFile(%s)", shortCut.c_str()), ::GetLastError());
    }
}

void Configuration::EnableNetworkDatabaseWorker(bool enable) { Enable(networkDatabase_, enable); }

// Unlike the other workers, this one is built with the configuration's services, so it reads the
// system through the same services as the configuration.
void Configuration::EnableNetworkInterfaceWorker(bool enable) {
    if (!enable) {
        networkInterface_.reset();
    } else if (!networkInterface_) {
        networkInterface_ = std::make_unique<NetworkInterfaceWorker>(services_);
    }
}

void Configuration::EnableDomainWorker(bool enable) { Enable(domain_, enable); }
void Configuration::EnableSharedResourceWorker(bool enable) { Enable(sharedResource_, enable); }
void Configuration::EnableInternetOptionWorker(bool enable) { Enable(internetOption_, enable); }
void Configuration::EnableNetworkRedirectionWorker(bool enable) { Enable(networkRedirection_, enable); }
void Configuration::EnablePrinterWorker(bool enable) { Enable(printer_, enable); }
void Configuration::EnableDesktopWorker(bool enable) { Enable(desktop_, enable); }
void Configuration::EnableExecutionWorker(bool enable) { Enable(execution_, enable); }

// The plug-in worker is built with the configuration's base directory.
void Configuration::EnableVelostraPluginWorker(bool enable) {
    if (!enable) {
        velostraPlugin_.reset();
    } else if (!velostraPlugin_) {
        velostraPlugin_ = std::make_unique<VelostraPluginWorker>(baseDirectory_);
    }
}

}  // namespace velostra::core
