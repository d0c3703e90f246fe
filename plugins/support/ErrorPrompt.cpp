#include "plugins/support/ErrorPrompt.h"

#include <comdef.h>

namespace VelostraCppLib {

void PromptException(IPluginSite* site, IDictionary* parameters, const Exception& error) noexcept {
    if (site == nullptr) {
        return;
    }
    try {
        const std::wstring text = error.FormatText(parameters);
        site->Prompt(PromptPriorityError, _bstr_t(text.c_str()));
    } catch (...) {
        // Out of memory or a failing dictionary: the failure result still
        // tells the host that the call did not succeed.
    }
}

}  // namespace VelostraCppLib
