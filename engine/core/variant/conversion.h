// Reading a VARIANT as another type, by the language's rules.
#pragma once

#include "engine/core/arithmetic/number_conversion.h"
#include "engine/core/error_numbers.h"
#include "engine/core/variant/access.h"

namespace kvb {

enum class TextLocale { Thread, ThreadDefaults, Invariant };

/// The one way to the platform's change of type, which it relieves of all that results in a number. Works in place on
/// a VARIANT that is no reference. Answers the error instead of raising it, and leaves the VARIANT alone then.
Error VariantChangeTypeLocale(VARIANT& variant, VARTYPE type, TextLocale locale = TextLocale::Thread);

/// Also takes references, objects (by their default member) and Null. After raising, the VARIANT is the type's zero.
Error VariantConvertInPlace(VARIANT& variant, VARTYPE type);

/// Puts the value, as a number of `type`, into `out`, which owns nothing. False after raising.
bool VariantReadNumber(const VARIANT& source, VARTYPE type, VARIANT& out);

/// Nothing after raising.
template <VARTYPE Type>
std::optional<NumberOf<Type>> TryVariantTo(const VARIANT& source)
{
    if (Type != VT_BOOL && source.vt == Type) return NumberField<Type>(const_cast<VARIANT&>(source));
    VARIANT number;
    if (!VariantReadNumber(source, Type, number)) return std::nullopt;
    return NumberField<Type>(number);
}

/// Zero after raising.
template <VARTYPE Type>
NumberOf<Type> VariantTo(const VARIANT& source)
{
    return TryVariantTo<Type>(source).value_or(NumberOf<Type>{});
}

inline VARIANT_BOOL VariantToBool(const VARIANT& source) { return VariantTo<VT_BOOL>(source); }
inline int16_t VariantToInt16(const VARIANT& source) { return VariantTo<VT_I2>(source); }
inline int32_t VariantToInt32(const VARIANT& source) { return VariantTo<VT_I4>(source); }
inline int64_t VariantToInt64(const VARIANT& source) { return VariantTo<VT_I8>(source); }
inline double VariantToDouble(const VARIANT& source) { return VariantTo<VT_R8>(source); }
inline DATE VariantToDate(const VARIANT& source) { return VariantTo<VT_DATE>(source); }
SCODE VariantToErrorCode(const VARIANT& source);
/// With `nullIsFalse`, Null reads as False outside the .NET dialect.
bool VariantToBoolNullFalse(const VARIANT& source, CodeUnit& unit, bool nullIsFalse);

/// With the feature FixBoolean, anything but zero is True.
VARIANT_BOOL FixBooleanValue(VARIANT_BOOL value);

/// Empty becomes zero and text its number. Anything else that is no number raises `error` and becomes zero.
void VariantMakeNumeric(VARIANT& variant, CodeUnit& unit, Error error);
/// Converts the text of a number in place. True for numbers, Empty and Null.
bool VariantTryNumeric(VARIANT& variant, CodeUnit& unit);
bool VariantToDateInPlace(VARIANT& variant);

enum class OnFailure { Ignore, Raise };

/// Converts a string that is not empty. For `type` VT_EMPTY, the text decides between an integer and a Double.
bool StringToNumberInPlace(VARIANT& variant, CodeUnit& unit, VARTYPE type, bool invariant, OnFailure onFailure);

/// What `Round` does, in place.
void VariantRound(VARIANT& variant, CodeUnit& unit, int digits);

} // namespace kvb
