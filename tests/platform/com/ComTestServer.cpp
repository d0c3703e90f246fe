// A small in-process server for the COM server tests: two classes that tell
// which one they are through IPersist, registered and installed through the
// shared exports.
#include <windows.h>
#include <objidl.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "tests/platform/com/ComTestServerIds.h"

namespace {

template <const CLSID& ClassId>
class TestClass : public IPersist {
public:
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPersist>(this, iid); }

    STDMETHODIMP GetClassID(CLSID* classId) override {
        if (!classId) {
            return E_POINTER;
        }
        *classId = ClassId;
        return S_OK;
    }
};

using NamedClass = TestClass<velostra::test::kNamedTestClass>;
using UnnamedClass = TestClass<velostra::test::kUnnamedTestClass>;

const velostra::com::ClassRegistration kClasses[] = {
    {&velostra::test::kNamedTestClass, velostra::test::kNamedTestProgId, L"Named Test Class",
     &velostra::com::ComObject<NamedClass>::CreateObject},
    {&velostra::test::kUnnamedTestClass, nullptr, L"Unnamed Test Class",
     &velostra::com::ComObject<UnnamedClass>::CreateObject, L"1.0", velostra::com::kClassTypeLib},
};

const velostra::com::ServerRegistration kServer = {
    kClasses, 2, 1, L"Apartment", true, &velostra::test::kTestServerAppId, L"VelostraComTestServer",
    L"VelostraComTestServer.dll",
};

}  // namespace

VELOSTRA_COM_SERVER_EXPORTS_WITH_INSTALL(kServer)
