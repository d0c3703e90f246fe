/*
 * Tests ByteBuffer's value semantics and RegistryKey against a scratch key under
 * HKEY_CURRENT_USER. The fixture creates the key with raw registry calls in SetUp, keeps both its
 * subkey and its full textual path, and deletes the whole tree in TearDown. SetRaw and RawSize
 * write and measure values without RegistryKey, so tests can check stored sizes as other programs
 * see them and feed RegistryKey malformed data.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/ByteBuffer.h"
#include "foundation/Exception.h"
#include "foundation/RegistryKey.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

using namespace velostra;

TEST(ByteBufferTest, AppendsCopiesAndCompares) {
    const unsigned char ab[] = {1, 2};
    const unsigned char c[] = {3};
    ByteBuffer buffer;
    buffer.Append(ByteBuffer(2, ab));
    // Appending an empty buffer changes nothing.
    buffer.Append(ByteBuffer());
    buffer.Append(ByteBuffer(1, c));
    const unsigned char expected[] = {1, 2, 3};
    EXPECT_EQ(buffer, ByteBuffer(3, expected));
    EXPECT_EQ(ByteBuffer(2, ab) + ByteBuffer(1, c), buffer);

    ByteBuffer copy = buffer;
    copy.GetData()[0] = 9;
    // Writing into the copy must leave the original's first byte at 1.
    EXPECT_EQ(buffer.GetData()[0], 1) << "copies must not share bytes";

    const ByteBuffer zeros(3);
    // A size with no data pointer, or with a null one, gives zero-filled bytes.
    EXPECT_EQ(zeros, ByteBuffer(3, nullptr));
    EXPECT_EQ(zeros.GetData()[2], 0);
    // A zero-size buffer has a null data pointer.
    EXPECT_EQ(ByteBuffer(0).GetData(), nullptr);
}

class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test processes from sharing one key.
        subKey_ = FormatPrintf(L"Software\\VelostraTest\\fnd-%lu", ::GetCurrentProcessId());
        UniqueRegKey key;
        // Creating the key here makes sure it exists before each test; the handle closes when key
        // leaves scope.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, subKey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key.put(), nullptr),
                  ERROR_SUCCESS);
        // RegistryKey takes its root by name, so tests need the full text path.
        path_ = L"HKEY_CURRENT_USER\\" + subKey_;
    }
    // Deleting the tree removes every value and subkey a test added.
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, subKey_.c_str()); }

    void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, subKey_.c_str(), name, type, data, size), ERROR_SUCCESS);
    }
    DWORD RawSize(const wchar_t* name) {
        DWORD size = 0;
        // RRF_RT_ANY with null type and data pointers asks only for the stored byte count;
        // RRF_NOEXPAND keeps expandable strings as stored.
        EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, subKey_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, nullptr,
                                 nullptr, &size),
                  ERROR_SUCCESS);
        return size;
    }

    std::wstring subKey_;
    std::wstring path_;
};

TEST_F(RegistryKeyTest, OpensByRootNameIgnoringCase) {
    EXPECT_NO_THROW(RegistryKey(L"hkey_local_machine\\SOFTWARE", KEY_QUERY_VALUE));
    EXPECT_NO_THROW(RegistryKey(L"hkey_current_user\\" + subKey_, KEY_QUERY_VALUE));
    // An unsupported root name throws the general RuntimeException, unlike the NotFoundException
    // of a missing subkey.
    EXPECT_THROW(RegistryKey(L"HKEY_CLASSES_ROOT\\CLSID", KEY_QUERY_VALUE), RuntimeException);
    try {
        RegistryKey(path_ + L"\\missing", KEY_QUERY_VALUE);
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        // The exception target is the full path exactly as given.
        EXPECT_EQ(e.GetTarget(), path_ + L"\\missing");
    }
    EXPECT_TRUE(RegistryKey::Exists(path_));
    EXPECT_FALSE(RegistryKey::Exists(path_ + L"\\missing"));
}

TEST_F(RegistryKeyTest, TypedValuesRoundTrip) {
    RegistryKey key(path_, KEY_QUERY_VALUE | KEY_SET_VALUE);
    key.SetStringValue(L"s", L"text");
    key.SetDwordValue(L"d", 0x12345678);
    key.SetMultiStringValue(L"m", {L"a", L"b"});
    const unsigned char bytes[] = {0, 255, 7};
    key.SetBinaryValue(L"b", ByteBuffer(3, bytes));

    EXPECT_EQ(key.GetStringValue(L"s"), L"text");
    EXPECT_EQ(key.GetDwordValue(L"d"), 0x12345678u);
    EXPECT_EQ(key.GetMultiStringValue(L"m"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(key.GetBinaryValue(L"b"), ByteBuffer(3, bytes));
    // Value names match without regard to case.
    EXPECT_TRUE(key.HasValue(L"S"));
    EXPECT_FALSE(key.HasValue(L"none"));

    // Stored sizes as other programs see them.
    EXPECT_EQ(RawSize(L"m"), 10u);
    key.SetMultiStringValue(L"empty", {});
    // An empty list is stored as two zeros: 4 bytes.
    EXPECT_EQ(RawSize(L"empty"), 4u);
    EXPECT_TRUE(key.GetMultiStringValue(L"empty").empty());
    // "text" plus its terminating zero: 5 wide characters, 10 bytes.
    EXPECT_EQ(RawSize(L"s"), 10u);
}

TEST_F(RegistryKeyTest, MultiStringReadingStopsAtTheEmptyString) {
    // Two strings, then an empty one; the "c" after it must not be read. The first character lies
    // outside the one-byte range, so the data must be read as wide characters.
    const wchar_t data[] = {L'\x0100', L'x', 0, L'b', 0, 0, L'c', 0, 0};
    SetRaw(L"m", REG_MULTI_SZ, data, sizeof(data));
    // Data without terminating zeros must be read within its bounds.
    const wchar_t open[] = {L'a', L'b'};
    SetRaw(L"open", REG_MULTI_SZ, open, sizeof(open));
    const wchar_t oddString[] = {L'a', L'b'};
    // Three bytes: one whole wide character and half of another; only the whole one may come back.
    SetRaw(L"s", REG_SZ, oddString, 3);

    RegistryKey key(path_, KEY_QUERY_VALUE);
    EXPECT_EQ(key.GetMultiStringValue(L"m"), (std::vector<std::wstring>{L"\x0100x", L"b"}));
    EXPECT_EQ(key.GetMultiStringValue(L"open"), (std::vector<std::wstring>{L"ab"}));
    EXPECT_EQ(key.GetStringValue(L"s"), L"a");
}

TEST_F(RegistryKeyTest, ReportsWrongTypeAndMissingValuesWithTheLabel) {
    RegistryKey key(path_, KEY_QUERY_VALUE | KEY_SET_VALUE);
    key.SetStringValue(L"Proxy", L"x");
    const std::wstring label = path_ + L" [Proxy]";
    try {
        key.GetDwordValue(L"Proxy");
        FAIL() << "no exception";
    } catch (const InvalidFormatException& e) {
        // The message gives the path with the bracketed value name, then the expected and stored
        // type numbers, 4 for REG_DWORD and 1 for REG_SZ.
        EXPECT_EQ(e.GetMessageText(),
                  L"RegistryKey::GetValue: Invalid format '" + label + L" type is expected 4, but 1.'");
    }
    try {
        key.GetStringValue(L"Missing");
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.GetTarget(), path_ + L" [Missing]");
    }
    try {
        // Deleting a missing value throws NotFoundException instead of succeeding silently.
        key.DeleteValue(L"Missing");
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.GetTarget(), path_ + L" [Missing]");
    }
    key.DeleteValue(L"Proxy");
    EXPECT_FALSE(key.HasValue(L"Proxy"));
}
