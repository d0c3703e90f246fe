/*
 * Tests RecognitionScheduler with a Timeline that serves as both clock and one-shot timers, a
 * ScriptedRecognizer, and a Recorder. The recognizer's answer, failure and blocking are set per
 * test. The Recorder plays status view, restore launcher and restore-mutex probe. Every action
 * goes into a Journal stamped with its time relative to the start. Tests move time with At, which
 * fires due timers synchronously on the calling thread, then compare journal lines and timer
 * counts. The shutdown and mutex tests use the system's clock and timers, and the mutex test uses
 * a named mutex.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AgentTestSupport.h"
#include "ErrorLogTail.h"
#include "MutexHolder.h"
#include "agent/RecognitionScheduler.h"
#include "foundation/Exception.h"
#include "foundation/UniqueHandle.h"

namespace velostra::test {
namespace {

using agent::RecognitionScheduler;

// Time as the test moves it, with the one-shot timers that run on it: a
// timer fires on the thread that moves time past its due time.
class Timeline : public agent::MonotonicClock, public agent::OneShotTimer {
public:
    // NowMs reads under the lock because timer callbacks and the test's threads can read it
    // together.
    ULONGLONG NowMs() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return now_;
    }
    // Schedules at now plus dueMs under a rising id, which doubles as the handle. It remembers the
    // timer for FireLast and records the absolute due time in started.
    Handle Start(DWORD dueMs, WAITORTIMERCALLBACK callback, void* context) override {
        std::lock_guard<std::mutex> guard(mutex_);
        timers_[next_] = {now_ + dueMs, callback, context};
        last_ = timers_[next_];
        started.push_back(now_ + dueMs);
        return reinterpret_cast<Handle>(next_++);
    }
    // Counts every call, even for a handle already fired or unknown.
    void Cancel(Handle timer) override {
        std::lock_guard<std::mutex> guard(mutex_);
        timers_.erase(reinterpret_cast<intptr_t>(timer));
        ++cancelled;
    }
    // There is nothing to wait for, since callbacks run only inside AdvanceTo or FireLast on the
    // test's thread.
    void Drain() override {}

    // Moves time without firing timers. The restore launch and the scheduler's pause use it, so
    // time spent inside a callback shows in the journal.
    void Pass(ULONGLONG ms) {
        std::lock_guard<std::mutex> guard(mutex_);
        now_ += ms;
    }
    // Moves time to t, firing every timer due by then in due order.
    void AdvanceTo(ULONGLONG t) {
        // Each round picks the earliest timer due by t and moves time to its due time. It marks
        // the timer fired, then calls it after releasing the lock. That way a callback can Start,
        // Cancel or read the clock without deadlock, and timers it starts within t also fire.
        for (;;) {
            Timer due{};
            {
                std::lock_guard<std::mutex> guard(mutex_);
                auto first = timers_.end();
                for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                    if (it->second.due <= t && (first == timers_.end() || it->second.due < first->second.due)) {
                        first = it;
                    }
                }
                if (first == timers_.end()) {
                    // Time never moves backwards, because a callback's Pass may already have taken
                    // now past t. For example, a restore ending at 38500 stays there after
                    // At(7000).
                    now_ = t > now_ ? t : now_;
                    return;
                }
                due = first->second;
                now_ = due.due > now_ ? due.due : now_;
                // A fired timer stays known until its owner deletes it.
                first->second.due = ~0ULL;
            }
            // Runs outside the lock with TimerOrWaitFired set to TRUE.
            due.callback(due.context, TRUE);
        }
    }
    // The last timer's callback, as if it had been on its way already when
    // its timer was cancelled.
    void FireLast() {
        Timer last{};
        {
            std::lock_guard<std::mutex> guard(mutex_);
            last = last_;
        }
        last.callback(last.context, TRUE);
    }
    // Counts only timers neither fired nor cancelled.
    size_t Pending() {
        std::lock_guard<std::mutex> guard(mutex_);
        size_t pending = 0;
        for (const auto& entry : timers_) {
            pending += entry.second.due != ~0ULL ? 1 : 0;
        }
        return pending;
    }

    std::vector<ULONGLONG> started;
    int cancelled = 0;

private:
    struct Timer {
        ULONGLONG due;
        WAITORTIMERCALLBACK callback;
        void* context;
    };
    std::mutex mutex_;
    // Time starts at 1000000. Journal subtracts this offset and At adds it, so journal times read
    // from 0.
    ULONGLONG now_ = 1000000;
    intptr_t next_ = 1;
    std::map<intptr_t, Timer> timers_;
    Timer last_{};
};

// Everything the recognition did, with the time it happened.
struct Journal {
    std::mutex mutex;
    std::vector<std::wstring> lines;
    std::shared_ptr<Timeline> timeline;

    void Add(const std::wstring& line) {
        std::lock_guard<std::mutex> guard(mutex);
        // Stamps each line with its time relative to the start, as in "recognize@7000".
        lines.push_back(line + L"@" + std::to_wstring(timeline->NowMs() - 1000000));
    }
    std::vector<std::wstring> Lines() {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }
};

class ScriptedRecognizer : public agent::NetworkRecognizer {
public:
    explicit ScriptedRecognizer(Journal& journal) : journal_(journal) {}
    // Records the run and signals entered. It then blocks on release for up to 30 s when set, and
    // either throws a RuntimeException or returns the scripted answer.
    std::wstring Recognize() override {
        journal_.Add(L"recognize");
        ++runs;
        if (entered) {
            ::SetEvent(entered);
        }
        if (release) {
            ::WaitForSingleObject(release, 30000);
        }
        if (fail) {
            throw RuntimeException(L"Scripted::Recognize", L"ReadInterfaceTable", ERROR_NOT_READY);
        }
        return answer;
    }
    std::wstring GetCurrentConfiguration() override { return L"Home"; }

    std::wstring answer;
    bool fail = false;
    std::atomic<int> runs{0};
    HANDLE entered = nullptr;
    HANDLE release = nullptr;

private:
    Journal& journal_;
};

class Recorder : public agent::AgentStatusView, public agent::RestoreLauncher, public agent::RestoreMutexProbe {
public:
    Recorder(Journal& journal, Timeline& timeline) : journal_(journal), timeline_(timeline) {}
    void ShowRestoring(const std::wstring& name) override { journal_.Add(L"balloon " + name); }
    void RefreshStatus() override { journal_.Add(L"refresh"); }
    // The restore takes restoreMs of test time (30000 by default) between its start and end lines.
    DWORD Launch(const std::wstring& name) override {
        journal_.Add(L"restore " + name);
        timeline_.Pass(restoreMs);
        journal_.Add(L"restore ended");
        return 0;
    }
    bool IsRestoreRunning() override { return restoreRunning; }

    ULONGLONG restoreMs = 30000;
    std::atomic<bool> restoreRunning{false};

private:
    Journal& journal_;
    Timeline& timeline_;
};

class RecognitionSchedulerTest : public ::testing::Test {
protected:
    // The timeline serves as clock and timer, the recorder as mutex probe and launcher, and the
    // scheduler's pause only advances test time. The recognizer's raw pointer is kept before
    // ownership moves into the scheduler.
    RecognitionSchedulerTest() {
        AgentProgramDir();
        journal.timeline = timeline;
        auto owned = std::make_unique<ScriptedRecognizer>(journal);
        recognizer = owned.get();
        RecognitionScheduler::Seams seams;
        seams.clock = timeline;
        seams.timer = timeline;
        seams.restoreMutex = recorder;
        seams.launcher = recorder;
        seams.pause = [this](DWORD ms) { timeline->Pass(ms); };
        scheduler = std::make_unique<RecognitionScheduler>(std::move(owned), seams);
        scheduler->SetView(recorder.get());
    }

    // Time relative to the start.
    void At(ULONGLONG t) { timeline->AdvanceTo(1000000 + t); }

    std::shared_ptr<Timeline> timeline = std::make_shared<Timeline>();
    Journal journal;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>(journal, *timeline);
    ScriptedRecognizer* recognizer = nullptr;
    std::unique_ptr<RecognitionScheduler> scheduler;
};

using Lines = std::vector<std::wstring>;

// Five changes in 3 s: each later change cancels the pending timer, giving 4 cancels and 1
// pending. The last change is at 3000, so the run comes at 3000 + 7000 = 10000, not at 9999.
TEST_F(RecognitionSchedulerTest, ABurstOfChangesGivesOneRunSevenSecondsAfterTheLast) {
    for (ULONGLONG t : {0, 600, 1300, 2200, 3000}) {
        At(t);
        scheduler->OnNetworkChange();
    }
    EXPECT_EQ(4, timeline->cancelled);
    EXPECT_EQ(1u, timeline->Pending());
    At(9999);
    EXPECT_EQ(0, recognizer->runs);
    At(20000);
    EXPECT_EQ((Lines{L"recognize@10000", L"refresh@10000"}), journal.Lines());
}

// The run at 7000 shows the balloon and launches the restore 1500 ms later, at 8500. The restore
// lasts 30000 until 38500, then the status refreshes. Changes within 120000 ms of that end start
// no timer, so 158499 is ignored and 158500 is taken.
TEST_F(RecognitionSchedulerTest, ARestoreAnnouncesItselfPausesRunsToItsEndAndKeepsAQuietPeriod) {
    recognizer->answer = L"Office";
    scheduler->OnNetworkChange();
    At(7000);
    // The restore took 30 s: it ended at 38500.
    EXPECT_EQ((Lines{L"recognize@7000", L"balloon Office@7000", L"restore Office@8500", L"restore ended@38500",
                     L"refresh@38500"}),
              journal.Lines());

    At(38500 + 119999);
    scheduler->OnNetworkChange();
    EXPECT_EQ(0u, timeline->Pending()) << "a change inside the quiet period";
    At(38500 + 120000);
    scheduler->OnNetworkChange();
    EXPECT_EQ(1u, timeline->Pending()) << "the first change after it";
}

// A change while the mutex is held starts no timer. Next, a change at 60000 schedules a run for
// 67000, but the mutex is held when it fires, so only a refresh is journalled.
TEST_F(RecognitionSchedulerTest, ChangesWhileARestoreHoldsTheMutexAreDropped) {
    recorder->restoreRunning = true;
    scheduler->OnNetworkChange();
    At(60000);
    EXPECT_EQ(0u, timeline->started.size());

    // A run whose timer fires while a restore started meanwhile only
    // refreshes the status.
    recorder->restoreRunning = false;
    scheduler->OnNetworkChange();
    recorder->restoreRunning = true;
    At(70000);
    EXPECT_EQ((Lines{L"refresh@67000"}), journal.Lines());
}

// The menu runs at time 0 despite the held mutex and cancels the pending timer. Shutdown joins
// that run, whose restore spans 1500 to 31500. Nothing runs at 60000, so runs stays 1.
TEST_F(RecognitionSchedulerTest, TheMenuRecognisesAtOnceCancelsThePendingRunAndIgnoresTheMutex) {
    recognizer->answer = L"Office";
    scheduler->OnNetworkChange();
    recorder->restoreRunning = true;
    ASSERT_TRUE(scheduler->RecognizeNetwork());
    EXPECT_EQ(0u, timeline->Pending());
    scheduler->Shutdown();  // joins the menu's run
    EXPECT_EQ((Lines{L"recognize@0", L"balloon Office@0", L"restore Office@1500", L"restore ended@31500",
                     L"refresh@31500"}),
              journal.Lines());
    At(60000);
    EXPECT_EQ(1, recognizer->runs);
}

// entered is auto-reset and release is manual-reset, so one release lets every blocked run
// continue.
TEST_F(RecognitionSchedulerTest, TimerAndMenuNeverRunTogether) {
    UniqueKernelHandle entered(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    UniqueKernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    recognizer->entered = entered.get();
    recognizer->release = release.get();

    // The timer's run holds the recognition: the menu and changes are refused.
    scheduler->OnNetworkChange();
    // The timer fires on another thread, which then blocks inside Recognize until release is set.
    auto timerRun = std::async(std::launch::async, [this] { At(7000); });
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(entered.get(), 10000));
    EXPECT_FALSE(scheduler->RecognizeNetwork());
    scheduler->OnNetworkChange();
    EXPECT_EQ(0u, timeline->Pending());
    ::SetEvent(release.get());
    timerRun.get();
    EXPECT_EQ(1, recognizer->runs);

    // The menu's run holds it: a timer callback that was already on its way
    // when the menu cancelled its timer does nothing.
    ::ResetEvent(release.get());
    scheduler->OnNetworkChange();
    ASSERT_TRUE(scheduler->RecognizeNetwork());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(entered.get(), 10000));
    // Stands for a timer callback already in flight when the menu cancelled its timer. The run
    // count must stay 2.
    timeline->FireLast();
    EXPECT_EQ(2, recognizer->runs);
    ::SetEvent(release.get());
    scheduler->Shutdown();
    EXPECT_EQ(2, recognizer->runs);
}

// The recognizer throws, yet the status still refreshes at 7000 and the log names
// CagentApp::CheckNetworkLocation. A later change schedules a run again.
TEST_F(RecognitionSchedulerTest, AFailedRecognitionIsLoggedAndTheStatusStillRefreshed) {
    recognizer->fail = true;
    ErrorLogTail log;
    scheduler->OnNetworkChange();
    At(7000);
    EXPECT_EQ((Lines{L"recognize@7000", L"refresh@7000"}), journal.Lines());
    EXPECT_TRUE(log.Contains(L"CagentApp::CheckNetworkLocation")) << log.NewText();
    // The next change is taken again.
    scheduler->OnNetworkChange();
    EXPECT_EQ(1u, timeline->Pending());
}

// Uses the system's clock and timers with a 10 ms debounce; the timer callback blocks in
// Recognize. Shutdown must still be waiting after 300 ms, and must return only after
// recognitionDone is set. Afterwards, neither changes nor the menu start a run, checked after 100
// ms.
TEST(RecognitionSchedulerShutdown, WaitsForARunningTimerCallbackAndStartsNothingAfterwards) {
    AgentProgramDir();
    Journal journal;
    journal.timeline = std::make_shared<Timeline>();
    auto owned = std::make_unique<ScriptedRecognizer>(journal);
    ScriptedRecognizer* recognizer = owned.get();
    UniqueKernelHandle entered(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    UniqueKernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    recognizer->entered = entered.get();
    recognizer->release = release.get();
    auto recorder = std::make_shared<Recorder>(journal, *journal.timeline);

    RecognitionScheduler::Seams seams;  // the system's clock and timers
    seams.restoreMutex = recorder;
    seams.launcher = recorder;
    seams.debounceMs = 10;
    RecognitionScheduler scheduler(std::move(owned), seams);
    scheduler.OnNetworkChange();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(entered.get(), 10000));

    std::atomic<bool> recognitionDone{false};
    auto shutdown = std::async(std::launch::async, [&] {
        scheduler.Shutdown();
        return recognitionDone.load();
    });
    EXPECT_EQ(std::future_status::timeout, shutdown.wait_for(std::chrono::milliseconds(300)));
    recognitionDone = true;
    ::SetEvent(release.get());
    ASSERT_EQ(std::future_status::ready, shutdown.wait_for(std::chrono::seconds(20)));
    EXPECT_TRUE(shutdown.get()) << "Shutdown returned while the callback still ran";

    scheduler.OnNetworkChange();
    EXPECT_FALSE(scheduler.RecognizeNetwork());
    ::Sleep(100);
    EXPECT_EQ(1, recognizer->runs);
}

// The mutex name includes the process id, so parallel test processes do not collide. A scheduler
// wired to the system probe starts no timer while the holder keeps the mutex. After release it
// starts one, and once the holder's scope ends the probe reports false.
TEST(RestoreMutexProbe, SeesTheMutexOfAnotherProcessOnlyWhileItExists) {
    const std::wstring name = L"Global\\velostra-agent-test-" + std::to_wstring(::GetCurrentProcessId());
    auto probe = agent::RestoreMutexProbe::System(name);
    EXPECT_FALSE(probe->IsRestoreRunning());
    {
        MutexHolder holder(name, L"release");
        ASSERT_TRUE(holder.Holding());
        EXPECT_TRUE(probe->IsRestoreRunning());

        AgentProgramDir();
        Journal journal;
        journal.timeline = std::make_shared<Timeline>();
        auto timeline = journal.timeline;
        auto recorder = std::make_shared<Recorder>(journal, *timeline);
        RecognitionScheduler::Seams seams;
        seams.clock = timeline;
        seams.timer = timeline;
        seams.restoreMutex = probe;
        seams.launcher = recorder;
        RecognitionScheduler scheduler(std::make_unique<ScriptedRecognizer>(journal), seams);
        scheduler.OnNetworkChange();
        EXPECT_TRUE(timeline->started.empty()) << "a change while another process restores";
        holder.Release();
        ASSERT_TRUE(holder.Ended());
        scheduler.OnNetworkChange();
        EXPECT_EQ(1u, timeline->started.size());
        scheduler.Shutdown();
    }
    EXPECT_FALSE(probe->IsRestoreRunning());
}

}  // namespace
}  // namespace velostra::test
