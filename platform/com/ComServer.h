#pragma once
// Everything an in-process COM server of ours needs, in one include: our
// small stand-in for ATL. A server (VelostraLib.dll, each plug-in) is:
//
//   // CMyPlugin.h: the implementation class implements its interfaces'
//   // methods and lists its interfaces; IUnknown comes from ComObject.
//   class CMyPlugin : public IPlugin {
//   public:
//       void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin>(this, iid); }
//       STDMETHODIMP Initialize(IPluginSite* site) override;
//       ...
//   };
//   // A dual interface takes IDispatch from the module's embedded type
//   // library (resource "1 TYPELIB" in the server's .rc):
//   //   class CFoo : public velostra::com::DispatchImpl<IFoo> { ... CastTo<IFoo, IDispatch> ... };
//
//   // Exports.cpp: one table serves creation and registration, and one
//   // macro defines DllGetClassObject, DllCanUnloadNow, DllRegisterServer
//   // and DllUnregisterServer (ServerExports.h; the .def file lists them):
//   const velostra::com::ClassRegistration kClasses[] = {
//       {&CLSID_MyPlugin, L"My.Plugin", L"My Plugin", &velostra::com::ComObject<CMyPlugin>::CreateObject}};
//   const velostra::com::ServerRegistration kServer = {kClasses, 1, 1, L"Apartment", true, nullptr, nullptr, nullptr};
//   VELOSTRA_COM_SERVER_EXPORTS(kServer)
//
// Inside the server, objects are created directly, not through COM:
//   Microsoft::WRL::ComPtr<IDictionary> d;
//   HRESULT hr = velostra::com::ComObject<CDictionary>::Create(d);
//
// COM methods must not throw: wrap bodies that allocate in GuardedCall.
// BSTR members and temporaries: UniqueBstr, CopyBstr (Bstr.h).
// Collections hand out _NewEnum through DispatchEnumerator.

#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "platform/com/DispatchEnumerator.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/ServerExports.h"
#include "platform/com/ServerRegistration.h"
