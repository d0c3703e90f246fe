#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScriptedAdapter.h"
#include "TestPaths.h"
#include "engine/CProcessorThread.h"
#include "processor/ProcessorThreadRun.h"

namespace velostra::ui::processor {
namespace {

class RecordingObserver : public IProcessThreadObserver {
public:
    void OnStart() override { events.push_back(L"start"); }
    void OnFinish(bool succeeded) override { events.push_back(succeeded ? L"finish" : L"stopped"); }
    void OnWorkerStart(WorkerAdapter* adapter) override { events.push_back(L"begin " + adapter->GetName()); }
    void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) override {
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
        EXPECT_EQ(::WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }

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
    ASSERT_TRUE(run.Join(10000));
    EXPECT_EQ(observer.events, (std::vector<std::wstring>{L"start", L"begin One", L"end One 1", L"begin Two",
                                                          L"end Two 0", L"finish"}));
    EXPECT_EQ(apartment, S_FALSE);
    ExpectMutexFree();
}

TEST_F(ProcessorThreadRunTest, AForeignErrorStillEndsTheRunAndFreesTheMutex) {
    auto thread = MakeRun();
    thread->AppendAdapter(std::make_unique<test::ScriptedAdapter>(
        L"Broken", [](WorkerReportDocument&) -> WorkerResult { throw std::runtime_error("not ours"); }));
    thread->AppendAdapter(std::make_unique<test::ScriptedAdapter>(L"Never", 1));
    ProcessorThreadRun run(std::move(thread));
    RecordingObserver observer;
    run.Start(observer, nullptr);
    ASSERT_TRUE(run.Join(10000));
    ASSERT_FALSE(observer.events.empty());
    EXPECT_EQ(observer.events.front(), L"start");
    EXPECT_EQ(observer.events.back(), L"stopped");
    for (const std::wstring& event : observer.events) {
        EXPECT_NE(event, L"begin Never");
    }
    ExpectMutexFree();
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
    EXPECT_TRUE(run.Join(0));  // nothing started yet
    run.Start(observer, nullptr);
    EXPECT_FALSE(run.Join(50));
    ::SetEvent(release);
    EXPECT_TRUE(run.Join(10000));
    EXPECT_EQ(observer.events.back(), L"finish");
    ::CloseHandle(release);
    ExpectMutexFree();
}

}  // namespace
}  // namespace velostra::ui::processor
