/*
 * Drives RestoreDialogModel through a whole run: construction, OnRunStart, one OnWorkerEnd per
 * item result, then OnRunEnd. It checks the view, exit code, beep and countdown the run ends with.
 * Each RunCase row gives the worker results and the expected final state. Results 1 and 2 count as
 * done, and every other value, including negatives and values no item defines, counts as failed.
 * The dialog can close only once OnRunEnd has run, even if no item ran; the Countdown tests check
 * its captions and its five-tick close.
 */
#include <gtest/gtest.h>

#include <vector>

#include "processor/Countdown.h"
#include "processor/ProcessorResources.h"
#include "processor/RestoreDialogModel.h"

namespace velostra::ui::processor {
namespace {

// One row of the outcome table. finished false means OnRunEnd reports a stop; countdown, beep and
// picture are what the model's Ending and View must carry afterwards.
struct RunCase {
    const char* name;
    std::vector<int> results;
    bool finished;
    int exitCode;
    bool rebootEnabled;
    bool countdown;
    const wchar_t* notice;
    UINT picture;
    UINT beep;
    TaskbarState taskbar;
};

class RestoreRunOutcome : public testing::TestWithParam<RunCase> {};

TEST_P(RestoreRunOutcome, EndsWithTheExitCodeButtonsAndNotice) {
    const RunCase& c = GetParam();
    RestoreDialogModel model(L"Office");
    EXPECT_FALSE(model.CanClose());
    EXPECT_EQ(model.GetResultCode(), -1);

    // The total is one more than the number of results, so progress never reaches the total during
    // the loop. For example, two results leave progress at 2 of 3.
    model.OnRunStart(static_cast<int>(c.results.size()) + 1);
    EXPECT_EQ(model.GetView().subtitle, L"Restoring [Office] ...");
    EXPECT_FALSE(model.GetView().closeEnabled);
    EXPECT_FALSE(model.GetView().rebootEnabled);
    EXPECT_EQ(model.GetView().taskbarState, TaskbarState::Normal);

    for (const int result : c.results) {
        const ItemState state = model.OnWorkerEnd(result);
        // Only 1 and 2 map to Done; any other result maps to Failed.
        EXPECT_EQ(state, result == 1 || result == 2 ? ItemState::Done : ItemState::Failed) << result;
        EXPECT_FALSE(model.CanClose());
    }
    EXPECT_EQ(model.GetView().progressValue, static_cast<int>(c.results.size()));
    EXPECT_EQ(model.GetView().progressTotal, static_cast<int>(c.results.size()) + 1);

    // Passing false takes the interrupted path, which gives exit code 9 and the error notice
    // whatever the items did.
    const RestoreDialogModel::Ending ending = model.OnRunEnd(c.finished);
    const RestoreDialogModel::View& view = model.GetView();
    EXPECT_TRUE(model.CanClose());
    EXPECT_TRUE(view.closeEnabled);
    EXPECT_EQ(model.GetResultCode(), c.exitCode);
    EXPECT_EQ(view.rebootEnabled, c.rebootEnabled);
    EXPECT_EQ(ending.startCountdown, c.countdown);
    EXPECT_EQ(view.notice, c.notice);
    EXPECT_EQ(view.noticePicture, c.picture);
    EXPECT_EQ(ending.beep, c.beep);
    EXPECT_EQ(view.taskbarState, c.taskbar);
    EXPECT_EQ(view.listVisible, c.finished);
    EXPECT_EQ(view.reportVisible, c.finished);
    EXPECT_EQ(view.subtitle, c.finished ? std::wstring(L"Finish Restoring [Office].")
                                        : std::wstring(L"Restore has been interrupted by system errors."));
}

const wchar_t kReboot[] = L"There are some items to be activated with reboot.";
const wchar_t kFailed[] = L"There are some items to be failed restoring.";
const wchar_t kStopped[] = L"Restore has been interrupted by system errors.";

// Expected exit codes: 0 when everything is done or there are no items, 1 when a reboot is needed,
// 8 when any item failed, 9 when the run stopped. Failure outranks reboot for the code, notice and
// beep, but the Reboot button stays enabled. Only runs ending with code 0 start the countdown.
INSTANTIATE_TEST_SUITE_P(
    Runs, RestoreRunOutcome,
    testing::Values(
        RunCase{"AllDone", {1, 1}, true, 0, false, true, L"", 0, MB_OK, TaskbarState::NoProgress},
        // A value no item defines is not success, as in the console.
        RunCase{"UndefinedValueFails", {1, 7}, true, 8, false, false, kFailed, IDB_NOTICE_WARNING, MB_ICONWARNING,
                TaskbarState::Error},
        RunCase{"NoItems", {}, true, 0, false, true, L"", 0, MB_OK, TaskbarState::NoProgress},
        RunCase{"Reboot", {1, 2}, true, 1, true, false, kReboot, IDB_NOTICE_WARNING, MB_OK, TaskbarState::NoProgress},
        RunCase{"Failed", {1, 0}, true, 8, false, false, kFailed, IDB_NOTICE_WARNING, MB_ICONWARNING,
                TaskbarState::Error},
        RunCase{"NegativeFails", {-3}, true, 8, false, false, kFailed, IDB_NOTICE_WARNING, MB_ICONWARNING,
                TaskbarState::Error},
        // The failure notice wins, Reboot stays available.
        RunCase{"FailedAndReboot", {2, 0}, true, 8, true, false, kFailed, IDB_NOTICE_WARNING, MB_ICONWARNING,
                TaskbarState::Error},
        RunCase{"Stopped", {2}, false, 9, false, false, kStopped, IDB_NOTICE_ERROR, MB_ICONERROR,
                TaskbarState::Error}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A stop arriving after OnRunStart(3) but before any OnWorkerEnd must still allow the dialog to
// close, with the stopped code 9.
TEST(RestoreDialogModel, AStopBeforeAnyItemStillLetsTheDialogClose) {
    RestoreDialogModel model(L"Home");
    model.OnRunStart(3);
    model.OnRunEnd(false);
    EXPECT_TRUE(model.CanClose());
    EXPECT_EQ(model.GetResultCode(), 9);
}

// Before Start, Caption returns the label unchanged. Start reports true only the first time. The
// loop records the caption before each tick and stops at Close. Close arrives on the fifth tick
// (ticks is 4), after the captions have counted down from 5 to 1.
TEST(Countdown, ClosesAtTheFifthTickAndShowsTheSecondsLeft) {
    Countdown countdown;
    EXPECT_EQ(countdown.Caption(L"&Close"), L"&Close");
    EXPECT_TRUE(countdown.Start());
    EXPECT_FALSE(countdown.Start());
    std::vector<std::wstring> captions;
    int ticks = 0;
    for (; ticks < 10; ++ticks) {
        captions.push_back(countdown.Caption(L"&Close"));
        if (countdown.OnTick() == Countdown::Tick::Close) {
            break;
        }
    }
    EXPECT_EQ(ticks + 1, 5);
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"&Close: 5", L"&Close: 4", L"&Close: 3", L"&Close: 2",
                                                   L"&Close: 1"}));
}

// One tick takes the seconds from 5 to 4. Stop then freezes that value: Stop reports true only
// once, the caption goes back to the plain label, and further ticks only ever return Continue.
TEST(Countdown, AStoppedCountdownKeepsItsSecondsAndNeverCloses) {
    Countdown countdown;
    countdown.Start();
    countdown.OnTick();
    EXPECT_TRUE(countdown.Stop());
    EXPECT_FALSE(countdown.Stop());
    EXPECT_EQ(countdown.Caption(L"&Close"), L"&Close");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(countdown.OnTick(), Countdown::Tick::Continue);
    }
    EXPECT_EQ(countdown.GetSecondsLeft(), 4);
}

}  // namespace
}  // namespace velostra::ui::processor
