// A small in-process server for the COM server tests: a class that tells
// which one it is through IPersist and a property page from the server's own
// dialog, registered and installed through the shared exports.
#include <windows.h>
#include <objidl.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "platform/ui/PropertyPageBase.h"
#include "tests/platform/com/ComTestServerIds.h"

namespace {

class NamedClass : public IPersist {
public:
    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPersist>(this, iid); }

    STDMETHODIMP GetClassID(CLSID* classId) override {
        if (!classId) {
            return E_POINTER;
        }
        *classId = velostra::test::kNamedTestClass;
        return S_OK;
    }
};

class TestPage : public velostra::ui::PropertyPageBase {
public:
    TestPage() : PropertyPageBase(IDD_TEST_PAGE) {}

    void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPropertyPage>(this, iid); }
};

const velostra::com::ClassRegistration kClasses[] = {
    {&velostra::test::kNamedTestClass, velostra::test::kNamedTestProgId, L"Named Test Class",
     &velostra::com::ComObject<NamedClass>::CreateObject},
    {&velostra::test::kUnnamedTestClass, nullptr, L"Unnamed Test Class",
     &velostra::com::ComObject<TestPage>::CreateObject, L"1.0", velostra::com::kClassTypeLib},
};

const velostra::com::ServerRegistration kServer = {
    kClasses, 2, 1, L"Apartment", true, &velostra::test::kTestServerAppId, L"VelostraComTestServer",
    L"VelostraComTestServer.dll",
};

}  // namespace

VELOSTRA_COM_SERVER_EXPORTS_WITH_INSTALL(kServer)
