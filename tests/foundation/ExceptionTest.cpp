/*
 * Checks the message formats and fields of the exception kinds, the ThrowIf helpers that turn
 * Win32 errors and HRESULTs into those kinds, and UniqueHandle's ownership rules. RuntimeException
 * reads 'where: [0xcode operation]', followed by the system text when there is one; the other
 * kinds put fixed wording around their target. A counting traits type lets the handle tests see
 * every close.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/Exception.h"
#include "foundation/ThrowIf.h"
#include "foundation/UniqueHandle.h"

using namespace velostra;

namespace {

// Compares only the first prefix.size() characters; a text shorter than the prefix does not match.
bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Error 5 has system text, so the message must run past the bracket part, and the CR or LF that
// ends that text must be trimmed.
TEST(ExceptionTest, RuntimeExceptionCarriesCodeAndSystemTextWithoutLineBreak) {
    const RuntimeException e(L"A::B", L"Op(a)", 5);
    const std::wstring message = e.GetMessageText();
    ASSERT_TRUE(StartsWith(message, L"A::B: [0x5 Op(a)]")) << message;
    EXPECT_GT(message.size(), std::wstring(L"A::B: [0x5 Op(a)]").size()) << "system text for error 5 missing";
    EXPECT_NE(message.back(), L'\n');
    EXPECT_NE(message.back(), L'\r');
    EXPECT_EQ(e.GetErrorCode(), 5u);
}

// Codes are printed in lowercase hex with no padding: 5 shows as 0x5, and an HRESULT keeps its
// eight digits.
TEST(ExceptionTest, RuntimeExceptionShowsHresultInLowerCaseHex) {
    const RuntimeException e(L"A::B", L"Op", 0x80070005u);
    EXPECT_TRUE(StartsWith(e.GetMessageText(), L"A::B: [0x80070005 Op]")) << e.GetMessageText();
}

// A code with no system text leaves just the bracket form, with nothing after it.
TEST(ExceptionTest, RuntimeExceptionWithoutSystemTextKeepsBareMessage) {
    const RuntimeException e(L"A::B", L"Op", 0x2badf00du);
    EXPECT_EQ(e.GetMessageText(), L"A::B: [0x2badf00d Op]");
}

// Each kind keeps its argument as a field as well as in its message.
TEST(ExceptionTest, KindsFormatTheirMessagesAndKeepTheirFields) {
    const TimeoutException timeout(L"A::B", L"wait", 30000);
    EXPECT_EQ(timeout.GetMessageText(), L"A::B: Operation Timeout - 30000 msec [wait]");
    EXPECT_EQ(timeout.GetMilliseconds(), 30000);

    const NotFoundException notFound(L"RegistryKey::GetValue", L"HKEY_CURRENT_USER\\Software\\X [Proxy]");
    EXPECT_EQ(notFound.GetMessageText(),
              L"RegistryKey::GetValue: Not found 'HKEY_CURRENT_USER\\Software\\X [Proxy]'");
    EXPECT_EQ(notFound.GetTarget(), L"HKEY_CURRENT_USER\\Software\\X [Proxy]");

    const AuthenticationFailureException auth(L"W::C", L"net", L"bob");
    EXPECT_EQ(auth.GetMessageText(), L"W::C: Cannot authenticate 'net' from 'bob'");
    EXPECT_EQ(auth.GetUser(), L"bob");

    EXPECT_EQ(AccessViolationException(L"W", L"t").GetMessageText(), L"W: Permission denied 't'");
    EXPECT_EQ(InvalidFormatException(L"W", L"d").GetMessageText(), L"W: Invalid format 'd'");
    EXPECT_EQ(LinkConnectionException(L"W", L"t").GetMessageText(), L"W: Cannot establish a connection of 't'");
    EXPECT_EQ(NotSupportedFormatException(L"W", L"9.9").GetMessageText(), L"W: Not supported format '9.9'");
}

TEST(ExceptionTest, CaughtThroughTheRootAndCopiedWithFields) {
    try {
        throw NotFoundException(L"W", L"file");
    } catch (const Exception& e) {
        // A copy made through the base keeps the message; the target field is read from a copy of
        // the derived type.
        const Exception copy = e;
        EXPECT_EQ(copy.GetMessageText(), L"W: Not found 'file'");
        const auto* kind = dynamic_cast<const NotFoundException*>(&e);
        ASSERT_NE(kind, nullptr);
        const NotFoundException kindCopy = *kind;
        EXPECT_EQ(kindCopy.GetTarget(), L"file");
    }
}

// File and path not found become NotFound, access denied becomes AccessViolation, and any other
// code a RuntimeException that keeps the code. An HRESULT made from a Win32 code maps the same
// way, S_FALSE counts as success, and ThrowLastErrorIf throws from the thread's last error only
// when its condition is true.
TEST(ThrowIfTest, MapsPlatformErrorsToKinds) {
    EXPECT_THROW(ThrowIfWin32Error(ERROR_FILE_NOT_FOUND, L"W", L"Op", L"t"), NotFoundException);
    EXPECT_THROW(ThrowIfWin32Error(ERROR_PATH_NOT_FOUND, L"W", L"Op", L"t"), NotFoundException);
    EXPECT_THROW(ThrowIfWin32Error(ERROR_ACCESS_DENIED, L"W", L"Op", L"t"), AccessViolationException);
    try {
        ThrowIfWin32Error(ERROR_INVALID_PARAMETER, L"W", L"Op", L"t");
        FAIL() << "no exception";
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.GetErrorCode(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_NO_THROW(ThrowIfWin32Error(ERROR_SUCCESS, L"W", L"Op", L"t"));

    EXPECT_THROW(ThrowIfFailed(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"W", L"Op", L"t"), NotFoundException);
    EXPECT_THROW(ThrowIfFailed(E_ACCESSDENIED, L"W", L"Op", L"t"), AccessViolationException);
    EXPECT_THROW(ThrowIfFailed(E_FAIL, L"W", L"Op", L"t"), RuntimeException);
    EXPECT_NO_THROW(ThrowIfFailed(S_FALSE, L"W", L"Op", L"t"));

    ::SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_THROW(ThrowLastErrorIf(true, L"W", L"Op", L"t"), AccessViolationException);
    EXPECT_NO_THROW(ThrowLastErrorIf(false, L"W", L"Op", L"t"));
}

namespace {

// Counts close calls made through CountingTraits; set to zero at the start of the test that uses
// it.
int g_closed = 0;

// Gives the traits UniqueHandle uses here: a pointer type, an invalid() value and close(). 0 is
// the empty value, so an owned handle is a non-zero int.
struct CountingTraits {
    using pointer = int;
    static pointer invalid() noexcept { return 0; }
    static void close(pointer) noexcept { ++g_closed; }
};

}  // namespace

// Moving a into b closes nothing; reset(8) closes 7 (count 1); moving b into the empty c closes
// nothing (still 1); put() closes 8 before handing out the slot (2); release returns 9 without
// closing, so leaving the scope adds no close.
TEST(UniqueHandleTest, ClosesExactlyOnceAcrossMovesAndResets) {
    g_closed = 0;
    {
        UniqueHandle<CountingTraits> a(7);
        UniqueHandle<CountingTraits> b(std::move(a));
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(b.get(), 7);
        b.reset(8);
        EXPECT_EQ(g_closed, 1);
        UniqueHandle<CountingTraits> c;
        c = std::move(b);
        EXPECT_EQ(g_closed, 1);
        *c.put() = 9;  // an out-parameter fills the emptied slot
        EXPECT_EQ(g_closed, 2);
        EXPECT_EQ(c.release(), 9);
    }
    EXPECT_EQ(g_closed, 2);
}

// GetHandleInformation succeeding shows the event handle is live while owned; INVALID_HANDLE_VALUE
// counts as empty for the file-handle type.
TEST(UniqueHandleTest, OwnsRealKernelHandles) {
    UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    HANDLE raw = event.get();
    DWORD flags = 0;
    EXPECT_TRUE(::GetHandleInformation(raw, &flags));
    event.reset();
    EXPECT_FALSE(event);

    UniqueFileHandle none(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(none);
}
