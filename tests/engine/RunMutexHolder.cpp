// Test helper: takes a named mutex in a process of its own, then either gives
// it back when told to or ends while still owning it (abandoning it).
//   run-mutex-holder <mutex name> <ready event> <release event> release|abandon
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        return 2;
    }
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, argv[1]);
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    if (mutex == nullptr || ready == nullptr || release == nullptr) {
        return 3;
    }
    const DWORD waited = ::WaitForSingleObject(mutex, 10000);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        return 4;
    }
    ::SetEvent(ready);
    if (std::wstring(argv[4]) == L"abandon") {
        ::ExitProcess(0);
    }
    ::WaitForSingleObject(release, 60000);
    ::ReleaseMutex(mutex);
    return 0;
}
