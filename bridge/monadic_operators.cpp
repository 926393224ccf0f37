// The monadic operators, and the functions of the language that are treated as such.
#include "bridge/arrays.h"
#include "bridge/exceptions.h"

#include <algorithm>
#include <cmath>

namespace kvb::standin {

namespace {

// Evaluates every operator and function that takes a single operand. ApplyMonadic picks the case
// by operation number: casts go straight to the conversion functions, while arithmetic, character,
// text and type queries use the helpers before it. Arithmetic helpers first pass the operand
// through AsNumber, which settles its numeric type, and the result is then computed in that type
// or by the dyadic operators. Nothing here keeps state between calls, and failures leave as thrown
// exceptions, so callers need a Guard or Reply around them.
Value AsNumber(const Value& operand)
{
    // Text becomes a Double whatever it holds, so "12" doesn't turn into an integer.
    if (operand.IsString()) return Convert(operand, VT_R8);
    if (operand.IsNothing()) return Value::Integer(0);
    if (!IsNumericType(operand.PlainType())) Throw(Error::TypeMismatch);
    // A Boolean becomes a VT_I2, so callers get a type they can calculate with.
    return operand.PlainType() == VT_BOOL ? Convert(operand, VT_I2) : operand;
}

int SignOf(const Value& operand)
{
    const double number = ToDouble(operand);
    // Gives -1, 0 or 1 without a branch: for -2.5 it is 0 - 1. NaN fails both comparisons and
    // gives 0.
    return (number > 0) - (number < 0);
}

Value Negate(const Value& operand)
{
    // A TimeSpan has to be tried before AsNumber, which is for plain numeric types, strings and
    // Nothing.
    if (const auto span = operand.As<TimeSpan>()) return TimeSpan::FromDays(-span->Days());
    const Value number = AsNumber(operand);
    // Subtracts from a zero of the operand's own type, which leaves the result type and overflow
    // to the rules of the dyadic operator.
    return ApplyDyadic(KV_OPNUM_SUB, Convert({}, number.PlainType()), number);
}

// A Boolean is inverted logically. Any other operand is XORed with a value whose bits are all ones
// in the operand's integer type: 5 gives 5 XOR -1 = -6. Operands that aren't integers, such as a
// Double or text, use a 64-bit mask.
Value Complement(const Value& operand)
{
    if (operand.PlainType() == VT_BOOL) return Value::Boolean(!ToBoolean(operand));
    const VARTYPE type = AsNumber(operand).PlainType();
    return ApplyDyadic(KV_OPNUM_XOR, operand, IntegerFromBits(UINT64_MAX, IsIntegerType(type) ? type : VARTYPE{VT_I8}));
}

/// `Int` with `downward`, otherwise `Fix`.
Value WholePart(const Value& operand, bool downward)
{
    const Value number = AsNumber(operand);
    if (IsIntegerType(number.PlainType())) return number;
    // Types other than Decimal are rounded as Double and then converted back, so a Single stays a
    // Single. For -2.5, floor gives -3 and trunc gives -2.
    if (number.PlainType() != VT_DECIMAL)
        return Convert(Value::Double(downward ? std::floor(ToDouble(number)) : std::trunc(ToDouble(number))),
                       number.PlainType());
    // Decimal stays in its own arithmetic, since a Double can't hold all of its digits.
    DECIMAL exact = ToDecimal(number);
    DECIMAL whole;
    Check(VarDecFix(&exact, &whole));
    // VarDecFix cuts toward zero, so the whole part exceeds the number just when that is negative
    // and has a fraction. -2.5 is cut to -2, which is greater, and `Int` then subtracts 1 to reach
    // -3.
    const bool roundedUp = VarDecCmp(&whole, &exact) == VARCMP_GT;
    return downward && roundedUp ? ApplyDyadic(KV_OPNUM_SUB, FromDecimal(whole), Value::Integer(1))
                                 : FromDecimal(whole);
}

/// A negative number shows the bits of its own type.
Value DigitsOf(const Value& operand, int bitsPerDigit)
{
    // Integers keep their width, since it decides how many digits a negative number shows.
    // Everything else is widened to 64 bits first.
    const Value number = IsIntegerType(operand.PlainType()) ? operand : Convert(operand, VT_I8);
    uint64_t bits = 0;
    // Reading the unsigned union member of the same width prevents sign extension: a VT_I2 of -1
    // gives FFFF rather than sixteen F's.
    switch (number.PlainType()) {
    case VT_I1:
    case VT_UI1: bits = number.Plain().bVal; break;
    case VT_I2:
    case VT_UI2: bits = number.Plain().uiVal; break;
    case VT_I4:
    case VT_UI4: bits = number.Plain().ulVal; break;
    default: bits = number.Plain().ullVal;
    }
    std::wstring digits;
    // The body runs at least once, so zero yields "0" instead of an empty text.
    do {
        // The lowest digit comes out first, hence the insertion at the front. In octal, 10 gives
        // 10 % 8 = 2, then 1, which makes "12".
        digits.insert(digits.begin(), L"0123456789ABCDEF"[bits % (1 << bitsPerDigit)]);
    } while (bits >>= bitsPerDigit);
    return Value::String(digits);
}

wchar_t FirstCharacter(const Value& operand)
{
    const std::wstring text = ToText(operand);
    // There is no first character to take, and front() on an empty string is undefined.
    if (text.empty()) Throw(Error::InvalidArgument);
    return text.front();
}

Value AnsiCode(wchar_t character)
{
    unsigned char bytes[2] = {};
    const int count =
        WideCharToMultiByte(CP_ACP, 0, &character, 1, reinterpret_cast<char*>(bytes), 2, nullptr, nullptr);
    // In a double-byte code page the lead byte becomes the high byte: 0x82 followed by 0xA0 gives
    // 0x82A0. CharacterOf splits a code in the same order.
    return Value::Integer(count == 2 ? MAKEWORD(bytes[1], bytes[0]) : bytes[0]);
}

Value CharacterOf(int32_t code, bool ansi)
{
    // Negative codes down to -32768 are accepted as the signed form of 16-bit codes; the
    // assignment below wraps -1 to 0xFFFF.
    if (code < INT16_MIN || code > UINT16_MAX) Throw(Error::InvalidArgument);
    wchar_t character = code;
    const char bytes[] = {static_cast<char>(HIBYTE(character)), static_cast<char>(LOBYTE(character))};
    // A code below 256 has a zero high byte, which must not be passed on as a character of its
    // own. For 65 the bytes are 0 and 65, and just the second is converted.
    const int skipped = bytes[0] == 0;
    // The buffer holds one character, so a pair of bytes that forms two characters in the current
    // code page fails here and is refused.
    if (ansi && MultiByteToWideChar(CP_ACP, 0, bytes + skipped, 2 - skipped, &character, 1) != 1)
        Throw(Error::InvalidArgument);
    // The explicit length keeps a character of code 0, which would otherwise end the text.
    return Value::String({&character, 1});
}

// Tries the conversion in the thread's locale and discards its result. Unlike Convert, it answers
// a failure with false, as the Is... functions need.
bool ConvertsTo(const Value& operand, VARTYPE type)
{
    Variant converted;
    return SUCCEEDED(
        VariantChangeTypeEx(&converted, const_cast<VARIANT*>(&operand.Plain()), GetThreadLocale(), 0, type));
}

/// `Str` and `Val` know only the full stop as a decimal point.
constexpr LCID kInvariantNumbers = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

Value NumberText(const Value& operand)
{
    Variant text;
    // A Boolean bypasses AsNumber, which would turn it into a number; VARIANT_ALPHABOOL below then
    // writes it as a word.
    const Value number = operand.PlainType() == VT_BOOL ? operand : AsNumber(operand);
    Check(VariantChangeTypeEx(&text, const_cast<VARIANT*>(&number.Plain()), kInvariantNumbers,
                              VARIANT_NOUSEROVERRIDE | VARIANT_ALPHABOOL, VT_BSTR));
    // The blank holds the place of the sign: 5 gives " 5" and -5 gives "-5". Zero gets the blank
    // too.
    const bool needsBlank = number.PlainType() != VT_BOOL && SignOf(number) >= 0;
    return Value::String((needsBlank ? L" " : L"") + std::wstring(BstrView(text.bstrVal)));
}

Value LeadingNumber(const Value& operand)
{
    if (IsNumericType(operand.PlainType())) return Convert(operand, VT_R8);
    // Upper case lets one test cover &h and &H, and lets an exponent written with a small e pass
    // the filter below.
    std::wstring text = ToUpper(ToText(operand));
    // Blanks are removed inside the number too, so "1 2 3" reads as 123.
    std::erase_if(text,
                  [](wchar_t character) { return character == L' ' || character == L'\t' || character == L'\n'; });
    // wcstoll stops at the first character that isn't a digit of the base and gives 0 when there
    // is none. "&HFF" gives 255 and "&O17" gives 15.
    if (text.starts_with(L"&H") || text.starts_with(L"&O"))
        return Value::Double(std::wcstoll(text.c_str() + 2, nullptr, text[1] == L'H' ? 16 : 8));
    // Cuts the text at the first character that can't belong to a number, then drops characters
    // from the end until the rest can be read. "12ABC" is cut to "12" at once; "1.5E+" shrinks to
    // "1.5". When all characters qualify, find_first_not_of gives npos, and min keeps the full
    // size.
    for (text.resize(std::min(text.find_first_not_of(L"+-.0123456789E"), text.size())); !text.empty();
         text.pop_back()) {
        double number = 0;
        // OLE number parsing accepts a trailing minus and would read "5-" as -5, so such a text is
        // shortened without being tried.
        const bool endsInSign = text.back() == L'+' || text.back() == L'-';
        if (!endsInSign && SUCCEEDED(VarR8FromStr(text.data(), kInvariantNumbers, LOCALE_NOUSEROVERRIDE, &number)))
            return Value::Double(number);
    }
    return Value::Double(0);
}

// For an array, the element type is combined with VT_ARRAY: VT_I4 elements give 0x2000 + 3 = 8195.
// A plain type of VT_EMPTY is reported as VT_DISPATCH, for single values and for elements alike.
VARTYPE VarTypeOf(const Value& operand)
{
    const auto array = operand.As<Array>();
    const VARTYPE type = array ? TypeOf(array->ElementType()).plainType : operand.PlainType();
    return (array ? VT_ARRAY : 0) | (type == VT_EMPTY ? VARTYPE{VT_DISPATCH} : type);
}

/// Translates the name of a built-in type between the language and .NET; Nothing for any other name.
Value TranslateTypeName(const Value& operand, bool toSystem)
{
    const std::wstring name = ToText(operand);
    for (const Type& type : AllTypes()) {
        // .NET types are passed over, except KV_BOX.
        if (type.mask.IsNet() && type.mask != KV_BOX) continue;
        if (toSystem && SameName(name, type.LanguageName())) return Value::String(type.fullName);
        // From .NET to the language, both the full name and the short one are accepted.
        if (!toSystem && (SameName(name, type.fullName) || SameName(name, type.Name())))
            return Value::String(type.LanguageName());
    }
    return {};
}

} // namespace

std::wstring LanguageTypeName(const Value& value)
{
    if (value.IsNothing()) return L"Nothing";
    // An array shows one comma fewer than it has dimensions, so two dimensions end in "(,)".
    if (const auto array = value.As<Array>())
        return std::wstring(TypeOf(array->ElementType()).LanguageName()) + L'(' +
               std::wstring(array->Lengths().size() - 1, L',') + L')';

    Bstr name;
    ComPtr<ITypeInfo> type;
    if (value.PlainType() == VT_RECORD) value.Plain().pRecInfo->GetName(name.Put());
    // Any failure on the way leaves `name` empty, and the name of the value's own type is used
    // instead. GetTypeInfo may succeed without giving a type, hence the last test.
    if (value.PlainType() == VT_DISPATCH && SUCCEEDED(value.Plain().pdispVal->GetTypeInfo(0, 0, type.Put())) && type)
        type->GetDocumentation(MEMBERID_NIL, name.Put(), nullptr, nullptr, nullptr);
    if (name.IsEmpty()) return std::wstring(value.GetType().LanguageName());
    // The comparison yields 0 or 1, which drops a single leading underscore, the usual mark of a
    // COM default interface: "_Sheet" becomes "Sheet".
    return std::wstring(name.View().substr(name.View().starts_with(L'_')));
}

Value ApplyMonadic(MonadicOp op, const Value& operand)
{
    switch (op) {
    case KV_OPNUM_CBOOL: return Convert(operand, VT_BOOL);
    case KV_OPNUM_CBYTE: return Convert(operand, VT_UI1);
    case KV_OPNUM_CSBYTE: return Convert(operand, VT_I1);
    case KV_OPNUM_CSHORT: return Convert(operand, VT_I2);
    case KV_OPNUM_CUSHORT: return Convert(operand, VT_UI2);
    case KV_OPNUM_CINT: return Convert(operand, VT_I4);
    case KV_OPNUM_CUINT: return Convert(operand, VT_UI4);
    case KV_OPNUM_CLNG: return Convert(operand, VT_I8);
    case KV_OPNUM_CULNG: return Convert(operand, VT_UI8);
    case KV_OPNUM_CSNG: return Convert(operand, VT_R4);
    case KV_OPNUM_CDBL: return Convert(operand, VT_R8);
    case KV_OPNUM_CDEC: return Convert(operand, VT_DECIMAL);
    case KV_OPNUM_CDATE: return Convert(operand, VT_DATE);
    case KV_OPNUM_CSTR: return Convert(operand, VT_BSTR);
    case KV_OPNUM_CCHAR: return ConvertToType(operand, KV_CHAR);

    case KV_OPNUM_POS: return AsNumber(operand);
    case KV_OPNUM_NEG: return Negate(operand);
    case KV_OPNUM_NOT: return Complement(operand);
    // A number that isn't negative still goes through AsNumber, so text and Booleans come back as
    // numbers on either path.
    case KV_OPNUM_ABS: return SignOf(operand) < 0 ? Negate(operand) : AsNumber(operand);
    case KV_OPNUM_SGN: return Value::Integer(SignOf(operand));
    case KV_OPNUM_FIX: return WholePart(operand, false);
    case KV_OPNUM_INT: return WholePart(operand, true);
    // The standard functions don't throw outside their domain: std::log(0) is minus infinity and
    // std::sqrt(-1) is NaN. That is why the results of this group pass through FiniteDouble.
    case KV_OPNUM_ATN: return FiniteDouble(std::atan(ToDouble(operand)));
    case KV_OPNUM_COS: return FiniteDouble(std::cos(ToDouble(operand)));
    case KV_OPNUM_EXP: return FiniteDouble(std::exp(ToDouble(operand)));
    case KV_OPNUM_LOG: return FiniteDouble(std::log(ToDouble(operand)));
    case KV_OPNUM_SIN: return FiniteDouble(std::sin(ToDouble(operand)));
    case KV_OPNUM_SQR: return FiniteDouble(std::sqrt(ToDouble(operand)));
    case KV_OPNUM_TAN: return FiniteDouble(std::tan(ToDouble(operand)));

    case KV_OPNUM_ASC: return AnsiCode(FirstCharacter(operand));
    case KV_OPNUM_ASCW: return Value::Integer(FirstCharacter(operand));
    case KV_OPNUM_CHR: return CharacterOf(ToInteger(operand), true);
    case KV_OPNUM_CHRW: return CharacterOf(ToInteger(operand), false);
    case KV_OPNUM_HEX: return DigitsOf(operand, 4);
    case KV_OPNUM_OCT: return DigitsOf(operand, 3);
    case KV_OPNUM_STR: return NumberText(operand);
    case KV_OPNUM_VAL: return LeadingNumber(operand);
    case KV_OPNUM_LEN: return Value::Integer(ToText(operand).size());
    case KV_OPNUM_LCASE: return Value::String(ToLower(ToText(operand)));
    case KV_OPNUM_UCASE: return Value::String(ToUpper(ToText(operand)));
    case KV_OPNUM_LTRIM: return Value::String(TrimStart(ToText(operand)));
    case KV_OPNUM_RTRIM: return Value::String(TrimEnd(ToText(operand)));
    case KV_OPNUM_TRIM: return Value::String(TrimStart(TrimEnd(ToText(operand))));
    case KV_OPNUM_SPACE:
        // Must come before the string is built, because a negative count would convert to a huge
        // unsigned length.
        if (ToInteger(operand) < 0) Throw(Error::InvalidArgument);
        return Value::String(std::wstring(ToInteger(operand), L' '));
    case KV_OPNUM_STRREVERSE: {
        const std::wstring text = ToText(operand);
        return Value::String(std::wstring(text.rbegin(), text.rend()));
    }

    case KV_OPNUM_ISARRAY: return Value::Boolean(operand.As<Array>() != nullptr);
    // Only text is tried by conversion; a number isn't a date, even though OLE could convert it.
    case KV_OPNUM_ISDATE:
        return Value::Boolean(operand.PlainType() == VT_DATE || (operand.IsString() && ConvertsTo(operand, VT_DATE)));
    case KV_OPNUM_ISDBNULL: return Value::Boolean(operand.PlainType() == VT_NULL);
    case KV_OPNUM_ISERROR: return Value::Boolean(operand.As<Exception>() != nullptr);
    case KV_OPNUM_ISNOTHING: return Value::Boolean(operand.IsNothing());
    case KV_OPNUM_ISNUMERIC:
        return Value::Boolean(IsNumericType(operand.PlainType()) || (operand.IsString() && ConvertsTo(operand, VT_R8)));
    case KV_OPNUM_ISREFERENCE: return Value::Boolean(operand.IsReference());
    case KV_OPNUM_TYPENAME: return Value::String(LanguageTypeName(operand));
    case KV_OPNUM_SYSTEMTYPENAME: return TranslateTypeName(operand, true);
    case KV_OPNUM_VBTYPENAME: return TranslateTypeName(operand, false);
    case KV_OPNUM_VARTYPE: return Value::Integer(VarTypeOf(operand));
    default: Throw(Error::BuiltinNotImplemented);
    }
}

} // namespace kvb::standin
