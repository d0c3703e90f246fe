// The in-process server entry points of Tanglemoor.Registry.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.Registry/CPluginImpl.h"

namespace {

// Each row gives a class id, two registration strings and the factory that creates CPluginImpl
// inside the ComObject wrapper.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorRegistryPluginImpl, L"TanglemoorRegistry.PluginImpl", L"CPluginImpl Object",
     &velostra::com::ComObject<CPluginImpl>::CreateObject},
};

// Ties the class table to the "Apartment" threading string, the type library id and the server's
// two names.
const velostra::com::ServerRegistration kServer = {
    kClasses,
    1,
    1,
    L"Apartment",
    true,
    &LIBID_TanglemoorRegistry,
    L"Tanglemoor.Registry",
    L"Tanglemoor.Registry.dll",
};

}  // namespace

// Expands to the DLL's exported entry points, all driven by kServer.
VELOSTRA_COM_SERVER_EXPORTS(kServer)
