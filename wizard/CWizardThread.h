#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "core/network/NetworkServices.h"
#include "foundation/UniqueHandle.h"

namespace velostra::core {
class Configuration;
class NetworkInterfaceWorker;
}  // namespace velostra::core

namespace velostra::ui {
class WorkerAdapter;
}

namespace velostra::ui::wizard {

class CWizardSession;

// Where a capture reports to: the progress page. Called on the capture
// thread; a capture ends with exactly one OnSucceeded or OnFailed.
class ICaptureProgress {
public:
    virtual void OnPhase(const std::wstring& text) = 0;
    virtual void OnSucceeded() = 0;
    virtual void OnFailed(const std::wstring& text) = 0;

protected:
    ~ICaptureProgress() = default;
};

struct SaveConfigParam {
    CWizardSession* session = nullptr;
    ICaptureProgress* progress = nullptr;
};

// The capture job: reads every chosen item in item-number order into a new
// configuration under the destination folder, moves the plug-ins' private
// files there, writes config.xml, then records the configuration in
// agent.xml and makes its desktop shortcut. The first failure ends it;
// nothing written before is rolled back, but agent.xml changes only after
// config.xml is saved.
class CWizardThread {
public:
    // services: what the network-interface item reads the system through
    // (null members: the system's own).
    explicit CWizardThread(core::NetworkServices services = core::NetworkServices());
    virtual ~CWizardThread();
    CWizardThread(const CWizardThread&) = delete;
    CWizardThread& operator=(const CWizardThread&) = delete;

    // The configuration's folder, without a trailing backslash.
    const std::wstring& GetDestinationFolder() const { return destination_; }
    void SetDestinationFolder(const std::wstring& folder) { destination_ = folder; }
    const core::NetworkServices& GetNetworkServices() const { return services_; }

    // Runs the capture on a thread of its own. When no thread starts, the
    // failure is reported to the parameter's progress at once and false is
    // returned.
    bool Start(const SaveConfigParam& param);
    // Waits at most timeout milliseconds for the capture thread; true when
    // no capture thread is running any more.
    bool Join(DWORD timeout);

    // The capture itself on the calling thread: 0 on success, -1 on failure.
    // Every error ends in the progress's OnFailed; none leaves.
    int SaveConfig(const SaveConfigParam& param);

protected:
    // The last step: the desktop shortcut. False after reporting a failure.
    virtual bool SaveAdditionalResources(const SaveConfigParam& param, core::Configuration& configuration);
    // Starts body(argument) on a new thread; null when none could start.
    virtual HANDLE BeginThread(unsigned(__stdcall* body)(void*), void* argument);

private:
    static unsigned __stdcall ThreadBody(void* job);
    // The thread's work: its own COM apartment, then the capture; makes sure
    // the progress hears exactly one ending.
    void RunCapture();

    bool CaptureItems(const SaveConfigParam& param, core::Configuration& configuration,
                      const std::wstring& destination);
    bool CaptureNetworkInterfaces(const SaveConfigParam& param, core::Configuration& configuration);
    bool CapturePlugins(const SaveConfigParam& param, core::Configuration& configuration,
                        const std::wstring& destination);
    // Reads one item; false after reporting its failure.
    bool ReadItem(ICaptureProgress& progress, WorkerAdapter& adapter);
    // Records the captured interfaces for the configuration in agent.xml, or
    // removes its entry when they were not captured.
    bool UpdateAutoMapping(const SaveConfigParam& param, core::NetworkInterfaceWorker* worker);

    std::wstring destination_;
    core::NetworkServices services_;
    UniqueKernelHandle thread_;
    SaveConfigParam running_;
};

}  // namespace velostra::ui::wizard
