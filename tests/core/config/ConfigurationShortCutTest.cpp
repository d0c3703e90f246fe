/*
 * Checks how Configuration::CreateShortCut and DeleteShortCut put a configuration's shortcut on
 * the desktop and in the jump list. A RecordingJumpList is handed to the Configuration
 * constructor, so each test sees the shell link the code built and the app id it passed, and can
 * make the jump-list call fail through its answer field. Desktop .lnk files are read back through
 * the shell's own IShellLinkW and IPersistFile objects. ErrorLogWatch collects the log text
 * written during one step, because jump-list failures show up only in the log.
 */
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "TestPaths.h"
#include "core/config/Configuration.h"
#include "core/config/JumpList.h"
#include "foundation/Exception.h"
#include "foundation/VelostraProfile.h"

using Microsoft::WRL::ComPtr;

namespace velostra::test {
namespace {

using core::Configuration;

// Asks the shell for the current user's desktop folder, without creating it. A failed lookup is
// recorded as a test failure but still returns the empty buffer, so paths built on it start with a
// bare backslash.
std::wstring DesktopFolder() {
    wchar_t folder[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, CSIDL_DESKTOPDIRECTORY, FALSE));
    return folder;
}

// Any result other than INVALID_FILE_ATTRIBUTES counts as present, so a directory of that name
// would also count.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The text fields and icon index read back from one shell link. iconIndex stays at -1 until
// GetIconLocation writes it.
struct LinkData {
    std::wstring target;
    std::wstring arguments;
    std::wstring description;
    std::wstring iconFile;
    int iconIndex = -1;
};

// Reads every field through one shared 1024-character buffer. Each call overwrites the buffer, so
// each copy must come right after its own call. An HRESULT other than S_OK is recorded as a
// failure, but the remaining fields are still read. GetPath gives S_FALSE for a link with no path,
// so such a link fails here too.
LinkData Read(IShellLinkW* link) {
    LinkData data;
    wchar_t text[1024] = {};
    EXPECT_EQ(link->GetPath(text, 1024, nullptr, 0), S_OK);
    data.target = text;
    EXPECT_EQ(link->GetArguments(text, 1024), S_OK);
    data.arguments = text;
    EXPECT_EQ(link->GetDescription(text, 1024), S_OK);
    data.description = text;
    EXPECT_EQ(link->GetIconLocation(text, 1024, &data.iconIndex), S_OK);
    data.iconFile = text;
    return data;
}

// Creates an in-process shell link object, loads the .lnk file into it through its IPersistFile
// interface, and reads it with Read. Both ComPtrs release their interfaces on return.
LinkData ReadLinkFile(const std::wstring& path) {
    ComPtr<IShellLinkW> link;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(link.GetAddressOf())),
              S_OK);
    ComPtr<IPersistFile> file;
    EXPECT_EQ(link.As(&file), S_OK);
    EXPECT_EQ(file->Load(path.c_str(), STGM_READ), S_OK);
    return Read(link.Get());
}

// Full path of the running test executable, which the shortcut is expected to use as its icon
// file. A path longer than MAX_PATH comes back cut short.
std::wstring RunningProgram() {
    wchar_t file[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, file, MAX_PATH);
    return file;
}

// Records what would go into the jump list, and answers as told.
class RecordingJumpList : public core::JumpList {
public:
    // Reads the link while the caller still holds it, then stores it next to the app id. The
    // returned answer is what CreateShortCut sees, so setting answer to a failure code drives its
    // error path.
    HRESULT Add(IShellLinkW* link, const std::wstring& appId) override {
        links.push_back(Read(link));
        appIds.push_back(appId);
        return answer;
    }
    // S_OK unless a test sets it, so by default every Add succeeds.
    HRESULT answer = S_OK;
    std::vector<LinkData> links;
    std::vector<std::wstring> appIds;
};

// The desktop file is the configuration name plus .lnk. Its target must be program path 0, its
// argument the quoted config file path built from the name, and its icon the running program at
// the index given by SetIconId.
TEST_F(ConfigTest, DesktopShortCutStartsTheRestoreOfThisConfiguration) {
    RecordingJumpList jumpList;
    Configuration configuration(L"C:\\cfg\\", core::NetworkServices(), jumpList);
    configuration.SetName(L"Velostra test office");
    configuration.SetIconId(6);
    const std::wstring file = DesktopFolder() + L"\\Velostra test office.lnk";
    // Removes any file left from an earlier run, so the FileExists check below proves that this
    // call made the file. A failure here because nothing exists is ignored.
    DeleteFileW(file.c_str());

    configuration.CreateShortCut(L"Restore PC settings", true);
    ASSERT_TRUE(FileExists(file));
    const LinkData link = ReadLinkFile(file);
    // CompareStringOrdinal with TRUE ignores case, so only the characters of the two paths must
    // match.
    EXPECT_EQ(CompareStringOrdinal(link.target.c_str(), -1, VelostraProfile::GetProgramPath(0).c_str(), -1, TRUE),
              CSTR_EQUAL);
    EXPECT_EQ(link.arguments, L"\"" + VelostraProfile::GetConfigFilePath(L"Velostra test office") + L"\"");
    EXPECT_EQ(link.description, L"Restore PC settings");
    EXPECT_EQ(CompareStringOrdinal(link.iconFile.c_str(), -1, RunningProgram().c_str(), -1, TRUE), CSTR_EQUAL);
    EXPECT_EQ(link.iconIndex, 6);
    // Making the desktop shortcut also passes the link to the jump list, exactly once, under the
    // program's fixed app id.
    ASSERT_EQ(jumpList.appIds.size(), 1u);
    EXPECT_EQ(jumpList.appIds[0], L"Tanglemoor.Velostra");

    // A second shortcut of the same name replaces the first.
    configuration.CreateShortCut(L"Another description", true);
    EXPECT_EQ(ReadLinkFile(file).description, L"Another description");

    configuration.DeleteShortCut();
    EXPECT_FALSE(FileExists(file));
    configuration.DeleteShortCut();  // nothing left to delete: no error
}

// With desktop set to false, no .lnk file is written, and only the jump list receives a link.
TEST_F(ConfigTest, JumpListEntryWritesNothingAndNamesTheConfigurationByName) {
    RecordingJumpList jumpList;
    Configuration configuration(L"C:\\elsewhere\\", core::NetworkServices(), jumpList);
    // Loaded from a folder that is not the configuration root: the argument
    // still names the file under the root, built from the name.
    configuration.Load(WriteConfig(L"config-jumplist", L"<Velostra version='1.2' name='Velostra test jump'/>"));
    const std::wstring file = DesktopFolder() + L"\\Velostra test jump.lnk";

    // An empty description and no desktop file: the only trace of this call is the recorded
    // jump-list link.
    configuration.CreateShortCut(L"", false);
    EXPECT_FALSE(FileExists(file));
    ASSERT_EQ(jumpList.links.size(), 1u);
    EXPECT_EQ(jumpList.links[0].arguments, L"\"" + VelostraProfile::GetConfigFilePath(L"Velostra test jump") + L"\"");
    EXPECT_EQ(jumpList.links[0].description, L"");
    EXPECT_EQ(jumpList.appIds[0], L"Tanglemoor.Velostra");
}

TEST_F(ConfigTest, AJumpListFailureIsLoggedAndNeverFailsTheCaller) {
    RecordingJumpList jumpList;
    // Every Add now returns E_NOTIMPL, so each jump-list step inside CreateShortCut sees a
    // failure.
    jumpList.answer = E_NOTIMPL;
    Configuration configuration(L"C:\\cfg\\", core::NetworkServices(), jumpList);
    configuration.SetName(L"Velostra test failing list");
    const std::wstring file = DesktopFolder() + L"\\Velostra test failing list.lnk";

    // The jump-list step alone: its failure is only logged.
    ErrorLogWatch log;
    configuration.CreateShortCut(L"", false);
    const std::string added = log.NewText();
    // The log entry names the calling method and the SHAddToRecentDocs step. On a mismatch, the
    // whole new text is printed.
    EXPECT_NE(added.find("Configuration::CreateShortCut"), std::string::npos) << added;
    EXPECT_NE(added.find("SHAddToRecentDocs: not listed in the jump list"), std::string::npos) << added;
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(jumpList.links.size(), 1u);

    // With the desktop shortcut: it is still made.
    ErrorLogWatch desktopLog;
    // Even though the jump list fails again, the desktop file is still written and no exception
    // escapes.
    EXPECT_NO_THROW(configuration.CreateShortCut(L"Restore PC settings", true));
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(jumpList.links.size(), 2u);
    EXPECT_NE(desktopLog.NewText().find("not listed in the jump list"), std::string::npos);
    // Removes the desktop file this test made.
    configuration.DeleteShortCut();
}

// The one-argument constructor brings no recording jump list, so the entry goes to the jump list
// that Configuration uses by default. An empty log is the only sign of success.
TEST_F(ConfigTest, TheSystemJumpListTakesTheEntryWithoutADesktopShortcut) {
    Configuration configuration(L"C:\\cfg\\");
    configuration.SetName(L"Velostra test system list");
    // Every failure of this step only reaches the log, so the log is where
    // a shell link that could not be made or described would show.
    ErrorLogWatch log;
    configuration.CreateShortCut(L"", false);
    EXPECT_EQ(log.NewText(), "");
    EXPECT_FALSE(FileExists(DesktopFolder() + L"\\Velostra test system list.lnk"));
}

// Each name is a path piece, a drive-relative path, a wildcard, empty, or ends in a dot or space.
// For every one, the desktop call must throw InvalidFormatException, and the jump-list-only call
// must log and add nothing. DeleteShortCut must neither throw nor remove the planted file.
TEST_F(ConfigTest, ANameThatIsNotAFileNameNeverLeavesTheDesktopFolder) {
    const std::wstring desktop = DesktopFolder();
    const std::wstring parent = desktop.substr(0, desktop.rfind(L'\\'));
    // A shortcut-like file beside the desktop folder, which a name with ".."
    // would otherwise reach.
    const std::wstring planted = parent + L"\\velostra-planted.lnk";
    {
        // Creates an empty file. Its survival after each loop step shows that no name reached
        // outside the desktop folder.
        FILE* f = _wfopen(planted.c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    for (const wchar_t* name : {L"..\\velostra-planted", L"../velostra-planted", L"..", L".", L"",
                                L"C:velostra-planted", L"a\\b", L"x*y", L"Office.", L"Office "}) {
        // Narrows the wide name one character at a time for the trace label. This only works for
        // plain ASCII names like these.
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        RecordingJumpList jumpList;
        Configuration configuration(L"C:\\cfg\\", core::NetworkServices(), jumpList);
        configuration.SetName(name);

        EXPECT_THROW(configuration.CreateShortCut(L"Restore PC settings", true), InvalidFormatException);
        ErrorLogWatch log;
        configuration.CreateShortCut(L"", false);
        EXPECT_TRUE(jumpList.links.empty());
        EXPECT_NE(log.NewText().find("Configuration::CreateShortCut"), std::string::npos);
        EXPECT_NO_THROW(configuration.DeleteShortCut());
        EXPECT_TRUE(FileExists(planted));
    }
    // Removes the planted file after all names have been tried.
    DeleteFileW(planted.c_str());
}

}  // namespace
}  // namespace velostra::test
