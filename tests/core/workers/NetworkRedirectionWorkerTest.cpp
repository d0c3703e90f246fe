/*
 * Tests NetworkRedirectionWorker and Redirection against FakeConnections, an in-memory
 * NetworkConnections whose table of remembered drive mappings is listed, added to and cancelled
 * through the same calls the code under test makes. The fake records every add, cancel and
 * enumeration buffer size, and counts open enumerations, so tests check both results and the calls
 * that produced them, including that each opened enumeration is closed. Public result fields
 * inject WNet error codes before a call. The tests cover listing, the mapping of failures to
 * exception types, credential handling, a restore that diffs the system list with a stored one,
 * and one run against the default WNet calls.
 */
#include <windows.h>
#include <lmcons.h>
#include <winnetwk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/workers/NetworkRedirectionWorker.h"
#include "foundation/Exception.h"

using velostra::AccessViolationException;
using velostra::Exception;
using velostra::NotFoundException;
using velostra::RuntimeException;
using velostra::core::NetworkConnections;
using velostra::core::NetworkRedirectionWorker;
using velostra::core::Redirection;

namespace {

// Password used to check that no exception message ever contains it.
const wchar_t kSecret[] = L"s3cret-Pa55";

// Maps a null pointer to nullopt, so recorded calls can tell a null argument from an empty string.
std::optional<std::wstring> TextOf(const wchar_t* text) {
    return text ? std::optional<std::wstring>(text) : std::nullopt;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot return from a function that returns
// a value.
std::wstring CurrentUserName() {
    wchar_t name[UNLEN + 1] = {};
    DWORD length = UNLEN + 1;
    EXPECT_TRUE(GetUserNameW(name, &length));
    return name;
}

// WNet stand-in that keeps a table of remembered mappings: enumeration packs
// them into the caller's buffer the way mpr does (entries first, texts at the
// end), Add and Cancel change the table and are recorded.
class FakeConnections : public NetworkConnections {
public:
    // One remembered mapping; any empty text is handed out as a null pointer when listed.
    struct Mapping {
        std::wstring local, remote, provider, comment;
    };
    // Arguments of one AddConnection call; nullopt marks a pointer that was null.
    struct AddCall {
        DWORD type;
        std::optional<std::wstring> local, remote, provider;
        std::optional<std::wstring> password, user;
        DWORD flags;
    };

    // The fake's state of remembered mappings: the table to list, append to and cancel from.
    std::vector<Mapping> remembered;
    std::map<std::wstring, std::wstring> users;  // local name -> user of its connection
    // Result codes a test sets to make the matching call fail; NO_ERROR lets it succeed.
    DWORD openResult = NO_ERROR;
    DWORD enumFailure = NO_ERROR;
    DWORD addResult = NO_ERROR;
    DWORD cancelResult = NO_ERROR;

    std::vector<AddCall> adds;
    std::vector<std::wstring> cancels;
    std::vector<DWORD> bufferSizes;
    // Incremented on each successful open and decremented on each close, so 0 after a test means
    // every enumeration was closed.
    int openEnums = 0;

    // Checks that the caller asks for remembered disk resources with usage 0. A failing open
    // returns before counting, and a successful one restarts the cursor at the top of the table.
    DWORD OpenEnum(DWORD scope, DWORD type, DWORD usage, HANDLE* enumeration) override {
        EXPECT_EQ(static_cast<DWORD>(RESOURCE_REMEMBERED), scope);
        EXPECT_EQ(static_cast<DWORD>(RESOURCETYPE_DISK), type);
        EXPECT_EQ(0u, usage);
        if (openResult != NO_ERROR) return openResult;
        ++openEnums;
        cursor_ = 0;
        *enumeration = reinterpret_cast<HANDLE>(this);
        return NO_ERROR;
    }

    // Mimics mpr's paging. It records the caller's buffer size and returns ERROR_NO_MORE_ITEMS
    // once the table is exhausted. Otherwise it packs as many next entries as both *count and the
    // buffer allow.
    DWORD EnumResource(HANDLE enumeration, DWORD* count, void* buffer, DWORD* bufferSize) override {
        EXPECT_EQ(reinterpret_cast<HANDLE>(this), enumeration);
        bufferSizes.push_back(*bufferSize);
        if (enumFailure != NO_ERROR) return enumFailure;
        if (cursor_ == remembered.size()) return ERROR_NO_MORE_ITEMS;
        // How many of the next entries fit?
        DWORD used = 0;
        size_t fit = 0;
        // Stops at the first entry that would overflow the buffer; already-counted entries stay in
        // this batch.
        while (cursor_ + fit < remembered.size() && fit < *count) {
            const DWORD need = Need(remembered[cursor_ + fit]);
            if (used + need > *bufferSize) break;
            used += need;
            ++fit;
        }
        // When not even the next entry fits, it reports that entry's size in *bufferSize and
        // leaves the cursor, so a retry with a larger buffer returns it.
        if (fit == 0) {
            *bufferSize = Need(remembered[cursor_]);
            return ERROR_MORE_DATA;
        }
        auto* entries = static_cast<NETRESOURCEW*>(buffer);
        // Entries fill the buffer from the front while texts grow down from its end; Need counted
        // both, so they cannot overlap.
        auto* texts = reinterpret_cast<wchar_t*>(static_cast<BYTE*>(buffer) + *bufferSize);
        // Copies a text with its terminator just below the previous one and returns its address;
        // an empty text takes no space and becomes null.
        auto place = [&texts](const std::wstring& text) -> wchar_t* {
            if (text.empty()) return nullptr;
            texts -= text.size() + 1;
            std::memcpy(texts, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            return texts;
        };
        for (size_t i = 0; i < fit; ++i) {
            const Mapping& m = remembered[cursor_ + i];
            entries[i] = NETRESOURCEW{};
            entries[i].dwScope = RESOURCE_REMEMBERED;
            entries[i].dwType = RESOURCETYPE_DISK;
            entries[i].lpLocalName = place(m.local);
            entries[i].lpRemoteName = place(m.remote);
            entries[i].lpComment = place(m.comment);  // no comment: a null pointer
            entries[i].lpProvider = place(m.provider);
        }
        cursor_ += fit;
        *count = static_cast<DWORD>(fit);
        return NO_ERROR;
    }

    DWORD CloseEnum(HANDLE enumeration) override {
        EXPECT_EQ(reinterpret_cast<HANDLE>(this), enumeration);
        --openEnums;
        return NO_ERROR;
    }

    // Looks up the connection's user by local name, treating a null name as "". An unknown name
    // gives ERROR_NOT_CONNECTED.
    DWORD GetUser(const wchar_t* localName, wchar_t* userName, DWORD* length) override {
        const auto found = users.find(localName ? localName : L"");
        if (found == users.end()) return ERROR_NOT_CONNECTED;
        // A too-small buffer gets the required length including the terminator, e.g. 301 for a
        // 300-character user, and ERROR_MORE_DATA.
        if (*length < found->second.size() + 1) {
            *length = static_cast<DWORD>(found->second.size() + 1);
            return ERROR_MORE_DATA;
        }
        wcscpy(userName, found->second.c_str());
        return NO_ERROR;
    }

    // Every call is recorded, even a failing one, but the table only grows on success. A null
    // provider is stored as empty and the comment always as empty.
    DWORD AddConnection(NETRESOURCEW* resource, const wchar_t* password, const wchar_t* userName,
                        DWORD flags) override {
        adds.push_back({resource->dwType, TextOf(resource->lpLocalName), TextOf(resource->lpRemoteName),
                        TextOf(resource->lpProvider), TextOf(password), TextOf(userName), flags});
        if (addResult == NO_ERROR) {
            remembered.push_back({resource->lpLocalName, resource->lpRemoteName,
                                  resource->lpProvider ? resource->lpProvider : L"", L""});
        }
        return addResult;
    }

    // Requires profile update without forcing. On success it removes every mapping with that local
    // name.
    DWORD CancelConnection(const wchar_t* name, DWORD flags, BOOL force) override {
        EXPECT_EQ(static_cast<DWORD>(CONNECT_UPDATE_PROFILE), flags);
        EXPECT_FALSE(force);
        cancels.push_back(name);
        if (cancelResult == NO_ERROR) {
            remembered.erase(std::remove_if(remembered.begin(), remembered.end(),
                                            [name](const Mapping& m) { return m.local == name; }),
                             remembered.end());
        }
        return cancelResult;
    }

private:
    // Bytes an entry needs: the struct plus each non-empty text with its terminator in wchar_t.
    // Example: local "D0:" adds 4 × 2 = 8 bytes.
    static DWORD Need(const Mapping& m) {
        DWORD need = sizeof(NETRESOURCEW);
        for (const auto* text : {&m.local, &m.remote, &m.provider, &m.comment}) {
            if (!text->empty()) need += static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t));
        }
        return need;
    }
    size_t cursor_ = 0;
};

// --------------------------------------------------------------- listing

TEST(NetworkRedirectionWorkerTest, NoRememberedMappingsCaptureAnEmptyList) {
    FakeConnections wnet;
    NetworkRedirectionWorker worker(wnet);
    // A stale entry before capture: the capture must replace the list, not append to it.
    worker.redirections.emplace_back(L"Z:", L"\\\\old\\share", L"", L"", L"", L"", wnet);
    worker.OnGetSystemConfiguration();
    EXPECT_TRUE(worker.redirections.empty());
    // An empty table still opens and closes an enumeration, so the count ends at 0.
    EXPECT_EQ(0, wnet.openEnums);
}

TEST(NetworkRedirectionWorkerTest, ListsEveryMappingInOrderHoweverLargeTheList) {
    FakeConnections wnet;
    // Far more than one 16 KB buffer holds, and one entry larger than it.
    for (int i = 0; i < 300; ++i) {
        // Odd-numbered mappings get no comment, so listing must turn a null comment pointer into
        // an empty string.
        wnet.remembered.push_back({L"D" + std::to_wstring(i) + L":",
                                   L"\\\\server\\" + std::wstring(40, L'a') + std::to_wstring(i),
                                   L"Microsoft Windows Network", i % 2 ? L"" : L"comment " + std::to_wstring(i)});
    }
    // Entry 150 needs the struct plus 12 + 106 + 52 + 40002 bytes for its texts, so no 16384-byte
    // buffer holds it. The worker must grow its buffer past 40000 after ERROR_MORE_DATA.
    wnet.remembered[150].comment = std::wstring(20000, L'c');
    // Only D7: has a connection user, so D8: checks that a failed GetUser leaves the account
    // empty.
    wnet.users[L"D7:"] = L"OFFICE\\alice";

    NetworkRedirectionWorker worker(wnet);
    worker.OnGetSystemConfiguration();

    ASSERT_EQ(wnet.remembered.size(), worker.redirections.size());
    for (size_t i = 0; i < wnet.remembered.size(); ++i) {
        const Redirection& r = worker.redirections[i];
        EXPECT_EQ(wnet.remembered[i].local, r.GetLocalName());
        EXPECT_EQ(wnet.remembered[i].remote, r.GetRemoteName());
        EXPECT_EQ(wnet.remembered[i].provider, r.GetProvider());
        EXPECT_EQ(wnet.remembered[i].comment, r.GetComment());
        // Listing never yields a password, whatever the mapping.
        EXPECT_EQ(L"", r.GetUserPassword());
    }
    EXPECT_EQ(L"OFFICE\\alice", worker.redirections[7].GetUserAccount());
    EXPECT_EQ(L"", worker.redirections[8].GetUserAccount());
    EXPECT_EQ(16384u, wnet.bufferSizes.front());
    EXPECT_GT(wnet.bufferSizes.back(), 40000u);
    EXPECT_EQ(0, wnet.openEnums);
}

TEST(NetworkRedirectionWorkerTest, EnumerationFailuresCarryTheWNetResult) {
    struct Case {
        DWORD openResult, enumFailure;
        const wchar_t* want;
    } cases[] = {
        {ERROR_NO_NETWORK, NO_ERROR,
         L"NetworkRedirectionWorker::GetSystemRedirectionList: [0x4c6 WNetOpenEnum]"},
        {NO_ERROR, ERROR_EXTENDED_ERROR,
         L"NetworkRedirectionWorker::GetSystemRedirectionList: [0x4b8 WNetEnumResource]"},
    };
    for (const auto& c : cases) {
        FakeConnections wnet;
        // Exactly one of the two codes is set per case, so the failure comes either from the open
        // or from the first read.
        wnet.openResult = c.openResult;
        wnet.enumFailure = c.enumFailure;
        NetworkRedirectionWorker worker(wnet);
        try {
            worker.GetSystemRedirectionList();
            ADD_FAILURE() << "no exception";
        } catch (const RuntimeException& e) {
            // The exception carries whichever injected code is nonzero; the expected message shows
            // it in hex with the failing WNet call's name.
            EXPECT_EQ(c.openResult ? c.openResult : c.enumFailure, e.GetErrorCode());
            EXPECT_EQ(0u, e.GetMessageText().find(c.want)) << e.GetMessageText();
        }
        // In the enum-failure case the enumeration was opened, so this proves it is closed again;
        // in the open-failure case it was never counted.
        EXPECT_EQ(0, wnet.openEnums);  // closed again after a failed read
    }
}

// ------------------------------------------------------------- the record

TEST(RedirectionTest, AnEmptyUserIsTakenFromTheExistingConnectionOfTheDrive) {
    FakeConnections wnet;
    // Three cases: an empty user is filled from the drive's connection (300 characters, forcing a
    // buffer retry); a given user is kept; a drive with no connection stays empty.
    wnet.users[L"Z:"] = std::wstring(300, L'u');  // longer than the first buffer
    EXPECT_EQ(std::wstring(300, L'u'), Redirection(L"Z:", L"\\\\s\\a", L"", L"", L"", L"", wnet).GetUserAccount());
    EXPECT_EQ(L"bob", Redirection(L"Z:", L"\\\\s\\a", L"", L"", L"bob", L"", wnet).GetUserAccount());
    EXPECT_EQ(L"", Redirection(L"Y:", L"\\\\s\\a", L"", L"", L"", L"", wnet).GetUserAccount());
}

TEST(RedirectionTest, AddPassesCredentialsOnlyForAnotherAccount) {
    const std::wstring me = CurrentUserName();
    struct Case {
        std::wstring user, password;
        std::optional<std::wstring> wantUser, wantPassword;
    } cases[] = {
        {L"", L"", std::nullopt, std::nullopt},
        {me, kSecret, std::nullopt, std::nullopt},  // the signed-in user: no credentials
        {L"velostra-nobody", kSecret, L"velostra-nobody", kSecret},
        {L"velostra-nobody", L"", L"velostra-nobody", std::nullopt},
    };
    for (const auto& c : cases) {
        FakeConnections wnet;
        Redirection(L"Z:", L"\\\\server\\share", L"Microsoft Windows Network", L"note", c.user, c.password, wnet)
            .Add();
        ASSERT_EQ(1u, wnet.adds.size());
        const auto& call = wnet.adds[0];
        EXPECT_EQ(static_cast<DWORD>(RESOURCETYPE_DISK), call.type);
        EXPECT_EQ(L"Z:", call.local);
        EXPECT_EQ(L"\\\\server\\share", call.remote);
        EXPECT_EQ(L"Microsoft Windows Network", call.provider);
        // Every add asks for an interactive connection that is saved to the profile.
        EXPECT_EQ(static_cast<DWORD>(CONNECT_INTERACTIVE | CONNECT_UPDATE_PROFILE), call.flags);
        EXPECT_EQ(c.wantUser, call.user);
        EXPECT_EQ(c.wantPassword, call.password);
    }
}

TEST(RedirectionTest, AddMapsFailuresAndNeverShowsThePassword) {
    struct Case {
        DWORD result;
        const char* kind;
    } cases[] = {
        {ERROR_ACCESS_DENIED, "access"},       {ERROR_INVALID_PASSWORD, "access"},
        {ERROR_BAD_NETPATH, "notfound"},       {ERROR_NO_NET_OR_BAD_PATH, "notfound"},
        {ERROR_NO_NETWORK, "notfound"},        {ERROR_NETWORK_UNREACHABLE, "notfound"},
        {ERROR_SESSION_CREDENTIAL_CONFLICT, "runtime"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        FakeConnections wnet;
        wnet.addResult = c.result;
        const Redirection drive(L"Z:", L"\\\\server\\share", L"", L"", L"velostra-nobody", kSecret, wnet);
        std::string kind;
        std::wstring message;
        try {
            drive.Add();
        } catch (const AccessViolationException& e) {
            kind = "access";
            EXPECT_EQ(L"\\\\server\\share", e.GetTarget());
            message = e.GetMessageText();
        } catch (const NotFoundException& e) {
            kind = "notfound";
            EXPECT_EQ(L"\\\\server\\share", e.GetTarget());
            message = e.GetMessageText();
        } catch (const RuntimeException& e) {
            kind = "runtime";
            EXPECT_EQ(c.result, e.GetErrorCode());
            EXPECT_EQ(0u, e.GetMessageText().find(L"Redirection::Add: [0x4c3 WNetAddConnection2]"));
            message = e.GetMessageText();
        }
        EXPECT_EQ(c.kind, kind);
        // Whatever the kind, the password must not leak into the message.
        EXPECT_EQ(std::wstring::npos, message.find(kSecret));
    }
}

TEST(RedirectionTest, DeleteForgetsTheDriveAndReportsAFailure) {
    FakeConnections wnet;
    // The first Delete succeeds and cancels by local name only.
    wnet.remembered = {{L"Z:", L"\\\\s\\a", L"", L""}};
    const Redirection drive(L"Z:", L"\\\\s\\a", L"", L"", L"", L"", wnet);
    drive.Delete();
    EXPECT_EQ(std::vector<std::wstring>{L"Z:"}, wnet.cancels);

    // The second Delete fails with the injected code, which the RuntimeException must carry along
    // with the named WNet call.
    wnet.cancelResult = ERROR_NOT_CONNECTED;
    try {
        drive.Delete();
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_CONNECTED), e.GetErrorCode());
        EXPECT_EQ(0u, e.GetMessageText().find(L"Redirection::Delete: [0x8ca WNetCancelConnection2]"));
    }
}

TEST(RedirectionTest, RecognisesTheSignedInUserInEveryFormTheAccountLookupTakes) {
    const std::wstring me = CurrentUserName();
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(computer, &length));
    FakeConnections wnet;
    // Builds a record with only the user varied. The signed-in user must be recognised empty,
    // bare, and qualified with the computer name; an unrelated account must not.
    auto isCurrent = [&wnet](const std::wstring& user) {
        return Redirection(L"Z:", L"\\\\s\\a", L"", L"", user, L"", wnet).IsCurrentUser();
    };
    EXPECT_TRUE(isCurrent(L""));
    EXPECT_TRUE(isCurrent(me));
    EXPECT_TRUE(isCurrent(std::wstring(computer) + L"\\" + me));
    EXPECT_FALSE(isCurrent(L"velostra-nobody"));
}

// The restore compares the system's list with the stored one by drive and
// share, removes what is not stored and adds what is missing: the listing must
// give back exactly what Add made.
TEST(NetworkRedirectionWorkerTest, ListingMatchesStoredMappingsSoARestoreConverges) {
    // Y: is not stored, so it is deleted. Z: is stored with a different share, so the old one is
    // deleted and the new one added. X: matches and is left alone, and W: is added. That gives two
    // cancels and two adds.
    FakeConnections wnet;
    wnet.remembered = {{L"X:", L"\\\\s\\keep", L"P", L""}, {L"Y:", L"\\\\s\\other", L"P", L""},
                       {L"Z:", L"\\\\s\\old", L"P", L""}};
    const std::vector<Redirection> stored = {
        Redirection(L"X:", L"\\\\s\\keep", L"P", L"", L"", L"", wnet),
        Redirection(L"Z:", L"\\\\s\\new", L"P", L"", L"", L"", wnet),
        Redirection(L"W:", L"\\\\s\\added", L"P", L"", L"", L"", wnet),
    };
    auto same = [](const Redirection& a, const Redirection& b) {
        return a.GetLocalName() == b.GetLocalName() && a.GetRemoteName() == b.GetRemoteName();
    };
    NetworkRedirectionWorker worker(wnet);
    const auto current = worker.GetSystemRedirectionList();
    for (const auto& drive : current) {
        if (std::none_of(stored.begin(), stored.end(), [&](const Redirection& s) { return same(s, drive); })) {
            drive.Delete();
        }
    }
    for (const auto& drive : stored) {
        if (std::none_of(current.begin(), current.end(), [&](const Redirection& c) { return same(c, drive); })) {
            drive.Add();
        }
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Y:", L"Z:"}), wnet.cancels);
    ASSERT_EQ(2u, wnet.adds.size());

    // The fake appends adds at the end, so the second listing is compared by membership, not by
    // order.
    const auto after = worker.GetSystemRedirectionList();
    ASSERT_EQ(stored.size(), after.size());
    for (const auto& drive : stored) {
        // Narrows the drive name character by character only for the failure message.
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const Redirection& a) { return same(a, drive); }))
            << std::string(drive.GetLocalName().begin(), drive.GetLocalName().end());
    }
}

// --------------------------------------------------- the real WNet calls

TEST(RealNetworkConnectionsTest, WithoutANetworkEveryCallFailsWithTheMappedError) {
    // This platform has no network provider: WNet answers ERROR_NO_NETWORK.
    NetworkRedirectionWorker worker;
    // The default-constructed worker uses the real WNet calls, so the enumeration fails with
    // ERROR_NO_NETWORK.
    try {
        worker.OnGetSystemConfiguration();
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_NO_NETWORK), e.GetErrorCode());
    }
    // An add to an unreachable share with another account's password must map to
    // NotFoundException, naming the share but not the password.
    const Redirection drive(L"Q:", L"\\\\velostra-nowhere\\share", L"", L"", L"velostra-nobody", kSecret);
    try {
        drive.Add();
        ADD_FAILURE() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(L"\\\\velostra-nowhere\\share", e.GetTarget());
        EXPECT_EQ(std::wstring::npos, e.GetMessageText().find(kSecret));
    }
    EXPECT_THROW(drive.Delete(), RuntimeException);
}

}  // namespace
