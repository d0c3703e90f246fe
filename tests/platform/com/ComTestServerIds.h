#pragma once
// The identities of the test server, shared by the server, its resource
// script and its tests.
#define IDD_TEST_PAGE 101
#define IDC_TEST_PAGE_TEXT 1001

#ifndef RC_INVOKED
#include <windows.h>

namespace velostra::test {

// {5D2EEAC6-E7C3-4764-B0DC-B3B9C033499C}
inline constexpr GUID kTestServerLibrary = {
    0x5D2EEAC6, 0xE7C3, 0x4764, {0xB0, 0xDC, 0xB3, 0xB9, 0xC0, 0x33, 0x49, 0x9C}};
// {9E23C561-6E39-4555-B55B-C5570F944010}: registered with a ProgID.
inline constexpr CLSID kNamedTestClass = {
    0x9E23C561, 0x6E39, 0x4555, {0xB5, 0x5B, 0xC5, 0x57, 0x0F, 0x94, 0x40, 0x10}};
// {1D727E45-2C7A-408F-B94A-8C4DDFF3D56D}: a property page; no ProgID, a
// Version, TypeLib only.
inline constexpr CLSID kUnnamedTestClass = {
    0x1D727E45, 0x2C7A, 0x408F, {0xB9, 0x4A, 0x8C, 0x4D, 0xDF, 0xF3, 0xD5, 0x6D}};
// {A28E57D7-70FA-4B1F-8EFB-2CB78A673694}
inline constexpr GUID kTestServerAppId = {
    0xA28E57D7, 0x70FA, 0x4B1F, {0x8E, 0xFB, 0x2C, 0xB7, 0x8A, 0x67, 0x36, 0x94}};

inline constexpr wchar_t kNamedTestProgId[] = L"VelostraTest.NamedClass";

}  // namespace velostra::test
#endif
