/*
 * Drives a real CAgentDialog window through its notification-icon messages, with a
 * RecognitionScheduler built from fakes. Icon calls are recorded instead of reaching the shell,
 * the clock is set by hand, scheduler timers never fire, and the recognizer reports whatever
 * current configuration a test sets. Each test sends messages straight to the window, then checks
 * the recorded NOTIFYICONDATAW, the window's visibility and position, and its label text.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AgentTestSupport.h"
#include "PopupMenuDriver.h"
#include "Screenshot.h"
#include "agent/AgentResources.h"
#include "agent/CAgentDialog.h"
#include "agent/RecognitionScheduler.h"

// The tray window on the test display, its icon calls recorded.
namespace velostra::test {
namespace {

using agent::CAgentDialog;

// windowAlive is taken at the moment of the call, so a test can tell the icon went away before the
// window did.
struct Call {
    DWORD message;
    NOTIFYICONDATAW data;
    bool windowAlive;
};

class RecordingIcons : public ui::NotifyIconSystem {
public:
    // Always succeeds, so the dialog sees every shell call go through.
    bool Notify(DWORD message, const NOTIFYICONDATAW& data) override {
        calls.push_back({message, data, ::IsWindow(data.hWnd) != FALSE});
        return true;
    }
    std::vector<Call> calls;
};

// Starts at a nonzero base; the hover test sets times as offsets from it.
class ManualClock : public agent::MonotonicClock {
public:
    ULONGLONG NowMs() override { return now; }
    ULONGLONG now = 500000;
};

class NoTimer : public agent::OneShotTimer {
public:
    // Start never calls the callback, and Cancel and Drain do nothing, so no scheduled work runs
    // in these tests.
    Handle Start(DWORD, WAITORTIMERCALLBACK, void*) override { return reinterpret_cast<Handle>(1); }
    void Cancel(Handle) override {}
    void Drain() override {}
};

// Recognize only counts its calls; current is the configuration name the dialog reads when it
// refreshes.
class Place : public agent::NetworkRecognizer, public agent::RestoreMutexProbe, public agent::RestoreLauncher {
public:
    std::wstring Recognize() override {
        ++recognitions;
        return std::wstring();
    }
    std::wstring GetCurrentConfiguration() override { return current; }
    bool IsRestoreRunning() override { return false; }
    DWORD Launch(const std::wstring&) override { return 0; }

    std::wstring current;
    std::atomic<int> recognitions{0};
};

// Serves this thread's messages until the condition holds (or 10 s passed).
template <typename Condition>
bool PumpUntil(Condition condition) {
    for (ULONGLONG end = ::GetTickCount64() + 10000; ::GetTickCount64() < end;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is taken off the queue but not dispatched.
            if (message.message != WM_QUIT) {
                ::DispatchMessageW(&message);
            }
        }
        if (condition()) {
            return true;
        }
        ::Sleep(10);
    }
    // One last check after the deadline.
    return condition();
}

std::wstring ItemText(HWND dialog, int id) {
    wchar_t text[1024] = L"";
    ::GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}

class AgentDialogTest : public ::testing::Test {
protected:
    AgentDialogTest() {
        AgentProgramDir();
        // The owned Place becomes the scheduler's recognizer and stays reachable through place; a
        // separate Place answers for the restore mutex and the launcher, so no restore ever runs
        // or launches.
        auto owned = std::make_unique<Place>();
        place = owned.get();
        agent::RecognitionScheduler::Seams seams;
        seams.clock = clock;
        seams.timer = std::make_shared<NoTimer>();
        auto shared = std::make_shared<Place>();
        seams.restoreMutex = shared;
        seams.launcher = shared;
        scheduler = std::make_unique<agent::RecognitionScheduler>(std::move(owned), seams);
        dialog = std::make_unique<CAgentDialog>(*scheduler, icons, clock);
        dialog->Create();
        // The view is set only after the window exists.
        scheduler->SetView(dialog.get());
        hwnd = dialog->GetHandle();
    }
    ~AgentDialogTest() override {
        // The window goes first, then the scheduler stops, then the queue is emptied so the next
        // test starts with no messages left over.
        dialog->DestroyWindow();
        scheduler->Shutdown();
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Packs the anchor into wParam and the event code into the low word of lParam, the way
    // NOTIFYICON_VERSION_4 callbacks arrive.
    void Event(UINT event, POINT anchor = {}) {
        ::SendMessageW(hwnd, CAgentDialog::WM_NOTIFYICON, MAKEWPARAM(anchor.x, anchor.y), MAKELPARAM(event, 0));
    }
    const Call& Last() const { return icons.calls.back(); }
    size_t Refreshes() const {
        size_t count = 0;
        for (const Call& call : icons.calls) {
            // Counts tip updates that carry no balloon, which are the plain refreshes.
            count += call.message == NIM_MODIFY && (call.data.uFlags & NIF_TIP) && !(call.data.uFlags & NIF_INFO);
        }
        return count;
    }

    RecordingIcons icons;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Place* place = nullptr;
    std::unique_ptr<agent::RecognitionScheduler> scheduler;
    std::unique_ptr<CAgentDialog> dialog;
    HWND hwnd = nullptr;
};

TEST_F(AgentDialogTest, StartsHiddenAndEveryRefreshNamesTheCurrentConfigurationInTheTip) {
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    // Creation makes exactly two calls: the add, then one that carries NOTIFYICON_VERSION_4.
    ASSERT_EQ(2u, icons.calls.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), icons.calls[0].message);
    EXPECT_EQ(CAgentDialog::NotifyIconId, icons.calls[0].data.uID);
    EXPECT_EQ(CAgentDialog::WM_NOTIFYICON, icons.calls[0].data.uCallbackMessage);
    EXPECT_NE(nullptr, icons.calls[0].data.hIcon);
    EXPECT_STREQ(L"Current Network: ", icons.calls[0].data.szTip);
    EXPECT_EQ(static_cast<UINT>(NOTIFYICON_VERSION_4), icons.calls[1].data.uVersion);

    const struct {
        std::wstring current;
        std::wstring tip;
    } cases[] = {{L"", L"Current Network: "},
                 {L"Office", L"Current Network: Office"},
                 {L"", L"Current Network: "},  // no stale name
                 {std::wstring(300, L'x'), (L"Current Network: " + std::wstring(300, L'x')).substr(0, 127)}};
    for (const auto& c : cases) {
        place->current = c.current;
        ::SendMessageW(hwnd, CAgentDialog::WM_UPDATESTATUS, 0, 0);
        EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), Last().message);
        EXPECT_EQ(static_cast<UINT>(NIF_ICON | NIF_TIP | NIF_SHOWTIP), Last().data.uFlags);
        EXPECT_EQ(c.tip, Last().data.szTip);
        // The label shows the full name, not the truncated tip.
        EXPECT_EQ(c.current, ItemText(hwnd, IDC_CURRENT_LABEL));
    }
}

TEST_F(AgentDialogTest, TheBalloonAnnouncesTheRestoreAndTheTipComesBackAfterIt) {
    const struct {
        std::wstring name;
        std::wstring text;
    } cases[] = {{L"Office", L"Restoring 'Office' .."},
                 {std::wstring(300, L'y'), L"Restoring '" + std::wstring(300, L'y') + L"' .."}};
    for (const auto& c : cases) {
        dialog->ShowRestoring(c.name);
        const NOTIFYICONDATAW& data = Last().data;
        EXPECT_EQ(static_cast<UINT>(NIF_ICON | NIF_TIP | NIF_SHOWTIP | NIF_INFO), data.uFlags);
        EXPECT_EQ(c.text.substr(0, 255), data.szInfo);
        EXPECT_EQ(c.text.substr(0, 127), data.szTip);
        EXPECT_STREQ(L"Velostra", data.szInfoTitle);
        EXPECT_EQ(static_cast<DWORD>(NIIF_WARNING), data.dwInfoFlags);
        EXPECT_NE(icons.calls[0].data.hIcon, data.hIcon) << "the balloon's own icon";
    }
    for (UINT event : {NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK}) {
        Event(event);
        // After the balloon times out or is clicked, only the tip is shown again.
        EXPECT_EQ(static_cast<UINT>(NIF_SHOWTIP), Last().data.uFlags);
    }
}

TEST_F(AgentDialogTest, AClickShowsItAtTheCursorAndAHideBlocksTheNextClickForADoubleClickTime) {
    place->current = L"Office";
    ::SendMessageW(hwnd, CAgentDialog::WM_UPDATESTATUS, 0, 0);
    // The window's bottom-right corner should land on this cursor point.
    ASSERT_TRUE(::SetCursorPos(900, 700));
    Event(NIN_SELECT);
    ASSERT_TRUE(::IsWindowVisible(hwnd));
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, rect.right);
    EXPECT_EQ(cursor.y, rect.bottom);
    SaveScreenshot(hwnd, L"velostra-agent-dialog.png");

    Event(NIN_SELECT);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    Event(NIN_SELECT);
    EXPECT_FALSE(::IsWindowVisible(hwnd)) << "the click right after a hide";
    const ULONGLONG hidden = ::GetTickCount64();
    // Keeps clicking while messages are served until the window shows; the 20 ms added to the
    // elapsed time allows for tick granularity.
    ASSERT_TRUE(PumpUntil([&] {
        Event(NIN_SELECT);
        return ::IsWindowVisible(hwnd) != FALSE;
    }));
    EXPECT_GE(::GetTickCount64() - hidden + 20, static_cast<ULONGLONG>(::GetDoubleClickTime()));

    // Losing the focus hides it the same way.
    ::SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(hwnd); }));
    // A click right after a hide caused by losing the focus is blocked in the same way.
    Event(NIN_SELECT);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
}

TEST_F(AgentDialogTest, HoveringRefreshesOnlyAfterAPauseOfMoreThanFourSeconds) {
    const struct {
        ULONGLONG at;
        bool refresh;
    } moves[] = {{0, true}, {2000, false}, {6000, false}, {10001, true}, {10500, false}};
    for (const auto& move : moves) {
        clock->now = 500000 + move.at;
        const size_t before = Refreshes();
        Event(WM_MOUSEMOVE);
        EXPECT_EQ(move.refresh ? 1u : 0u, Refreshes() - before) << move.at;
    }
}

TEST_F(AgentDialogTest, TheMenuOffersRecognizeNetworkAndQuitAndRecognisesAtOnce) {
    ::ShowWindow(hwnd, SW_SHOW);
    ShownPopupMenu shown;
    // The menu runs modally while the WM_CONTEXTMENU event is handled, so a second thread records
    // the items and chooses the first one.
    std::thread driver = ChooseFirstPopupMenuItem(shown);
    Event(WM_CONTEXTMENU, POINT{800, 600});
    driver.join();
    // The empty entry is the separator.
    EXPECT_EQ((std::vector<std::wstring>{L"&Recognize Network", L"", L"&Quit"}), shown.items);
    // Choosing the first item leads to exactly one recognition, waited for while messages are
    // served.
    EXPECT_TRUE(PumpUntil([&] { return place->recognitions == 1; }));
}

TEST_F(AgentDialogTest, QuitTakesTheIconAwayBeforeTheWindowAndEndsTheLoop) {
    ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(ID_QUIT, 0), 0);
    // The delete is the last icon call and is made while the window still exists; the window is
    // then destroyed and WM_QUIT is posted.
    ASSERT_EQ(static_cast<DWORD>(NIM_DELETE), Last().message);
    EXPECT_EQ(CAgentDialog::NotifyIconId, Last().data.uID);
    EXPECT_TRUE(Last().windowAlive);
    EXPECT_FALSE(::IsWindow(hwnd));
    MSG message{};
    EXPECT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace velostra::test
