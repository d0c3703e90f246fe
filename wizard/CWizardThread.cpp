/*
 * Runs the capture job that turns the session's choices into a saved configuration. Start stores
 * the parameter in running_ and launches ThreadBody, which calls RunCapture; RunCapture enters a
 * COM apartment, wraps the progress page in EndingOnce and calls SaveConfig. SaveConfig creates
 * the destination folder, then CaptureItems walks ReadSteps, sending each item through ReadItem or
 * its own method; afterwards config.xml is saved and UpdateAutoMapping and SaveAdditionalResources
 * run. Each step reports its own failure and returns false or -1, so the first failure stops every
 * step after it.
 */
#include "wizard/CWizardThread.h"

#include <process.h>
#include <comdef.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "core/config/AutoMappingDocument.h"
#include "core/config/Configuration.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/plugin/VelostraPluginWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "engine/DesktopWorkerAdapter.h"
#include "engine/DomainWorkerAdapter.h"
#include "engine/ExecutionWorkerAdapter.h"
#include "engine/InternetOptionWorkerAdapter.h"
#include "engine/NetworkDatabaseWorkerAdapter.h"
#include "engine/NetworkInterfaceWorkerAdapter.h"
#include "engine/NetworkRedirectionWorkerAdapter.h"
#include "engine/PrinterWorkerAdapter.h"
#include "engine/SharedResourceWorkerAdapter.h"
#include "engine/VelostraPluginWorkerAdapter.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/TextFile.h"
#include "foundation/VelostraProfile.h"
#include "wizard/CWizardSession.h"
#include "wizard/WizardResources.h"

namespace velostra::ui::wizard {

namespace {

// Log location for most failures in this file, including those in the anonymous helpers.
constexpr wchar_t kWhere[] = L"CWizardThread::SaveConfig";

// The items read from the system, in item order, each with how its worker
// is enabled and wrapped; the network interfaces (no maker) take more steps.
using MakeAdapter = std::function<std::unique_ptr<WorkerAdapter>(core::Configuration&)>;
// CaptureItems tests make for null to send that item to CaptureNetworkInterfaces; every other
// entry is read through ReadItem.
struct ReadItemStep {
    SettingItem item;
    MakeAdapter make;
};

// Builds a maker for one item: Adapter is given explicitly and Worker is deduced from the getter.
// The lambda enables the worker before getting it, so the adapter wraps the worker of an item now
// switched on in the configuration.
template <typename Adapter, typename Worker>
MakeAdapter Step(void (core::Configuration::*enable)(bool), Worker* (core::Configuration::*get)() const) {
    return [enable, get](core::Configuration& configuration) -> std::unique_ptr<WorkerAdapter> {
        (configuration.*enable)(true);
        return std::make_unique<Adapter>((configuration.*get)());
    };
}

// A function-local static, so the table is built once, on first use, and shared by every capture;
// its order is the order CaptureItems reads the items.
const std::vector<ReadItemStep>& ReadSteps() {
    using C = core::Configuration;
    static const std::vector<ReadItemStep> steps = {
        {NetworkDatabase, Step<NetworkDatabaseWorkerAdapter>(&C::EnableNetworkDatabaseWorker,
                                                              &C::GetNetworkDatabaseWorker)},
        {NetworkInterface, nullptr},
        {Domain, Step<DomainWorkerAdapter>(&C::EnableDomainWorker, &C::GetDomainWorker)},
        {SharedResource, Step<SharedResourceWorkerAdapter>(&C::EnableSharedResourceWorker,
                                                           &C::GetSharedResourceWorker)},
        {InternetOption, Step<InternetOptionWorkerAdapter>(&C::EnableInternetOptionWorker,
                                                           &C::GetInternetOptionWorker)},
        {NetworkRedirection, Step<NetworkRedirectionWorkerAdapter>(&C::EnableNetworkRedirectionWorker,
                                                                   &C::GetNetworkRedirectionWorker)},
        {Printer, Step<PrinterWorkerAdapter>(&C::EnablePrinterWorker, &C::GetPrinterWorker)},
        {Desktop, Step<DesktopWorkerAdapter>(&C::EnableDesktopWorker, &C::GetDesktopWorker)},
    };
    return steps;
}

// Forwards to the page and keeps its promise: one ending, whatever happens.
class EndingOnce : public ICaptureProgress {
public:
    explicit EndingOnce(ICaptureProgress& page) : page_(page) {}
    // Phase texts pass through even after an ending.
    void OnPhase(const std::wstring& text) override { page_.OnPhase(text); }
    // Only the first of OnSucceeded or OnFailed reaches the page; any later ending is dropped.
    void OnSucceeded() override {
        if (!ended_) {
            ended_ = true;
            page_.OnSucceeded();
        }
    }
    void OnFailed(const std::wstring& text) override {
        if (!ended_) {
            ended_ = true;
            page_.OnFailed(text);
        }
    }
    // RunCapture checks this to report IDS_SAVE_FAILED when SaveConfig left without any ending.
    bool HasEnded() const { return ended_; }

private:
    ICaptureProgress& page_;
    bool ended_ = false;
};

void Phase(ICaptureProgress& progress, UINT textId) { progress.OnPhase(LoadResourceString(textId)); }
void Fail(ICaptureProgress& progress, UINT textId) { progress.OnFailed(LoadResourceString(textId)); }

// The names of the files (not folders) directly in folder; false when the
// folder cannot be listed (a missing folder lists as empty).
bool ListFiles(const std::wstring& folder, std::vector<std::wstring>& names) {
    // The pattern is appended directly, so folder must already end with a backslash.
    const std::wstring pattern = folder + L"*.*";
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle search(::FindFirstFileW(pattern.c_str(), &found));
    // ERROR_FILE_NOT_FOUND means the search matched nothing, which counts as success with names
    // left as they were; any other error is logged and fails.
    if (!search) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        ErrorLog::WriteWithResult(kWhere, FormatPrintf(L"FindFile(%s)", pattern.c_str()), static_cast<long>(error));
        return false;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(found.cFileName);
        }
    } while (::FindNextFileW(search.get(), &found));
    return true;
}

// What a plug-in wrote into the scratch folder goes into the configuration
// folder, replacing a file of the same name.
bool MovePrivateFiles(const std::wstring& scratch, const std::wstring& destination) {
    std::vector<std::wstring> names;
    if (!ListFiles(scratch, names)) {
        return false;
    }
    for (const std::wstring& name : names) {
        const std::wstring source = scratch + name;
        const std::wstring target = destination + name;
        ::DeleteFileW(target.c_str());
        if (!::MoveFileW(source.c_str(), target.c_str())) {
            ErrorLog::WriteWithResult(kWhere, FormatPrintf(L"MoveFile(%s,%s)", source.c_str(), target.c_str()),
                                      static_cast<long>(::GetLastError()));
            // The first failed move stops the loop; files already moved stay in the destination
            // and the rest stay in scratch.
            return false;
        }
    }
    return true;
}

// Creates folder and any missing parents; callers catch the Exception this may throw.
void CreateFolder(const std::wstring& folder) {
    TextFile file(folder);
    file.CreateDirectories();
}

}  // namespace

CWizardThread::CWizardThread(core::NetworkServices services) : services_(std::move(services)) {}

CWizardThread::~CWizardThread() = default;

HANDLE CWizardThread::BeginThread(unsigned(__stdcall* body)(void*), void* argument) {
    // _beginthreadex returns 0 when no thread starts, which the cast makes a null HANDLE; the
    // thread starts running at once, with the default stack size.
    return reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, body, argument, 0, nullptr));
}

bool CWizardThread::Start(const SaveConfigParam& param) {
    // The parameter is copied before the thread starts because RunCapture reads running_ on the
    // new thread, after Start may have returned.
    running_ = param;
    HANDLE thread = BeginThread(&CWizardThread::ThreadBody, this);
    if (thread == nullptr || thread == INVALID_HANDLE_VALUE) {
        ErrorLog::WriteWithResult(L"CGetConfigPage::OnSetActive", L"_beginthreadex() failed.",
                                  static_cast<long>(::GetLastError()));
        // Without a thread there is no EndingOnce, so the failure goes straight to the caller's
        // progress.
        Fail(*param.progress, IDS_SYSTEM_ERROR);
        return false;
    }
    thread_.reset(thread);
    return true;
}

bool CWizardThread::Join(DWORD timeout) {
    if (!thread_) {
        return true;
    }
    if (::WaitForSingleObject(thread_.get(), timeout) != WAIT_OBJECT_0) {
        // A timeout or a failed wait keeps the handle, so the caller can wait again later.
        return false;
    }
    thread_.reset();
    return true;
}

unsigned __stdcall CWizardThread::ThreadBody(void* job) {
    static_cast<CWizardThread*>(job)->RunCapture();
    return 0;
}

void CWizardThread::RunCapture() {
    // Every report from this capture goes through this wrapper, so the page sees at most one
    // ending even when SaveConfig and the check below both report.
    EndingOnce progress(*running_.progress);
    try {
        ComApartmentGuard com;
        const HRESULT hr = com.Initialize(COINIT_APARTMENTTHREADED);
        // Any result but S_OK, S_FALSE included, is treated as failure.
        if (hr != S_OK) {
            ErrorLog::WriteMessage(FormatPrintf(L"CGetConfigPage::SaveConfig: CoInitializeEx() failed. [HRESULT:%x]",
                                                static_cast<unsigned>(hr)));
            Fail(progress, IDS_SYSTEM_ERROR);
            return;
        }
        SaveConfig(SaveConfigParam{running_.session, &progress});
    } catch (...) {
        ErrorLog::WriteMessage(L"CGetConfigPage::SaveConfig: unexpected exception.");
    }
    // Covers a capture that left, by exception or otherwise, without success or failure being
    // reported.
    if (!progress.HasEnded()) {
        Fail(progress, IDS_SAVE_FAILED);
    }
}

int CWizardThread::SaveConfig(const SaveConfigParam& param) {
    ICaptureProgress& progress = *param.progress;
    CWizardSession& session = *param.session;
    try {
        // destination_ is stored without a trailing backslash; adding one here lets the file names
        // below be appended directly.
        const std::wstring destination = VelostraProfile::AddBackslash(destination_);
        Phase(progress, IDS_PHASE_DESTINATION);
        try {
            CreateFolder(destination);
        } catch (const Exception& e) {
            ErrorLog::WriteMessage(FormatPrintf(L"CWizardThread::SaveConfig: CreateDirectories(%s) failed. [%s]",
                                                destination.c_str(), e.GetMessageText().c_str()));
            Fail(progress, IDS_DESTINATION_FAILED);
            // Each failing step reports once and returns -1 itself, so it never reaches the Fail
            // at the end of this method.
            return -1;
        }

        // The configuration gets the temporary folder path and this job's network services; its
        // name and icon come from the session.
        core::Configuration configuration(GetTempFolderPath(), services_);
        configuration.SetName(session.GetName());
        configuration.SetIconId(session.GetIconId());
        if (!CaptureItems(param, configuration, destination)) {
            return -1;
        }

        Phase(progress, IDS_PHASE_SETTINGS_FILE);
        try {
            configuration.Save(destination + L"config.xml");
        } catch (const Exception& e) {
            ErrorLog::WriteMessage(FormatPrintf(L"CWizardThread::SaveConfig: Configuration::Save() failed. [%s]",
                                                e.GetMessageText().c_str()));
            Fail(progress, IDS_SAVE_FAILED);
            return -1;
        }
        // Whether the worker is null decides whether UpdateAutoMapping updates or deletes the
        // entry; the || short-circuits, so the shortcut is made only after the mapping step
        // succeeds.
        if (!UpdateAutoMapping(param, configuration.GetNetworkInterfaceWorker()) ||
            !SaveAdditionalResources(param, configuration)) {
            return -1;
        }
        progress.OnSucceeded();
        return 0;
    } catch (const Exception& e) {
        ErrorLog::Write(kWhere, FormatPrintf(L"Exception occured. [%s]", e.GetMessageText().c_str()));
    } catch (const _com_error& e) {
        ErrorLog::Write(kWhere, FormatPrintf(L"_com_error occured. [0x%08x]", static_cast<unsigned>(e.Error())));
    } catch (const std::exception& e) {
        ErrorLog::Write(kWhere, FormatPrintf(L"Exception occured. [%hs]", e.what()));
    } catch (...) {
        ErrorLog::Write(kWhere, L"unexpected exception.");
    }
    Fail(progress, IDS_SAVE_FAILED);
    return -1;
}

bool CWizardThread::CaptureItems(const SaveConfigParam& param, core::Configuration& configuration,
                                 const std::wstring& destination) {
    CWizardSession& session = *param.session;
    ICaptureProgress& progress = *param.progress;
    // Items are read in table order; unselected ones are skipped, and the first item that fails
    // ends the capture.
    for (const ReadItemStep& step : ReadSteps()) {
        if (!session.IsItemSelected(step.item)) {
            continue;
        }
        if (!step.make) {
            if (!CaptureNetworkInterfaces(param, configuration)) {
                return false;
            }
            continue;
        }
        std::unique_ptr<WorkerAdapter> adapter = step.make(configuration);
        if (!ReadItem(progress, *adapter)) {
            return false;
        }
    }
    // The execution item reads nothing from the system: its worker gets the command lines the user
    // entered, and its phase is shown without a ReadItem, so it cannot fail.
    if (session.IsItemSelected(Execution)) {
        configuration.EnableExecutionWorker(true);
        core::ExecutionWorker* worker = configuration.GetExecutionWorker();
        ExecutionWorkerAdapter adapter(worker);
        progress.OnPhase(adapter.GetName());
        for (const core::CommandLine& commandLine : session.GetApplications()) {
            worker->Append(commandLine);
        }
    }
    // Plug-ins come last and only when selected; otherwise the result is true.
    return !session.IsItemSelected(Plugins) || CapturePlugins(param, configuration, destination);
}

bool CWizardThread::CaptureNetworkInterfaces(const SaveConfigParam& param, core::Configuration& configuration) {
    CWizardSession& session = *param.session;
    configuration.EnableNetworkInterfaceWorker(true);
    core::NetworkInterfaceWorker* worker = configuration.GetNetworkInterfaceWorker();
    // Only system interfaces the user checked are added; one with no choice in the session is left
    // out.
    for (const core::InterfaceIdentity& identity : worker->GetSystemInterfaces()) {
        const InterfaceChoice* choice = session.FindInterfaceChoice(identity.GetId());
        if (choice != nullptr && choice->checked) {
            worker->AddInterface(identity.GetId());
        }
    }
    // RAS entries are matched by name and copied into the worker's list before the read.
    for (const core::RasEntry& entry : worker->GetSystemRasEntries()) {
        if (session.IsRasEntrySelected(entry.GetName())) {
            worker->GetRasEntries().push_back(entry);
        }
    }
    NetworkInterfaceWorkerAdapter adapter(worker);
    if (!ReadItem(*param.progress, adapter)) {
        return false;
    }
    // The wireless state reaches config.xml only where the user kept it.
    for (const auto& networkInterface : worker->GetInterfaces()) {
        // An interface with no session choice has both EnableWiFi and EnableMbn switched off.
        const InterfaceChoice* choice = session.FindInterfaceChoice(networkInterface->GetId());
        if (choice == nullptr || !choice->keepWiFi) {
            networkInterface->EnableWiFi(false);
        }
        if (choice == nullptr || !choice->keepMbn) {
            networkInterface->EnableMbn(false);
        }
    }
    return true;
}

bool CWizardThread::CapturePlugins(const SaveConfigParam& param, core::Configuration& configuration,
                                   const std::wstring& destination) {
    CWizardSession& session = *param.session;
    ICaptureProgress& progress = *param.progress;
    // The scratch folder is created once, before any plug-in runs, and each plug-in's files are
    // moved out of it right after that plug-in's read.
    const std::wstring scratch = GetTempFolderPath();
    try {
        CreateFolder(scratch);
    } catch (const Exception& e) {
        ErrorLog::WriteMessage(FormatPrintf(L"CWizardThread::SaveConfig: CreateDirectories(%s) failed. [%s]",
                                            scratch.c_str(), e.GetMessageText().c_str()));
        Fail(progress, IDS_SAVE_FAILED);
        return false;
    }
    // An index loop, because TakePlugin takes the plug-in by its position in the session's list.
    for (size_t index = 0; index < session.GetPlugins().size(); ++index) {
        core::Plugin* plugin = session.GetPlugins()[index].get();
        if (plugin == nullptr || !session.IsPluginSelected(plugin->GetPluginId())) {
            continue;
        }
        // The adapter is given the raw pointer before ownership moves to the configuration's
        // worker below.
        VelostraPluginWorkerAdapter adapter(plugin);
        configuration.EnableVelostraPluginWorker(true);
        // From here on the configuration owns the plug-in.
        configuration.GetVelostraPluginWorker()->AdoptPlugin(session.TakePlugin(index));
        if (!ReadItem(progress, adapter)) {
            return false;
        }
        // Moving after each read leaves no files in scratch when the next plug-in starts, unless a
        // move failed and ended the capture.
        if (!MovePrivateFiles(scratch, destination)) {
            Fail(progress, IDS_SAVE_FAILED);
            return false;
        }
    }
    return true;
}

bool CWizardThread::ReadItem(ICaptureProgress& progress, WorkerAdapter& adapter) {
    progress.OnPhase(adapter.GetName());
    // result stays 0 when one of the caught exceptions leaves the read.
    std::int32_t result = 0;
    // The adapter turns the velostra errors into its result; what else an
    // item (a plug-in's COM object, say) throws fails that item.
    try {
        result = adapter.GetSystemConfiguration();
    } catch (const _com_error& e) {
        ErrorLog::Write(kWhere, FormatPrintf(L"%s: _com_error occured. [0x%08x]", adapter.GetName().c_str(),
                                             static_cast<unsigned>(e.Error())));
    } catch (const std::exception& e) {
        ErrorLog::Write(kWhere, FormatPrintf(L"%s: Exception occured. [%hs]", adapter.GetName().c_str(), e.what()));
    }
    // Any result below 1, including the 0 left by a caught exception, fails the item with a text
    // naming it; 1 or more succeeds.
    if (result < 1) {
        progress.OnFailed(WorkerAdapter::FormatText(IDS_ITEM_FAILED, adapter.GetName()));
        return false;
    }
    return true;
}

bool CWizardThread::UpdateAutoMapping(const SaveConfigParam& param, core::NetworkInterfaceWorker* worker) {
    const std::wstring& name = param.session->GetName();
    try {
        // Exception types other than Exception leave this method and end in SaveConfig's outer
        // handlers.
        core::AutoMappingDocument document;
        if (worker != nullptr) {
            document.UpdateAutoMapping(name, worker);
        } else {
            document.DeleteAutoMapping(name);
        }
        return true;
    } catch (const Exception& e) {
        ErrorLog::WriteMessage(FormatPrintf(L"CWizardThread::SaveConfig: %s(%s) failed. [%s]",
                                            worker != nullptr ? L"UpdateAutoMapping" : L"DeleteAutoMapping",
                                            name.c_str(), e.GetMessageText().c_str()));
    }
    Fail(*param.progress, IDS_SAVE_FAILED);
    return false;
}

bool CWizardThread::SaveAdditionalResources(const SaveConfigParam& param, core::Configuration& configuration) {
    Phase(*param.progress, IDS_PHASE_SHORTCUT);
    try {
        configuration.CreateShortCut(LoadResourceString(IDS_SHORTCUT_DESCRIPTION), true);
        return true;
    } catch (const Exception& e) {
        ErrorLog::WriteMessage(FormatPrintf(L"CWizardThread::SaveAdditionalResources: Exception occured. [%s]",
                                            e.GetMessageText().c_str()));
    }
    // A shortcut failure is reported as a system error, unlike the save failures above.
    Fail(*param.progress, IDS_SYSTEM_ERROR);
    return false;
}

}  // namespace velostra::ui::wizard
