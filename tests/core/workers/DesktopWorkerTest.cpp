/*
 * Tests DesktopWorker, which captures and restores the wallpaper, its style, the screen saver and
 * the desktop background colour. The wallpaper goes through an ActiveDesktop object that the
 * worker gets from a factory passed to its constructor. Recorded supplies a factory whose
 * RecordingActiveDesktop logs each set call into a shared WallpaperState and returns the results
 * that state scripts. Screen saver and colour changes reach the real session and
 * HKEY_CURRENT_USER, so TearDown puts back the session values and SavedRegistryValue members hold
 * the registry entries. Restore is OnSetSystemConfiguration; capture is OnGetSystemConfiguration.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SavedState.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/ShellActiveDesktop.h"
#include "foundation/Exception.h"

using velostra::core::ActiveDesktop;
using velostra::core::DesktopWorker;
using velostra::test::ReadRegistryText;
using velostra::test::SavedRegistryValue;

namespace {

const wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
const wchar_t kColorsKey[] = L"Control Panel\\Colors";

// What the recording Active Desktop holds and what it was asked to do.
struct WallpaperState {
    // Capture reads this path back, as the style test checks.
    std::wstring wallpaper = L"C:\\windows\\web\\old.bmp";
    DWORD style = 0;
    // A failing createResult makes the factory return no object; setWallpaperResult is what
    // SetWallpaper answers.
    HRESULT createResult = S_OK;
    HRESULT setWallpaperResult = S_OK;
    // Each set call appends a line such as "style 2", so tests can check both order and arguments.
    std::vector<std::wstring> calls;
};

class RecordingActiveDesktop : public ActiveDesktop {
public:
    // The state is shared with the fixture, so a test can change the script and read the calls
    // after the worker is gone.
    explicit RecordingActiveDesktop(std::shared_ptr<WallpaperState> state) : state(std::move(state)) {}
    HRESULT GetWallpaper(std::wstring& path) override {
        path = state->wallpaper;
        return S_OK;
    }
    HRESULT GetWallpaperStyle(DWORD& style) override {
        style = state->style;
        return S_OK;
    }
    HRESULT SetWallpaper(const std::wstring& path) override {
        state->calls.push_back(L"wallpaper " + path);
        return state->setWallpaperResult;
    }
    HRESULT SetWallpaperStyle(DWORD style) override {
        state->calls.push_back(L"style " + std::to_wstring(style));
        return S_OK;
    }
    HRESULT ApplyChanges() override {
        state->calls.push_back(L"apply");
        return S_OK;
    }

private:
    std::shared_ptr<WallpaperState> state;
};

// The screen saver and colour are the prefix's real settings; the fixture
// saves what the profile and the session hold and puts it back.
class DesktopWorkerTest : public testing::Test {
protected:
    void SetUp() override {
        // The shell's Active Desktop object used by the first test is a COM object, so COM is
        // initialised here and balanced in TearDown.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &savedActive, 0);
        SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &savedTimeout, 0);
        savedColor = GetSysColor(COLOR_BACKGROUND);
    }

    void TearDown() override {
        // This runs after each test whether it passed or failed, so a changed screen saver or
        // colour never outlives the test.
        SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, savedActive, nullptr, 0);
        SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, savedTimeout, nullptr, 0);
        const INT element = COLOR_BACKGROUND;
        SetSysColors(1, &element, &savedColor);
        CoUninitialize();
    }

    DesktopWorker Recorded() {
        // The lambda copies the shared_ptr, so the worker keeps the state alive. On a failing
        // createResult it leaves the object empty and returns that HRESULT.
        return DesktopWorker([state = wallpaper](std::unique_ptr<ActiveDesktop>& object) {
            if (SUCCEEDED(state->createResult)) {
                object = std::make_unique<RecordingActiveDesktop>(state);
            }
            return state->createResult;
        });
    }

    std::shared_ptr<WallpaperState> wallpaper = std::make_shared<WallpaperState>();
    BOOL savedActive = FALSE;
    INT savedTimeout = 0;
    COLORREF savedColor = 0;
    SavedRegistryValue active{HKEY_CURRENT_USER, kDesktopKey, L"ScreenSaveActive"};
    SavedRegistryValue timeout{HKEY_CURRENT_USER, kDesktopKey, L"ScreenSaveTimeOut"};
    SavedRegistryValue program{HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE"};
    SavedRegistryValue background{HKEY_CURRENT_USER, kColorsKey, L"Background"};
};

// The shell's own object is there, and what it cannot do is an item error.
TEST_F(DesktopWorkerTest, ShellActiveDesktopIsCreatedAndItsAnswersPassThrough) {
    // The real shell object is used, so the outcome depends on the machine. If its wallpaper query
    // succeeds, capture must not throw; otherwise the RuntimeException must carry the same
    // HRESULT.
    std::unique_ptr<ActiveDesktop> desktop;
    ASSERT_EQ(S_OK, velostra::core::ShellActiveDesktop::Create(desktop));
    ASSERT_NE(nullptr, desktop);
    std::wstring path = L"unchanged";
    const HRESULT hr = desktop->GetWallpaper(path);
    DesktopWorker worker;
    if (SUCCEEDED(hr)) {
        EXPECT_NO_THROW(worker.OnGetSystemConfiguration());
    } else {
        try {
            worker.OnGetSystemConfiguration();
            ADD_FAILURE() << "a failed wallpaper query was not reported";
        } catch (const velostra::RuntimeException& e) {
            EXPECT_EQ(static_cast<std::uint32_t>(hr), e.GetErrorCode());
        }
    }
}

TEST_F(DesktopWorkerTest, DefaultsAndRights) {
    DesktopWorker worker = Recorded();
    EXPECT_EQ(L"", worker.GetWallPaperPath());
    EXPECT_EQ(L"CENTER", worker.GetWallPaperStyle());
    EXPECT_EQ(600, worker.GetScreenSaverTimeout());
    // -1 marks a colour that was never set, which restore leaves alone.
    EXPECT_EQ(-1, worker.GetDesktopColor());
    EXPECT_FALSE(worker.RequireAdministrator());
}

TEST_F(DesktopWorkerTest, CapturedStyleNumbersBecomeStyleTexts) {
    // Numbers 0 to 3 map to CENTER, TILE, STRETCH and MAX; 4 and 10 fall back to CENTER.
    const struct {
        DWORD number;
        const wchar_t* text;
    } cases[] = {{0, L"CENTER"}, {1, L"TILE"}, {2, L"STRETCH"}, {3, L"MAX"}, {4, L"CENTER"}, {10, L"CENTER"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        wallpaper->style = c.number;
        DesktopWorker worker = Recorded();
        worker.OnGetSystemConfiguration();
        EXPECT_EQ(c.text, worker.GetWallPaperStyle());
        EXPECT_EQ(L"C:\\windows\\web\\old.bmp", worker.GetWallPaperPath());
    }
}

TEST_F(DesktopWorkerTest, StoredStyleTextsApplyTheirNumbersIgnoringCase) {
    // Texts match without regard to case. FILL and the empty text are unknown and apply 0, the
    // CENTER number.
    const struct {
        const wchar_t* text;
        DWORD number;
    } cases[] = {{L"tile", 1}, {L"MAX", 3}, {L"Stretch", 2}, {L"CENTER", 0}, {L"FILL", 0}, {L"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.text);
        wallpaper->calls.clear();
        DesktopWorker worker = Recorded();
        worker.SetWallPaperPath(L"C:\\pictures\\new.bmp");
        worker.SetWallPaperStyle(c.text);
        worker.OnSetSystemConfiguration();
        // Every restore sets the path, then the style, then applies, in that order.
        const std::vector<std::wstring> expected = {L"wallpaper C:\\pictures\\new.bmp",
                                                    L"style " + std::to_wstring(c.number), L"apply"};
        EXPECT_EQ(expected, wallpaper->calls);
    }
}

TEST_F(DesktopWorkerTest, WallpaperFailuresNameTheCallAndStopTheItem) {
    // Each case makes a different step fail: creating the object on capture or on restore, or
    // setting the wallpaper. The message must start with the given text. The error code is the
    // creation HRESULT if creation failed, otherwise the SetWallpaper one.
    const struct {
        const char* name;
        HRESULT create;
        HRESULT set;
        bool restore;
        const wchar_t* message;
    } cases[] = {
        {"create on capture", REGDB_E_CLASSNOTREG, S_OK, false,
         L"DesktopWorker::OnGetSystemConfiguration: [0x80040154 IActiveDesktopPtr::CreateInstance[CLSID_ActiveDesktop]]"},
        {"create on restore", REGDB_E_CLASSNOTREG, S_OK, true,
         L"DesktopWorker::OnSetSystemConfiguration: [0x80040154 IActiveDesktopPtr.CreateInstance[CLSID_ActiveDesktop]]"},
        {"set wallpaper", S_OK, E_NOTIMPL, true,
         L"DesktopWorker::OnSetSystemConfiguration: [0x80004001 IActiveDesktop.SetWallpaper]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wallpaper->createResult = c.create;
        wallpaper->setWallpaperResult = c.set;
        wallpaper->calls.clear();
        DesktopWorker worker = Recorded();
        // This screen saver path must not reach the registry, showing that the failure stops the
        // item before its screen saver is written.
        worker.SetScreenSaverPath(L"C:\\windows\\system32\\velostra-never.scr");
        try {
            c.restore ? worker.OnSetSystemConfiguration() : worker.OnGetSystemConfiguration();
            ADD_FAILURE() << "no failure";
        } catch (const velostra::RuntimeException& e) {
            EXPECT_EQ(0u, e.GetMessageText().find(c.message)) << e.GetMessageText();
            EXPECT_EQ(static_cast<std::uint32_t>(c.create != S_OK ? c.create : c.set), e.GetErrorCode());
        }
        // No apply may follow the failed call; an empty call list passes trivially.
        EXPECT_EQ(std::wstring::npos, wallpaper->calls.empty() ? std::wstring::npos : wallpaper->calls.back().find(L"apply"));
        EXPECT_NE(std::optional<std::wstring>(L"C:\\windows\\system32\\velostra-never.scr"),
                  ReadRegistryText(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE"));
    }
}

// Restored screen-saver settings are saved in the user's profile, so they
// are still there at the next sign-in, and a capture reads them back.
TEST_F(DesktopWorkerTest, ScreenSaverSettingsPersistAndReadBack) {
    // The empty-path case turns the screen saver off: ScreenSaveActive is 0 and SCRNSAVE.EXE is
    // absent. Capture then reports an empty path and timeout 0, even though 999 was set.
    const struct {
        const wchar_t* path;
        std::int32_t timeout;
        const wchar_t* savedActive;
    } cases[] = {
        {L"C:\\windows\\system32\\velostra-test.scr", 321, L"1"},
        {L"C:\\windows\\system32\\other saver.scr", 60, L"1"},
        {L"", 999, L"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen saver " << c.path);
        DesktopWorker restore = Recorded();
        restore.SetScreenSaverPath(c.path);
        restore.SetScreenSaverTimeout(c.timeout);
        restore.OnSetSystemConfiguration();

        EXPECT_EQ(std::optional<std::wstring>(c.savedActive),
                  ReadRegistryText(HKEY_CURRENT_USER, kDesktopKey, L"ScreenSaveActive"));
        DesktopWorker capture = Recorded();
        capture.OnGetSystemConfiguration();
        if (*c.path != L'\0') {
            EXPECT_EQ(std::optional<std::wstring>(c.path),
                      ReadRegistryText(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE"));
            // The timeout is stored as decimal text, so 321 is saved as "321".
            EXPECT_EQ(std::optional<std::wstring>(std::to_wstring(c.timeout)),
                      ReadRegistryText(HKEY_CURRENT_USER, kDesktopKey, L"ScreenSaveTimeOut"));
            EXPECT_EQ(c.path, capture.GetScreenSaverPath());
            EXPECT_EQ(c.timeout, capture.GetScreenSaverTimeout());
        } else {
            EXPECT_EQ(std::nullopt, ReadRegistryText(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE"));
            EXPECT_EQ(L"", capture.GetScreenSaverPath());
            EXPECT_EQ(0, capture.GetScreenSaverTimeout());
        }
    }
}

TEST_F(DesktopWorkerTest, BackgroundColourIsSetAndSavedUnlessUnset) {
    DesktopWorker restore = Recorded();
    // RGB(12, 34, 56) is applied to the session and saved as the three decimal components
    // separated by spaces.
    restore.SetDesktopColor(static_cast<std::int32_t>(RGB(12, 34, 56)));
    restore.OnSetSystemConfiguration();
    EXPECT_EQ(RGB(12, 34, 56), GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(std::optional<std::wstring>(L"12 34 56"), ReadRegistryText(HKEY_CURRENT_USER, kColorsKey, L"Background"));
    DesktopWorker capture = Recorded();
    capture.OnGetSystemConfiguration();
    EXPECT_EQ(static_cast<std::int32_t>(RGB(12, 34, 56)), capture.GetDesktopColor());

    // A worker whose colour was never set leaves both the session colour and the saved value as
    // they were.
    DesktopWorker unset = Recorded();
    unset.OnSetSystemConfiguration();
    EXPECT_EQ(RGB(12, 34, 56), GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(std::optional<std::wstring>(L"12 34 56"), ReadRegistryText(HKEY_CURRENT_USER, kColorsKey, L"Background"));
}

}  // namespace
