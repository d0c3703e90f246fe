#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestPaths.h"
#include "foundation/ComApartmentGuard.h"
#include "foundation/DOMDocument.h"
#include "foundation/FileReplacement.h"
#include "foundation/TextFile.h"
#include "foundation/UniqueHandle.h"

namespace velostra::test {
namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The test writer program on one target; see ReplaceWriter.cpp.
class Writer {
public:
    Writer(const std::wstring& kind, const std::wstring& target, wchar_t variant, DWORD flags = 0) {
        std::wstring command = L"\"" + TestProgramDir() + L"\\replace-writer.exe\" " + kind + L" \"" + target +
                               L"\" " + variant;
        STARTUPINFOW startup{sizeof(startup)};
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                                     &startup, &info))
            << ::GetLastError();
        process_.reset(info.hProcess);
        ::CloseHandle(info.hThread);
        pid_ = info.dwProcessId;
    }
    ~Writer() { Kill(); }

    HANDLE Process() const { return process_.get(); }
    DWORD Pid() const { return pid_; }
    // Ends it hard and waits until it is gone.
    void Kill() {
        if (process_) {
            ::TerminateProcess(process_.get(), 99);
            ::WaitForSingleObject(process_.get(), 30000);
        }
    }
    DWORD Wait() {
        DWORD code = 0xDEAD;
        if (::WaitForSingleObject(process_.get(), 60000) == WAIT_OBJECT_0) {
            ::GetExitCodeProcess(process_.get(), &code);
        }
        return code;
    }

private:
    UniqueKernelHandle process_;
    DWORD pid_ = 0;
};

// What a complete write of each variant leaves, and how long it takes.
struct Reference {
    std::string a;
    std::string b;
    DWORD writeMs = 0;
};

Reference WriteReferences(const std::wstring& kind, const std::wstring& folder) {
    Reference reference;
    const ULONGLONG start = ::GetTickCount64();
    for (wchar_t variant : {L'A', L'B'}) {
        const std::wstring path = folder + L"\\reference-" + variant;
        Writer writer(kind, path, variant);
        EXPECT_EQ(0u, writer.Wait());
        (variant == L'A' ? reference.a : reference.b) = ReadBytes(path);
    }
    reference.writeMs = static_cast<DWORD>((::GetTickCount64() - start) / 2);
    return reference;
}

FILETIME LastWrite(const std::wstring& path, bool& missing) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    missing = !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

class ReplaceKilled : public ::testing::TestWithParam<const wchar_t*> {};

// Killed at any moment, the writer leaves the file whole: byte for byte the
// old or the new text, never missing; the next write tidies what it left.
TEST_P(ReplaceKilled, TheTargetIsAlwaysTheOldOrTheNewFile) {
    const std::wstring kind = GetParam();
    const std::wstring folder = ScratchDir(L"replace-killed-" + kind);
    const std::wstring references = ScratchDir(L"replace-references-" + kind);
    const Reference reference = WriteReferences(kind, references);
    ASSERT_GT(reference.a.size(), 2000000u);
    ASSERT_NE(reference.a, reference.b);

    const std::wstring target = folder + L"\\hosts";
    ASSERT_TRUE(WriteBytes(target, reference.a));
    wchar_t current = L'A';
    auto check = [&](const std::string& moment) {
        const std::string bytes = ReadBytes(target);
        const bool isA = bytes == reference.a;
        const bool isB = bytes == reference.b;
        EXPECT_TRUE(isA || isB) << moment << ": " << bytes.size() << " bytes";
        current = isB ? L'B' : L'A';
    };

    // Killed after a spread of delays across the whole write.
    constexpr int kMoments = 8;
    for (int i = 0; i < kMoments; ++i) {
        Writer writer(kind, target, current == L'A' ? L'B' : L'A');
        ::Sleep(reference.writeMs * i / kMoments);
        writer.Kill();
        check("after " + std::to_string(reference.writeMs * i / kMoments) + " ms");
    }

    // Killed right at the swap: the moment the target first changes. Until
    // then, and at every look, the target is there.
    for (int i = 0; i < 4; ++i) {
        bool missing = false;
        const FILETIME before = LastWrite(target, missing);
        Writer writer(kind, target, current == L'A' ? L'B' : L'A');
        bool changed = false;
        int missed = 0;
        while (!changed && ::WaitForSingleObject(writer.Process(), 0) == WAIT_TIMEOUT) {
            const FILETIME now = LastWrite(target, missing);
            missed += missing ? 1 : 0;
            changed = !missing && ::CompareFileTime(&before, &now) != 0;
        }
        writer.Kill();
        EXPECT_TRUE(changed) << "the writer ended before the target changed";
        EXPECT_EQ(0, missed) << "the target was missing during the swap";
        check("at the swap " + std::to_string(i));
    }

    // A complete write afterwards removes what the killed writers left.
    Writer last(kind, target, current == L'A' ? L'B' : L'A');
    EXPECT_EQ(0u, last.Wait());
    check("complete");
    EXPECT_EQ(1, CountFiles(folder)) << "temporary files left beside the target";
}

INSTANTIATE_TEST_SUITE_P(Writers, ReplaceKilled, ::testing::Values(L"text", L"xml"));

// Temporary files of a process that has ended are removed before the next
// write; those of a live one, and names that are not ours, stay.
TEST(FileReplacementTest, OnlyTheTemporariesOfEndedWritersAreRemoved) {
    const std::wstring folder = ScratchDir(L"replace-stale");
    const std::wstring target = folder + L"\\hosts";
    DWORD deadPid = 0;
    {
        Writer ended(L"none", folder + L"\\unused", L'A');
        ended.Wait();
        deadPid = ended.Pid();
    }
    Writer live(L"text", folder + L"\\unused", L'A', CREATE_SUSPENDED);
    const std::wstring dead = target + L".velostra-" + std::to_wstring(deadPid) + L"-1.tmp";
    const std::vector<std::wstring> kept = {
        target + L".velostra-" + std::to_wstring(live.Pid()) + L"-3.tmp",  // a live writer's
        target + L".velostra-x1.tmp",                                        // not a process id
        folder + L"\\lmhosts.velostra-" + std::to_wstring(deadPid) + L"-1.tmp",  // another file's
    };
    ASSERT_TRUE(WriteBytes(dead, "half"));
    ::SetFileAttributesW(dead.c_str(), FILE_ATTRIBUTE_READONLY);
    for (const std::wstring& path : kept) {
        ASSERT_TRUE(WriteBytes(path, "half"));
    }

    ComApartmentGuard apartment;
    ASSERT_TRUE(SUCCEEDED(apartment.Initialize(COINIT_APARTMENTTHREADED)));
    for (const wchar_t* writer : {L"text", L"xml"}) {
        if (std::wstring(writer) == L"text") {
            TextFile file(target);
            file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
            file.Write(L"127.0.0.1 localhost\n");
            file.Close();
        } else {
            DOMDocument document;
            document.LoadXML(L"<Velostra/>");
            document.Save(target);
        }
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(dead.c_str())) << Narrow(writer);
        for (const std::wstring& path : kept) {
            EXPECT_EQ("half", ReadBytes(path)) << Narrow(path);
        }
    }
    live.Kill();
}

// The new file takes the old one's attributes, as replacing it in place
// would have kept them.
TEST(FileReplacementTest, TheNewFileKeepsTheOldOnesAttributes) {
    const std::wstring folder = ScratchDir(L"replace-attributes");
    const std::wstring target = folder + L"\\hosts";
    ASSERT_TRUE(WriteBytes(target, "old"));
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    TextFile file(target);
    file.Open(TextFile::ModeWrite, TextFile::DispositionCreate);
    file.Write(L"new");
    file.Close();
    EXPECT_EQ("new", ReadBytes(target));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              ::GetFileAttributesW(target.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(1, CountFiles(folder));
}

}  // namespace
}  // namespace velostra::test
