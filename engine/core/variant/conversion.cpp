// The language's coercions, on top of one change of type.
#include "engine/core/variant/conversion.h"

#include "automation/strings.h"
#include "engine/core/arithmetic/kernels.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/number_text.h"
#include "engine/core/variant/stores.h"

namespace kvb {
namespace {

LCID LocaleId(TextLocale locale) { return locale == TextLocale::Invariant ? kEnglishLocale : OA_NlsGetThreadLocale(); }

/// The platform writes the others correctly, but slowly.
std::optional<int64_t> PlainInteger(const VARIANT& variant)
{
    int64_t number;
    if (!IsIntegerVarType(variant.vt) || !ConvertNumber(variant.vt, &variant.llVal, VT_I8, &number))
        return std::nullopt;
    return number;
}

Error ChangeTypeByPlatform(const VARIANT& source, VARTYPE type, TextLocale locale, VARIANT& out)
{
    const MaskedFloatingPoint masked;
    const USHORT flags = locale == TextLocale::Thread ? 0 : VARIANT_NOUSEROVERRIDE;
    const HRESULT result = VariantChangeTypeEx(&out, const_cast<VARIANT*>(&source), LocaleId(locale), flags, type);
    if (SUCCEEDED(result)) return Error::None;
    return result == DISP_E_OVERFLOW ? Error::Overflow
           : result == E_OUTOFMEMORY ? Error::OutOfMemory
                                     : Error::TypeMismatch;
}

/// `out` is Empty, and owns nothing after a failure.
Error ChangeType(const VARIANT& source, VARTYPE type, TextLocale locale, VARIANT& out)
{
    if (IsNumberVarType(type)) {
        if (const VARTYPE from = StandardVarType(source.vt); IsNumberVarType(from)) {
            out.vt = type;
            return ConvertNumber(from, VariantGetDataPtr(source), type, VariantGetDataPtr(out)) ? Error::None
                                                                                                : Error::Overflow;
        }
        if (source.vt == VT_EMPTY) {
            out.vt = type;
            return Error::None;
        }
        if (source.vt == VT_BSTR && type != VT_BOOL && type != VT_DATE) {
            const ULONG flags = locale == TextLocale::Thread ? 0 : LOCALE_NOUSEROVERRIDE;
            return ParseNumber(source.bstrVal, LocaleId(locale), flags, type, out);
        }
    } else if (const std::optional<int64_t> number = type == VT_BSTR ? PlainInteger(source) : std::nullopt) {
        out = Variant(TextBuffer().AppendDecimal(*number).View()).Detach();
        return out.bstrVal ? Error::None : Error::OutOfMemory;
    }
    return ChangeTypeByPlatform(source, type, locale, out);
}

/// The VARIANT is neither a reference nor an object.
Error Coerce(VARIANT& variant, VARTYPE type)
{
    if (variant.vt == VT_NULL) return Error::InvalidUseOfNull;
    if (variant.vt == VT_BOOL && type == VT_BSTR) {
        VariantSetString(variant, variant.boolVal ? L"True" : L"False");
        return Error::None;
    }
    const Error error = VariantChangeTypeLocale(variant, type);
    if (error == Error::None || variant.vt != VT_BSTR || type != VT_DATE) return error;

    // Text that is no date may still be a number of days.
    const Error numberError = VariantChangeTypeLocale(variant, VT_R8);
    return numberError == Error::None ? VariantChangeTypeLocale(variant, VT_DATE) : numberError;
}

bool IsFilledString(const VARIANT& variant) { return variant.vt == VT_BSTR && SysStringLen(variant.bstrVal) > 0; }

VARTYPE NaturalTypeOfText(std::wstring_view text, bool alwaysDouble)
{
    const VARTYPE integer = g_platform.int64Variants ? VT_I8 : VT_I4;
    if (text.starts_with(L'&')) return integer;
    return alwaysDouble || text.find_first_not_of(L"0123456789 +-") != text.npos ? VARTYPE{VT_R8} : integer;
}

/// Gives an integer read from text the smallest usual type. A radix literal keeps its bits, not its value.
void NarrowIntegerResult(VARIANT& number, bool radixLiteral, Dialect dialect)
{
    if (number.vt == VT_I8 && (std::in_range<int32_t>(number.llVal) || (radixLiteral && number.ullVal <= UINT32_MAX)))
        number.vt = VT_I4;
    if (number.vt == VT_I4 && radixLiteral && dialect != Dialect::Net && number.ulVal <= UINT16_MAX) number.vt = VT_I2;
}

} // namespace

Error VariantChangeTypeLocale(VARIANT& variant, VARTYPE type, TextLocale locale)
{
    if (variant.vt == type) return Error::None;
    VARIANT changed{};
    const Error error = ChangeType(variant, type, locale, changed);
    if (error == Error::None) ReplaceContents(variant, changed);
    return error;
}

Error VariantConvertInPlace(VARIANT& variant, VARTYPE type)
{
    Error error;
    if (type == VT_DISPATCH) {
        VariantDerefInPlace(variant);
        error = variant.vt == VT_DISPATCH ? Error::None : Error::TypeMismatch;
    } else {
        ResolveDefaultMember(variant);
        error = Coerce(variant, type);
    }
    if (error != Error::None) {
        RaiseError(error);
        ClearVariant(variant);
        if (type != VT_RECORD) variant.vt = type;
    }
    return error;
}

bool VariantReadNumber(const VARIANT& source, VARTYPE type, VARIANT& out)
{
    const VARTYPE from = VariantContentType(source);
    if (from == VT_BOOL) {
        const VARIANT_BOOL value = FixBooleanValue(VariantData<VARIANT_BOOL>(source));
        out.vt = type;
        return ConvertNumber(VT_BOOL, &value, type, VariantGetDataPtr(out)) || Failure(Error::Overflow);
    }
    if (IsNumberVarType(from)) {
        const void* number = VariantGetDataPtr(source);
        out.vt = type;
        return ConvertNumber(from, number, type, VariantGetDataPtr(out)) || Failure(Error::Overflow);
    }
    Variant copy = VariantCopyByValue(source);
    if (VariantConvertInPlace(copy, type) != Error::None) return false;
    out = copy.Detach();
    // The default member may have failed and left Empty.
    return from != VT_DISPATCH || !IsStopRequested();
}

SCODE VariantToErrorCode(const VARIANT& source)
{
    Variant copy = VariantCopyByValue(source);
    VariantConvertInPlace(copy, VT_ERROR);
    return copy.scode;
}

bool VariantToBoolNullFalse(const VARIANT& source, CodeUnit& unit, bool nullIsFalse)
{
    if (source.vt == VT_BOOL) return source.boolVal;
    const Variant value = VariantCopyResolved(source);
    if (nullIsFalse && value.vt == VT_NULL && !unit.IsNetDialect()) return false;
    return VariantToBool(value);
}

VARIANT_BOOL FixBooleanValue(VARIANT_BOOL value)
{
    if (value == VARIANT_FALSE || value == VARIANT_TRUE) return value;
    const CodeUnit* unit = PeekSelectedUnit();
    return unit && !unit->FixBoolean() ? value : VARIANT_TRUE;
}

void VariantMakeNumeric(VARIANT& variant, CodeUnit& unit, Error error)
{
    if (IsNumberVarType(variant.vt)) return;
    if (!VariantTryNumeric(variant, unit)) {
        RaiseError(error);
        return ReplaceContents(variant, NumberAsVariant<VT_I2>(0));
    }
    if (variant.vt == VT_NULL) RaiseError(Error::InvalidUseOfNull);
    if (variant.vt == VT_NULL || variant.vt == VT_EMPTY)
        variant = unit.IsNetDialect() ? NumberAsVariant<VT_I4>(0) : NumberAsVariant<VT_I2>(0);
}

bool VariantTryNumeric(VARIANT& variant, CodeUnit& unit)
{
    ResolveDefaultMember(variant, unit);
    variant.vt = StandardVarType(variant.vt);
    if (variant.vt == VT_EMPTY || variant.vt == VT_NULL || IsNumberVarType(variant.vt)) return true;
    return StringToNumberInPlace(variant, unit, VT_EMPTY, false, OnFailure::Ignore);
}

bool VariantToDateInPlace(VARIANT& variant)
{
    ResolveDefaultMember(variant);
    if (variant.vt > VT_UI8 || (variant.vt == VT_BSTR && !IsFilledString(variant))) return false;
    return VariantChangeTypeLocale(variant, VT_DATE) == Error::None;
}

bool StringToNumberInPlace(VARIANT& variant, CodeUnit& unit, VARTYPE type, bool invariant, OnFailure onFailure)
{
    Error error = Error::TypeMismatch;
    if (IsFilledString(variant)) {
        const std::wstring_view text = BstrView(variant.bstrVal);
        const bool radixLiteral = text.starts_with(L'&');
        const VARTYPE target = type != VT_EMPTY ? type : NaturalTypeOfText(text, unit.IsNetDialect() && !invariant);
        error =
            VariantChangeTypeLocale(variant, target, invariant ? TextLocale::Invariant : TextLocale::ThreadDefaults);
        if (error == Error::None && type == VT_EMPTY) NarrowIntegerResult(variant, radixLiteral, unit.GetDialect());
    }
    if (error != Error::None && onFailure == OnFailure::Raise) RaiseError(error);
    return error == Error::None;
}

void VariantRound(VARIANT& variant, CodeUnit& unit, int digits)
{
    VariantDerefInPlace(variant);
    if (variant.vt == VT_EMPTY || variant.vt == VT_NULL) return;
    VariantMakeNumeric(variant, unit, Error::TypeMismatch);
    switch (variant.vt) {
    case VT_R4: variant.fltVal = static_cast<float>(RoundDouble(variant.fltVal, digits)); break;
    case VT_R8: variant.dblVal = RoundDouble(variant.dblVal, digits); break;
    case VT_DATE: variant.date = DoubleToDate(RoundDouble(variant.date, digits)); break;
    case VT_CY: variant.cyVal = CurrencyRound(variant.cyVal, digits); break;
    case VT_DECIMAL: variant.decVal = DecimalRound(variant.decVal, digits); break;
    }
}

} // namespace kvb
