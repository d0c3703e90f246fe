#include "foundation/NtdllModule.h"

namespace velostra {

HMODULE NtdllModule::Get() {
    static const HMODULE module = ::LoadLibraryA("ntdll.dll");
    return module;
}

namespace {
// Loads the module during start-up, before the program's main code runs.
[[maybe_unused]] const HMODULE g_ntdllAtStart = NtdllModule::Get();
}  // namespace

}  // namespace velostra
