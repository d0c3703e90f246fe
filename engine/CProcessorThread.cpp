/*
 * Loads a saved configuration into a fixed-order list of adapters and applies them one by one
 * while holding a named system-wide mutex. Load fills the list with bootstrap plug-ins, then the
 * built-in items, then normal plug-ins, with the applications item last. Start runs MainThreadProc
 * either on the calling thread or on a new thread. Run announces OnStart, takes the mutex within
 * the timeout and, for an asynchronous run, enters an apartment; ApplyItems then reports every
 * adapter to the observer. The finished flag makes sure OnFinish is called at most once, whichever
 * path ends the run.
 */
#include "engine/CProcessorThread.h"

#include <process.h>

#include <cerrno>

#include "core/config/AutoMappingDocument.h"
#include "core/plugin/Plugin.h"
#include "core/plugin/VelostraPluginWorker.h"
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
#include "foundation/StringUtil.h"

namespace velostra::ui {

namespace {

// Default agent.xml update; it builds a new document on each call.
void RecordNetwork(const std::wstring& configurationName, core::NetworkInterfaceWorker* worker) {
    core::AutoMappingDocument document;
    document.UpdateAutoMapping(configurationName, worker);
}

// Meant for catch blocks: it logs the exception currently in flight under this thread's context.
void LogCurrentError() noexcept {
    ErrorLog::WriteCurrentError(L"CProcessorThread::MainThreadProc");
}

// Gives the run mutex back however the run ends.
class MutexOwnership {
public:
    // Made only after the wait returned WAIT_OBJECT_0, so ReleaseMutex is only ever called on a
    // mutex this thread owns.
    explicit MutexOwnership(HANDLE mutex) : mutex_(mutex) {}
    ~MutexOwnership() { ::ReleaseMutex(mutex_); }
    MutexOwnership(const MutexOwnership&) = delete;
    MutexOwnership& operator=(const MutexOwnership&) = delete;

private:
    HANDLE mutex_;
};

}  // namespace

// updateAutoMapping starts as RecordNetwork until SetAutoMappingUpdate replaces it.
CProcessorThread::CProcessorThread(const std::wstring& configurationFolder, core::NetworkServices services)
    : configuration(configurationFolder, std::move(services)), updateAutoMapping(RecordNetwork) {}

CProcessorThread::~CProcessorThread() {
    // The adapters and the configuration below are what the run works on.
    Join();
}

void CProcessorThread::Load(const std::wstring& path) {
    configuration.Load(path);
    // Bootstrap plug-ins come before every built-in item, and normal plug-ins come after the
    // desktop item.
    AppendPlugins(core::PluginType::Bootstrap);
    if (core::NetworkDatabaseWorker* worker = configuration.GetNetworkDatabaseWorker()) {
        AppendAdapter(std::make_unique<NetworkDatabaseWorkerAdapter>(worker));
    }
    if (core::NetworkInterfaceWorker* worker = configuration.GetNetworkInterfaceWorker()) {
        AppendAdapter(std::make_unique<NetworkInterfaceWorkerAdapter>(worker));
    }
    if (core::DomainWorker* worker = configuration.GetDomainWorker()) {
        AppendAdapter(std::make_unique<DomainWorkerAdapter>(worker));
    }
    if (core::SharedResourceWorker* worker = configuration.GetSharedResourceWorker()) {
        AppendAdapter(std::make_unique<SharedResourceWorkerAdapter>(worker));
    }
    if (core::InternetOptionWorker* worker = configuration.GetInternetOptionWorker()) {
        AppendAdapter(std::make_unique<InternetOptionWorkerAdapter>(worker));
    }
    if (core::NetworkRedirectionWorker* worker = configuration.GetNetworkRedirectionWorker()) {
        AppendAdapter(std::make_unique<NetworkRedirectionWorkerAdapter>(worker));
    }
    if (core::PrinterWorker* worker = configuration.GetPrinterWorker()) {
        AppendAdapter(std::make_unique<PrinterWorkerAdapter>(worker));
    }
    if (core::DesktopWorker* worker = configuration.GetDesktopWorker()) {
        AppendAdapter(std::make_unique<DesktopWorkerAdapter>(worker));
    }
    AppendPlugins(core::PluginType::Normal);
    // Added last, so applications start only after every other item has been applied.
    if (core::ExecutionWorker* worker = configuration.GetExecutionWorker()) {
        AppendAdapter(std::make_unique<ExecutionWorkerAdapter>(worker));
    }
}

void CProcessorThread::AppendPlugins(core::PluginType type) {
    // System plug-ins are never restored, so they are not even initialised.
    core::VelostraPluginWorker* worker = configuration.GetVelostraPluginWorker();
    if (worker == nullptr) {
        return;
    }
    // Initialize runs before the adapter is added, so a plug-in whose Initialize throws gets no
    // adapter, while the adapters already added stay.
    for (const std::unique_ptr<core::Plugin>& plugin : worker->GetPlugins()) {
        if (plugin->GetType() == type) {
            plugin->Initialize();
            AppendAdapter(std::make_unique<VelostraPluginWorkerAdapter>(plugin.get()));
        }
    }
}

void CProcessorThread::AppendAdapter(std::unique_ptr<WorkerAdapter> adapter) {
    // If two network-interface adapters are appended, the last one is the one that triggers the
    // agent.xml update.
    if (auto* network = dynamic_cast<NetworkInterfaceWorkerAdapter*>(adapter.get())) {
        networkInterfaceAdapter = network;
    }
    adapters.push_back(std::move(adapter));
}

void CProcessorThread::Start(IProcessThreadObserver* runObserver, bool runAsync, HWND ownerWindow) {
    observer = runObserver;
    async = runAsync;
    // The owner window is handed over before the run begins, so the adapter has it for the whole
    // run.
    if (networkInterfaceAdapter != nullptr) {
        networkInterfaceAdapter->SetOwnerWindow(ownerWindow);
    }
    if (!async) {
        MainThreadProc();
        return;
    }
    // _beginthreadex returns 0 and sets errno on failure; the thread receives this, so the object
    // must live until Join, which the destructor calls.
    thread.reset(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, ThreadProc, this, 0, nullptr)));
    if (!thread) {
        throw RuntimeException(L"CProcessorThread::Start", L"_beginthreadex", static_cast<std::uint32_t>(errno));
    }
}

void CProcessorThread::Join() {
    if (thread) {
        ::WaitForSingleObject(thread.get(), INFINITE);
    }
}

// The run's return value is dropped; the thread always exits with 0.
unsigned __stdcall CProcessorThread::ThreadProc(void* parameter) {
    static_cast<CProcessorThread*>(parameter)->MainThreadProc();
    return 0;
}

std::int32_t CProcessorThread::MainThreadProc() {
    // Cleared for this run so that Finish can report it once.
    finished = false;
    try {
        return Run();
    } catch (...) {
        // A synchronous run leaves the error to its caller, whose own handler
        // reports it; the mutex was given back on the way out.
        if (!async) {
            throw;
        }
        // An asynchronous run gets here only from OnStart or the mutex's own
        // steps; errors of its items are handled inside Run while the mutex
        // is still held.
        LogCurrentError();
    }
    // Reached only by an asynchronous run after its error was logged.
    Finish(false);
    return -1;
}

void CProcessorThread::Finish(bool succeeded) {
    // Several paths can call Finish, for example Run's handlers and then MainThreadProc's; only
    // the first call reaches the observer.
    if (finished) {
        return;
    }
    finished = true;
    // An observer error is logged, not thrown, so the run still returns its code and gives back
    // the mutex.
    try {
        observer->OnFinish(succeeded);
    } catch (...) {
        LogCurrentError();
    }
}

std::int32_t CProcessorThread::Run() {
    // Announced before the mutex is taken, so that a run that waits for
    // another one is already visible.
    observer->OnStart();
    HANDLE mutex = RunMutex::Open(mutexName);
    // Finish runs before the early return, so the observer that saw OnStart also sees OnFinish.
    if (mutex == nullptr) {
        ErrorLog::WriteMessage(FormatPrintf(L"CProcessorThread::MainThreadProc: CreateMutex() failed. [lastError:%d]",
                                            static_cast<int>(::GetLastError())));
        Finish(false);
        return -1;
    }
    // A timeout, a failure or an abandoned mutex all stop the run; only WAIT_OBJECT_0 goes on.
    const DWORD waited = ::WaitForSingleObject(mutex, mutexTimeout);
    if (waited != WAIT_OBJECT_0) {
        // An abandoned mutex is ours now: giving it back lets the next run in.
        ErrorLog::WriteMessage(FormatPrintf(L"CProcessorThread::MainThreadProc: WaitForSingleObject() failed. [return:%d]",
                                            static_cast<int>(waited)));
        Finish(false);
        if (waited == WAIT_ABANDONED) {
            ::ReleaseMutex(mutex);
        }
        return -1;
    }
    // From here the mutex is released on every way out, including exceptions.
    MutexOwnership owned(mutex);
    try {
        // A synchronous run uses its caller's apartment as it is.
        ComApartmentGuard apartment;
        if (async) {
            // Only S_OK is accepted; any other result, S_FALSE included, stops the run before any
            // item is applied.
            const HRESULT hr = apartment.Initialize(COINIT_APARTMENTTHREADED);
            if (hr != S_OK) {
                ErrorLog::WriteMessage(
                    FormatPrintf(L"CProcessorThread::MainThreadProc: CoInitializeEx() failed. [HRESULT:%d]", hr));
                Finish(false);
                return -1;
            }
        }
        // Kept inside the try so that an asynchronous run's item or observer error is logged and
        // turned into OnFinish(false) while the mutex is still held.
        return ApplyItems();
    } catch (...) {
        if (!async) {
            throw;
        }
        LogCurrentError();
        Finish(false);
        return -1;
    }
}

std::int32_t CProcessorThread::ApplyItems() {
    // Items that report failure through their result do not stop the loop; only a failed agent.xml
    // update does.
    for (const std::unique_ptr<WorkerAdapter>& adapter : adapters) {
        observer->OnWorkerStart(adapter.get());
        const WorkerResult result = adapter->SetSystemConfiguration();
        observer->OnWorkerEnd(adapter.get(), result);
        // Only the remembered network-interface adapter with a result above 0 leads to the
        // agent.xml update; every other case goes on to the next adapter.
        if (adapter.get() != networkInterfaceAdapter || result <= 0) {
            continue;
        }
        try {
            updateAutoMapping(configuration.GetName(), networkInterfaceAdapter->GetWorker());
        } catch (const Exception& e) {
            ErrorLog::WriteMessage(FormatPrintf(L"CProcessorThread::MainThreadProc: UpdateAutoMapping() failed. [%s]",
                                                e.GetMessageText().c_str()));
            Finish(false);
            return -1;
        }
    }
    // Reached only when every adapter ran and no agent.xml update failed.
    Finish(true);
    return 0;
}

}  // namespace velostra::ui
