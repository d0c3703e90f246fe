#pragma once
#include <windows.h>

namespace velostra {

// The process-wide handle of ntdll.dll, loaded once before the program's main
// code runs and never freed; null when it could not be loaded.
class NtdllModule {
public:
    static HMODULE Get();
};

}  // namespace velostra
