#pragma once
#include <windows.h>
#include <ocidl.h>

#include "platform/com/ComObject.h"
#include "pluginlib/VelostraLib.h"
#include "plugins/Tanglemoor.IniFile/IniConfiguration.h"
#include "plugins/Tanglemoor.IniFile/IniTargetCollection.h"
#include "plugins/support/PluginBase.h"

// {56845F60-E28A-4DAA-9705-41226C733663}
extern const CLSID CLSID_TanglemoorIniFilePluginImpl;
// {3419E6CD-ED88-4DD3-B6BD-3358FF7BD01B}: type library and application id.
extern const GUID LIBID_TanglemoorIniFile;

// The INI-file plug-in: captures the values its definition's targets name
// into the Configuration dictionary as typed entries and writes them back
// through the profile functions. A target without candidate paths gets a page
// of this module on which the user picks its file.
class CPluginImpl : public VelostraCppLib::PluginBase, public IProvideClassInfo, private IniReporter {
public:
    CPluginImpl() = default;

    void* FindInterface(REFIID iid) noexcept;

    // IProvideClassInfo
    STDMETHODIMP GetClassInfo(ITypeInfo** info) override;

protected:
    ~CPluginImpl() = default;

    HRESULT OnInitialize() override;
    long Capture() override;
    long Restore() override;

private:
    // Messages of capture and restore go to the site: errors with their
    // template from Parameter, progress as it is.
    void ReportError(const std::wstring& key, const std::vector<std::wstring>& values) override;
    void ReportProgress(const std::wstring& text) override;

    IniTargetCollection targets_;
};
