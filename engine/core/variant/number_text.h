// Numbers from text, without the digits that the platform's conversions lose.
#pragma once

#include "engine/core/error_numbers.h"
#include "engine/core/text.h"

namespace kvb {

/// Makes `out`, which owns nothing, a number of `type`: any number type but Boolean and Date. `flags` are those of
/// `VarParseNumFromStr`. Answers the error instead of raising it.
Error ParseNumber(WideText text, LCID locale, ULONG flags, VARTYPE type, VARIANT& out);

/// Zero to fifteen for a hexadecimal digit, more for anything else.
constexpr unsigned DigitValue(wchar_t unit)
{
    if (unit >= L'0' && unit <= L'9') return unit - L'0';
    if (unit >= L'A' && unit <= L'F') return unit - L'A' + 10;
    return unit >= L'a' && unit <= L'f' ? unit - L'a' + 10 : 16;
}

/// For the letter after the ampersand of a literal; zero when it names none.
constexpr unsigned RadixOfLetter(wchar_t letter)
{
    return letter == L'H' || letter == L'h' ? 16 : letter == L'O' || letter == L'o' ? 8 : 0;
}

} // namespace kvb
