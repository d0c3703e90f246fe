/*
 * Drives a three-page wizard from start to Finish. The test thread runs the sheet's modal loop
 * while a second thread finds the window, presses buttons by posting property-sheet messages and
 * reads which page is current. The page classes share one Flow, which steers their Next and Back
 * answers and records what they saw. Each press waits for the expected page before the next step,
 * so the steps run in order. After the sheet closes, the test thread checks the recorded
 * activations, the counters and the values the driver collected.
 */
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PlatformUiTestIds.h"
#include "Screenshot.h"
#include "platform/ui/WizardSheet.h"

namespace velostra::ui {
namespace {

// Milliseconds; the waits below poll every 20 ms, so each gives up after about 500 polls.
constexpr DWORD kWaitLimit = 10000;

// The wizard's page history and its answers, the way the real wizard's pages
// decide: a jump forward and back by dialog id, one refused Next, Cancel
// always refused.
struct Flow {
    // Written by the driver thread and read by the welcome page on the UI thread, hence atomic;
    // while true, Next on the welcome page jumps straight to the last page.
    std::atomic<bool> skipName{true};
    // The first Next on the name page consumes this and is refused; every later Next passes.
    std::atomic<bool> refuseNextOnce{true};
    std::atomic<int> finishes{0};
    std::atomic<int> cancelQuestions{0};
    // Read only after the driver is joined and DoModal has returned, so it needs no lock.
    std::vector<UINT> activations;  // UI thread only
};

class FlowPage : public PropertySheetPage {
public:
    FlowPage(Flow& flow, UINT templateId, UINT title, UINT subtitle, DWORD buttons)
        : PropertySheetPage(templateId, title, subtitle, IDS_CAPTION), flow_(flow), buttons_(buttons) {}

protected:
    // Appends the page's dialog id on each activation, which is what the final history comparison
    // checks.
    bool OnSetActive() override {
        flow_.activations.push_back(GetTemplateId());
        SetWizardButtons(buttons_);
        return true;
    }
    // Returning false refuses, so each Cancel press or close request adds one and the sheet stays
    // open.
    bool OnQueryCancel() override {
        ++flow_.cancelQuestions;
        return false;
    }
    Flow& flow_;

private:
    DWORD buttons_;
};

class WelcomePage : public FlowPage {
public:
    // Only Next is enabled here, so the test expects the other control it reads on this page to be
    // disabled.
    explicit WelcomePage(Flow& flow) : FlowPage(flow, IDD_WELCOME, 0, 0, PSWIZB_NEXT) { HideHeader(); }
    // Returning a dialog id jumps to that page; 0 moves to the next page in order.
    LRESULT OnWizardNext() override { return flow_.skipName ? IDD_LAST : 0; }
};

class NamePage : public FlowPage {
public:
    explicit NamePage(Flow& flow)
        : FlowPage(flow, IDD_NAME, IDS_NAME_TITLE, IDS_NAME_SUBTITLE, PSWIZB_BACK | PSWIZB_NEXT) {}
    // -1 keeps the sheet on this page; the exchange makes only the first call refuse.
    LRESULT OnWizardNext() override { return flow_.refuseNextOnce.exchange(false) ? -1 : 0; }
};

class LastPage : public FlowPage {
public:
    explicit LastPage(Flow& flow)
        : FlowPage(flow, IDD_LAST, IDS_LAST_TITLE, IDS_LAST_SUBTITLE, PSWIZB_BACK | PSWIZB_FINISH) {}
    // Returns to the welcome page by id, skipping the name page even when Next came through it.
    LRESULT OnWizardBack() override { return IDD_WELCOME; }
    bool OnWizardFinish() override {
        ++flow_.finishes;
        return true;
    }
};

// Returns nullptr if no matching top-level window appears within kWaitLimit.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title) {
    for (DWORD waited = 0; waited < kWaitLimit; waited += 20) {
        if (HWND window = ::FindWindowW(className, title)) {
            return window;
        }
        ::Sleep(20);
    }
    return nullptr;
}

// The dialog id of the sheet's current page, 0 when none.
UINT CurrentPage(HWND sheet) {
    // Goes from page window to index to dialog id, each step answered by a message to the sheet.
    const auto page = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page == nullptr) {
        return 0;
    }
    const LRESULT index = ::SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0);
    return static_cast<UINT>(::SendMessageW(sheet, PSM_INDEXTOID, static_cast<WPARAM>(index), 0));
}

// Presses a button (posted, as the sheet wants) and waits for the page.
bool PressAndWait(HWND sheet, int button, UINT expected) {
    ::PostMessageW(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
    // False means the expected page never became current within kWaitLimit, for example because a
    // page refused the move.
    for (DWORD waited = 0; waited < kWaitLimit; waited += 20) {
        ::Sleep(20);
        if (CurrentPage(sheet) == expected) {
            // Let the page's own posted button state arrive.
            ::Sleep(100);
            return true;
        }
    }
    return false;
}

TEST(WizardSheet, RunsNextBackJumpsRefusalsAndFinish) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    Flow flow;
    WelcomePage welcome(flow);
    NamePage name(flow);
    LastPage last(flow);
    WizardSheet sheet(IDS_CAPTION, ::GetModuleHandleW(nullptr));
    sheet.SetWatermark(IDB_WATERMARK);
    sheet.SetHeader(IDB_HEADER);
    sheet.SetIcon(IDI_WIZARD);
    sheet.SetSheetFont(L"Segoe UI", 9);
    sheet.AddPage(welcome);
    sheet.AddPage(name);
    sheet.AddPage(last);

    std::vector<std::wstring> failures;
    std::wstring sheetFont;
    bool backEnabledOnWelcome = true;
    bool iconSet = false;
    // The driver never calls gtest itself: it stores failed step names, and every variable it
    // writes is read only after join.
    std::thread driver([&] {
        auto check = [&](bool ok, const wchar_t* step) {
            if (!ok) {
                failures.push_back(step);
            }
            return ok;
        };
        const HWND window = WaitForWindow(L"#32770", L"Layer Wizard");
        if (!check(window != nullptr, L"no sheet")) {
            return;
        }
        ::Sleep(300);
        // The sheet should open on the welcome page.
        check(CurrentPage(window) == IDD_WELCOME, L"start");
        backEnabledOnWelcome = ::IsWindowEnabled(::GetDlgItem(window, 3023)) != FALSE;
        // A nonzero big icon shows SetIcon reached the window.
        iconSet = ::SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0;
        LOGFONTW font{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof(font), &font);
        // The font face the sheet window reports, compared later with the one given to
        // SetSheetFont.
        sheetFont = font.lfFaceName;
        test::SaveScreenshot(window, L"wizard-welcome.png");
        // skipName is still true, so Next jumps to the last page by id.
        check(PressAndWait(window, PSBTN_NEXT, IDD_LAST), L"jump forward by id");
        check(PressAndWait(window, PSBTN_BACK, IDD_WELCOME), L"jump back by id");
        // From here the welcome page's Next moves in order to the name page.
        flow.skipName = false;
        check(PressAndWait(window, PSBTN_NEXT, IDD_NAME), L"next in order");
        test::SaveScreenshot(window, L"wizard-name.png");
        ::PostMessageW(window, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
        ::Sleep(500);
        // A refused move leaves no change to poll for, so the check follows a fixed half-second
        // pause.
        check(CurrentPage(window) == IDD_NAME, L"refused next");
        check(PressAndWait(window, PSBTN_NEXT, IDD_LAST), L"next accepted");
        test::SaveScreenshot(window, L"wizard-last.png");
        // Cancel, ESC's close and WM_CLOSE are refused by the page.
        ::PostMessageW(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        ::Sleep(500);
        // Both requests pass through OnQueryCancel, which gives cancelQuestions at least 2.
        check(::IsWindow(window) && CurrentPage(window) == IDD_LAST, L"cancel refused");
        ::PostMessageW(window, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
        // Waits until the window is destroyed or the limit passes.
        for (DWORD waited = 0; waited < kWaitLimit && ::IsWindow(window); waited += 20) {
            ::Sleep(20);
        }
        check(!::IsWindow(window), L"finish ends the sheet");
    });
    // Runs the sheet's message loop on this thread until Finish ends it; the driver is joined only
    // afterwards.
    const INT_PTR result = sheet.DoModal();
    driver.join();

    for (const auto& failure : failures) {
        // Step names are ASCII, so copying each wide char into a char keeps them readable.
        ADD_FAILURE() << std::string(failure.begin(), failure.end());
    }
    EXPECT_GT(result, 0);
    EXPECT_EQ(flow.finishes, 1);
    EXPECT_GE(flow.cancelQuestions, 2);
    EXPECT_FALSE(backEnabledOnWelcome);
    EXPECT_TRUE(iconSet);
    EXPECT_EQ(sheetFont, L"Segoe UI");
    // Trace: welcome at the start, last by the jump, welcome by the back jump, name in order, last
    // once the second Next is accepted; the refused Next adds no entry.
    const std::vector<UINT> expected = {IDD_WELCOME, IDD_LAST, IDD_WELCOME, IDD_NAME, IDD_LAST};
    EXPECT_EQ(flow.activations, expected);
    // Once the modal loop is over, the sheet should hold no window.
    EXPECT_EQ(sheet.GetHandle(), nullptr);
}

}  // namespace
}  // namespace velostra::ui
