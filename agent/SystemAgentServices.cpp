// The system's side of the agent's seams.
#include <winsock2.h>

#include "agent/AgentSeams.h"
#include "agent/RestoreCommand.h"
#include "agent/WaitServingMessages.h"
#include "core/config/AutoMappingDocument.h"
#include "core/workers/CommandLine.h"
#include "engine/RunMutex.h"
#include "foundation/UniqueHandle.h"

namespace velostra::agent {

namespace {

// Milliseconds since system start from GetTickCount64, which only counts up.
class TickClock : public MonotonicClock {
public:
    ULONGLONG NowMs() override { return ::GetTickCount64(); }
};

// The agent's own timer queue, so that its end can wait for every callback,
// also one whose timer was already cancelled without waiting.
class TimerQueue : public OneShotTimer {
public:
    // If CreateTimerQueue fails, queue_ is left null, so every Start answers null and Drain does
    // nothing.
    TimerQueue() : queue_(::CreateTimerQueue()) {}
    ~TimerQueue() override { Drain(); }

    // A period of 0 with WT_EXECUTEONLYONCE runs the callback once after dueMs. The answer is null
    // once the queue is drained or when creation fails.
    Handle Start(DWORD dueMs, WAITORTIMERCALLBACK callback, void* context) override {
        HANDLE timer = nullptr;
        if (queue_ == nullptr ||
            !::CreateTimerQueueTimer(&timer, queue_, callback, context, dueMs, 0, WT_EXECUTEONLYONCE)) {
            return nullptr;
        }
        return timer;
    }

    // With no completion event the deletion returns without waiting for a callback in flight, so
    // Cancel never blocks on it.
    void Cancel(Handle timer) override {
        // FALSE with ERROR_IO_PENDING means a callback is still running; it
        // ends by itself.
        ::DeleteTimerQueueTimer(queue_, timer, nullptr);
    }

    // The queue is taken out first, so a second Drain (the destructor's) returns at once and later
    // Starts answer null.
    void Drain() override {
        HANDLE queue = queue_;
        queue_ = nullptr;
        if (queue == nullptr) {
            return;
        }
        // A manual-reset event that the system signals once every callback of the queue has ended.
        UniqueKernelHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        // Without an event, INVALID_HANDLE_VALUE makes the deletion itself block until the
        // callbacks end, and no messages are served meanwhile.
        if (!done) {
            ::DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE);
        } else if (::DeleteTimerQueueEx(queue, done.get()) || ::GetLastError() == ERROR_IO_PENDING) {
            // The wait happens only when the deletion was accepted. ERROR_IO_PENDING counts as
            // accepted, because callbacks are still finishing and will signal the event.
            WaitServingMessages(done.get());
        }
    }

private:
    HANDLE queue_;
};

// Tells whether a restore runs by whether its named mutex can be opened. The handle is closed at
// once and never waited on.
class NamedMutexProbe : public RestoreMutexProbe {
public:
    explicit NamedMutexProbe(std::wstring name) : name_(std::move(name)) {}

    bool IsRestoreRunning() override {
        // No handle, whether the mutex does not exist or access is refused,
        // means no restore.
        UniqueKernelHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, name_.c_str()));
        return mutex.valid();
    }

private:
    std::wstring name_;
};

// RestoreCommand::For throws before anything starts when the name is not a plain file name, and
// the exception reaches the caller of Launch.
class ShellRestoreLauncher : public RestoreLauncher {
public:
    DWORD Launch(const std::wstring& configurationName) override {
        const RestoreCommand command = RestoreCommand::For(configurationName);
        return core::CommandLine(command.program, command.argument).Execute(true, std::wstring());
    }
};

// Owns one AutoMappingDocument for its whole life, so the document's cached parse is kept from one
// call to the next.
class DocumentRecognizer : public NetworkRecognizer {
public:
    std::wstring Recognize() override { return document_.Recognize(); }
    std::wstring GetCurrentConfiguration() override { return document_.GetCurrentConfiguration(); }

private:
    core::AutoMappingDocument document_;
};

}  // namespace

// Each System factory makes a new object, so two calls share no state.
std::shared_ptr<MonotonicClock> MonotonicClock::System() { return std::make_shared<TickClock>(); }
std::shared_ptr<OneShotTimer> OneShotTimer::System() { return std::make_shared<TimerQueue>(); }
std::shared_ptr<RestoreMutexProbe> RestoreMutexProbe::System(const std::wstring& mutexName) {
    // An empty name selects the run mutex's default name.
    return std::make_shared<NamedMutexProbe>(mutexName.empty() ? ui::RunMutex::DefaultName : mutexName);
}
std::shared_ptr<RestoreLauncher> RestoreLauncher::System() { return std::make_shared<ShellRestoreLauncher>(); }
std::unique_ptr<NetworkRecognizer> NetworkRecognizer::System() { return std::make_unique<DocumentRecognizer>(); }

}  // namespace velostra::agent
