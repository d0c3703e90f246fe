/*
 * Converts a SYSTEMTIME to eight comma-separated decimal fields and back, with TextToSystemTime
 * reading each field through ReadDecimal.
 */
#include "plugins/Tanglemoor.Timezone/TimeZoneText.h"

#include <cwchar>

std::wstring SystemTimeToText(const SYSTEMTIME& time) {
    // This order must match the pointer table in TextToSystemTime, or a round trip swaps fields.
    const WORD fields[] = {time.wYear,   time.wMonth,  time.wDayOfWeek, time.wDay,
                           time.wHour,   time.wMinute, time.wSecond,    time.wMilliseconds};
    std::wstring text;
    // Seven commas for eight fields; an all-zero time gives "0,0,0,0,0,0,0,0".
    for (size_t i = 0; i < 8; ++i) {
        if (i > 0) {
            text += L',';
        }
        text += std::to_wstring(fields[i]);
    }
    return text;
}

SYSTEMTIME TextToSystemTime(const std::wstring& text) {
    SYSTEMTIME time = {};
    WORD* const fields[] = {&time.wYear,   &time.wMonth,  &time.wDayOfWeek, &time.wDay,
                            &time.wHour,   &time.wMinute, &time.wSecond,    &time.wMilliseconds};
    size_t field = 0;
    size_t start = 0;
    // Letting start equal the size handles a trailing comma: for "1,2," the third pass finds no
    // comma and no text, so fields three to eight stay 0.
    while (field < 8 && start <= text.size()) {
        const size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos) {
            if (start < text.size()) {
                *fields[field] = static_cast<WORD>(ReadDecimal(text.substr(start)));
            }
            break;
        }
        *fields[field++] = static_cast<WORD>(ReadDecimal(text.substr(start, comma - start)));
        start = comma + 1;
    }
    return time;
}

long ReadDecimal(const std::wstring& text) {
    return std::wcstol(text.c_str(), nullptr, 10);
}
