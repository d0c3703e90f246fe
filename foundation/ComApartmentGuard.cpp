#include "foundation/ComApartmentGuard.h"

namespace velostra {

HRESULT ComApartmentGuard::Initialize(DWORD model) {
    if (initialized_) {
        return result_;
    }
    result_ = ::CoInitializeEx(nullptr, model);
    // S_FALSE (already initialised on this thread) counts too: COM keeps one
    // count per successful call, and an unbalanced one keeps the apartment alive.
    initialized_ = SUCCEEDED(result_);
    return result_;
}

ComApartmentGuard::~ComApartmentGuard() {
    if (initialized_) {
        ::CoUninitialize();
    }
}

}  // namespace velostra
