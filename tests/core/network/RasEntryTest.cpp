/*
 * Tests RasEntry against FakeRas, a RasService whose results each test sets and whose calls are
 * recorded by name, using phone book files in a scratch folder named after the test. They cover
 * reading and writing an entry's section and refusing text that would add other sections. They
 * also cover UTF-8 round trips, status from the Device line and live connections, the order of
 * dial calls, and how dial errors map to exception types and log entries. Hanging up and
 * enumeration are tested too. The last two tests use the user's real phone book and the system
 * service, and put the file back afterwards.
 */
#include <gtest/gtest.h>

#include <raserror.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ErrorLogTail.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "core/network/RasEntry.h"
#include "foundation/Exception.h"
#include "foundation/TextFile.h"

using namespace velostra;
using namespace velostra::core;

using velostra::test::ReadBytes;
using velostra::test::WriteBytes;

namespace {

// FakeRas returns this as the saved password, so the error tests can check that it never reaches a
// message or the log.
const wchar_t kPassword[] = L"s3cret-Pw";
// This is the only handle FakeRas treats as live; any other handle reports disconnected and hangs
// up as "hang-up-other".
HRASCONN const kConnection = reinterpret_cast<HRASCONN>(0x1234);

// Each result field decides what the matching call returns, and the recorded fields keep what
// RasEntry passed in.
struct FakeRas : RasService {
    std::vector<EntryInfo> entries;
    DWORD enumEntriesResult = ERROR_SUCCESS;
    std::vector<ConnectionInfo> connections;
    DWORD enumConnectionsResult = ERROR_SUCCESS;
    RASCONNSTATE state = RASCS_Connected;
    DWORD dialParamsResult = ERROR_SUCCESS;
    BOOL passwordSaved = TRUE;
    // The default stands for no EAP identity, so Connect dials with the saved parameters alone.
    DWORD eapResult = ERROR_INVALID_FUNCTION_FOR_ENTRY;
    EapIdentity eap;
    DWORD dialResult = ERROR_SUCCESS;
    BOOL dialogResult = TRUE;
    DWORD dialogError = ERROR_SUCCESS;
    DWORD hangUpResult = ERROR_SUCCESS;

    std::vector<std::wstring> calls;
    std::wstring dialledUser;
    std::wstring dialledPhoneBook;
    bool dialledWithEap = false;
    std::vector<BYTE> dialledEap;
    HWND dialogOwner = nullptr;

    DWORD EnumEntries(std::vector<EntryInfo>& out) override {
        out = entries;
        return enumEntriesResult;
    }
    DWORD EnumConnections(std::vector<ConnectionInfo>& out) override {
        calls.push_back(L"enum-connections");
        out = connections;
        return enumConnectionsResult;
    }
    DWORD GetConnectState(HRASCONN connection, RASCONNSTATE& out) override {
        out = connection == kConnection ? state : RASCS_Disconnected;
        return ERROR_SUCCESS;
    }
    DWORD GetEntryDialParams(const std::wstring&, RASDIALPARAMSW& params, BOOL& saved) override {
        // Records the entry name already in params, which shows that RasEntry fills it in before
        // asking.
        calls.push_back(std::wstring(L"dial-params:") + params.szEntryName);
        wcscpy(params.szUserName, L"alice");
        wcscpy(params.szPassword, kPassword);
        // passwordSaved decides whether RasEntry dials directly or goes through the dialog.
        saved = passwordSaved;
        return dialParamsResult;
    }
    DWORD GetEapUserIdentity(const std::wstring&, const std::wstring&, EapIdentity& identity) override {
        calls.push_back(L"eap");
        // The identity is copied even when eapResult reports a failure.
        identity = eap;
        return eapResult;
    }
    DWORD Dial(const std::wstring& phoneBook, const RASDIALPARAMSW& params, const EapIdentity* identity) override {
        calls.push_back(L"dial");
        dialledPhoneBook = phoneBook;
        // The user name is read from params, so when an EAP identity is found, dialledUser shows
        // whether RasEntry copied that identity's user there.
        dialledUser = params.szUserName;
        dialledWithEap = identity != nullptr;
        if (identity != nullptr) {
            dialledEap = identity->eapInfo;
        }
        return dialResult;
    }
    BOOL DialDialog(const std::wstring&, const std::wstring& entry, HWND owner, DWORD& error) override {
        calls.push_back(L"dialog:" + entry);
        dialogOwner = owner;
        error = dialogError;
        return dialogResult;
    }
    DWORD HangUp(HRASCONN connection) override {
        calls.push_back(connection == kConnection ? L"hang-up" : L"hang-up-other");
        return hangUpResult;
    }
};

std::wstring ReadText(const std::wstring& path) {
    TextFile file(path);
    file.Open(TextFile::ModeRead, TextFile::DispositionMustExist, L"UTF-8");
    std::wstring text = file.ReadToEnd();
    file.Close();
    return text;
}

class RasEntryTest : public ::testing::Test {
protected:
    RasEntryTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        // One folder per test name keeps each test from seeing another's files.
        folder = test::ScratchDir(L"rasentry-" + std::wstring(name.begin(), name.end()));
        phoneBook = folder + L"\\rasphone.pbk";
    }

    // Joins the lines with line feeds; with no lines, the entry's section is left as it was
    // constructed.
    RasEntry Entry(const std::wstring& name, const std::vector<std::wstring>& lines = {}) {
        RasEntry entry(name, L"USER", phoneBook, ras);
        std::wstring text;
        for (const auto& line : lines) {
            text += line + L"\n";
        }
        if (!lines.empty()) {
            // Drops the last line feed, which would otherwise add an empty last line, so {"a","b"}
            // becomes "a\nb".
            text.pop_back();
            entry.SetPhoneBookEntry(text);
        }
        return entry;
    }

    std::shared_ptr<FakeRas> ras = std::make_shared<FakeRas>();
    std::wstring folder;
    std::wstring phoneBook;
};

}  // namespace

TEST_F(RasEntryTest, ReadsItsOwnSectionIgnoringCaseAndEmptyLines) {
    // Three sections with blank lines inside and between them; only the second belongs to the
    // entry.
    WriteBytes(phoneBook,
               "[Other]\r\nDevice=modem\r\n\r\n[my vpn]\r\nMEDIA=rastapi\r\n\r\nDevice=WAN Miniport (IKEv2)\r\n"
               "PhoneNumber=vpn.example.com\r\n[Third]\r\nA=1\r\n");
    // The entry name differs in case from the header.
    RasEntry entry = Entry(L"My VPN");

    entry.LoadPhoneBookEntry();

    // Blank lines inside the section are dropped, and the next header ends it.
    EXPECT_EQ(entry.GetPhoneBookLines(), (std::vector<std::wstring>{L"MEDIA=rastapi", L"Device=WAN Miniport (IKEv2)",
                                                                    L"PhoneNumber=vpn.example.com"}));
    EXPECT_EQ(entry.GetDevice(), L"WAN Miniport (IKEv2)");
    // A Device line is present and FakeRas has no connections, so the status is not connected.
    EXPECT_EQ(entry.GetConnect(), RasConnectionStatus_NotConnected);

    RasEntry missing(L"My VPN", L"USER", folder + L"\\none\\rasphone.pbk", ras);
    // A phone book that does not exist cannot be loaded.
    EXPECT_THROW(missing.LoadPhoneBookEntry(), NotFoundException);
}

TEST_F(RasEntryTest, SavedSectionMovesToTheEndAfterOneEmptyLine) {
    WriteBytes(phoneBook, "[my vpn]\r\nOld=1\r\n[Other]\r\nA=1\r\n\r\n[Third]\r\nB=2\r\n");
    // The old section is removed wherever it was, and the new one goes at the end under the
    // entry's own name and case.
    Entry(L"My VPN", {L"New=2", L"Device=d"}).SavePhoneBookEntry();

    // The existing empty line between Other and Third is kept, and exactly one empty line comes
    // before the saved section.
    EXPECT_EQ(ReadText(phoneBook), L"[Other]\nA=1\n\n[Third]\nB=2\n\n[My VPN]\nNew=2\nDevice=d\n");
}

TEST_F(RasEntryTest, SavingIntoAMissingPhoneBookCreatesIt) {
    const std::wstring path = folder + L"\\Microsoft\\Network\\rasphone.pbk";
    RasEntry entry(L"Dial In", L"USER", path, ras);
    entry.SetPhoneBookEntry(L"A=1");

    entry.SavePhoneBookEntry();

    // A new file has an empty line before its first header, like every saved section.
    EXPECT_EQ(ReadText(path), L"\n[Dial In]\nA=1\n");
    // rfind at position 0 checks whether the bytes start with the UTF-8 byte order mark.
    EXPECT_EQ(ReadBytes(path).rfind("\xEF\xBB\xBF", 0), 0u) << "written as UTF-8";
}

TEST_F(RasEntryTest, RepeatedSavesKeepOneEmptyLineBeforeEachSection) {
    WriteBytes(phoneBook, "[Other]\r\nA=1\r\n");
    RasEntry x = Entry(L"X", {L"x=1"});
    RasEntry y = Entry(L"Y", {L"y=1"});

    x.SavePhoneBookEntry();
    y.SavePhoneBookEntry();
    x.SavePhoneBookEntry();
    // After saving X, Y and X the file is taken as settled; two more saves of X must not change
    // it, so empty lines do not pile up.
    const std::wstring once = ReadText(phoneBook);
    x.SavePhoneBookEntry();
    x.SavePhoneBookEntry();

    EXPECT_EQ(once, L"[Other]\nA=1\n\n[Y]\ny=1\n\n[X]\nx=1\n");
    EXPECT_EQ(ReadText(phoneBook), once);
}

TEST_F(RasEntryTest, SectionsThatWouldWriteOtherSectionsAreRefused) {
    // The file is compared byte for byte after every refused save.
    const std::string original = "[Victim]\r\nDevice=modem\r\n";
    WriteBytes(phoneBook, original);
    struct Case {
        const char* name;
        std::wstring entryName;
        std::vector<std::wstring> lines;
    };
    // Each case would put a header into the file: a line starting with "[" even after blanks, a
    // carriage return that starts a new line, or a line break or carriage return in the name
    // itself.
    const Case cases[] = {
        {"header line", L"Mine", {L"A=1", L"[Victim]", L"Device=evil"}},
        {"header after blanks", L"Mine", {L"  [Victim]"}},
        {"carriage return in a line", L"Mine", {L"A=1\r[Victim]"}},
        {"line break in the name", L"Mine]\n[Victim", {L"Device=evil"}},
        {"carriage return in the name", L"Mine]\r[Victim", {L"Device=evil"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RasEntry entry(c.entryName, L"USER", phoneBook, ras);
        std::wstring text;
        for (const auto& line : c.lines) {
            text += line + L"\n";
        }
        entry.SetPhoneBookEntry(text);
        // Each is refused with InvalidFormatException before anything is written.
        EXPECT_THROW(entry.SavePhoneBookEntry(), InvalidFormatException);
        EXPECT_EQ(ReadBytes(phoneBook), original);
    }
}

TEST_F(RasEntryTest, SectionTextSplitsAtLineFeeds) {
    RasEntry entry = Entry(L"E");
    // A trailing line feed gives an empty last line, and GetPhoneBookText ends every line with a
    // line feed, so the text gains one.
    entry.SetPhoneBookEntry(L"a=1\nb=2\n");
    EXPECT_EQ(entry.GetPhoneBookLines(), (std::vector<std::wstring>{L"a=1", L"b=2", L""}));
    EXPECT_EQ(entry.GetPhoneBookText(), L"a=1\nb=2\n\n");

    // The text is split at line feeds, and the carriage return before each one is dropped.
    entry.SetPhoneBookEntry(L"a=1\r\nb=2");
    EXPECT_EQ(entry.GetPhoneBookLines(), (std::vector<std::wstring>{L"a=1", L"b=2"}));

    // Empty text is one empty line, which comes back as a single line feed.
    entry.SetPhoneBookEntry(L"");
    EXPECT_EQ(entry.GetPhoneBookText(), L"\n");
}

TEST_F(RasEntryTest, NamesAndLinesOutsideTheCodePageSurviveTheRoundTrip) {
    const std::wstring name = L"B\u00fcro VPN \u6771\u4eac";
    RasEntry saved = Entry(name, {L"PhoneNumber=\u00f1\u6771", L"Device=x"});
    // Saved, then read by a second entry of the same name.
    saved.SavePhoneBookEntry();

    RasEntry loaded = Entry(name);
    loaded.LoadPhoneBookEntry();

    EXPECT_EQ(loaded.GetPhoneBookLines(), saved.GetPhoneBookLines());
    // The file holds the characters as UTF-8 rather than in a code page.
    EXPECT_NE(ReadBytes(phoneBook).find("\xE6\x9D\xB1"), std::string::npos) << "UTF-8 bytes of the kanji";
}

TEST_F(RasEntryTest, StatusFollowsDeviceAndLiveConnection) {
    struct Case {
        const char* name;
        std::vector<std::wstring> lines;
        std::vector<RasService::ConnectionInfo> connections;
        RASCONNSTATE state;
        int status;
    };
    const std::wstring otherBook = folder + L"\\other.pbk";
    // No Device line gives NoDevice. Otherwise the status is Connected only when a connection has
    // the entry's name in any case, the same phone book path, and state RASCS_Connected.
    const Case cases[] = {
        {"no device line", {L"DialParamsUID=5"}, {}, RASCS_Connected, RasConnectionStatus_NoDevice},
        {"not connected", {L"Device=x"}, {}, RASCS_Connected, RasConnectionStatus_NotConnected},
        {"connected, names differ in case",
         {L"Device=x"},
         {{kConnection, L"my vpn", phoneBook}},
         RASCS_Connected,
         RasConnectionStatus_Connected},
        {"still authenticating", {L"Device=x"}, {{kConnection, L"My VPN", phoneBook}}, RASCS_Authenticate,
         RasConnectionStatus_NotConnected},
        {"same name in another phone book", {L"Device=x"}, {{kConnection, L"My VPN", otherBook}}, RASCS_Connected,
         RasConnectionStatus_NotConnected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ras->calls.clear();
        ras->connections = c.connections;
        ras->state = c.state;
        RasEntry entry = Entry(L"My VPN", c.lines);
        EXPECT_EQ(entry.GetCurrentStatus(), c.status);
        if (c.status == RasConnectionStatus_NoDevice) {
            // NoDevice is decided from the lines alone, before any call to the service.
            EXPECT_TRUE(ras->calls.empty());
        }
    }

    // A failed connection listing becomes a RuntimeException that names the call.
    ras->enumConnectionsResult = ERROR_NOT_ENOUGH_MEMORY;
    try {
        Entry(L"My VPN", {L"Device=x"}).GetCurrentStatus();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_NE(e.GetMessageText().find(L"RasEnumConnections"), std::wstring::npos);
    }
}

TEST_F(RasEntryTest, DialsWithSavedCredentialsOrThroughTheDialog) {
    RasEntry entry = Entry(L"Office VPN", {L"Device=x"});

    EXPECT_TRUE(entry.Connect(nullptr));
    // With a saved password, Connect reads the dial parameters, tries for an EAP identity and then
    // dials, with no dialog.
    EXPECT_EQ(ras->calls, (std::vector<std::wstring>{L"dial-params:Office VPN", L"eap", L"dial"}));
    EXPECT_EQ(ras->dialledUser, L"alice");
    EXPECT_EQ(ras->dialledPhoneBook, phoneBook);
    // The default EAP result means no identity, so none is passed to Dial.
    EXPECT_FALSE(ras->dialledWithEap);

    ras->eapResult = ERROR_SUCCESS;
    ras->eap = {L"bob@corp", {1, 2, 3}};
    // A found identity replaces the user name, and its data is passed to Dial.
    EXPECT_TRUE(entry.Connect(nullptr));
    EXPECT_EQ(ras->dialledUser, L"bob@corp");
    EXPECT_TRUE(ras->dialledWithEap);
    EXPECT_EQ(ras->dialledEap, (std::vector<BYTE>{1, 2, 3}));

    ras->calls.clear();
    // Without a saved password, the dialog is shown with the given owner, and neither an EAP
    // lookup nor a direct dial follows.
    ras->passwordSaved = FALSE;
    HWND owner = reinterpret_cast<HWND>(0x5678);
    EXPECT_TRUE(entry.Connect(owner));
    EXPECT_EQ(ras->calls, (std::vector<std::wstring>{L"dial-params:Office VPN", L"dialog:Office VPN"}));
    EXPECT_EQ(ras->dialogOwner, owner);

    ras->dialogResult = FALSE;
    ras->dialogError = ERROR_SUCCESS;
    test::ErrorLogTail log;
    // A dialog that returns FALSE with no error counts as cancelled: Connect returns false and
    // logs nothing.
    EXPECT_FALSE(entry.Connect(owner)) << "a cancelled dialog";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(RasEntryTest, DialErrorsBecomeTheMatchingFailureWithoutThePassword) {
    enum Kind { NotFound, Authentication, Link, Runtime };
    struct Case {
        const char* name;
        BOOL passwordSaved;
        DWORD dialParamsResult;
        DWORD eapResult;
        DWORD error;
        Kind kind;
        std::wstring logged;  // empty: nothing logged
    };
    // Dial errors 608 and 797 become NotFoundException, 691 becomes
    // AuthenticationFailureException, and other dial or dialog errors become a logged
    // LinkConnectionException. A failure to read the dial parameters or an EAP identity becomes a
    // plain RuntimeException with no log entry.
    const Case cases[] = {
        {"no such device 608", TRUE, 0, ERROR_INVALID_FUNCTION_FOR_ENTRY, 608, NotFound, L""},
        {"device not found 797", TRUE, 0, ERROR_INVALID_FUNCTION_FOR_ENTRY, 797, NotFound, L""},
        {"authentication 691", TRUE, 0, ERROR_INVALID_FUNCTION_FOR_ENTRY, 691, Authentication, L""},
        {"other dial error 623", TRUE, 0, ERROR_INVALID_FUNCTION_FOR_ENTRY, 623, Link,
         L"<RasEntry::Connect> RasDial (lResult:623)"},
        {"dialog error", FALSE, 0, 0, 651, Link, L"<RasEntry::Connect> RasDialDlg (lResult:651)"},
        {"dial parameters unreadable", TRUE, ERROR_CANNOT_OPEN_PHONEBOOK, 0, 0, Runtime, L""},
        {"EAP identity unreadable", TRUE, 0, ERROR_ACCESS_DENIED, 0, Runtime, L""},
    };
    // One entry serves every case, so no state left by one Connect may change the next.
    RasEntry entry = Entry(L"Office VPN", {L"Device=x"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ras->passwordSaved = c.passwordSaved;
        ras->dialParamsResult = c.dialParamsResult;
        ras->eapResult = c.eapResult;
        ras->dialResult = c.error;
        // The dialog fails with the same error, so each case fails the same way whichever path it
        // takes.
        ras->dialogResult = FALSE;
        ras->dialogError = c.error;
        test::ErrorLogTail log;
        std::wstring message;
        try {
            entry.Connect(nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const NotFoundException& e) {
            EXPECT_EQ(c.kind, NotFound);
            EXPECT_EQ(e.GetTarget(), L"Office VPN");
            message = e.GetMessageText();
        } catch (const AuthenticationFailureException& e) {
            EXPECT_EQ(c.kind, Authentication);
            EXPECT_EQ(e.GetTarget(), L"Office VPN");
            // The user comes from the dial parameters, since no EAP identity was found.
            EXPECT_EQ(e.GetUser(), L"alice");
            message = e.GetMessageText();
        } catch (const LinkConnectionException& e) {
            EXPECT_EQ(c.kind, Link);
            EXPECT_EQ(e.GetTarget(), L"Office VPN");
            message = e.GetMessageText();
        } catch (const RuntimeException& e) {
            EXPECT_EQ(c.kind, Runtime);
            message = e.GetMessageText();
        }
        EXPECT_EQ(log.Entries(), c.logged.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.logged});
        // The password from the dial parameters appears neither in the message nor in the log text
        // added during the case.
        EXPECT_EQ(message.find(kPassword), std::wstring::npos);
        EXPECT_EQ(log.NewText().find(kPassword), std::wstring::npos);
    }
}

TEST_F(RasEntryTest, HangsUpOnlyALiveConnection) {
    RasEntry entry = Entry(L"Office VPN", {L"Device=x"});
    EXPECT_TRUE(entry.Disconnect());
    // With no live connection, Disconnect only lists connections and still returns true.
    EXPECT_EQ(ras->calls, std::vector<std::wstring>{L"enum-connections"});

    ras->connections = {{kConnection, L"Office VPN", phoneBook}};
    EXPECT_TRUE(entry.Disconnect());
    // A matching connection is hung up by its handle.
    EXPECT_EQ(ras->calls.back(), L"hang-up");

    ras->hangUpResult = ERROR_INVALID_HANDLE;
    try {
        entry.Disconnect();
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        // The hang-up failure keeps the service's error code and names the call.
        EXPECT_EQ(e.GetErrorCode(), static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
        EXPECT_NE(e.GetMessageText().find(L"RasHangUp"), std::wstring::npos);
    }
}

TEST_F(RasEntryTest, EnumeratesEntriesOfEveryPhoneBookWithTheirSections) {
    const std::wstring systemBook = folder + L"\\system.pbk";
    WriteBytes(systemBook, "[Shared]\r\nDevice=modem\r\n");
    WriteBytes(phoneBook, "[Mine]\r\nPhoneNumber=1\r\n");
    // The third field marks the system phone book, and each entry's section is read from its own
    // book.
    ras->entries = {{L"Shared", systemBook, true}, {L"Mine", phoneBook, false}};

    auto entries = RasEntry::GetSystemRasEntries(ras);

    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].GetName(), L"Shared");
    EXPECT_EQ(entries[0].GetType(), L"SYSTEM");
    EXPECT_EQ(entries[0].GetPhoneBookPath(), systemBook);
    // The Shared section has a Device line, so it is not connected; Mine has none, so it is
    // NoDevice.
    EXPECT_EQ(entries[0].GetConnect(), RasConnectionStatus_NotConnected);
    EXPECT_EQ(entries[1].GetType(), L"USER");
    EXPECT_EQ(entries[1].GetPhoneBookLines(), std::vector<std::wstring>{L"PhoneNumber=1"});
    EXPECT_EQ(entries[1].GetConnect(), RasConnectionStatus_NoDevice);

    ras->enumEntriesResult = ERROR_CANNOT_OPEN_PHONEBOOK;
    try {
        RasEntry::GetSystemRasEntries(ras);
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.GetErrorCode(), static_cast<std::uint32_t>(ERROR_CANNOT_OPEN_PHONEBOOK));
        // The message starts with the method name.
        EXPECT_EQ(e.GetMessageText().rfind(L"RasEntry::GetSystemRasEntries: ", 0), 0u);
    }
}

TEST(RasEntrySystemTest, PhoneBookPathsFollowTheType) {
    wchar_t user[MAX_PATH] = {};
    wchar_t common[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, user, CSIDL_APPDATA, FALSE));
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE));
    const std::wstring tail = L"\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk";

    // Only the exact text "USER" selects the roaming application data folder; any other type,
    // lower case included, gives the common one.
    EXPECT_EQ(RasEntry::GetPhoneBookPath(L"USER"), user + tail);
    EXPECT_EQ(RasEntry::GetPhoneBookPath(L"SYSTEM"), common + tail);
    EXPECT_EQ(RasEntry::GetPhoneBookPath(L"user"), common + tail);
}

TEST(RasEntrySystemTest, EntryWrittenToTheUsersPhoneBookReadsBackThroughTheSystem) {
    const std::wstring path = RasEntry::GetPhoneBookPath(L"USER");
    // The real file is saved first so it can be restored or removed afterwards.
    const bool existed = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::string before = existed ? ReadBytes(path) : std::string();
    // The process id keeps the name apart from real entries and from other runs.
    const std::wstring name = L"Velostra test " + std::to_wstring(GetCurrentProcessId());
    {
        // Without a path or service, the entry uses the type's default phone book and the system
        // service.
        RasEntry saved(name, L"USER");
        EXPECT_EQ(saved.GetPhoneBookPath(), path);
        saved.SetPhoneBookEntry(L"MEDIA=rastapi\nDevice=WAN Miniport (SSTP)\nPhoneNumber=vpn.example.com");
        saved.SavePhoneBookEntry();

        RasEntry loaded(name, L"USER");
        loaded.LoadPhoneBookEntry();
        EXPECT_EQ(loaded.GetPhoneBookLines(), saved.GetPhoneBookLines());
        // Expected not connected, since the test never dials.
        EXPECT_EQ(loaded.GetConnect(), RasConnectionStatus_NotConnected);
        EXPECT_TRUE(loaded.Disconnect());
        // Enumerating through the system must not throw while the test entry is present.
        EXPECT_NO_THROW(RasEntry::GetSystemRasEntries());
    }
    // The entries have gone out of scope; the file is then put back as it was, or deleted if it
    // did not exist.
    if (existed) {
        WriteBytes(path, before);
    } else {
        DeleteFileW(path.c_str());
    }
}
