// The in-process server entry points of Tanglemoor.FirewallAdv.dll.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.FirewallAdv/CPluginImpl.h"

namespace {

// One class, created through ComObject<CPluginImpl>::CreateObject. Its identifier is defined in
// CPluginImpl.cpp, not in this file.
const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorFirewallAdvPluginImpl, L"TanglemoorFirewallAdv.PluginImpl", L"PluginImpl Class",
     &velostra::com::ComObject<CPluginImpl>::CreateObject},
};

// Threading text, application identifier and the names the server is known by, for the export
// macro.
const velostra::com::ServerRegistration kServer = {
    kClasses, 1, 1, L"Apartment", true, &APPID_TanglemoorFirewallAdv, L"TanglemoorFirewallAdv",
    L"Tanglemoor.FirewallAdv.dll",
};

}  // namespace

// Expands to the server entry points built from kServer.
VELOSTRA_COM_SERVER_EXPORTS(kServer)
