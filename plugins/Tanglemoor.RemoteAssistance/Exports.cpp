// The in-process server entry points of Tanglemoor.RemoteAssistance.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.RemoteAssistance/CPluginImpl.h"

namespace {

// The only class the DLL serves; its instances come from ComObject<CPluginImpl>::CreateObject.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorRemoteAssistancePluginImpl, nullptr, L"PluginImpl Class",
     &velostra::com::ComObject<CPluginImpl>::CreateObject, L"1.0", velostra::com::kClassTypeLib},
};

// Ties the class table to the server registration, with the Apartment threading model, the DLL's
// app ID and its file name.
const velostra::com::ServerRegistration kServer = {
    kClasses, 1, 1, L"Apartment", true, &APPID_TanglemoorRemoteAssistance, L"TanglemoorRemoteAssistance",
    L"Tanglemoor.RemoteAssistance.dll",
};

}  // namespace

// The DLL's exported server entry points are generated from kServer.
VELOSTRA_COM_SERVER_EXPORTS_WITH_INSTALL(kServer)
