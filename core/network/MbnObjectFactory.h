#pragma once
#include <windows.h>
#include <objbase.h>

#include <memory>

namespace velostra::core {

// Creates the Mobile Broadband service's COM objects. The system's
// implementation is CoCreateInstance; tests hand in objects of their own.
class MbnObjectFactory {
public:
    virtual ~MbnObjectFactory() = default;
    virtual HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** object) = 0;

    static std::shared_ptr<MbnObjectFactory> System();
};

}  // namespace velostra::core
