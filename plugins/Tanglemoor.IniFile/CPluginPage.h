#pragma once
#include <windows.h>
#include <ocidl.h>

#include <memory>

#include "platform/com/ComObject.h"
#include "platform/ui/PropertyPageBase.h"
#include "plugins/Tanglemoor.IniFile/IniTarget.h"

// {02EAFD14-7860-4B03-9CE3-9A659A1C4388}
extern const CLSID CLSID_TanglemoorIniFilePluginPage;

// The page on which the user picks the file of a target that has no
// candidate paths. The plug-in creates it from this module's own class and
// hands it its target, which the page shares: the page stays usable however
// long the host keeps it. A page made by anyone else has no target and
// accepts nothing.
class CPluginPage : public velostra::ui::PropertyPageBase {
public:
    explicit CPluginPage(std::shared_ptr<IniTarget> target = nullptr);

    void* FindInterface(REFIID iid) noexcept;

protected:
    ~CPluginPage() override = default;

    bool OnInitDialog() override;
    HRESULT OnApply() override;

private:
    void OnBrowse();
    std::wstring EnteredText() const;

    std::shared_ptr<IniTarget> target_;
};
