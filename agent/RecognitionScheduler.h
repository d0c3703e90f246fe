#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "agent/AgentSeams.h"
#include "foundation/UniqueHandle.h"

namespace velostra::agent {

// When the agent looks at the network and what it does then. Bursts of
// network changes become one recognition a while after the last of them;
// changes are dropped while a restore holds the restore mutex, while a
// recognition runs and for a quiet period after a restore the agent started.
// A recognition that names a configuration announces it on the tray window,
// pauses, and runs the restore program to its end. One recognition runs at a
// time, whether the timer or the tray menu asked for it.
class RecognitionScheduler : public NetworkChangeListener {
public:
    static constexpr DWORD DebounceMs = 7000;
    static constexpr ULONGLONG QuietPeriodMs = 120000;
    static constexpr DWORD BalloonPauseMs = 1500;

    struct Seams {
        std::shared_ptr<MonotonicClock> clock;
        std::shared_ptr<OneShotTimer> timer;
        std::shared_ptr<RestoreMutexProbe> restoreMutex;
        std::shared_ptr<RestoreLauncher> launcher;
        // The pause between the announcement and the restore; Sleep when empty.
        std::function<void(DWORD)> pause;
        DWORD debounceMs = DebounceMs;
    };

    // Null seams: the system's.
    RecognitionScheduler(std::unique_ptr<NetworkRecognizer> recognizer, Seams seams);
    ~RecognitionScheduler() override;
    RecognitionScheduler(const RecognitionScheduler&) = delete;
    RecognitionScheduler& operator=(const RecognitionScheduler&) = delete;

    // The window the recognition reports to; set before any change arrives.
    void SetView(AgentStatusView* view);

    // Any thread; never blocks for long.
    void OnNetworkChange() override;
    // The tray menu's command: a recognition at once on a thread of its own,
    // also while a restore runs. False when a recognition is already running.
    bool RecognizeNetwork();
    // For the tray window's status.
    std::wstring GetCurrentConfiguration();

    // No recognition starts any more; returns once none runs.
    void Shutdown();

private:
    static void CALLBACK TimerCallback(void* context, BOOLEAN fired);
    static unsigned __stdcall MenuThread(void* context);

    void OnRecognitionTimer();
    // Under lock_.
    void StartRecognitionTimer();
    void CancelPendingTimer();
    bool ClaimBusy();
    void ReleaseBusy();
    void CheckNetworkLocation(bool testRestoreMutex);
    DWORD Restore(const std::wstring& name);

    std::unique_ptr<NetworkRecognizer> recognizer_;
    Seams seams_;
    AgentStatusView* view_ = nullptr;

    // Guards everything below up to documentLock_.
    std::mutex lock_;
    bool busy_ = false;
    bool closing_ = false;
    OneShotTimer::Handle pendingTimer_ = nullptr;
    // When the last restore the agent started ended.
    std::optional<ULONGLONG> lastRestoreEnd_;
    UniqueKernelHandle menuThread_;

    // The recognizer's document is read by the recognition and the window;
    // never held across a message to the window or a wait.
    std::mutex documentLock_;
};

}  // namespace velostra::agent
