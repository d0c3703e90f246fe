// The exports of VelostraLib.dll: the class factory hosts create the plug-in
// site and its dictionaries through (without registration), and the optional
// COM registration of the four classes and the type library.
#include <windows.h>

#include "pluginlib/CDictionary.h"
#include "pluginlib/CDictionaryEntry.h"
#include "pluginlib/CPluginPages.h"
#include "pluginlib/CPluginSite.h"
#include "pluginlib/VelostraLib.h"
#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"

namespace {

using velostra::com::ComObject;

const velostra::com::ClassRegistration kClasses[] = {
    {&CLSID_Dictionary, L"VelostraLib.Dictionary", L"Dictionary Class", &ComObject<CDictionary>::CreateObject},
    {&CLSID_PluginPages, L"VelostraLib.PluginPages", L"PluginPages Class", &ComObject<CPluginPages>::CreateObject},
    {&CLSID_PluginSite, L"VelostraLib.PluginSite", L"PluginSite Class", &ComObject<CPluginSite>::CreateObject},
    {&CLSID_DictionaryEntry, L"VelostraLib.DictionaryEntry", L"DictionaryEntry Class",
     &ComObject<CDictionaryEntry>::CreateObject},
};

// {DB06F081-4A9E-4ABA-812D-44C82F3E8F9D}
const GUID kAppId = {0xdb06f081, 0x4a9e, 0x4aba, {0x81, 0x2d, 0x44, 0xc8, 0x2f, 0x3e, 0x8f, 0x9d}};

const velostra::com::ServerRegistration kServer = {
    kClasses, sizeof(kClasses) / sizeof(kClasses[0]),
    1,            // "VelostraLib.Dictionary.1" is the current version
    L"Apartment",
    true,         // the embedded type library
    &kAppId, L"VelostraLib", L"VelostraLib.DLL",
};

}  // namespace

VELOSTRA_COM_SERVER_EXPORTS(kServer)
