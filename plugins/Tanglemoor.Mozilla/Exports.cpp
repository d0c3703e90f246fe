// The in-process server entry points of Tanglemoor.Mozilla.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.Mozilla/CPluginImpl.h"

namespace {

// The one class this server creates, with its ProgID, description and factory.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorMozillaPluginImpl, L"TanglemoorMozilla.PluginImpl", L"CPluginImpl Object",
     &velostra::com::ComObject<CPluginImpl>::CreateObject},
};

// Server description for the export macro: the class table, the "Apartment" threading model, the
// type library and the DLL's names.
const velostra::com::ServerRegistration kServer = {
    kClasses,
    1,
    1,
    L"Apartment",
    true,
    &LIBID_TanglemoorMozilla,
    L"Tanglemoor.Mozilla",
    L"Tanglemoor.Mozilla.dll",
};

}  // namespace

// Expands to the DLL's COM server entry points for kServer.
VELOSTRA_COM_SERVER_EXPORTS(kServer)
