#include "engine/CDetailExplore.h"

#include <windows.h>

#include "foundation/StringUtil.h"

namespace velostra::ui {

std::wstring CDetailExplore::GetResourceUrl(const std::wstring& type, int id) {
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = ::GetModuleFileNameW(GetResourceModule(), path, MAX_PATH);
    // A path longer than the buffer comes back cut and unterminated on older
    // systems; keep what fits.
    path[length < MAX_PATH ? length : MAX_PATH - 1] = L'\0';
    return FormatPrintf(L"res://%s/%s/%d", path, type.c_str(), id);
}

}  // namespace velostra::ui
