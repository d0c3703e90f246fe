#pragma once
#include <windows.h>

#include <string>

// "year,month,dayOfWeek,day,hour,minute,second,milliseconds", each field as
// its unsigned value.
std::wstring SystemTimeToText(const SYSTEMTIME& time);

// The reverse, forgiving as the C library's number reading is: every comma
// ends a field (an empty one reads 0), text after the last comma is a field
// when not empty, fields beyond the eighth are ignored and missing ones stay
// 0; each field is cut to 16 bits.
SYSTEMTIME TextToSystemTime(const std::wstring& text);

// A decimal integer by the C library's rules: leading white space, an
// optional sign, digits; no digits gives 0.
long ReadDecimal(const std::wstring& text);
