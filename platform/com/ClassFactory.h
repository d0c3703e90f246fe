#pragma once
#include <windows.h>
#include <unknwn.h>

#include <cstddef>

namespace velostra::com {

// Creates one object of a class, aggregated when outer is set
// (ComObject<Impl>::CreateObject has this signature).
using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** result);

struct ServerRegistration;

// One creatable class of a server.
struct ClassEntry {
    const CLSID* classId;
    CreateFunction create;
};

// The class factory DllGetClassObject hands out for one class. It keeps the
// module loaded while it lives, and LockServer(TRUE) keeps it loaded too.
class ClassFactory : public IClassFactory {
public:
    explicit ClassFactory(CreateFunction create) noexcept;

    void* FindInterface(REFIID iid) noexcept;

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** result) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    CreateFunction create_;
};

// DllGetClassObject over a server's class table:
//   const velostra::com::ClassEntry kClasses[] = {
//       {&CLSID_Dictionary, &ComObject<CDictionary>::CreateObject}, ...};
//   STDAPI DllGetClassObject(REFCLSID c, REFIID i, void** r) { return velostra::com::GetClassObject(kClasses, c, i, r); }
// An unknown class answers CLASS_E_CLASSNOTAVAILABLE.
HRESULT GetClassObject(const ClassEntry* classes, std::size_t count, REFCLSID classId, REFIID iid,
                       void** result) noexcept;

template <std::size_t N>
HRESULT GetClassObject(const ClassEntry (&classes)[N], REFCLSID classId, REFIID iid, void** result) noexcept {
    return GetClassObject(classes, N, classId, iid, result);
}

// The same over the classes a server registers (ServerRegistration.h).
HRESULT GetClassObject(const ServerRegistration& server, REFCLSID classId, REFIID iid, void** result) noexcept;

}  // namespace velostra::com
