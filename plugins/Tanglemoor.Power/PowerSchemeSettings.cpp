/*
 * Stores the active power scheme's id as text in the entry and makes it active again on restore.
 * Every platform call goes through the PowerSchemes reference given at construction, so tests can
 * pass their own. Failures are reported through context.Prompt with fixed texts and end with a
 * result of 0.
 */
#include "plugins/Tanglemoor.Power/PowerSchemeSettings.h"

#include <rpc.h>

#include <vector>

#include "plugins/support/FormatDictionaryText.h"

using VelostraCppLib::FormatTemplate;
using VelostraCppLib::SiteContext;

namespace {

constexpr wchar_t kEntry[] = L"PowerSchemeId";
// FormatTemplate puts the platform error code in place of %d.
constexpr wchar_t kCaptureFailed[] = L"\u4FDD\u5B58\u5931\u6557 [LastError:%d]";  // "saving failed"
constexpr wchar_t kNotAScheme[] = L"\u5FA9\u5143\u5931\u6557";                   // "restoring failed"
constexpr wchar_t kRestoreFailed[] = L"\u5FA9\u5143\u5931\u6557 [LastError:%d]";

}  // namespace

long PowerSchemeSettings::Capture(const SiteContext& context) {
    const std::wstring text = GetActiveSchemeText(context);
    if (text.empty()) {
        // When the id cannot be read, nothing is stored and the capture answers 0.
        return 0;
    }
    context.Put(kEntry, text);
    return 1;
}

long PowerSchemeSettings::Restore(const SiteContext& context) {
    return ApplyScheme(context, context.Get(kEntry)) ? 1 : 0;
}

std::wstring PowerSchemeSettings::GetActiveSchemeText(const SiteContext& context) {
    GUID scheme = {};
    const DWORD error = schemes_.GetActive(scheme);
    if (error != ERROR_SUCCESS) {
        context.Prompt(PromptPriorityError, FormatTemplate(kCaptureFailed, {static_cast<unsigned long>(error)}));
        return std::wstring();
    }
    RPC_WSTR text = nullptr;
    // UuidToStringW allocates the text; it is copied into result and then freed.
    if (UuidToStringW(&scheme, &text) != RPC_S_OK || text == nullptr) {
        return std::wstring();
    }
    const std::wstring result(reinterpret_cast<const wchar_t*>(text));
    RpcStringFreeW(&text);
    return result;
}

bool PowerSchemeSettings::ApplyScheme(const SiteContext& context, const std::wstring& text) {
    // UuidFromStringW reads an empty text as the nil id; that names no scheme.
    std::vector<wchar_t> writable(text.begin(), text.end());
    writable.push_back(L'\0');
    GUID scheme = {};
    // Both an empty text and one that is not a valid id give the same message, with no error code.
    if (text.empty() || UuidFromStringW(reinterpret_cast<RPC_WSTR>(writable.data()), &scheme) != RPC_S_OK) {
        context.Prompt(PromptPriorityError, kNotAScheme);
        return false;
    }
    // The scheme is activated before its name is read; a failure here gives the error code.
    const DWORD error = schemes_.SetActive(scheme);
    if (error != ERROR_SUCCESS) {
        context.Prompt(PromptPriorityError, FormatTemplate(kRestoreFailed, {static_cast<unsigned long>(error)}));
        return false;
    }
    std::wstring name;
    // The friendly name is shown only when it can be read; failing to read it does not fail the
    // restore.
    if (schemes_.ReadFriendlyName(scheme, name) == ERROR_SUCCESS) {
        context.Prompt(PromptPriorityInformation, name);
    }
    return true;
}
