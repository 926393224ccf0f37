// The signs, Not, and the functions that compile like an operator, on one Variant.
#include "engine/core/variant/evaluators.h"

#include "engine/core/arithmetic/kernels.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "engine/core/variant/text_forms.h"
#include "engine/core/variant/text_readers.h"

#include <algorithm>

namespace kvb {
namespace {

// Characters.

int32_t CharacterCode(uint16_t bits, const CodeUnit& unit)
{
    return unit.IsNetDialect() ? bits : static_cast<int16_t>(bits);
}

/// A code may be given with or without a sign.
template <class Unsigned>
Unsigned ReadCode(const VARIANT& operand)
{
    const int32_t code = VariantToInt32(operand);
    if (std::in_range<Unsigned>(code) || std::in_range<std::make_signed_t<Unsigned>>(code)) return code;
    return Failure<Unsigned>(Error::Overflow);
}

Bstr StringOfCharacter(wchar_t unit) { return ToBstr({&unit, 1}); }

// Texts.

Bstr DigitsOf(uint64_t bits, int bitsPerDigit)
{
    wchar_t digits[22];
    wchar_t* first = std::end(digits);
    do *--first = L"0123456789ABCDEF"[bits & ((1u << bitsPerDigit) - 1)];
    while (bits >>= bitsPerDigit);
    return ToBstr({first, std::end(digits)});
}

/// A negative number shows as many bits as its type has; a floating one counts as a Long if it fits.
Bstr VariantHexText(const VARIANT& operand)
{
    const VARTYPE type = VariantContentType(operand);
    const int64_t number = type == VT_UI8 ? VariantData<int64_t>(operand) : VariantToInt64(operand);
    uint32_t bytes = sizeof(int64_t);
    if (type == VT_BOOL || IsIntegerVarType(type)) bytes = VarTypeSize(type);
    if ((type == VT_R4 || type == VT_R8) && std::in_range<int32_t>(number)) bytes = sizeof(int32_t);
    return DigitsOf(number & (UINT64_MAX >> (64 - 8 * bytes)), 4);
}

Bstr VariantOctText(const VARIANT& operand) { return DigitsOf(static_cast<uint32_t>(VariantToInt32(operand)), 3); }

Bstr TrimText(Bstr text, MonadicOp op)
{
    std::wstring_view kept = text.View();
    if (op != KV_OPNUM_RTRIM) kept.remove_prefix(std::min(kept.find_first_not_of(L' '), kept.size()));
    if (op != KV_OPNUM_LTRIM) kept = kept.substr(0, kept.find_last_not_of(L' ') + 1);
    return kept.size() == text.Length() ? std::move(text) : ToBstr(kept);
}

Bstr ReverseText(Bstr text)
{
    std::reverse(text.Get(), text.Get() + text.Length());
    return text;
}

Bstr Blanks(int32_t count)
{
    if (count < 0) return Failure<Bstr>(Error::InvalidArgument);
    Bstr text = AllocBstrLen(count);
    if (text) std::fill_n(text.Get(), count, L' ');
    return text;
}

/// A number has a place for its sign, and no zero before its point.
Bstr StrText(const VARIANT& operand, CodeUnit& unit)
{
    const Variant value = VariantCopyResolved(operand);
    OwnedWString text = VariantToOwnedWString(value, unit.StrLocalized() ? TextMode::NullAsEmpty : TextMode::Invariant);
    const bool isNumeric = VariantIsNumeric(value, true);
    if (isNumeric && text.starts_with(L"0.")) text.erase(0, 1);
    if (isNumeric && !text.starts_with(L'-')) text.insert(0, 1, L' ');
    return ToBstr(text);
}

std::optional<Bstr> TextFunction(VARIANT& operand, CodeUnit& unit, MonadicOp op)
{
    const auto text = [&](TextMode mode = TextMode::Locale) { return VariantDetachString(operand, mode); };
    switch (op) {
    case KV_OPNUM_CSTR: return text(unit.GetDialect() == Dialect::Legacy ? TextMode::NullAsEmpty : TextMode::Locale);
    case KV_OPNUM_CCHAR: return StringOfCharacter(VariantFirstChar(operand));
    case KV_OPNUM_CHR: return StringOfCharacter(CharacterOfAnsiCode(ReadCode<uint16_t>(operand)));
    case KV_OPNUM_CHRW: return StringOfCharacter(ReadCode<uint16_t>(operand));
    case KV_OPNUM_CHRB: return BstrFromBytes(std::string(1, static_cast<char>(ReadCode<uint8_t>(operand))));
    case KV_OPNUM_HEX: return VariantHexText(operand);
    case KV_OPNUM_OCT: return VariantOctText(operand);
    case KV_OPNUM_LCASE: return StrConvText(text(), StrConv::LowerCase);
    case KV_OPNUM_UCASE: return StrConvText(text(), StrConv::UpperCase);
    case KV_OPNUM_LTRIM:
    case KV_OPNUM_RTRIM:
    case KV_OPNUM_TRIM: return TrimText(text(), op);
    case KV_OPNUM_SPACE: return Blanks(VariantToInt32(operand));
    case KV_OPNUM_STR: return StrText(operand, unit);
    case KV_OPNUM_STRREVERSE: return ReverseText(text());
    case KV_OPNUM_TYPENAME: return ToBstr(VariantTypeNameText(operand));
    default: return std::nullopt;
    }
}

// Questions.

bool IsNumberOrItsText(const VARIANT& operand)
{
    if (!VariantIsString(operand)) return VariantIsNumeric(operand, true);
    Variant copy = VariantCopyByValue(operand);
    return VariantChangeTypeLocale(copy, VT_R8) == Error::None;
}

std::optional<bool> Predicate(const VARIANT& operand, CodeUnit& unit, MonadicOp op)
{
    switch (op) {
    case KV_OPNUM_ISARRAY: return VariantIsArray(operand);
    case KV_OPNUM_ISDATE: return VariantIsDate(operand);
    case KV_OPNUM_ISEMPTY: return VariantIsEmpty(operand);
    case KV_OPNUM_ISERROR: return VariantIsError(operand, unit);
    case KV_OPNUM_ISMISSING: return VariantIsMissing(operand);
    case KV_OPNUM_ISNOTHING: return VariantIsNothing(operand);
    case KV_OPNUM_ISNULL:
    case KV_OPNUM_ISDBNULL: return VariantIsNull(operand, unit);
    case KV_OPNUM_ISNUMERIC: return IsNumberOrItsText(operand);
    case KV_OPNUM_ISOBJECT:
    case KV_OPNUM_ISREFERENCE: return VariantIsObject(operand);
    default: return std::nullopt;
    }
}

std::optional<int32_t> IntegerFunction(const VARIANT& operand, CodeUnit& unit, MonadicOp op)
{
    switch (op) {
    case KV_OPNUM_ASC: return CharacterCode(AnsiCode(VariantFirstChar(operand)), unit);
    case KV_OPNUM_ASCB: return LOBYTE(VariantFirstChar(operand));
    case KV_OPNUM_ASCW: return CharacterCode(VariantFirstChar(operand), unit);
    case KV_OPNUM_LEN:
    case KV_OPNUM_LENB: return VariantLen(operand, op == KV_OPNUM_LENB);
    case KV_OPNUM_VARTYPE: return VariantRuntimeVarType(operand);
    default: return std::nullopt;
    }
}

// Numbers. Each operand is a number that is no reference.

bool IsLowestOfItsType(const VARIANT& number)
{
    switch (number.vt) {
    case VT_I1: return static_cast<int8_t>(number.cVal) == INT8_MIN;
    case VT_I2: return number.iVal == INT16_MIN;
    case VT_I4: return number.lVal == INT32_MIN;
    case VT_I8: return number.llVal == INT64_MIN;
    default: return false;
    }
}

/// The type that can hold the negative of a number without a sign, or of the lowest one with a sign.
VARTYPE TypeOfNegative(const VARIANT& number, const CodeUnit& unit)
{
    const VARTYPE beyondLong = DefaultIntegerType(unit.GetDialect()) == VT_I8 ? VT_I8 : VT_R8;
    const bool isLowest = IsLowestOfItsType(number);
    switch (number.vt) {
    case VT_BOOL:
    case VT_UI1: return VT_I2;
    case VT_UI2: return VT_I4;
    case VT_UI4: return beyondLong == VT_R8 && number.ulVal <= INT32_MAX ? VARTYPE{VT_I4} : beyondLong;
    case VT_UI8: return VT_DECIMAL;
    case VT_I1: return isLowest ? VT_I2 : VT_I1;
    case VT_I2: return isLowest ? VT_I4 : VT_I2;
    case VT_I4: return isLowest ? beyondLong : VARTYPE{VT_I4};
    case VT_I8: return isLowest ? VT_DECIMAL : VT_I8;
    default: return number.vt;
    }
}

/// Negate or Abs, by the number rules, in a type that can hold the result: the lowest number of a whole type is
/// widened first, as a number without a sign is for its negative.
template <MonadicOp Op>
void NegateOrAbs(VARIANT& number, const CodeUnit& unit, OperandKind kind)
{
    if (kind == OperandKind::Typed && IsLowestOfItsType(number)) return RaiseError(Error::Overflow);
    if (Op == KV_OPNUM_NEG || IsLowestOfItsType(number)) VariantChangeTypeLocale(number, TypeOfNegative(number, unit));
    VisitNumberType(number.vt, [&]<VARTYPE Type>() {
        auto& value = NumberField<Type>(number);
        const NumberOf<Type> operand = value;
        const bool fits = Op == KV_OPNUM_NEG ? NegateNumber<Type>(value, value) : AbsOfNumber<Type>(value, value);
        if constexpr (Type == VT_CY) {
            if (!fits) value = Failure<CY>(Error::Overflow);
        } else if constexpr (Type == VT_DATE) {
            // A Date that Abs leaves as it is is not held against the calendar.
            if (Op == KV_OPNUM_NEG || IsBelowZero(operand)) value = DoubleToDate(value);
        } else if (!fits) {
            RaiseError(Error::Overflow);
        }
    });
}

/// Int or Fix; a whole number is one already.
void DropFractionInPlace(VARIANT& number, MonadicOp op)
{
    const bool towardZero = op == KV_OPNUM_FIX;
    switch (number.vt) {
    case VT_R4: number.fltVal = static_cast<float>(DropFraction(op, number.fltVal)); break;
    case VT_R8: number.dblVal = DropFraction(op, number.dblVal); break;
    case VT_DATE: number.date = DoubleToDate(DropFraction(op, number.date)); break;
    case VT_CY: number.cyVal = (towardZero ? CurrencyTruncate : CurrencyFloor)(number.cyVal); break;
    case VT_DECIMAL: number.decVal = (towardZero ? DecimalTruncate : DecimalFloor)(number.decVal); break;
    }
}

void Arithmetic(VARIANT& operand, CodeUnit& unit, MonadicOp op, OperandKind kind)
{
    VariantMakeNumeric(operand, unit, Error::OperandTypeMismatch);
    switch (op) {
    case KV_OPNUM_NEG: return NegateOrAbs<KV_OPNUM_NEG>(operand, unit, kind);
    case KV_OPNUM_FIX:
    case KV_OPNUM_INT: return DropFractionInPlace(operand, op);
    case KV_OPNUM_NOT:
        if (operand.vt == VT_BOOL) operand.boolVal = FixBooleanValue(operand.boolVal);
        if (operand.vt != VT_BOOL && !IsIntegerVarType(operand.vt))
            VariantConvertInPlace(operand, DefaultIntegerType(unit.GetDialect()));
        operand.ullVal = BitwiseNot(operand.ullVal);
        return;
    default:
        if (operand.vt == VT_BOOL) operand.vt = VT_I2;
        if (op == KV_OPNUM_ABS) NegateOrAbs<KV_OPNUM_ABS>(operand, unit, kind);
    }
}

// Conversions.

void ConvertToErrorValue(VARIANT& operand, CodeUnit& unit)
{
    VariantDerefInPlace(operand);
    if (operand.vt == VT_ERROR) return;
    VariantMakeNumeric(operand, unit, Error::OperandTypeMismatch);
    VariantSetError(operand, ErrorValueOf(VariantTo<VT_UI2>(operand)));
}

void UnwrapErrorValue(VARIANT& operand, TypeMask resultType)
{
    const int32_t number = ErrorNumberOf(VariantData<SCODE>(operand));
    Variant unwrapped = resultType.CanHoldNumber()
                            ? Variant(number)
                            : Variant(TextBuffer().Append(L"Error ").AppendDecimal(number).ToBstr());
    ReplaceContents(operand, unwrapped.Detach());
}

} // namespace

uint16_t AnsiCode(wchar_t unit)
{
    if (unit < kFirstNonAsciiUnit) return unit;
    const std::string bytes = ToAnsiString({&unit, 1});
    return bytes.empty() ? 0 : MAKEWORD(bytes[0], bytes[1]);
}

wchar_t CharacterOfAnsiCode(uint16_t code)
{
    if (code < kFirstNonAsciiUnit) return code;
    const char bytes[] = {static_cast<char>(LOBYTE(code)), static_cast<char>(HIBYTE(code))};
    return FromAnsi({bytes, std::size(bytes)})[0];
}

void VariantMonadicOp(VARIANT& operand, CodeUnit& unit, MonadicOp op, OperandKind kind)
{
    if (op == KV_OPNUM_CVAR || op == KV_OPNUM_COBJ) return VariantDerefInPlace(operand);

    // A reference is left in place for as long as possible: most questions need no copy of a string or an array.
    const MonadicDescriptor& descriptor = GetMonadicOperator(op);
    if (descriptor.style == OperatorStyle::DefaultMember && VariantIsObject(operand))
        ResolveDefaultMember(operand, unit);
    if (!unit.IsNetDialect()) {
        const VARTYPE type = VariantContentType(operand);
        if (type == VT_NULL && descriptor.style == OperatorStyle::PassesNull) return VariantDerefInPlace(operand);
        if (type == VT_ERROR && descriptor.style == OperatorStyle::Conversion)
            UnwrapErrorValue(operand, descriptor.resultType);
    }

    const auto answer = [&](auto result) { ReplaceContents(operand, Variant(std::move(result)).Detach()); };
    switch (op) {
    case KV_OPNUM_ABS:
    case KV_OPNUM_FIX:
    case KV_OPNUM_INT:
    case KV_OPNUM_NEG:
    case KV_OPNUM_NOT:
    case KV_OPNUM_POS: return Arithmetic(operand, unit, op, kind);
    case KV_OPNUM_SGN: return answer(static_cast<int16_t>(VariantSgn(operand)));
    case KV_OPNUM_VAL: return answer(ValText(operand, unit));
    case KV_OPNUM_CVERR: return ConvertToErrorValue(operand, unit);
    case KV_OPNUM_CVDATE: return void(VariantConvertInPlace(operand, VT_DATE));
    case KV_OPNUM_SYSTEMTYPENAME:
    case KV_OPNUM_VBTYPENAME: return answer(BoxGetValue(NetBoxMonadicOp(VariantGetBoxed(operand).Get(), op).Get()));
    default: break;
    }
    if (IsMathFunction(op)) {
        const std::optional<double> argument = TryVariantTo<VT_R8>(operand);
        return answer(argument ? MathFunction(op, *argument).value_or(0) : 0);
    }
    if (const std::optional<bool> truth = Predicate(operand, unit, op)) return answer(*truth);
    if (const std::optional<int32_t> number = IntegerFunction(operand, unit, op)) return answer(*number);
    if (std::optional<Bstr> text = TextFunction(operand, unit, op)) return answer(std::move(*text));
    // The conversions to numbers are left.
    VariantConvertInPlace(operand, TypeMaskToVarType(descriptor.resultType));
}

} // namespace kvb
