/*
 * Drives CProcessorDlg through scripted runs. ScriptedRun takes the place of the restore run: its
 * Start launches a thread that calls the observer as a real run does and works the dialog's
 * controls with SendMessageW. RunDialog shows the dialog modally on the test's thread. The script
 * collects notes on the run's thread, and they are compared only after DoModal has returned and
 * the run has been joined. RecordingReboot counts reboot requests.
 */
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAdapter.h"
#include "foundation/Exception.h"
#include "processor/CProcessorDlg.h"
#include "processor/ProcessorResources.h"

namespace velostra::ui::processor {
namespace {

// Reads at most 511 characters plus the terminator; a missing item gives an empty string.
std::wstring ItemText(HWND dialog, int id) {
    wchar_t text[512] = L"";
    ::GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE; }

// A run whose thread follows a script of the test: it calls the observer as
// the real run does and may look at or press the dialog's controls between
// the calls (every SendMessageW returns after the dialog handled it).
class ScriptedRun : public RestoreRun {
public:
    using Script = std::function<void(ScriptedRun&, IProcessThreadObserver&, HWND)>;

    // Each result becomes an adapter named in order, so {1, 0} gives "Item 1" returning 1 and
    // "Item 2" returning 0.
    ScriptedRun(std::vector<WorkerResult> results, Script script) : script_(std::move(script)) {
        for (size_t i = 0; i < results.size(); ++i) {
            adapters_.push_back(
                std::make_unique<test::ScriptedAdapter>(L"Item " + std::to_wstring(i + 1), results[i]));
        }
    }
    // Joining here stops the thread from outliving the script and the adapters it uses.
    ~ScriptedRun() override { Join(INFINITE); }

    std::wstring GetConfigurationName() const override { return L"Office"; }
    int GetIconId() const override { return 6; }
    int GetItemCount() const override { return static_cast<int>(adapters_.size()); }
    std::vector<WorkerAdapter*> GetAdapters() const override {
        std::vector<WorkerAdapter*> list;
        for (const auto& adapter : adapters_) {
            list.push_back(adapter.get());
        }
        return list;
    }
    void Start(IProcessThreadObserver& observer, HWND owner) override {
        // observer is captured by reference, so it must outlive the thread; RunDialog joins the
        // run while the dialog still exists.
        thread_ = std::thread([this, &observer, owner] {
            // Reports are XML documents: the run's thread is a COM apartment.
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            script_(*this, observer, owner);
            ::CoUninitialize();
        });
    }
    // The time limit is ignored: Join always waits for the script to end and reports true.
    bool Join(DWORD) override {
        if (thread_.joinable()) {
            thread_.join();
        }
        return true;
    }

    // Every item, as the run applies them.
    void ApplyAll(IProcessThreadObserver& observer) {
        for (const auto& adapter : adapters_) {
            observer.OnWorkerStart(adapter.get());
            // OnWorkerEnd receives the adapter's scripted result, in the same order a real run
            // reports it.
            observer.OnWorkerEnd(adapter.get(), adapter->SetSystemConfiguration());
        }
    }

    std::vector<std::unique_ptr<test::ScriptedAdapter>> adapters_;
    // Filled on the run's thread and read by the tests only after the run has been joined.
    std::vector<std::wstring> notes;

private:
    Script script_;
    std::thread thread_;
};

class RecordingReboot : public SystemReboot {
public:
    bool Reboot() override {
        ++calls;
        return true;
    }
    int calls = 0;
};

// Runs the dialog modally on the test's thread; the script drives it.
struct DialogRun {
    int result = -2;
    INT_PTR ended = 0;
};

// A countdown tick of 10 keeps the success tests short. The run is joined after DoModal so the
// notes are complete before they are compared.
DialogRun RunDialog(ScriptedRun& run, SystemReboot& reboot, UINT countdownTick = 10) {
    CProcessorDlg dialog(run, reboot);
    dialog.SetCountdownInterval(countdownTick);
    DialogRun outcome;
    outcome.ended = dialog.DoModal();
    EXPECT_FALSE(dialog.HasStartupError()) << dialog.GetStartupError();
    outcome.result = dialog.GetResultCode();
    run.Join(INFINITE);
    return outcome;
}

TEST(ProcessorDialog, RefusesToCloseWhileRunningAndClosesByCountdownAfterSuccess) {
    RecordingReboot reboot;
    // Both items return 1, which the other tests show is neither a failure nor a reboot request,
    // so the dialog counts down and closes itself.
    ScriptedRun run({1, 1}, [](ScriptedRun& self, IProcessThreadObserver& observer, HWND dialog) {
        observer.OnStart();
        // Escape, Close and the system menu all arrive as cancel commands;
        // Enter arrives as IDOK.
        ::SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        ::SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        ::SendMessageW(dialog, WM_CLOSE, 0, 0);
        // These reads come after the three close attempts, so they show the dialog still open,
        // with its running texts and Close disabled.
        self.notes.push_back(ItemText(dialog, IDC_SUBTITLE));
        self.notes.push_back(Enabled(dialog, IDCANCEL) ? L"close enabled" : L"close disabled");
        wchar_t title[128] = L"";
        ::GetWindowTextW(dialog, title, 128);
        self.notes.push_back(title);
        self.ApplyAll(observer);
        observer.OnFinish(true);
    });
    const DialogRun outcome = RunDialog(run, reboot);
    // Result 0 and IDCANCEL come from the countdown, not from the refused close attempts, and
    // Reboot was never called.
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.ended, IDCANCEL);
    EXPECT_EQ(run.notes, (std::vector<std::wstring>{L"Restoring [Office] ...", L"close disabled",
                                                    L"Velostra 4 - Office"}));
    EXPECT_EQ(reboot.calls, 0);
}

TEST(ProcessorDialog, AFailedItemWaitsForTheUserAndGivesEight) {
    RecordingReboot reboot;
    // Item 2 returns 0, which makes the run a failure: the result is 8 and there is no countdown.
    ScriptedRun run({1, 0}, [](ScriptedRun& self, IProcessThreadObserver& observer, HWND dialog) {
        observer.OnStart();
        self.ApplyAll(observer);
        observer.OnFinish(true);
        // No countdown: the dialog is still there well after ten ticks.
        ::Sleep(200);
        self.notes.push_back(::IsWindowVisible(dialog) ? L"open" : L"closed");
        self.notes.push_back(ItemText(dialog, IDC_SUBTITLE));
        self.notes.push_back(ItemText(dialog, IDC_NOTICE));
        self.notes.push_back(Enabled(dialog, IDC_REBOOT) ? L"reboot enabled" : L"reboot disabled");
        self.notes.push_back(Visible(dialog, IDC_NOTICE_PICTURE) ? L"picture shown" : L"picture hidden");
        // Selecting the failed item shows its report; the dialog stays usable.
        HWND list = ::GetDlgItem(dialog, IDC_WORKER_LIST);
        ::SendMessageW(list, LB_SETCURSEL, 1, 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_WORKER_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        ::SendMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    const DialogRun outcome = RunDialog(run, reboot);
    // 8 is kept even though the user closed the dialog with Close.
    EXPECT_EQ(outcome.result, 8);
    EXPECT_EQ(run.notes, (std::vector<std::wstring>{L"open", L"Finish Restoring [Office].",
                                                    L"There are some items to be failed restoring.",
                                                    L"reboot disabled", L"picture shown"}));
}

TEST(ProcessorDialog, RebootHappensOnlyFromItsButton) {
    RecordingReboot reboot;
    // Item 1 returns 2, which makes the notice ask for a reboot and enables the button; Reboot
    // runs only on the click, and the result is 1.
    ScriptedRun run({2, 1}, [&reboot](ScriptedRun& self, IProcessThreadObserver& observer, HWND dialog) {
        observer.OnStart();
        self.ApplyAll(observer);
        observer.OnFinish(true);
        ::Sleep(200);
        self.notes.push_back(std::to_wstring(reboot.calls));
        self.notes.push_back(ItemText(dialog, IDC_NOTICE));
        self.notes.push_back(Enabled(dialog, IDC_REBOOT) ? L"reboot enabled" : L"reboot disabled");
        ::SendMessageW(::GetDlgItem(dialog, IDC_REBOOT), BM_CLICK, 0, 0);
        // The count is read right after the click because SendMessageW returns only once the
        // dialog has handled BM_CLICK.
        self.notes.push_back(std::to_wstring(reboot.calls));
        ::SendMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    const DialogRun outcome = RunDialog(run, reboot);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(run.notes, (std::vector<std::wstring>{L"0", L"There are some items to be activated with reboot.",
                                                    L"reboot enabled", L"1"}));
}

TEST(ProcessorDialog, AStoppedRunHidesTheListAndGivesNine) {
    RecordingReboot reboot;
    ScriptedRun run({1}, [](ScriptedRun& self, IProcessThreadObserver& observer, HWND dialog) {
        observer.OnStart();
        // OnFinish(false) reports a stopped run with no item applied, so the list and the report
        // pane hide and both texts name the interruption.
        observer.OnFinish(false);
        self.notes.push_back(Visible(dialog, IDC_WORKER_LIST) ? L"list shown" : L"list hidden");
        self.notes.push_back(Visible(dialog, IDC_DETAIL) ? L"report shown" : L"report hidden");
        self.notes.push_back(ItemText(dialog, IDC_SUBTITLE));
        self.notes.push_back(ItemText(dialog, IDC_NOTICE));
        self.notes.push_back(Visible(dialog, IDC_NOTICE_DETAIL) ? L"detail shown" : L"detail hidden");
        ::SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    const DialogRun outcome = RunDialog(run, reboot);
    // An interrupted run gives 9, whatever button closes the dialog.
    EXPECT_EQ(outcome.result, 9);
    EXPECT_EQ(run.notes,
              (std::vector<std::wstring>{L"list hidden", L"report hidden",
                                         L"Restore has been interrupted by system errors.",
                                         L"Restore has been interrupted by system errors.", L"detail hidden"}));
}

TEST(ProcessorDialog, ASelectionStopsTheCountdown) {
    RecordingReboot reboot;
    ScriptedRun run({1}, [](ScriptedRun& self, IProcessThreadObserver& observer, HWND dialog) {
        observer.OnStart();
        self.ApplyAll(observer);
        observer.OnFinish(true);
        // Selecting an item after success must stop the countdown; with 100 ms ticks it would
        // otherwise close the dialog before the 800 ms sleep ends.
        HWND list = ::GetDlgItem(dialog, IDC_WORKER_LIST);
        ::SendMessageW(list, LB_SETCURSEL, 0, 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_WORKER_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        // Five ticks of 100 ms would have closed it by now.
        ::Sleep(800);
        self.notes.push_back(::IsWindowVisible(dialog) ? L"open" : L"closed");
        ::SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    const DialogRun outcome = RunDialog(run, reboot, 100);
    // The result stays 0 from the success even though the user closed the dialog.
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(run.notes, (std::vector<std::wstring>{L"open"}));
}

TEST(ProcessorDialog, ARunThatCannotStartEndsTheDialogAsAStartupError) {
    class UnstartableRun : public ScriptedRun {
    public:
        // The script is empty because Start throws before any thread exists.
        UnstartableRun() : ScriptedRun({1}, [](ScriptedRun&, IProcessThreadObserver&, HWND) {}) {}
        void Start(IProcessThreadObserver&, HWND) override {
            // This exception leaves Start, so the dialog must end with IDABORT, keep a message
            // naming the failing call, and leave the result at -1.
            throw RuntimeException(L"UnstartableRun::Start", L"_beginthreadex", ERROR_NOT_ENOUGH_MEMORY);
        }
    };
    UnstartableRun run;
    RecordingReboot reboot;
    CProcessorDlg dialog(run, reboot);
    EXPECT_EQ(dialog.DoModal(), IDABORT);
    EXPECT_TRUE(dialog.HasStartupError());
    EXPECT_NE(dialog.GetStartupError().find(L"_beginthreadex"), std::wstring::npos) << dialog.GetStartupError();
    EXPECT_EQ(dialog.GetResultCode(), -1);
}

}  // namespace
}  // namespace velostra::ui::processor
