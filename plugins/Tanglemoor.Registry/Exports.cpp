// The in-process server entry points of Tanglemoor.Registry.dll.
#include <windows.h>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "platform/com/ServerRegistration.h"
#include "plugins/Tanglemoor.Registry/CPluginImpl.h"

namespace {

const velostra::com::ClassEntry kClasses[] = {
    {&CLSID_TanglemoorRegistryPluginImpl, &velostra::com::ComObject<CPluginImpl>::CreateObject},
};

const velostra::com::ClassRegistration kRegisteredClasses[] = {
    {&CLSID_TanglemoorRegistryPluginImpl, L"TanglemoorRegistry.PluginImpl", L"CPluginImpl Object"},
};

const velostra::com::ServerRegistration kServer = {
    kRegisteredClasses,
    1,
    1,
    L"Apartment",
    true,
    &LIBID_TanglemoorRegistry,
    L"Tanglemoor.Registry",
    L"Tanglemoor.Registry.dll",
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** result) {
    return velostra::com::GetClassObject(kClasses, classId, iid, result);
}

STDAPI DllCanUnloadNow() {
    return velostra::com::ComModule::CanUnloadNow();
}

STDAPI DllRegisterServer() {
    return velostra::com::RegisterServer(kServer);
}

STDAPI DllUnregisterServer() {
    return velostra::com::UnregisterServer(kServer);
}
