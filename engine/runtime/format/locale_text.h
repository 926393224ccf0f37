// Names, separators and patterns of a locale.
#pragma once

#include "base/platform.h"

#include <string>

namespace kvb {

/// Empty when the locale lacks the item.
inline std::wstring LocaleText(LCID locale, LCTYPE item)
{
    constexpr int kLongestItem = 80;
    wchar_t text[kLongestItem + 1];
    return GetLocaleInfoW(locale, item, text, kLongestItem + 1) > 0 ? text : L"";
}

inline std::wstring LocaleMonthName(LCID locale, int month, bool abbreviated)
{
    return LocaleText(locale, (abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + month - 1);
}

/// Weekday 1 is Sunday, whereas locales begin with Monday.
inline std::wstring LocaleDayName(LCID locale, int weekday, bool abbreviated)
{
    return LocaleText(locale, (abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + (weekday + 5) % 7);
}

} // namespace kvb
