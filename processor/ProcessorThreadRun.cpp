#include "processor/ProcessorThreadRun.h"

#include <process.h>

#include "foundation/ComApartmentGuard.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"

namespace velostra::ui::processor {

namespace {

// Passes the calls on and remembers whether the run's end was reported, so
// that the thread can report it when the run could not.
class EndTracker : public IProcessThreadObserver {
public:
    explicit EndTracker(IProcessThreadObserver& target) : target_(target) {}
    void OnStart() override {
        started = true;
        target_.OnStart();
    }
    void OnFinish(bool succeeded) override {
        finished = true;
        target_.OnFinish(succeeded);
    }
    void OnWorkerStart(WorkerAdapter* adapter) override { target_.OnWorkerStart(adapter); }
    void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) override { target_.OnWorkerEnd(adapter, result); }

    bool started = false;
    bool finished = false;

private:
    IProcessThreadObserver& target_;
};

}  // namespace

ProcessorThreadRun::ProcessorThreadRun(std::unique_ptr<CProcessorThread> run) : run_(std::move(run)) {}

ProcessorThreadRun::~ProcessorThreadRun() {
    if (!joined_ && !Join(0)) {
        // The thread still uses the run: never free it underneath. The
        // process's end takes both.
        run_.release();
    }
}

std::wstring ProcessorThreadRun::GetConfigurationName() const { return run_->GetConfiguration().GetName(); }

int ProcessorThreadRun::GetIconId() const { return run_->GetConfiguration().GetIconId(); }

int ProcessorThreadRun::GetItemCount() const { return run_->GetConfiguration().GetItemCount(); }

std::vector<WorkerAdapter*> ProcessorThreadRun::GetAdapters() const {
    std::vector<WorkerAdapter*> adapters;
    for (const auto& adapter : run_->GetAdapters()) {
        adapters.push_back(adapter.get());
    }
    return adapters;
}

void ProcessorThreadRun::Start(IProcessThreadObserver& observer, HWND ownerWindow) {
    observer_ = &observer;
    ownerWindow_ = ownerWindow;
    const uintptr_t thread = ::_beginthreadex(nullptr, 0, &ProcessorThreadRun::ThreadProc, this, 0, nullptr);
    if (thread == 0) {
        throw RuntimeException(L"ProcessorThreadRun::Start", L"_beginthreadex", static_cast<std::uint32_t>(errno));
    }
    thread_.reset(reinterpret_cast<HANDLE>(thread));
    joined_ = false;
}

bool ProcessorThreadRun::Join(DWORD timeout) {
    if (joined_) {
        return true;
    }
    if (::WaitForSingleObject(thread_.get(), timeout) != WAIT_OBJECT_0) {
        return false;
    }
    joined_ = true;
    return true;
}

unsigned __stdcall ProcessorThreadRun::ThreadProc(void* parameter) {
    static_cast<ProcessorThreadRun*>(parameter)->Run();
    return 0;
}

void ProcessorThreadRun::Run() {
    EndTracker tracker(*observer_);
    ComApartmentGuard apartment;
    const HRESULT hr = apartment.Initialize(COINIT_APARTMENTTHREADED);
    if (hr != S_OK) {
        ErrorLog::WriteMessage(FormatPrintf(L"CProcessorThread::MainThreadProc: CoInitializeEx() failed. [HRESULT:%d]", hr));
        tracker.OnStart();
        tracker.OnFinish(false);
        return;
    }
    try {
        run_->Start(&tracker, false, ownerWindow_);
    } catch (...) {
        // An error of another family than ours that left an item: the run
        // gave its mutex back on the way out; say which error it was.
        ErrorLog::WriteCurrentError(L"ProcessorThreadRun::Run");
    }
    if (!tracker.finished) {
        if (!tracker.started) {
            tracker.OnStart();
        }
        tracker.OnFinish(false);
    }
}

}  // namespace velostra::ui::processor
