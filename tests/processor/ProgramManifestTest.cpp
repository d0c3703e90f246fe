/*
 * Checks, for each of the three programs, that the manifest embedded as resource 1 builds an
 * activation context. Once that context is active, it must redirect the listed COM classes, type
 * library and interfaces, and must not redirect an unlisted class. The test then creates one
 * listed class in-process while the context is active, which shows the redirection leads to a
 * server that loads. Declares queries whichever context is active, so it only means something
 * between ActivateActCtx and DeactivateActCtx.
 */
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "TestPaths.h"
#include "foundation/UniqueHandle.h"

// The programs' manifests: a valid activation context that declares
// VelostraLib.dll's classes, type library and interfaces, so the programs
// create them beside themselves without registration.
namespace velostra::test {
namespace {

// Parses a brace-form GUID string. A string that does not parse is logged as a test failure rather
// than stopping the test.
GUID Id(const wchar_t* text) {
    GUID id{};
    EXPECT_EQ(S_OK, ::CLSIDFromString(text, &id)) << text;
    return id;
}

// Lets UniqueHandle own an activation context. CreateActCtxW reports failure with
// INVALID_HANDLE_VALUE, not null, and the context is released with ReleaseActCtx rather than
// CloseHandle.
struct ActCtxTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer context) noexcept { ::ReleaseActCtx(context); }
};
using UniqueActCtx = UniqueHandle<ActCtxTraits>;

// Whether the active context answers for id in the section.
bool Declares(ULONG section, const wchar_t* id) {
    const GUID guid = Id(id);
    // FindActCtxSectionGuid requires cbSize to be filled in before the call. Passing flags 0 and
    // no extension GUID searches the active context's default section.
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof(data);
    return ::FindActCtxSectionGuid(0, nullptr, section, &guid, &data) != FALSE;
}

class ProgramManifest : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ProgramManifest, DeclaresVelostraLibForUseWithoutRegistration) {
    const std::wstring program = ProgramDir() + L"\\" + GetParam();
    ACTCTXW request{};
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    // Resource id 1 is where an executable keeps the manifest the loader applies at process start.
    request.lpResourceName = MAKEINTRESOURCEW(1);
    UniqueActCtx context(::CreateActCtxW(&request));
    // GetLastError is read in the failure message, right after the call that failed.
    ASSERT_TRUE(context) << "the manifest does not make an activation context: " << ::GetLastError();
    ULONG_PTR cookie = 0;
    // The cookie is kept so that the same activation can be undone at the end of the test.
    ASSERT_TRUE(::ActivateActCtx(context.get(), &cookie));

    for (const wchar_t* classId : {L"{EFE18DBB-A105-4B34-A81E-2808128A1F2E}", L"{3C221210-5620-4EA8-B372-0E6058C48AE8}",
                                   L"{586FEAF5-B781-471F-8525-F84026461466}", L"{DB0E48B2-D427-489D-9F4B-A00EF7542E2D}"}) {
        EXPECT_TRUE(Declares(ACTIVATION_CONTEXT_SECTION_COM_SERVER_REDIRECTION, classId)) << classId;
    }
    EXPECT_TRUE(Declares(ACTIVATION_CONTEXT_SECTION_COM_TYPE_LIBRARY_REDIRECTION,
                         L"{FEEE0494-3BCC-4C6F-AE1B-89D796F46922}"));
    for (const wchar_t* interfaceId :
         {L"{7FA590ED-A7A9-4B57-B5EF-2B5781BEF6DD}", L"{F3520743-F03B-4D49-9BBB-013887F45419}",
          L"{4E11DE89-2E12-4890-95B4-30EE9FD63CF9}", L"{34A6BD3A-3A1A-4697-9287-BF1A432FA66D}",
          L"{308FF8EE-9FAA-4E0D-9D4F-AE9EF6CFC6CC}", L"{AAA4726C-53EF-49A5-B0B4-0D0F1F4F5BCE}",
          L"{B196B28D-BAB4-101A-B69C-00AA00341D07}", L"{B196B28C-BAB4-101A-B69C-00AA00341D07}"}) {
        EXPECT_TRUE(Declares(ACTIVATION_CONTEXT_SECTION_COM_INTERFACE_REDIRECTION, interfaceId)) << interfaceId;
    }
    // Nothing else is claimed.
    EXPECT_FALSE(Declares(ACTIVATION_CONTEXT_SECTION_COM_SERVER_REDIRECTION, L"{00000000-0000-0000-0000-000000000001}"));

    // A class created through the context comes from the library beside the program.
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IUnknown* dictionary = nullptr;
    // With the context active, this in-process creation goes through the manifest's redirection.
    EXPECT_EQ(S_OK, ::CoCreateInstance(Id(L"{EFE18DBB-A105-4B34-A81E-2808128A1F2E}"), nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IUnknown, reinterpret_cast<void**>(&dictionary)));
    if (dictionary != nullptr) {
        dictionary->Release();
    }
    ::CoUninitialize();
    ::DeactivateActCtx(0, cookie);
}

// Each value is a file name that the test joins to ProgramDir.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramManifest, ::testing::Values(L"Velostra.exe", L"VelostraConsole.exe", L"VelostraWizard.exe"));

}  // namespace
}  // namespace velostra::test
