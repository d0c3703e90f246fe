/*
 * Tests SharedResourceWorker and Resource against a NetworkShares table that records every call.
 * The recording table lists its entries, logs each Add and Delete, and updates itself only when
 * the result it was told to return is success. The tests cover which listed shares are captured,
 * how failure codes become exceptions, how a restore built from Delete and Add converges on the
 * stored shares, and what the platform's own share calls return.
 */
#include <windows.h>
#include <lm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/workers/SharedResourceWorker.h"
#include "foundation/Exception.h"

using velostra::AccessViolationException;
using velostra::NotFoundException;
using velostra::RuntimeException;
using velostra::core::NetworkShares;
using velostra::core::Resource;
using velostra::core::SharedResourceWorker;

namespace {

// Share table stand-in: lists its entries, records what Add received (the
// descriptor pointer included) and changes the table as the system would.
class FakeShares : public NetworkShares {
public:
    // Strings are copied because the SHARE_INFO_502 pointers are not kept after the call. The
    // password is recorded only as present or absent, and the descriptor pointer is kept so a test
    // can compare it with nullptr.
    struct AddCall {
        std::wstring name, remark, path;
        DWORD type, permissions, maxUses, currentUses;
        bool hasPassword;
        PSECURITY_DESCRIPTOR descriptor;
    };

    // Enumerate hands out a copy of this vector, Add appends to it and Delete removes entries from
    // it.
    std::vector<Entry> table;
    // A test sets these to a failure code to force that call to fail; the default is success.
    DWORD enumResult = NERR_Success;
    DWORD addResult = NERR_Success;
    DWORD deleteResult = NERR_Success;
    std::vector<AddCall> adds;
    std::vector<std::wstring> deletes;

    // On failure the output vector is left untouched.
    DWORD Enumerate(std::vector<Entry>& shares) override {
        if (enumResult != NERR_Success) return enumResult;
        shares = table;
        return NERR_Success;
    }
    // Every call is logged, even a failing one, but the table grows only on success. Entry takes
    // its fields in the order type, name, remark, max uses, path.
    DWORD Add(SHARE_INFO_502& share) override {
        adds.push_back({share.shi502_netname, share.shi502_remark, share.shi502_path, share.shi502_type,
                        share.shi502_permissions, share.shi502_max_uses, share.shi502_current_uses,
                        share.shi502_passwd != nullptr, share.shi502_security_descriptor});
        if (addResult == NERR_Success) {
            table.push_back({share.shi502_type, share.shi502_netname, share.shi502_remark, share.shi502_max_uses,
                             share.shi502_path});
        }
        return addResult;
    }
    // The name is logged before the result is checked. All entries with that name are erased, and
    // NERR_NetNameNotFound is returned when none matched.
    DWORD Delete(const std::wstring& name) override {
        deletes.push_back(name);
        if (deleteResult != NERR_Success) return deleteResult;
        const auto before = table.size();
        table.erase(std::remove_if(table.begin(), table.end(), [&](const Entry& e) { return e.name == name; }),
                    table.end());
        return table.size() == before ? NERR_NetNameNotFound : NERR_Success;
    }
};

// Of six entries only Projects and Laser are kept, in table order. Special, temporary, IPC and
// device shares are left out. A max-uses value of 0xFFFFFFFF comes back as -1.
TEST(SharedResourceWorkerTest, CapturesOnlyPlainFolderAndPrinterShares) {
    FakeShares shares;
    shares.table = {
        {STYPE_DISKTREE, L"Projects", L"Team files", 10, L"C:\\Projects"},
        {STYPE_DISKTREE | STYPE_SPECIAL, L"C$", L"Default share", 0xFFFFFFFF, L"C:\\"},
        {STYPE_IPC | STYPE_SPECIAL, L"IPC$", L"Remote IPC", 0xFFFFFFFF, L""},
        {STYPE_PRINTQ, L"Laser", L"", 0xFFFFFFFF, L"Laser,LocalsplOnly"},
        {STYPE_DISKTREE | STYPE_TEMPORARY, L"Temp", L"", 1, L"C:\\Temp"},
        {STYPE_DEVICE, L"COM1", L"", 1, L""},
    };
    SharedResourceWorker worker(shares);
    worker.OnGetSystemConfiguration();
    ASSERT_EQ(2u, worker.resources.size());
    const Resource& folder = worker.resources[0];
    EXPECT_EQ(L"DISKTREE", folder.GetType());
    EXPECT_EQ(L"Projects", folder.GetName());
    EXPECT_EQ(L"C:\\Projects", folder.GetPath());
    EXPECT_EQ(L"Team files", folder.GetComment());
    EXPECT_EQ(10, folder.GetMaxUses());
    const Resource& printer = worker.resources[1];
    EXPECT_EQ(L"PRINTQ", printer.GetType());
    EXPECT_EQ(L"Laser", printer.GetName());
    EXPECT_EQ(L"Laser,LocalsplOnly", printer.GetPath());
    EXPECT_EQ(-1, printer.GetMaxUses());

    // A second capture replaces the earlier list instead of appending to it.
    shares.table.clear();
    worker.OnGetSystemConfiguration();
    EXPECT_TRUE(worker.resources.empty());
}

// The message carries the code in hex (ERROR_ACCESS_DENIED as 0x5) and the failing API name after
// the method prefix.
TEST(SharedResourceWorkerTest, AFailedListingCarriesTheCode) {
    FakeShares shares;
    shares.enumResult = ERROR_ACCESS_DENIED;
    SharedResourceWorker worker(shares);
    try {
        worker.GetSystemResourceList();
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(5u, e.GetErrorCode());
        EXPECT_EQ(0u, e.GetMessageText().find(L"GetSystemResourceList: [0x5 NetShareEnum]"));
    }
}

// A max uses of -1 reaches the table as 0xFFFFFFFF. Permissions and current uses are 0 and no
// password is passed. Only the exact text "DISKTREE" gives a folder share; any other type becomes
// a print queue.
TEST(ResourceTest, AddCreatesTheShareWithTheSystemsDefaultPermissions) {
    struct Case {
        const wchar_t* type;
        DWORD wantType;
    } cases[] = {
        {L"DISKTREE", STYPE_DISKTREE},
        {L"PRINTQ", STYPE_PRINTQ},
        {L"disktree", STYPE_PRINTQ},  // only the exact word makes a folder share
    };
    for (const auto& c : cases) {
        FakeShares shares;
        Resource(c.type, L"Projects", L"C:\\Projects", L"Team files", -1, shares).Add();
        ASSERT_EQ(1u, shares.adds.size());
        const auto& call = shares.adds[0];
        EXPECT_EQ(c.wantType, call.type);
        EXPECT_EQ(L"Projects", call.name);
        EXPECT_EQ(L"C:\\Projects", call.path);
        EXPECT_EQ(L"Team files", call.remark);
        EXPECT_EQ(0u, call.permissions);
        EXPECT_EQ(0xFFFFFFFFu, call.maxUses);
        EXPECT_EQ(0u, call.currentUses);
        EXPECT_FALSE(call.hasPassword);
        // No descriptor of our own: an empty one would grant everyone full control.
        EXPECT_EQ(nullptr, call.descriptor);
    }
}

// Add reports the path as the exception target, and Delete reports the share name.
TEST(ResourceTest, AddAndDeleteMapTheirFailures) {
    struct Case {
        bool add;
        DWORD result;
        // "" means no exception is expected, so got stays empty.
        const char* want;  // "", "notfound", "access" or the start of a runtime message
    } cases[] = {
        {true, ERROR_FILE_NOT_FOUND, "notfound"},
        {true, ERROR_PATH_NOT_FOUND, "notfound"},
        {true, NERR_UnknownDevDir, "notfound"},
        {true, ERROR_ACCESS_DENIED, "access"},
        {true, NERR_DuplicateShare, "Resource::Add: [0x846 ::NetShareAdd()]"},
        {false, NERR_NetNameNotFound, ""},  // already gone counts as removed
        {false, ERROR_ACCESS_DENIED, "access"},
        {false, ERROR_NOT_SUPPORTED, "Resource::Delete: [0x32 ::NetShareDel()]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        FakeShares shares;
        shares.addResult = shares.deleteResult = c.result;
        const Resource share(L"DISKTREE", L"Projects", L"C:\\Projects", L"", 1, shares);
        const std::wstring wantTarget = c.add ? L"C:\\Projects" : L"Projects";
        std::string got;
        try {
            c.add ? share.Add() : share.Delete();
        } catch (const NotFoundException& e) {
            got = "notfound";
            EXPECT_EQ(wantTarget, e.GetTarget());
        } catch (const AccessViolationException& e) {
            got = "access";
            EXPECT_EQ(wantTarget, e.GetTarget());
        } catch (const RuntimeException& e) {
            EXPECT_EQ(c.result, e.GetErrorCode());
            const std::wstring message = e.GetMessageText();
            // Only as many characters as want holds are kept, so a runtime case compares just the
            // message prefix.
            got = std::string(message.begin(), message.begin() + std::min<size_t>(message.size(), std::strlen(c.want)));
        }
        EXPECT_EQ(c.want, got);
    }
}

// The restore removes the shares whose name and path are not both stored and
// adds the stored ones that are missing; afterwards the listing must show
// exactly the stored shares.
TEST(SharedResourceWorkerTest, ListingMatchesStoredSharesSoARestoreConverges) {
    // Keep matches on name and path, so it stays. Moved has a stored name but a different path, so
    // it is deleted and added again with C:\New. Extra is not stored, so it is deleted, and Laser
    // is missing, so it is added. ADMIN$ is never listed, so it is never touched.
    FakeShares shares;
    shares.table = {
        {STYPE_DISKTREE, L"Keep", L"", 5, L"C:\\Keep"},
        {STYPE_DISKTREE, L"Moved", L"", 5, L"C:\\Old"},
        {STYPE_PRINTQ, L"Extra", L"", 5, L"Extra"},
        {STYPE_DISKTREE | STYPE_SPECIAL, L"ADMIN$", L"", 5, L"C:\\windows"},
    };
    const std::vector<Resource> stored = {
        Resource(L"DISKTREE", L"Keep", L"C:\\Keep", L"", 5, shares),
        Resource(L"DISKTREE", L"Moved", L"C:\\New", L"", 5, shares),
        Resource(L"PRINTQ", L"Laser", L"Laser", L"", 5, shares),
    };
    // Only name and path decide a match; type, comment and max uses are ignored here.
    auto same = [](const Resource& a, const Resource& b) {
        return a.GetName() == b.GetName() && a.GetPath() == b.GetPath();
    };
    SharedResourceWorker worker(shares);
    const auto current = worker.GetSystemResourceList();
    // Deletes run before adds. The table erases every entry with a name, so adding the new Moved
    // first would let the later delete remove both.
    for (const auto& share : current) {
        if (std::none_of(stored.begin(), stored.end(), [&](const Resource& s) { return same(s, share); })) {
            share.Delete();
        }
    }
    for (const auto& share : stored) {
        if (std::none_of(current.begin(), current.end(), [&](const Resource& c) { return same(c, share); })) {
            share.Add();
        }
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Moved", L"Extra"}), shares.deletes);
    ASSERT_EQ(2u, shares.adds.size());

    // The check on the second listing also compares the type of each share.
    const auto after = worker.GetSystemResourceList();
    ASSERT_EQ(stored.size(), after.size());
    for (const auto& share : stored) {
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const Resource& a) {
            return same(a, share) && a.GetType() == share.GetType();
        })) << std::string(share.GetName().begin(), share.GetName().end());
    }
    // The administrative share was never listed, so never touched.
    EXPECT_TRUE(std::any_of(shares.table.begin(), shares.table.end(),
                            [](const NetworkShares::Entry& e) { return e.name == L"ADMIN$"; }));
}

// A default-constructed worker uses the platform's share calls rather than a supplied table.
TEST(RealNetworkSharesTest, ThePlatformsShareCallsMapToTheItemsErrors) {
    // This platform has no server service: listing and creating answer
    // ERROR_NOT_SUPPORTED, removing succeeds.
    SharedResourceWorker worker;
    try {
        worker.OnGetSystemConfiguration();
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), e.GetErrorCode());
        EXPECT_EQ(0u, e.GetMessageText().find(L"GetSystemResourceList: [0x32 NetShareEnum]"));
    }
    // A Resource built without a table argument also goes through the platform calls, and here
    // Delete is expected not to throw.
    const Resource share(L"DISKTREE", L"velostra-test-share", L"C:\\windows", L"", -1);
    try {
        share.Add();
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), e.GetErrorCode());
        EXPECT_EQ(0u, e.GetMessageText().find(L"Resource::Add: [0x32 ::NetShareAdd()]"));
    }
    EXPECT_NO_THROW(share.Delete());
}

}  // namespace
