#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/Configuration.h"
#include "core/plugin/PluginTypes.h"
#include "engine/IProcessThreadObserver.h"
#include "engine/RunMutex.h"
#include "engine/WorkerAdapter.h"
#include "foundation/UniqueHandle.h"

namespace velostra::core {
class NetworkInterfaceWorker;
}

namespace velostra::ui {

class NetworkInterfaceWorkerAdapter;

// One restore of one saved configuration: loads it, wraps each item in its
// adapter in the fixed restore order and applies them one after the other
// while holding the system-wide run mutex, telling an observer each step.
// After the network interfaces were applied it records the network for the
// agent in agent.xml.
//
// Items report their own errors of the velostra family. Any other error that
// an item or the observer throws gives the mutex back first; then a
// synchronous run lets it leave Start for its caller to report, and an
// asynchronous run (whose thread has no caller) ends with OnFinish(false).
// An asynchronous run's thread is joined before the object goes away, so the
// object must not be destroyed from inside one of its observer calls.
class CProcessorThread {
public:
    static constexpr DWORD DefaultMutexTimeout = 30000;
    // Records the configuration's network in agent.xml; throws on failure.
    using AutoMappingUpdate =
        std::function<void(const std::wstring& configurationName, core::NetworkInterfaceWorker* worker)>;

    // configurationFolder: the folder of the config.xml, ending in a
    // backslash. services: what the network-interface worker reads the system
    // through (null members: the system's).
    explicit CProcessorThread(const std::wstring& configurationFolder,
                              core::NetworkServices services = core::NetworkServices());
    virtual ~CProcessorThread();
    CProcessorThread(const CProcessorThread&) = delete;
    CProcessorThread& operator=(const CProcessorThread&) = delete;

    // Loads config.xml and makes the adapters. Throws what Configuration::Load
    // and Plugin::Initialize throw; adapters made before a throw stay.
    void Load(const std::wstring& path);
    // Appends one adapter in run order; the network-interface adapter is
    // remembered as the one after which agent.xml is updated.
    void AppendAdapter(std::unique_ptr<WorkerAdapter> adapter);

    // Runs the restore: on a new thread (async, returns at once) or on the
    // calling thread (returns when the run has ended, or lets through what an
    // item or the observer threw). Once per object. Throws RuntimeException
    // when the thread cannot be started.
    void Start(IProcessThreadObserver* observer, bool async, HWND ownerWindow);
    // Waits until an asynchronous run's thread has ended. Never from inside an
    // observer call of that run: the run waits for the call to return.
    void Join();

    // The run itself: 0 when every adapter ran, -1 when the run stopped.
    std::int32_t MainThreadProc();
    static unsigned __stdcall ThreadProc(void* parameter);

    const core::Configuration& GetConfiguration() const { return configuration; }
    const std::vector<std::unique_ptr<WorkerAdapter>>& GetAdapters() const { return adapters; }
    NetworkInterfaceWorkerAdapter* GetNetworkInterfaceAdapter() const { return networkInterfaceAdapter; }

    // How long a run waits for another run to end.
    void SetMutexTimeout(DWORD milliseconds) { mutexTimeout = milliseconds; }
    void SetMutexName(const std::wstring& name) { mutexName = name; }
    // Replaces the agent.xml update (AutoMappingDocument::UpdateAutoMapping).
    void SetAutoMappingUpdate(AutoMappingUpdate update) { updateAutoMapping = std::move(update); }

private:
    void AppendPlugins(core::PluginType type);
    std::int32_t Run();
    std::int32_t ApplyItems();
    void Finish(bool succeeded);

    UniqueKernelHandle thread;
    IProcessThreadObserver* observer = nullptr;
    NetworkInterfaceWorkerAdapter* networkInterfaceAdapter = nullptr;
    core::Configuration configuration;
    std::vector<std::unique_ptr<WorkerAdapter>> adapters;
    bool async = false;
    bool finished = false;
    DWORD mutexTimeout = DefaultMutexTimeout;
    std::wstring mutexName = RunMutex::DefaultName;
    AutoMappingUpdate updateAutoMapping;
};

}  // namespace velostra::ui
