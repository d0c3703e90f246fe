/*
 * Turns network changes into at most one recognition run at a time. OnNetworkChange restarts a
 * one-shot debounce timer whose callback runs the check on a pool thread, while RecognizeNetwork
 * runs it on its own thread. Both claim busy_ under lock_ first and release it afterwards, and
 * closing_, set by Shutdown, refuses any new run. documentLock_ keeps a run's Recognize and the
 * window's GetCurrentConfiguration from overlapping.
 */
#include "agent/RecognitionScheduler.h"

#include <objbase.h>
#include <process.h>

#include <clocale>

#include "agent/WaitServingMessages.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/ErrorLog.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"

namespace velostra::agent {

namespace {

const wchar_t kCheckWhere[] = L"CagentApp::CheckNetworkLocation";
const wchar_t kUnexpected[] = L"Unexpected Exception";

}  // namespace

RecognitionScheduler::RecognitionScheduler(std::unique_ptr<NetworkRecognizer> recognizer, Seams seams)
    : recognizer_(recognizer ? std::move(recognizer) : NetworkRecognizer::System()), seams_(std::move(seams)) {
    if (!seams_.clock) {
        seams_.clock = MonotonicClock::System();
    }
    if (!seams_.timer) {
        seams_.timer = OneShotTimer::System();
    }
    if (!seams_.restoreMutex) {
        seams_.restoreMutex = RestoreMutexProbe::System();
    }
    if (!seams_.launcher) {
        seams_.launcher = RestoreLauncher::System();
    }
    if (!seams_.pause) {
        seams_.pause = [](DWORD ms) { ::Sleep(ms); };
    }
}

RecognitionScheduler::~RecognitionScheduler() { Shutdown(); }

void RecognitionScheduler::SetView(AgentStatusView* view) {
    std::lock_guard<std::mutex> guard(lock_);
    view_ = view;
}

// Called from the sources' threads. A change is dropped while a restore holds the restore mutex,
// during a run or shutdown, or within QuietPeriodMs after the last restore ended. Any other change
// restarts the debounce, so changes closer together than debounceMs lead to one run, debounceMs
// after the last.
void RecognitionScheduler::OnNetworkChange() {
    if (seams_.restoreMutex->IsRestoreRunning()) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (busy_ || closing_) {
        return;
    }
    if (lastRestoreEnd_ && seams_.clock->NowMs() < *lastRestoreEnd_ + QuietPeriodMs) {
        return;
    }
    StartRecognitionTimer();
}

// Callers hold lock_, which guards pendingTimer_.
void RecognitionScheduler::StartRecognitionTimer() {
    CancelPendingTimer();
    pendingTimer_ = seams_.timer->Start(seams_.debounceMs, &RecognitionScheduler::TimerCallback, this);
    if (pendingTimer_ == nullptr) {
        ErrorLog::WriteWithResult(L"CagentApp::StartRecognitionTimer", L"CreateTimerQueueTimer",
                                  static_cast<long>(::GetLastError()));
    }
}

void RecognitionScheduler::CancelPendingTimer() {
    if (pendingTimer_ != nullptr) {
        seams_.timer->Cancel(pendingTimer_);
        pendingTimer_ = nullptr;
    }
}

bool RecognitionScheduler::ClaimBusy() {
    std::lock_guard<std::mutex> guard(lock_);
    if (busy_ || closing_) {
        return false;
    }
    busy_ = true;
    return true;
}

// Also drops the timer that started this run. Cancel does not wait for a running callback, so
// calling it from inside that callback cannot block on itself.
void RecognitionScheduler::ReleaseBusy() {
    std::lock_guard<std::mutex> guard(lock_);
    CancelPendingTimer();
    busy_ = false;
}

void CALLBACK RecognitionScheduler::TimerCallback(void* context, BOOLEAN) {
    static_cast<RecognitionScheduler*>(context)->OnRecognitionTimer();
}

// The automatic path passes true, so recognition is skipped while a restore holds the system-wide
// mutex. The thread gets the user's locale and a COM apartment for the run.
void RecognitionScheduler::OnRecognitionTimer() {
    if (!ClaimBusy()) {
        return;
    }
    std::setlocale(LC_ALL, "");
    {
        ComApartmentGuard apartment;
        apartment.Initialize(COINIT_APARTMENTTHREADED);
        CheckNetworkLocation(true);
    }
    ReleaseBusy();
}

// busy_ being false means any earlier menu thread has passed ReleaseBusy and takes lock_ no more,
// so this wait ends once that thread returns.
bool RecognitionScheduler::RecognizeNetwork() {
    std::lock_guard<std::mutex> guard(lock_);
    if (busy_ || closing_) {
        return false;
    }
    // A finished earlier run's thread.
    if (menuThread_) {
        ::WaitForSingleObject(menuThread_.get(), INFINITE);
    }
    CancelPendingTimer();
    busy_ = true;
    menuThread_.reset(reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &MenuThread, this, 0, nullptr)));
    if (!menuThread_) {
        ErrorLog::WriteWithResult(L"CagentApp::RecognizeNetwork", L"_beginthreadex", static_cast<long>(errno));
        // A thread that never started must not leave busy_ set, or every later run would be
        // refused.
        busy_ = false;
        return false;
    }
    return true;
}

unsigned __stdcall RecognitionScheduler::MenuThread(void* context) {
    auto* self = static_cast<RecognitionScheduler*>(context);
    std::setlocale(LC_ALL, "");
    {
        ComApartmentGuard apartment;
        apartment.Initialize(COINIT_APARTMENTTHREADED);
        // A run the user asked for skips the restore-mutex test.
        self->CheckNetworkLocation(false);
    }
    self->ReleaseBusy();
    return 0;
}

// view_ is copied under lock_ and used unlocked, because its calls wait for the window thread.
// RefreshStatus still comes last when recognition or restore throws.
void RecognitionScheduler::CheckNetworkLocation(bool testRestoreMutex) {
    AgentStatusView* view = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        view = view_;
    }
    try {
        if (!testRestoreMutex || !seams_.restoreMutex->IsRestoreRunning()) {
            std::wstring name;
            {
                std::lock_guard<std::mutex> document(documentLock_);
                name = recognizer_->Recognize();
            }
            if (!name.empty()) {
                if (view != nullptr) {
                    view->ShowRestoring(name);
                }
                // The pause sits between announcing the restore and launching it, so the balloon
                // is up before the restore program starts.
                seams_.pause(BalloonPauseMs);
                Restore(name);
            }
        }
    } catch (const Exception& e) {
        ErrorLog::Write(kCheckWhere, e.GetMessageText());
    } catch (...) {
        ErrorLog::Write(kCheckWhere, kUnexpected);
    }
    if (view != nullptr) {
        view->RefreshStatus();
    }
}

// Returns the restore program's exit code, or 0xFFFFFFFF when the launch throws. The end time is
// stamped either way, which starts the quiet period that OnNetworkChange checks.
DWORD RecognitionScheduler::Restore(const std::wstring& name) {
    DWORD exitCode = static_cast<DWORD>(-1);
    const std::wstring where = FormatPrintf(L"CagentApp::Restore(%s)", name.c_str());
    try {
        exitCode = seams_.launcher->Launch(name);
    } catch (const Exception& e) {
        ErrorLog::Write(where, e.GetMessageText());
    } catch (...) {
        ErrorLog::Write(where, kUnexpected);
    }
    std::lock_guard<std::mutex> guard(lock_);
    lastRestoreEnd_ = seams_.clock->NowMs();
    return exitCode;
}

std::wstring RecognitionScheduler::GetCurrentConfiguration() {
    std::lock_guard<std::mutex> document(documentLock_);
    return recognizer_->GetCurrentConfiguration();
}

// Runs only once, because closing_ then refuses new runs. The pending timer is only forgotten,
// since Drain cancels every timer and waits out running callbacks. The menu thread's handle is
// taken under lock_ and waited on outside it.
void RecognitionScheduler::Shutdown() {
    UniqueKernelHandle menuThread;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closing_) {
            return;
        }
        closing_ = true;
        pendingTimer_ = nullptr;
        menuThread = std::move(menuThread_);
    }
    seams_.timer->Drain();
    if (menuThread) {
        WaitServingMessages(menuThread.get());
    }
}

}  // namespace velostra::agent
