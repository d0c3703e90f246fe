#pragma once
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <vector>

#include "platform/ui/ModelessDialog.h"

namespace velostra::ui {

// The OLE property page of a plug-in: IPropertyPage over a modeless child
// dialog made from the server's own module. A plug-in class derives from it
// (and from IPlugin, when the plug-in is its own page), lists IPropertyPage
// in its FindInterface and is wrapped in ComObject like every COM class:
//
//   class CPluginImpl : public IPlugin, public velostra::ui::PropertyPageBase {
//   public:
//       CPluginImpl() : PropertyPageBase(IDD_PAGE) { RouteCommand(IDC_BROWSE, [this](WORD) { OnBrowse(); }); }
//       void* FindInterface(REFIID iid) noexcept { return velostra::com::CastTo<IPlugin, IPropertyPage>(this, iid); }
//   protected:
//       HRESULT OnApply() override;     // S_FALSE keeps the wizard on the page
//       void OnShowPage(UINT) override; // fill the controls before they show
//   };
//
// Activate creates the dialog, Deactivate destroys it; it works without a
// page site and without objects (the wizard sets neither). The page keeps
// WS_EX_CONTROLPARENT, so that the host's tab key moves into it. Nothing a
// method or a handler throws leaves the page.
class PropertyPageBase : public IPropertyPage, public ModelessDialog {
public:
    // module: the server's own DLL (not the process); null for this code's
    // module, which is the server's when it is linked into one.
    explicit PropertyPageBase(UINT templateId, HINSTANCE module = nullptr);
    ~PropertyPageBase() override;

    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
    STDMETHODIMP Show(UINT showCommand) override;
    STDMETHODIMP Move(LPCRECT rect) override;
    STDMETHODIMP IsPageDirty() override;
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR helpDirectory) override;
    STDMETHODIMP TranslateAccelerator(MSG* message) override;

    bool IsDirty() const { return dirty_; }
    // Marks the page; a site, when there is one, hears of a change to dirty.
    void SetDirty(bool dirty);

protected:
    // Apply's work; S_OK accepted, S_FALSE refused.
    virtual HRESULT OnApply();
    // Before the page window is shown or hidden with the command.
    virtual void OnShowPage(UINT showCommand);

    IPropertyPageSite* GetPageSite() const { return site_.Get(); }

private:
    Microsoft::WRL::ComPtr<IPropertyPageSite> site_;
    std::vector<Microsoft::WRL::ComPtr<IUnknown>> objects_;
    bool dirty_ = false;
};

// A template's size in pixels, from its dialog units and its font.
SIZE DialogTemplatePixels(const void* dialogTemplate);

}  // namespace velostra::ui
