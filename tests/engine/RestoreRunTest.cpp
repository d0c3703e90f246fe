// The restore run: what the observer hears for each kind of run, the
// agent.xml update after the network item, the run mutex against a second
// process, and which errors leave a run: none an asynchronous one, and from
// a synchronous one only those of another family, with the mutex given back.
#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>
#include <comdef.h>
#include <sddl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ErrorLogTail.h"
#include "MutexHolder.h"
#include "TestPaths.h"
#include "engine/CProcessorThread.h"
#include "engine/NetworkInterfaceWorkerAdapter.h"
#include "engine/RunMutex.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

namespace velostra {
namespace {

using test::MutexHolder;
using ui::CProcessorThread;
using ui::WorkerAdapter;
using ui::WorkerReportDocument;
using ui::WorkerResult;

using Body = std::function<WorkerResult()>;

// Copies each wide character into one char, so the ASCII item names used here come through
// unchanged and compare against the narrow literals in the expected event lists.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// An item whose apply runs the given code. It keeps the process token, so
// the runs here never depend on the shell user.
class ScriptedItem : public WorkerAdapter {
public:
    // Only the second argument matters to these tests: it is the name the observer reports in its
    // begin: and end: words, as the table's expected lists show for Hosts, Domain, Desktop and
    // Proxy.
    ScriptedItem(const std::wstring& name, Body body) : WorkerAdapter(L"", name, L""), body_(std::move(body)) {}
    bool RequireAdministrator() const override { return true; }

protected:
    // Returns a fixed 1 for the read side, so the apply body is the only part that varies from
    // test to test.
    std::int32_t OnGetSystemConfiguration(WorkerReportDocument&) override { return 1; }
    // The body's return value appears in the end: word. A body that throws is handled by the run:
    // a NotFoundException gives end:Hosts=0 and the run goes on, while a _com_error or an int
    // stops it before any end: word.
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument&) override { return body_(); }

private:
    Body body_;
};

// The network-interface item with a scripted apply.
class ScriptedNetworkItem : public ui::NetworkInterfaceWorkerAdapter {
public:
    // The base gets nullptr. The item reports itself as Network Interface, and only its result of
    // 1 is followed by the agent.xml update callback.
    explicit ScriptedNetworkItem(Body body) : NetworkInterfaceWorkerAdapter(nullptr), body_(std::move(body)) {}

protected:
    WorkerResult OnSetSystemConfiguration(WorkerReportDocument&) override { return body_(); }

private:
    Body body_;
};

// Everything the run told its observer, one word each.
class RecordingObserver : public ui::IProcessThreadObserver {
public:
    void OnStart() override { Add("start"); }
    // The success flag shows up only here; every run that does not throw out of Start ends its
    // event list with one of these two words.
    void OnFinish(bool succeeded) override { Add(succeeded ? "finish:ok" : "finish:stopped"); }
    void OnWorkerStart(WorkerAdapter* adapter) override { Add("begin:" + Narrow(adapter->GetName())); }
    void OnWorkerEnd(WorkerAdapter* adapter, WorkerResult result) override {
        Add("end:" + Narrow(adapter->GetName()) + "=" + std::to_string(result));
        // Throwing after the end word is recorded shows that an observer failure stops the run:
        // the word is kept, and no later item begins.
        if (throwAtEnd) {
            throw std::runtime_error("observer failed");
        }
    }

    // events and threads grow in step, one entry per callback, so threads[i] is the thread that
    // produced events[i].
    std::vector<std::string> events;
    std::vector<DWORD> threads;
    bool throwAtEnd = false;

private:
    void Add(const std::string& event) {
        events.push_back(event);
        threads.push_back(::GetCurrentThreadId());
    }
};

using Events = std::vector<std::string>;

// A fresh run mutex name for a test, so a mutex abandoned or held by one test
// never reaches the next.
std::wstring MutexName(const wchar_t* test) { return std::wstring(L"Global\\velostra-processor-test-") + test; }

// The mutex is free: another thread takes and gives it back at once.
bool MutexIsFree(const std::wstring& name) {
    // The probe runs on a fresh thread because a Win32 mutex is recursive: a wait from a thread
    // that already owns it succeeds, so that thread would wrongly see the mutex as free.
    bool free = false;
    std::thread other([&] {
        // If the name opens nothing, the probe reports the mutex as not free.
        HANDLE mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
        if (mutex == nullptr) {
            return;
        }
        // A zero timeout makes this a poll, so WAIT_TIMEOUT means another thread or process owns
        // the mutex.
        const DWORD waited = ::WaitForSingleObject(mutex, 0);
        free = waited == WAIT_OBJECT_0;
        // An abandoned wait still hands ownership to this thread, so it is released too. It leaves
        // free false, so a run that died owning the mutex fails the check.
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            ::ReleaseMutex(mutex);
        }
        ::CloseHandle(mutex);
    });
    // The thread is joined before free is read, because the lambda writes free by reference.
    other.join();
    return free;
}

// One table row. build fills the run and may set an update callback that counts into updates.
// logged is text the error log must contain afterwards, or nullptr to skip that check.
// foreignError marks the rows that also run asynchronously and whose error escapes a synchronous
// Start.
struct RunCase {
    const char* name;
    std::function<void(CProcessorThread&, int& updates)> build;
    bool observerThrowsAtEnd;
    // What an asynchronous run reports; a synchronous one reports the same
    // but lets an error of another family leave Start instead of finishing.
    Events expected;
    const char* logged;
    bool foreignError = false;
};

Body Result(WorkerResult result) {
    return [result] { return result; };
}

// The return 1 is never reached when thrower throws, as every use here does; it only gives the
// lambda its WorkerResult type.
Body Throws(std::function<void()> thrower) {
    return [thrower]() -> WorkerResult {
        thrower();
        return 1;
    };
}

// updates is captured by reference, so it must outlive the run. Each table iteration declares it
// before the run and reads it after the run is destroyed.
CProcessorThread::AutoMappingUpdate CountingUpdate(int& updates) {
    return [&updates](const std::wstring&, core::NetworkInterfaceWorker*) { ++updates; };
}

// A synchronous run uses its caller's apartment, as the console's main
// thread provides it.
class RestoreRun : public ::testing::Test {
protected:
    // Requiring S_OK fails the test if the thread was already initialized (S_FALSE) or is in
    // another apartment kind, instead of running under different COM state.
    void SetUp() override { ASSERT_EQ(com_.Initialize(COINIT_APARTMENTTHREADED), S_OK); }

private:
    ComApartmentGuard com_;
};
using RestoreRunMutex = RestoreRun;

TEST_F(RestoreRun, ObserverHearsEachKindOfRun) {
    const RunCase cases[] = {
        {"every item done, network recorded",
         [](CProcessorThread& run, int& updates) {
             // Hosts and Domain surround the network item, so the update count of 1 comes from the
             // network result alone. Domain's result of 2 is passed through unchanged.
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Hosts", Result(1)));
             run.AppendAdapter(std::make_unique<ScriptedNetworkItem>(Result(1)));
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Domain", Result(2)));
             run.SetAutoMappingUpdate(CountingUpdate(updates));
         },
         false,
         {"start", "begin:Hosts", "end:Hosts=1", "begin:Network Interface", "end:Network Interface=1", "begin:Domain", "end:Domain=2", "finish:ok"},
         nullptr},
        {"a failing item does not stop the run",
         [](CProcessorThread& run, int& updates) {
             // NotFoundException is turned into a result of 0, and the next item still runs,
             // unlike the COM and unknown errors further down.
             run.AppendAdapter(std::make_unique<ScriptedItem>(
                 L"Hosts", Throws([] { throw NotFoundException(L"Test::Apply", L"hosts"); })));
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
             run.SetAutoMappingUpdate(CountingUpdate(updates));
         },
         false,
         {"start", "begin:Hosts", "end:Hosts=0", "begin:Desktop", "end:Desktop=1", "finish:ok"},
         nullptr},
        {"network item failed: nothing recorded, the run goes on",
         [](CProcessorThread& run, int& updates) {
             // A network result of 0 must leave updates at 0. The check below derives this from
             // the absence of end:Network Interface=1.
             run.AppendAdapter(std::make_unique<ScriptedNetworkItem>(Result(0)));
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
             run.SetAutoMappingUpdate(CountingUpdate(updates));
         },
         false,
         {"start", "begin:Network Interface", "end:Network Interface=0", "begin:Desktop", "end:Desktop=1", "finish:ok"},
         nullptr},
        {"agent.xml update failed: the run stops after the network item",
         [](CProcessorThread& run, int& updates) {
             run.AppendAdapter(std::make_unique<ScriptedNetworkItem>(Result(1)));
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
             // The callback counts before it throws, so updates is 1 even though the run stops.
             // InvalidFormatException is in the family the run logs itself, so even a synchronous
             // Start returns normally.
             run.SetAutoMappingUpdate([&updates](const std::wstring&, core::NetworkInterfaceWorker*) {
                 ++updates;
                 throw InvalidFormatException(L"DOMDocument::Load", L"agent.xml is damaged");
             });
         },
         false,
         {"start", "begin:Network Interface", "end:Network Interface=1", "finish:stopped"},
         "CProcessorThread::MainThreadProc: UpdateAutoMapping() failed. [DOMDocument::Load"},
        {"agent.xml update failed with a foreign error",
         [](CProcessorThread& run, int& updates) {
             run.AppendAdapter(std::make_unique<ScriptedNetworkItem>(Result(1)));
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
             // std::bad_alloc lies outside that family. Asynchronously it is logged and the run
             // stops; synchronously it leaves Start, and finish:stopped is dropped from the
             // expected list.
             run.SetAutoMappingUpdate([&updates](const std::wstring&, core::NetworkInterfaceWorker*) {
                 ++updates;
                 throw std::bad_alloc();
             });
         },
         false,
         {"start", "begin:Network Interface", "end:Network Interface=1", "finish:stopped"},
         "CProcessorThread::MainThreadProc: Exception occured.", true},
        {"an item's COM error stops the run",
         [](CProcessorThread& run, int&) {
             // The logged HRESULT is E_OUTOFMEMORY, 0x8007000E, printed as a signed 32-bit value:
             // 2147942414 minus 2^32 gives -2147024882. There is no end:Proxy word because the
             // error ends the run inside the item.
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Proxy", Throws([] { throw _com_error(E_OUTOFMEMORY); })));
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
         },
         false,
         {"start", "begin:Proxy", "finish:stopped"},
         "COM error occured. [HRESULT:-2147024882]", true},
        {"an item's error of no known family stops the run",
         [](CProcessorThread& run, int&) {
             // An int belongs to no exception class, so only a catch-all can see it.
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Proxy", Throws([] { throw 42; })));
         },
         false,
         {"start", "begin:Proxy", "finish:stopped"},
         "CProcessorThread::MainThreadProc: unexpected exception.", true},
        {"an observer that throws stops the run",
         [](CProcessorThread& run, int&) {
             // The observer throws at the first end word, so Desktop never begins, and the
             // observer's own message is the logged text.
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Hosts", Result(1)));
             run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
         },
         true,
         {"start", "begin:Hosts", "end:Hosts=1", "finish:stopped"},
         "observer failed", true},
    };
    // Every row shares one name, so a mutex left owned by one row would also fail the MutexIsFree
    // checks of the rows after it.
    const std::wstring name = MutexName(L"table");
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool async : {false, true}) {
            // Every row runs synchronously. Only foreignError rows are repeated asynchronously,
            // where nothing may escape and the full list, finish:stopped included, must appear.
            if (async && !c.foreignError) {
                continue;
            }
            SCOPED_TRACE(async ? "asynchronous" : "synchronous");
            int updates = 0;
            RecordingObserver observer;
            observer.throwAtEnd = c.observerThrowsAtEnd;
            // Created before the run, so the log checks see only what this iteration writes.
            test::ErrorLogTail log;
            bool thrown = false;
            {
                // The run lives in its own block, so its destructor finishes before any event is
                // checked. For an asynchronous run, that destructor waits for the run's thread.
                CProcessorThread run(test::ScratchDir(L"run-table") + L"\\");
                run.SetMutexName(name);
                c.build(run, updates);
                try {
                    run.Start(&observer, async, nullptr);
                } catch (...) {
                    thrown = true;
                }
            }
            // For example, the bad_alloc update row run synchronously has leaves true, so thrown
            // must be true and its list loses finish:stopped. Run asynchronously, leaves is false
            // and the full list is checked.
            const bool leaves = c.foreignError && !async;
            EXPECT_EQ(thrown, leaves);
            Events expected = c.expected;
            if (leaves) {
                expected.pop_back();
            }
            EXPECT_EQ(observer.events, expected);
            // Derived from the expected list, not the recorded one: a row that expects end:Network
            // Interface=1 must have called the update exactly once, even if the update then threw.
            const bool networkDone = std::find(c.expected.begin(), c.expected.end(), "end:Network Interface=1") != c.expected.end();
            EXPECT_EQ(updates, networkDone ? 1 : 0) << "agent.xml is updated after a successful network item only";
            if (leaves) {
                // An escaping error must not also be logged, so the log may have no new entries at
                // all.
                EXPECT_TRUE(log.Entries().empty()) << "the caller reports the error, not the run";
            } else if (c.logged != nullptr) {
                EXPECT_TRUE(log.Contains(ToWideString(c.logged))) << log.NewText();
            }
            // Checked after every run, thrown or not, so a synchronous Start that lets an error
            // out must still have given the mutex back.
            EXPECT_TRUE(MutexIsFree(name));
        }
    }
}

TEST_F(RestoreRun, ReleasesTheMutexForTheNextRun) {
    const std::wstring name = MutexName(L"next");
    for (int run = 0; run < 2; ++run) {
        RecordingObserver observer;
        CProcessorThread processor(test::ScratchDir(L"run-next") + L"\\");
        processor.SetMutexName(name);
        // A zero timeout leaves no time to wait, so each run finishes ok only if no other thread
        // or process holds the mutex when it starts.
        processor.SetMutexTimeout(0);
        processor.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
        processor.Start(&observer, false, nullptr);
        EXPECT_EQ(observer.events.back(), "finish:ok");
    }
}

TEST_F(RestoreRun, MutexAnyUserCanWaitOn) {
    const std::wstring name = MutexName(L"security");
    // The mutex is created through RunMutex::Open, so the DACL read below is the one that function
    // sets.
    ASSERT_NE(ui::RunMutex::Open(name), nullptr);
    // READ_CONTROL is the only right needed to read the DACL.
    UniqueKernelHandle reader(::OpenMutexW(READ_CONTROL, FALSE, name.c_str()));
    ASSERT_TRUE(reader);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_EQ(::GetSecurityInfo(reader.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &raw),
              static_cast<DWORD>(ERROR_SUCCESS));
    UniqueLocalMemory descriptor(raw);
    ASSERT_NE(dacl, nullptr) << "no DACL: the creator's default would lock other users out";
    PSID users = nullptr;
    // S-1-5-11 is the well-known Authenticated Users SID.
    ASSERT_TRUE(::ConvertStringSidToSidW(L"S-1-5-11", &users));
    UniqueLocalMemory usersOwner(users);
    ACCESS_MASK granted = 0;
    // The loop ORs together the masks of every allow ACE for that SID. Deny ACEs and other SIDs
    // are skipped, so granted counts allowed rights only.
    for (WORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, reinterpret_cast<void**>(&header)));
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
            // SidStart is the first DWORD of the SID stored inside the ACE, so its address is the
            // SID itself.
            if (::EqualSid(&ace->SidStart, users)) {
                granted |= ace->Mask;
            }
        }
    }
    // Both rights are needed: SYNCHRONIZE to wait for the mutex and MUTEX_MODIFY_STATE to release
    // it, the same pair MutexIsFree opens with.
    EXPECT_EQ(granted & (SYNCHRONIZE | MUTEX_MODIFY_STATE), static_cast<ACCESS_MASK>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
    EXPECT_EQ(granted & (WRITE_DAC | WRITE_OWNER), 0u) << "other users must not take the mutex over";
}


TEST_F(RestoreRunMutex, AnotherRestoreHoldingItStopsTheRunAfterTheLimit) {
    const std::wstring name = MutexName(L"held");
    MutexHolder holder(name, L"release");
    // The holder must own the mutex before the run starts, or the timeout would never be reached.
    ASSERT_TRUE(holder.Holding());
    RecordingObserver observer;
    test::ErrorLogTail log;
    {
        CProcessorThread run(test::ScratchDir(L"run-held") + L"\\");
        run.SetMutexName(name);
        // After 300 ms the wait returns WAIT_TIMEOUT, 258, which is logged as the wait's return
        // value. The run reports only start and finish:stopped.
        run.SetMutexTimeout(300);
        run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
        run.Start(&observer, false, nullptr);
    }
    EXPECT_EQ(observer.events, (Events{"start", "finish:stopped"}));
    EXPECT_TRUE(log.Contains(L"CProcessorThread::MainThreadProc: WaitForSingleObject() failed. [return:258]"))
        << log.NewText();
}

TEST_F(RestoreRunMutex, ARunThatWaitsRunsFullyOnceTheOtherEnds) {
    const std::wstring name = MutexName(L"waits");
    MutexHolder holder(name, L"release");
    ASSERT_TRUE(holder.Holding());
    RecordingObserver observer;
    CProcessorThread run(test::ScratchDir(L"run-waits") + L"\\");
    run.SetMutexName(name);
    run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", [&holder] {
        return WorkerResult(1);
    }));
    // Told to let go only once the run has announced itself and so waits.
    struct ReleasingObserver : RecordingObserver {
        MutexHolder* holder = nullptr;
        // Because OnStart comes before the wait, releasing here lets this synchronous run, with
        // its default timeout, go on and run the Desktop item.
        void OnStart() override {
            RecordingObserver::OnStart();
            holder->Release();
        }
    } releasing;
    releasing.holder = &holder;
    run.Start(&releasing, false, nullptr);
    EXPECT_EQ(releasing.events, (Events{"start", "begin:Desktop", "end:Desktop=1", "finish:ok"}));
}

TEST_F(RestoreRunMutex, AnAbandonedMutexStopsOneRunAndFreesTheNext) {
    const std::wstring name = MutexName(L"abandoned");
    // Kept open here, so the mutex outlives the process that dies owning it.
    ASSERT_NE(ui::RunMutex::Open(name), nullptr);
    // In abandon mode the holder takes the mutex and ends without releasing it, which Ended
    // confirms.
    MutexHolder holder(name, L"abandon");
    ASSERT_TRUE(holder.Holding());
    ASSERT_TRUE(holder.Ended());
    test::ErrorLogTail log;
    RecordingObserver first;
    RecordingObserver second;
    // The first wait gets WAIT_ABANDONED, 128, which still grants ownership, yet the run stops on
    // it. The second run finishing ok shows that the first gave back the ownership the abandoned
    // wait handed it.
    for (RecordingObserver* observer : {&first, &second}) {
        CProcessorThread run(test::ScratchDir(L"run-abandoned") + L"\\");
        run.SetMutexName(name);
        run.SetMutexTimeout(2000);
        run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
        run.Start(observer, false, nullptr);
    }
    EXPECT_EQ(first.events, (Events{"start", "finish:stopped"}));
    EXPECT_TRUE(log.Contains(L"CProcessorThread::MainThreadProc: WaitForSingleObject() failed. [return:128]"))
        << log.NewText();
    EXPECT_EQ(second.events, (Events{"start", "begin:Desktop", "end:Desktop=1", "finish:ok"}));
}

TEST_F(RestoreRunMutex, AHolderKilledWhileARunWaitsStopsThatRunAndFreesTheNext) {
    const std::wstring name = MutexName(L"killed");
    MutexHolder holder(name, L"release");
    ASSERT_TRUE(holder.Holding());
    test::ErrorLogTail log;
    RecordingObserver waiting;
    RecordingObserver next;
    {
        CProcessorThread run(test::ScratchDir(L"run-killed") + L"\\");
        run.SetMutexName(name);
        // 20000 ms is far longer than the 500 ms before the kill, so the wait ends by abandonment,
        // not by timeout.
        run.SetMutexTimeout(20000);
        run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
        // The holder dies while this run waits for the mutex.
        std::thread killer([&holder] {
            ::Sleep(500);
            holder.Kill();
        });
        // Start blocks this thread in the wait, so the kill has to come from the other thread.
        run.Start(&waiting, false, nullptr);
        killer.join();
    }
    EXPECT_EQ(waiting.events, (Events{"start", "finish:stopped"}));
    EXPECT_TRUE(log.Contains(L"CProcessorThread::MainThreadProc: WaitForSingleObject() failed. [return:128]"))
        << log.NewText();
    // A fresh run with a 2000 ms limit after the stopped one must get the mutex, which shows the
    // stop gave it back.
    CProcessorThread run(test::ScratchDir(L"run-killed") + L"\\");
    run.SetMutexName(name);
    run.SetMutexTimeout(2000);
    run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", Result(1)));
    run.Start(&next, false, nullptr);
    EXPECT_EQ(next.events, (Events{"start", "begin:Desktop", "end:Desktop=1", "finish:ok"}));
    EXPECT_TRUE(MutexIsFree(name));
}

TEST(RestoreRunAsync, RunsOnItsOwnThreadInItsOwnApartment) {
    RecordingObserver observer;
    HRESULT apartment = E_FAIL;
    {
        CProcessorThread run(test::ScratchDir(L"run-async") + L"\\");
        run.SetMutexName(MutexName(L"async"));
        // This runs on the run's thread. The test uses no fixture, so an S_FALSE here comes from
        // an apartment that the run itself entered.
        run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", [&apartment] {
            // A second single-threaded entry answers S_FALSE only inside an
            // apartment of that kind.
            apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // Any success, S_OK or S_FALSE, adds a reference that CoUninitialize must balance.
            if (SUCCEEDED(apartment)) {
                ::CoUninitialize();
            }
            return WorkerResult(1);
        }));
        run.Start(&observer, true, nullptr);
    }
    EXPECT_EQ(observer.events, (Events{"start", "begin:Desktop", "end:Desktop=1", "finish:ok"}));
    EXPECT_EQ(apartment, S_FALSE);
    // Every callback ran on one thread, and none ran on the test thread.
    for (DWORD thread : observer.threads) {
        EXPECT_NE(thread, ::GetCurrentThreadId());
        EXPECT_EQ(thread, observer.threads.front());
    }
}

TEST(RestoreRunAsync, DestroyingTheRunWaitsForItsThread) {
    // Manual-reset events keep their signal, so the order in which the threads wait does not
    // matter.
    UniqueKernelHandle started(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueKernelHandle gate(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    RecordingObserver observer;
    // gate is set only after the item has started, so the item may still be running when the block
    // ends, and the destructor must wait for it.
    std::thread opener([&] {
        ::WaitForSingleObject(started.get(), 20000);
        ::SetEvent(gate.get());
    });
    {
        CProcessorThread run(test::ScratchDir(L"run-join") + L"\\");
        run.SetMutexName(MutexName(L"join"));
        run.AppendAdapter(std::make_unique<ScriptedItem>(L"Desktop", [&] {
            ::SetEvent(started.get());
            ::WaitForSingleObject(gate.get(), 20000);
            return WorkerResult(1);
        }));
        run.Start(&observer, true, nullptr);
    }
    // The run's last words were said before its object went away.
    EXPECT_EQ(observer.events.back(), "finish:ok");
    opener.join();
}

TEST(RestoreRunAsync, NoErrorLeavesTheRunThread) {
    RecordingObserver observer;
    const std::wstring name = MutexName(L"async-error");
    {
        CProcessorThread run(test::ScratchDir(L"run-async-error") + L"\\");
        run.SetMutexName(name);
        // This is the same bad_alloc that escapes a synchronous Start; here the run thread keeps
        // it, reports finish:stopped and gives the mutex back.
        run.AppendAdapter(std::make_unique<ScriptedItem>(L"Proxy", Throws([] { throw std::bad_alloc(); })));
        run.Start(&observer, true, nullptr);
    }
    EXPECT_EQ(observer.events, (Events{"start", "begin:Proxy", "finish:stopped"}));
    EXPECT_TRUE(MutexIsFree(name));
}

}  // namespace
}  // namespace velostra
