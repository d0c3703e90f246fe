/*
 * Tests ProcessorThreadRun and CProcessorThread with ScriptedAdapter items. RecordingObserver
 * turns each observer call into text, so the order of start, item begin and end, and finish or
 * stopped can be compared as one list. MakeRun gives each run a scratch folder and a mutex name
 * unique to this process, with a 2 s wait. ExpectMutexFree then checks that the mutex can be taken
 * at once. The tests cover the run's apartment, foreign exceptions that stop the run, a bounded
 * Join, and CProcessorThreadObserver's messages to a window.
 */
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <comdef.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErrorLogTail.h"
#include "ScriptedAdapter.h"
#include "TestPaths.h"
#include "engine/CProcessorThread.h"
#include "processor/CProcessorThreadObserver.h"
#include "processor/ProcessorThreadRun.h"

namespace velostra::ui::processor {
namespace {

class RecordingObserver : public IProcessThreadObserver {
public:
    void OnStart() override { events.push_back(L"start"); }
    // false is recorded as "stopped", which is how the tests recognise a run that did not
    // complete.
    void OnFinish(bool succeeded) override { events.push_back(succeeded ? L"finish" : L"stopped"); }
    void OnWorkerStart(WorkerAdapter* adapter) override { events.push_back(L"begin " + adapter->GetName()); }
    void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) override {
        // The number is the item's result, so "end One 1" means One returned 1.
        events.push_back(L"end " + adapter->GetName() + L" " + std::to_wstring(result));
    }
    std::vector<std::wstring> events;
};

class ProcessorThreadRunTest : public testing::Test {
protected:
    std::unique_ptr<CProcessorThread> MakeRun() {
        auto run = std::make_unique<CProcessorThread>(test::ScratchDir(L"processor-run") + L"\\");
        run->SetMutexName(mutexName_);
        run->SetMutexTimeout(2000);
        return run;
    }
    // After the run, the mutex is free and was given back, not abandoned.
    void ExpectMutexFree() {
        HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName_.c_str());
        ASSERT_NE(mutex, nullptr);
        // A held mutex would time out, and an abandoned one would give WAIT_ABANDONED; either way
        // this check fails.
        EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }

    // The process id in the name keeps parallel test processes from sharing the mutex.
    std::wstring mutexName_ = L"Local\\velostra-processor-test-" + std::to_wstring(::GetCurrentProcessId());
};

TEST_F(ProcessorThreadRunTest, RunsEveryItemInASingleThreadedApartmentAndIsJoined) {
    auto thread = MakeRun();
    HRESULT apartment = E_FAIL;
    thread->AppendAdapter(std::make_unique<test::ScriptedAdapter>(L"One", [&](WorkerReportDocument&) {
        // Already initialised as single-threaded on this thread: S_FALSE.
        apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(apartment)) {
            ::CoUninitialize();
        }
        return 1;
    }));
    thread->AppendAdapter(std::make_unique<test::ScriptedAdapter>(L"Two", 0));
    ProcessorThreadRun run(std::move(thread));
    RecordingObserver observer;
    run.Start(observer, nullptr);
    // The 10 s bound stops a hung run from blocking the suite; Join returns false on a time-out.
    ASSERT_TRUE(run.Join(10000));
    EXPECT_EQ(observer.events, (std::vector<std::wstring>{L"start", L"begin One", L"end One 1", L"begin Two",
                                                          L"end Two 0", L"finish"}));
    EXPECT_EQ(apartment, S_FALSE);
    ExpectMutexFree();
}

// An error of another family than ours that leaves an item ends the run; the
// log says which error it was.
TEST_F(ProcessorThreadRunTest, AForeignErrorStillEndsTheRunAndFreesTheMutex) {
    const struct {
        const char* name;
        std::function<void()> raise;
        std::wstring logged;
    } cases[] = {
        {"COM error", [] { throw _com_error(E_OUTOFMEMORY); },
         L"ProcessorThreadRun::Run: COM error occured. [HRESULT:" + std::to_wstring(static_cast<int>(E_OUTOFMEMORY)) +
             L"]"},
        {"standard exception", [] { throw std::runtime_error("not ours"); },
         L"ProcessorThreadRun::Run: Exception occured. [not ours]"},
        {"anything else", [] { throw 42; }, L"ProcessorThreadRun::Run: unexpected exception."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto thread = MakeRun();
        // Broken throws before returning, so Never is never begun and the observer sees stopped
        // right after it.
        thread->AppendAdapter(std::make_unique<test::ScriptedAdapter>(L"Broken", [&](WorkerReportDocument&) -> WorkerResult {
            c.raise();
            return 1;
        }));
        thread->AppendAdapter(std::make_unique<test::ScriptedAdapter>(L"Never", 1));
        ProcessorThreadRun run(std::move(thread));
        RecordingObserver observer;
        const test::ErrorLogTail log;
        run.Start(observer, nullptr);
        ASSERT_TRUE(run.Join(10000));
        EXPECT_EQ(observer.events, (std::vector<std::wstring>{L"start", L"begin Broken", L"stopped"}));
        // Each case logs exactly one entry, which names the kind of exception.
        EXPECT_EQ(log.Entries(), std::vector<std::wstring>{c.logged});
        ExpectMutexFree();
    }
}

TEST_F(ProcessorThreadRunTest, TheJoinIsBoundedWhileTheRunStillWorks) {
    auto thread = MakeRun();
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread->AppendAdapter(std::make_unique<test::ScriptedAdapter>(L"Slow", [&](WorkerReportDocument&) {
        ::WaitForSingleObject(release, 10000);
        return 1;
    }));
    ProcessorThreadRun run(std::move(thread));
    RecordingObserver observer;
    // With no thread started yet, Join returns true at once.
    EXPECT_TRUE(run.Join(0));  // nothing started yet
    run.Start(observer, nullptr);
    // Slow is still waiting on release, so a 50 ms join times out without ending the run.
    EXPECT_FALSE(run.Join(50));
    ::SetEvent(release);
    // After release, Slow returns 1 and the run reaches finish.
    EXPECT_TRUE(run.Join(10000));
    EXPECT_EQ(observer.events.back(), L"finish");
    ::CloseHandle(release);
    ExpectMutexFree();
}

// The restore dialog's side: each step arrives as a message sent to its
// window while the run waits for the answer.
TEST_F(ProcessorThreadRunTest, TheDialogObserverSendsEachStepToTheWindow) {
    struct Seen {
        UINT message;
        WPARAM wParam;
        LPARAM value;
        bool sentFromRun;
    };
    // Static so that the captureless window procedure, which must convert to a plain function
    // pointer, can reach it; it is cleared so that repeated runs start empty.
    static std::vector<Seen> seen;
    seen.clear();
    WNDCLASSW windowClass{};
    windowClass.lpszClassName = L"VelostraRestoreRunTestWindow";
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message >= WM_APP + 1 && message <= WM_APP + 4) {
            // WM_APP + 3 carries a pointer to the result, read here while the sender still waits;
            // the other messages carry the value itself.
            LPARAM value = message == WM_APP + 3 ? *reinterpret_cast<WorkerResult*>(lParam) : lParam;
            seen.push_back({message, wParam, value, ::InSendMessage() != FALSE});
            // The last step ends the message loop below.
            if (message == WM_APP + 4) {
                ::PostQuitMessage(0);
            }
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    };
    ::RegisterClassW(&windowClass);
    // A message-only window is never shown, but it receives the messages sent to it on this
    // thread.
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                    nullptr);
    ASSERT_NE(window, nullptr);
    CProcessorThreadObserver observer;
    observer.hwnd = window;
    WorkerAdapter* item = nullptr;
    {
        // The run lives in this block so it is destroyed before the window.
        auto run = MakeRun();
        run->AppendAdapter(std::make_unique<test::ScriptedAdapter>(L"Domain", 2));
        item = run->GetAdapters().front().get();
        // The steps are sent from the run's thread, so they are delivered only while this thread
        // pumps in GetMessageW.
        run->Start(&observer, true, nullptr);
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::DispatchMessageW(&message);
        }
    }
    ::DestroyWindow(window);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_APP + 1));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_APP + 2));
    EXPECT_EQ(seen[1].wParam, reinterpret_cast<WPARAM>(item));
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_APP + 3));
    EXPECT_EQ(seen[2].value, 2);
    EXPECT_EQ(seen[3].message, static_cast<UINT>(WM_APP + 4));
    // The last step carries 1 for a run that completed.
    EXPECT_EQ(seen[3].value, 1);
    for (const Seen& s : seen) {
        // Each step was sent, not posted, so the run waited for every answer.
        EXPECT_TRUE(s.sentFromRun);
    }
}

}  // namespace
}  // namespace velostra::ui::processor
