// The in-process server entry points of Tanglemoor.IniFile.dll: the plug-in
// class and its page class, both registered by DllRegisterServer.
#include <windows.h>

#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"
#include "plugins/Tanglemoor.IniFile/CPluginImpl.h"
#include "plugins/Tanglemoor.IniFile/CPluginPage.h"

namespace {

const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_TanglemoorIniFilePluginImpl, L"TanglemoorIniFile.PluginImpl", L"CPluginImpl Object",
     &velostra::com::ComObject<CPluginImpl>::CreateObject},
    {&CLSID_TanglemoorIniFilePluginPage, L"TanglemoorIniFile.PluginPage", L"CPluginPage Object",
     &velostra::com::ComObject<CPluginPage>::CreateObject},
};

const velostra::com::ServerRegistration kServer = {
    kClasses,
    2,
    1,
    L"Apartment",
    true,
    &LIBID_TanglemoorIniFile,
    L"Tanglemoor.IniFile",
    L"Tanglemoor.IniFile.dll",
};

}  // namespace

VELOSTRA_COM_SERVER_EXPORTS(kServer)
