#pragma once
#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "plugins/Tanglemoor.Registry/RegistryKeySpec.h"
#include "plugins/Tanglemoor.Registry/RegistryKeySpecMap.h"
#include "plugins/Tanglemoor.Registry/RegistryNameWalk.h"
#include "plugins/Tanglemoor.Registry/RegistryReader.h"
#include "platform/com/ComObject.h"
#include "pluginlib/VelostraLib.h"
#include "plugins/support/PluginBase.h"

// {61560699-143D-40F2-B881-CA3241243514}
extern const CLSID CLSID_TanglemoorRegistryPluginImpl;
// {99EAB701-F4EB-40D9-8683-B88113B7ACDA}: type library and application id.
extern const GUID LIBID_TanglemoorRegistry;

// The registry plug-in: captures the keys its definition lists (Parameter
// entries named by key path, valued by mode) into the Configuration
// dictionary as "[MODE]path" and "[TYPE]data" texts, and writes them back.
// A restore only touches keys at or below those the definition lists.
class CPluginImpl : public VelostraCppLib::PluginBase, public IProvideClassInfo {
public:
    CPluginImpl() = default;

    void* FindInterface(REFIID iid) noexcept;

    // IProvideClassInfo
    STDMETHODIMP GetClassInfo(ITypeInfo** info) override;

    // Sends the Parameter template under key, filled with detail, as an error.
    void PromptError(const wchar_t* key, const std::wstring& detail);
    bool ReadAllValues(HKEY key, RegistryKeySpec& spec);
    bool ReadValue(HKEY key, RegistryKeySpec& spec, const std::wstring& name);
    // The key's values and every sub-key below it, each sub-key a DATA spec of
    // its own under the next index.
    bool ReadSubKeys(HKEY key, RegistryKeySpec& spec, RegistryKeySpecMap& specs);

protected:
    ~CPluginImpl() = default;

private:
    RegistryReader Reader();
    long Capture() override;
    long Restore() override;
    bool CaptureKey(RegistryKeySpec& spec, const std::vector<std::wstring>& valueNames, RegistryKeySpecMap& specs);
    bool ParseConfiguration(RegistryKeySpecMap& specs);
    bool IsRestorable(const RegistryKeySpec& spec, const std::vector<std::wstring>& definedKeys) const;
    const RegistryKeySpec* FindUndefinedKey(const RegistryKeySpecMap& specs);
    void PromptNotInDefinition(const RegistryKeySpec& spec);
    std::vector<std::wstring> DefinedKeys();
    bool ApplyKey(const RegistryKeySpec& spec);
    bool CollectNames(HKEY key, const RegistryKeySpec& spec, RegistryNameKind kind, std::vector<std::wstring>& names);
    bool DeleteAllValues(HKEY key, const RegistryKeySpec& spec);
    bool DeleteAllSubKeys(HKEY key, const RegistryKeySpec& spec);
    bool WriteValues(HKEY key, const RegistryKeySpec& spec);
    bool DeleteValue(HKEY key, const RegistryKeySpec& spec, const std::wstring& name);
};
