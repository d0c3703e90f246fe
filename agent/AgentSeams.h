#pragma once
#include <windows.h>

#include <memory>
#include <string>

namespace velostra::agent {

// A clock that only moves forward, in milliseconds: setting the calendar
// clock back must not stretch a pause by hours.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual ULONGLONG NowMs() = 0;

    static std::shared_ptr<MonotonicClock> System();
};

// One-shot timers on pool threads.
class OneShotTimer {
public:
    using Handle = HANDLE;

    virtual ~OneShotTimer() = default;
    // Calls callback(context, TRUE) once after dueMs; null when the timer
    // could not be made.
    virtual Handle Start(DWORD dueMs, WAITORTIMERCALLBACK callback, void* context) = 0;
    // Cancels a timer without waiting for a callback that is already running.
    virtual void Cancel(Handle timer) = 0;
    // Cancels every timer and returns once no callback runs any more; no
    // timer starts afterwards.
    virtual void Drain() = 0;

    static std::shared_ptr<OneShotTimer> System();
};

// Whether a restore run holds the system-wide restore mutex right now.
class RestoreMutexProbe {
public:
    virtual ~RestoreMutexProbe() = default;
    virtual bool IsRestoreRunning() = 0;

    // Opens the mutex of that name; empty: the restore program's own.
    static std::shared_ptr<RestoreMutexProbe> System(const std::wstring& mutexName = std::wstring());
};

// Starts the restore program on a saved configuration and waits for its end.
class RestoreLauncher {
public:
    virtual ~RestoreLauncher() = default;
    // The restore program's exit code; throws when it cannot be started.
    virtual DWORD Launch(const std::wstring& configurationName) = 0;

    static std::shared_ptr<RestoreLauncher> System();
};

// The agent's reading of agent.xml against the live network.
class NetworkRecognizer {
public:
    virtual ~NetworkRecognizer() = default;
    // The configuration to restore, or empty.
    virtual std::wstring Recognize() = 0;
    virtual std::wstring GetCurrentConfiguration() = 0;

    static std::unique_ptr<NetworkRecognizer> System();
};

// The tray window as the recognition reaches it; both calls return once the
// window has handled them.
class AgentStatusView {
public:
    virtual ~AgentStatusView() = default;
    // Announces that the named configuration is about to be restored.
    virtual void ShowRestoring(const std::wstring& configurationName) = 0;
    virtual void RefreshStatus() = 0;
};

// Anything that learns of a network change.
class NetworkChangeListener {
public:
    virtual ~NetworkChangeListener() = default;
    virtual void OnNetworkChange() = 0;
};

}  // namespace velostra::agent
