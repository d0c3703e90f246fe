#pragma once
#include <windows.h>
#include <objbase.h>

namespace velostra {

// Keeps COM initialised on the current thread for the guard's scope. Every
// successful initialisation (S_OK, and S_FALSE when COM was already
// initialised on the thread) is balanced by CoUninitialize; a failure is not.
class ComApartmentGuard {
public:
    ComApartmentGuard() = default;
    ~ComApartmentGuard();
    ComApartmentGuard(const ComApartmentGuard&) = delete;
    ComApartmentGuard& operator=(const ComApartmentGuard&) = delete;

    // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED; returns and keeps the result.
    HRESULT Initialize(DWORD model);
    HRESULT GetResult() const { return result_; }

private:
    HRESULT result_ = CO_E_NOTINITIALIZED;
    bool initialized_ = false;
};

}  // namespace velostra
