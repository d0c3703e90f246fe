// The name page's configuration list and the applications page's list as
// real list boxes of their own, without their pages: what they load and what
// a drop adds.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ErrorLogTail.h"
#include "TestFiles.h"
#include "WizardTestSupport.h"
#include "core/config/Configuration.h"
#include "foundation/Exception.h"
#include "wizard/CSetExecutionPage.h"
#include "wizard/CSetNamePage.h"
#include "wizard/CWizardSession.h"

using namespace velostra;
using namespace velostra::ui::wizard;
using velostra::test::WizardProgram;

namespace {

// A list box in a hidden window of its own, handed to the list object under
// test; the window goes before the object.
class ListWindow {
public:
    // The owner is a hidden popup of the system STATIC class, so the list box is a real child
    // window with no wizard page around it. LBS_HASSTRINGS makes the box keep each item's text, so
    // the list object can read the names back.
    ListWindow() {
        parent_ = ::CreateWindowExW(0, L"STATIC", L"list owner", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                    nullptr, nullptr);
        list_ = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS, 0, 0, 380,
                                  280, parent_, nullptr, nullptr, nullptr);
    }
    // Destroying the parent also destroys its child list box, so only the parent handle is
    // released here.
    ~ListWindow() { ::DestroyWindow(parent_); }
    ListWindow(const ListWindow&) = delete;
    ListWindow& operator=(const ListWindow&) = delete;

    HWND Get() const { return list_; }

private:
    HWND parent_ = nullptr;
    HWND list_ = nullptr;
};

class PageListsTest : public velostra::test::WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        program_ = std::make_unique<WizardProgram>(L"wizard-page-lists");
        // window_ is a member, so both windows already exist when SetUp runs. A null handle here
        // means the list box could not be created, and no test should go on without it.
        ASSERT_NE(nullptr, window_.Get());
    }
    void TearDown() override { program_.reset(); }

    // An existing folder is not an error for CreateDirectoryW here, because its result is ignored.
    // Only the write of config.xml is asserted, so a folder that really could not be made still
    // fails the test.
    void SaveConfiguration(const std::wstring& folder, const std::string& xml) const {
        const std::wstring path = program_->ConfigRoot() + folder;
        ::CreateDirectoryW(path.c_str(), nullptr);
        ASSERT_TRUE(velostra::test::WriteBytes(path + L"\\config.xml", xml));
    }

    std::unique_ptr<WizardProgram> program_;
    ListWindow window_;
};

TEST_F(PageListsTest, AConfigurationThatCannotBeParsedIsSkippedWithOneLogLineAndTheOthersAreListed) {
    // Alpha and Zulu parse. Broken's element is never closed, so it cannot be parsed. Unnamed
    // parses but has an empty name; the expectations below show it is left out of the names and
    // writes no log line.
    SaveConfiguration(L"Alpha", "<Velostra version=\"1.2\" name=\"Alpha\" iconId=\"6\"/>");
    SaveConfiguration(L"Broken", "<Velostra version=\"1.2\" name=\"Broken\"");
    SaveConfiguration(L"Unnamed", "<Velostra version=\"1.2\" name=\"\" iconId=\"5\"/>");
    SaveConfiguration(L"Zulu", "<Velostra version=\"1.2\" name=\"Zulu\" iconId=\"8\"/>");

    // The tail is taken before the load, so the log lines checked below are the ones the load
    // writes.
    const velostra::test::ErrorLogTail log = velostra::test::ProcessLogTail();
    CConfigurationListBox list;
    list.Subclass(window_.Get());
    list.LoadConfigurationItems(nullptr);

    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Zulu"}), list.GetNames());
    // Two configurations but three items: the extra item sits at index 0, has item data 0 and is
    // selected. Because it carries no configuration, GetSelectedConfiguration answers null.
    ASSERT_EQ(3, list.GetCount());
    EXPECT_EQ(0, list.GetItemData(0));
    EXPECT_EQ(0, list.GetCurSel());
    EXPECT_EQ(nullptr, list.GetSelectedConfiguration());

    // One entry, in the list's own form: the file, a line break, the reason.
    const std::wstring broken = program_->ConfigRoot() + L"Broken\\config.xml";
    std::wstring reason;
    try {
        // The reason comes from loading the broken file directly. That way the expected text
        // follows whatever the parser reports, instead of a copied message.
        core::Configuration(GetTempFolderPath()).Load(broken);
    } catch (const Exception& e) {
        reason = e.GetMessageText();
    }
    ASSERT_FALSE(reason.empty());
    const std::vector<std::wstring> entries = log.Entries();
    ASSERT_EQ(1u, entries.size()) << velostra::test::Utf8(log.NewText());
    // The first line of the entry names the failing file. The Contains check below then requires a
    // CRLF followed by the parser's reason.
    const std::wstring expected =
        L"CConfigurationListBox::LoadConfigurationItems: Failed to load configuration. [" + broken + L"]";
    EXPECT_EQ(expected, entries[0]);
    EXPECT_TRUE(log.Contains(expected + L"\r\n" + reason)) << velostra::test::Utf8(log.NewText());
}

// The dropped paths in drop order, as the shell hands them over.
HGLOBAL DropOf(const std::vector<std::wstring>& paths) {
    // Counts wide characters: each path plus its terminator, and 1 more for the empty string that
    // ends the list. For example, "a" and "bc" give 1 + 2 + 3 = 6.
    size_t units = 1;
    for (const std::wstring& path : paths) {
        units += path.size() + 1;
    }
    // GHND memory is zero-filled. The path text starts right after the header, as pFiles says, and
    // fWide marks it as UTF-16.
    HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& path : paths) {
        std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        out += path.size() + 1;
    }
    *out = L'\0';
    ::GlobalUnlock(memory);
    return memory;
}

TEST_F(PageListsTest, DroppedFilesAreAddedWholeInDropOrderWithoutArguments) {
    // 3 + 140 + 1 + 140 + 15 = 299 characters, more than MAX_PATH. The last part has a space, so
    // the test also shows that a space does not split the path into a command and an argument.
    const std::wstring longPath =
        L"C:\\" + std::wstring(140, L'a') + L"\\" + std::wstring(140, L'b') + L"\\start tool.bat";
    ASSERT_GT(longPath.size(), static_cast<size_t>(MAX_PATH));
    const std::vector<std::wstring> dropped = {L"C:\\windows\\notepad.exe", longPath, L"D:\\notes.txt"};

    CExecutionListBox list;
    list.Subclass(window_.Get());
    ::SendMessageW(window_.Get(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(dropped)), 0);

    const std::vector<core::CommandLine> lines = list.GetCommandLines();
    ASSERT_EQ(dropped.size(), lines.size());
    for (size_t i = 0; i < dropped.size(); ++i) {
        EXPECT_EQ(dropped[i], lines[i].GetCommand()) << i;
        EXPECT_EQ(L"", lines[i].GetArgument()) << i;
    }
}

}  // namespace
