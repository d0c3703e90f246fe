// A process started from an impersonating thread runs with the thread's
// token, not the (elevated) process token.
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "foundation/UniqueHandle.h"
#include "platform/process/ThreadUserProcess.h"

namespace velostra::test {
namespace {

// A failed query and a token that is not elevated both give false, so a query error reads as "0"
// in the expected answer.
bool IsElevated(HANDLE token) {
    TOKEN_ELEVATION elevation{};
    DWORD length = 0;
    return GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &length) &&
           elevation.TokenIsElevated != 0;
}

// The first call passes no buffer and only learns the needed length; it fails by design. A length
// of zero means it failed for another reason, and the count is then 0.
DWORD PrivilegeCount(HANDLE token) {
    DWORD length = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &length);
    std::string buffer(length, '\0');
    if (length == 0 || !GetTokenInformation(token, TokenPrivileges, buffer.data(), length, &length)) {
        return 0;
    }
    return reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data())->PrivilegeCount;
}

// What the probe started through the piece says of its own token.
std::string ProbeElevation(const std::wstring& name) {
    // Both paths are quoted so spaces in the test or scratch folders survive. If the probe exits
    // before writing, the file is missing and the answer is an empty string.
    const std::wstring answer = ScratchDir(name) + L"\\answer.txt";
    std::wstring line = L"\"" + TestProgramDir() + L"\\elevation-probe.exe\" \"" + answer + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // With no application name, the program comes from the quoted first token of the command line.
    // The line is passed through data() because CreateProcessW may write into it.
    if (!platform::CreateProcessAsThreadUser(nullptr, line.data(), FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return "start failed: " + std::to_string(GetLastError());
    }
    // Both handles are wrapped so they close on every return below, including the timeout.
    UniqueKernelHandle thread(process.hThread);
    UniqueKernelHandle child(process.hProcess);
    // A hung probe gives "no answer" after 30 seconds instead of blocking the test run.
    if (WaitForSingleObject(child.get(), 30000) != WAIT_OBJECT_0) {
        return "no answer";
    }
    // Only the first line is read; the probe writes a single line with no newline.
    std::ifstream file(answer.c_str());
    std::string text;
    std::getline(file, text);
    return text;
}

// The expected text is built from this process's own token, so the test passes whether or not the
// run is elevated.
TEST(ThreadUserProcessTest, WithoutImpersonationTheProcessTokenIsUsed) {
    UniqueKernelHandle own;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.put()));
    EXPECT_EQ("elevated=" + std::string(IsElevated(own.get()) ? "1" : "0") + " privileges=" +
                  std::to_string(PrivilegeCount(own.get())),
              ProbeElevation(L"thread-user-own"));
}

// Needs an elevated run; the first asserts stop the test otherwise.
TEST(ThreadUserProcessTest, AnImpersonatedLimitedTokenStartsANonElevatedProcess) {
    UniqueKernelHandle own;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, own.put()));
    ASSERT_TRUE(IsElevated(own.get())) << "the test needs an elevated process";
    ASSERT_NE(0u, PrivilegeCount(own.get()));
    // A user's token as the shell would have it: no administrator's rights.
    UniqueKernelHandle limited;
    // Collects every privilege the process token holds except SeChangeNotify, which stays in the
    // limited token. LUIDs are compared field by field because LUID has no equality operator.
    DWORD length = 0;
    GetTokenInformation(own.get(), TokenPrivileges, nullptr, 0, &length);
    std::string buffer(length, '\0');
    ASSERT_TRUE(GetTokenInformation(own.get(), TokenPrivileges, buffer.data(), length, &length));
    const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    std::vector<LUID_AND_ATTRIBUTES> removed(held->Privileges, held->Privileges + held->PrivilegeCount);
    LUID changeNotify{};
    LookupPrivilegeValueW(nullptr, SE_CHANGE_NOTIFY_NAME, &changeNotify);
    removed.erase(std::remove_if(removed.begin(), removed.end(),
                                 [&](const LUID_AND_ATTRIBUTES& p) {
                                     return p.Luid.LowPart == changeNotify.LowPart &&
                                            p.Luid.HighPart == changeNotify.HighPart;
                                 }),
                  removed.end());
    // Passing the privilege list as deletions gives a token that holds at most SeChangeNotify from
    // the original set.
    ASSERT_TRUE(CreateRestrictedToken(own.get(), LUA_TOKEN, 0, nullptr, static_cast<DWORD>(removed.size()),
                                      removed.data(), 0, nullptr, limited.put()));
    // Wine marks every token of its (root) user elevated; what tells the
    // tokens apart is the administrator's privileges the limited one lacks.
    ASSERT_LT(PrivilegeCount(limited.get()), PrivilegeCount(own.get()));
    // SetThreadToken takes an impersonation token, so the primary token from CreateRestrictedToken
    // is duplicated at impersonation level first.
    UniqueKernelHandle impersonation;
    ASSERT_TRUE(DuplicateTokenEx(limited.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenImpersonation,
                                 impersonation.put()));
    ASSERT_TRUE(SetThreadToken(nullptr, impersonation.get()));
    // The probe starts while the thread impersonates. RevertToSelf runs before any check, so a
    // failed expectation never leaves the thread impersonating.
    const std::string answer = ProbeElevation(L"thread-user-limited");
    RevertToSelf();
    // The expected text comes from the limited token itself rather than a fixed "elevated=0",
    // because elevation alone may not tell the tokens apart.
    EXPECT_EQ("elevated=" + std::string(IsElevated(limited.get()) ? "1" : "0") + " privileges=" +
                  std::to_string(PrivilegeCount(limited.get())),
              answer);
}

}  // namespace
}  // namespace velostra::test
