#pragma once
#include <winsock2.h>
#include <windows.h>

#include <memory>

#include "engine/CProcessorThread.h"
#include "foundation/UniqueHandle.h"
#include "processor/RestoreRun.h"

namespace velostra::ui::processor {

// A CProcessorThread run on a thread owned here, in a single-threaded
// apartment, so that the program can wait for its end with a time limit. The
// run object is destroyed only after its thread has ended; when a wait ran
// out, it is left to the process's end instead of being freed under the
// thread's feet.
class ProcessorThreadRun : public RestoreRun {
public:
    explicit ProcessorThreadRun(std::unique_ptr<CProcessorThread> run);
    ~ProcessorThreadRun() override;

    std::wstring GetConfigurationName() const override;
    int GetIconId() const override;
    int GetItemCount() const override;
    std::vector<WorkerAdapter*> GetAdapters() const override;

    void Start(IProcessThreadObserver& observer, HWND ownerWindow) override;
    bool Join(DWORD timeout) override;

    CProcessorThread& GetRun() { return *run_; }

private:
    static unsigned __stdcall ThreadProc(void* parameter);
    void Run();

    std::unique_ptr<CProcessorThread> run_;
    IProcessThreadObserver* observer_ = nullptr;
    HWND ownerWindow_ = nullptr;
    UniqueKernelHandle thread_;
    bool joined_ = true;
};

}  // namespace velostra::ui::processor
