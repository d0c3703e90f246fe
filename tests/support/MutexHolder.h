#pragma once
#include <windows.h>

#include <string>

#include "TestPaths.h"
#include "foundation/UniqueHandle.h"

namespace velostra::test {

// A second process of the prefix that holds a named mutex, as a restore
// program holds the run mutex (run-mutex-holder.exe of the engine tests).
class MutexHolder {
public:
    MutexHolder(const std::wstring& mutexName, const wchar_t* mode) {
        const std::wstring tag = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++Count());
        const std::wstring readyName = L"velostra-test-ready-" + tag;
        const std::wstring releaseName = L"velostra-test-release-" + tag;
        ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        release_.reset(::CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
        std::wstring command = L"\"" + TestProgramDir() + L"\\run-mutex-holder.exe\" \"" + mutexName + L"\" " +
                               readyName + L" " + releaseName + L" " + mode;
        STARTUPINFOW startup{sizeof(startup)};
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            process_.reset(info.hProcess);
            ::CloseHandle(info.hThread);
        }
    }
    ~MutexHolder() {
        Release();
        if (process_) {
            ::WaitForSingleObject(process_.get(), 10000);
        }
    }

    // True once the holder owns the mutex.
    bool Holding() {
        HANDLE handles[] = {ready_.get(), process_.get()};
        return process_ && ::WaitForMultipleObjects(2, handles, FALSE, 20000) == WAIT_OBJECT_0;
    }
    bool Ended() { return ::WaitForSingleObject(process_.get(), 20000) == WAIT_OBJECT_0; }
    void Release() { ::SetEvent(release_.get()); }
    // Ends the holder hard, as a crash or a user's kill would.
    void Kill() { ::TerminateProcess(process_.get(), 1); }

private:
    static int& Count() {
        static int count = 0;
        return count;
    }
    UniqueKernelHandle ready_;
    UniqueKernelHandle release_;
    UniqueKernelHandle process_;
};

}  // namespace velostra::test
