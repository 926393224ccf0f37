// Values and their conversions.
#include "bridge/arrays.h"
#include "bridge/com_classes.h"

#include <cmath>
#include <cwctype>
#include <utility>

namespace kvb::standin {

namespace {

// Text is read and written by the thread's locale, and VARIANT_ALPHABOOL turns Booleans into
// words, not into numbers such as -1.
Variant ChangeType(const VARIANT& source, VARTYPE type)
{
    Variant result;
    Check(VariantChangeTypeEx(&result, const_cast<VARIANT*>(&source), GetThreadLocale(), VARIANT_ALPHABOOL, type));
    return result;
}

/// VT_UI8 gives its bits.
int64_t IntegerIn(const VARIANT& number)
{
    switch (number.vt) {
    // The cast fixes the sign, since plain `char` may be unsigned. VT_BOOL below can be read
    // through `iVal` because both are 16 bits wide in the same storage, so True gives -1.
    case VT_I1: return static_cast<int8_t>(number.cVal);
    case VT_UI1: return number.bVal;
    case VT_BOOL:
    case VT_I2: return number.iVal;
    case VT_UI2: return number.uiVal;
    case VT_I4: return number.lVal;
    case VT_UI4: return number.ulVal;
    default: return number.llVal;
    }
}

bool IntegerFits(int64_t number, VARTYPE type)
{
    switch (type) {
    case VT_I1: return std::in_range<int8_t>(number);
    case VT_UI1: return std::in_range<uint8_t>(number);
    case VT_I2: return std::in_range<int16_t>(number);
    case VT_UI2: return std::in_range<uint16_t>(number);
    case VT_I4: return std::in_range<int32_t>(number);
    case VT_UI4: return std::in_range<uint32_t>(number);
    // A signed argument reaches only the lower half of VT_UI8. Larger values have to be handled
    // before this is called, as ConvertToInteger does.
    case VT_UI8: return number >= 0;
    default: return true;
    }
}

// Size and sign are kept apart because the range from -(2^64 - 1) to 2^64 - 1 fits no 64-bit type.
struct WholeNumber {
    uint64_t size;
    bool negative;
};

/// The platform's own conversions to integers do not agree on when to overflow.
WholeNumber RoundToWhole(const VARIANT& source)
{
    if (source.vt == VT_UI8) return {source.ullVal, false};
    if (IsIntegerType(source.vt) || source.vt == VT_BOOL) {
        const int64_t number = IntegerIn(source);
        // Negating in unsigned arithmetic also works for the lowest int64_t, whose size, 2^63, has
        // no signed counterpart.
        return {number < 0 ? 0 - static_cast<uint64_t>(number) : number, number < 0};
    }
    if (source.vt == VT_R4 || source.vt == VT_R8) {
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4.
        const double number = std::nearbyint(source.vt == VT_R4 ? source.fltVal : source.dblVal);
        // Written as a negated comparison so that NaN fails it too. The limit keeps the cast below
        // defined.
        if (!(std::fabs(number) < 0x1p64)) Throw(Error::Overflow);
        return {static_cast<uint64_t>(std::fabs(number)), number < 0};
    }
    // Text and decimals come this way. Going through DECIMAL keeps all digits of large whole
    // numbers, which a double would lose above 2^53.
    DECIMAL exact = ChangeType(source, VT_DECIMAL).decVal;
    DECIMAL whole;
    Check(VarDecFix(&exact, &whole));
    // `Lo64` holds the lower 64 bits, so anything in `Hi32` is already too large.
    if (whole.Hi32 != 0) Throw(Error::Overflow);
    DECIMAL rest;
    double fraction = 0;
    Check(VarDecSub(&exact, &whole, &rest));
    Check(VarR8FromDec(&rest, &fraction));
    // The same rule as for doubles, applied to the size: 2.5 splits into 2 and 0.5 and stays 2,
    // while 3.5 becomes 4. The sign plays no part, so -3.5 gives size 4.
    const bool roundsUp = std::fabs(fraction) > 0.5 || (std::fabs(fraction) == 0.5 && whole.Lo64 % 2 != 0);
    // Rounding 18446744073709551615.5 up wraps `Lo64` to 0, which is the overflow caught here.
    if (roundsUp && ++whole.Lo64 == 0) Throw(Error::Overflow);
    // A number such as -0.3 rounds to zero and must not count as negative, or ConvertToInteger
    // would report an overflow.
    return {whole.Lo64, exact.sign != 0 && whole.Lo64 != 0};
}

Value ConvertToInteger(const VARIANT& source, VARTYPE type)
{
    // True is all ones in every type.
    if (source.vt == VT_BOOL) return IntegerFromBits(source.boolVal ? UINT64_MAX : 0, type);
    const auto [size, negative] = RoundToWhole(source);
    // The upper half of VT_UI8 does not fit the signed number used below, so it is settled first.
    if (type == VT_UI8 && !negative) return IntegerFromBits(size, type);
    const auto number = static_cast<int64_t>(negative ? 0 - size : size);
    // The sign test catches sizes that wrapped in the cast: 2^63 turns negative without having
    // been so. With `negative` set the same size gives the lowest VT_I8, which passes.
    if ((number < 0) != negative || !IntegerFits(number, type)) Throw(Error::Overflow);
    return IntegerFromBits(number, type);
}

/// The picture for the standard numeric formats F, N and D; any other style stands for itself.
std::wstring NumberPicture(std::wstring_view style)
{
    // A letter with at most two digits goes on, so stoi cannot overflow. The style must not be
    // empty, which FormatValue makes sure of.
    if (style.size() > 3 || style.find_first_not_of(L"0123456789", 1) != style.npos) return std::wstring(style);
    const wchar_t letter = std::towupper(style.front());
    // Without digits, D stands for one and the others for two: F gives "0.00", N0 gives "#,##0"
    // and D3 gives "000".
    const int digits = style.size() > 1 ? std::stoi(std::wstring(style.substr(1))) : letter == L'D' ? 1 : 2;
    const std::wstring fraction = digits > 0 ? L'.' + std::wstring(digits, L'0') : L"";
    switch (letter) {
    case L'F': return L"0" + fraction;
    case L'N': return L"#,##0" + fraction;
    case L'D': return std::wstring(std::max(digits, 1), L'0');
    default: return std::wstring(style);
    }
}

} // namespace

std::wstring Object::ToString() const { return std::wstring(GetType().fullName); }

// Brings a variant into the few forms the rest of the code expects: arrays in `object_`,
// everything else in `plain_`, and both empty for Nothing. A null array therefore becomes Nothing.
Value::Value(const VARIANT& source)
{
    const VARIANT* last = &source;
    while (last->vt == (VT_BYREF | VT_VARIANT)) last = last->pvarVal;
    if (last->vt & VT_ARRAY) {
        SAFEARRAY* array = last->vt & VT_BYREF ? *last->pparray : last->parray;
        if (array) object_ = Array::FromSafeArray(array, last->vt & VT_TYPEMASK);
        return;
    }
    Check(plain_.CopyValueFrom(*last));
    // The tag alone can change since the storage is the same. After this, type tests need to know
    // only VT_I4 and VT_UI4.
    if (plain_.vt == VT_INT) plain_.vt = VT_I4;
    if (plain_.vt == VT_UINT) plain_.vt = VT_UI4;
    if (plain_.vt == VT_CY) plain_ = ChangeType(plain_, VT_DECIMAL);
    if (!IsComObject()) return;
    // A null object becomes Nothing, and a box of ours is replaced by what it holds.
    if (!plain_.punkVal)
        plain_.Reset();
    else if (const Value* boxed = FindBoxedValue(plain_.punkVal))
        *this = *boxed;
}

Value::Value(const Value& other) : object_(other.object_) { Check(plain_.CopyFrom(other.plain_)); }

// The parameter is a complete copy before the swap. The constructor above needs that, since it
// assigns from a value inside a box that its own `plain_` keeps alive.
Value& Value::operator=(Value other)
{
    // Swapping as bare VARIANTs exchanges the bits without copying strings or touching reference
    // counts.
    std::swap<VARIANT>(plain_, other.plain_);
    std::swap(object_, other.object_);
    return *this;
}

Value Value::Date(DATE date) { return Value(ChangeType(Variant(date), VT_DATE)); }

Value Value::String(std::wstring_view text)
{
    Value value;
    value.plain_ = Variant(Bstr::Adopt(NewBstr(text)));
    return value;
}

// Of the objects, only a TimeSpan is treated as a value type. Nothing counts as a reference.
bool Value::IsReference() const { return object_ ? !As<TimeSpan>() : IsNothing() || IsString() || IsComObject(); }

const Type& Value::GetType() const
{
    if (object_) return object_->GetType();
    // The first entry with the tag wins, so the order of the types matters if two share one. A tag
    // without an entry is reported as KV_BOX.
    for (const Type& type : AllTypes()) {
        if (type.plainType == plain_.vt) return type;
    }
    return TypeOf(KV_BOX);
}

Variant Value::ToVariant() const
{
    if (const auto array = As<Array>()) return array->ToSafeArray();
    // Objects other than arrays leave in a box, and Nothing leaves as a null IDispatch, not as
    // VT_EMPTY.
    if (plain_.vt == VT_EMPTY) return Variant(Adopt<IDispatch>(object_ ? NewBox(*this) : nullptr));
    Variant copy;
    Check(copy.CopyFrom(plain_));
    return copy;
}

// Relies on the VARTYPE numbers: VT_I1 to VT_UI8 are consecutive, while VT_I2 and VT_I4 lie apart.
bool IsIntegerType(VARTYPE type) { return type == VT_I2 || type == VT_I4 || (type >= VT_I1 && type <= VT_UI8); }

bool IsNumericType(VARTYPE type)
{
    return IsIntegerType(type) || type == VT_BOOL || type == VT_R4 || type == VT_R8 || type == VT_DECIMAL;
}

// Nothing marks a number that does not fit, which WidenedInteger uses to try the next type.
Value MakeInteger(int64_t number, VARTYPE type)
{
    return IntegerFits(number, type) ? IntegerFromBits(number, type) : Value();
}

Value IntegerFromBits(uint64_t bits, VARTYPE type)
{
    VARIANT number{};
    number.vt = type;
    // Fills all 64 bits of the union; the member for a narrower type reads the low ones, so 0x1FF
    // as VT_UI1 gives 255.
    number.ullVal = bits;
    return Value(number);
}

Value FiniteDouble(double number)
{
    if (!std::isfinite(number)) Throw(std::isnan(number) ? Error::InvalidFloatOperation : Error::Overflow);
    return Value::Double(number);
}

Value FromDecimal(const DECIMAL& number)
{
    VARIANT variant;
    variant.decVal = number;
    // DECIMAL covers the whole variant including its tag, so `vt` must be set after `decVal`.
    variant.vt = VT_DECIMAL;
    return Value(variant);
}

Value Convert(const Value& value, VARTYPE type)
{
    const VARTYPE from = value.PlainType();
    if (from == type) return value;
    // Nothing becomes the empty string or the type's zero, for instance False or 0.
    if (value.IsNothing()) return type == VT_BSTR ? Value::String(L"") : Value(ChangeType(Variant(0), type));
    const bool involvesText = from == VT_BSTR || type == VT_BSTR;
    const bool isScalar = IsNumericType(from) || from == VT_DATE || from == VT_BSTR;
    // A date converts only to and from text, so a date to a double is a mismatch. Null, error
    // codes, COM objects and our own objects are no scalars and are refused as well.
    if (!isScalar || (!involvesText && (from == VT_DATE) != (type == VT_DATE))) Throw(Error::TypeMismatch);
    return IsIntegerType(type) ? ConvertToInteger(value.Plain(), type) : Value(ChangeType(value.Plain(), type));
}

// The string is copied before the temporary Value that owns the BSTR goes away at the end of the
// statement.
std::wstring ToText(const Value& value) { return std::wstring(BstrView(Convert(value, VT_BSTR).Plain().bstrVal)); }

std::wstring Describe(const Value& value)
{
    if (const Object* object = value.AsObject()) return object->ToString();
    if (value.PlainType() == VT_NULL) return {};
    // Types without a text form fall back to their type name, where ToText would throw.
    const bool hasText = !value.IsComObject() && value.PlainType() != VT_RECORD && value.PlainType() != VT_ERROR;
    return hasText ? ToText(value) : std::wstring(value.GetType().fullName);
}

std::wstring FormatValue(const Value& value, std::wstring_view style)
{
    const bool isNumber = IsNumericType(value.PlainType());
    if (style.empty() || !(isNumber || value.PlainType() == VT_DATE || value.IsString())) return Describe(value);
    // Only numbers have their style translated; a date or string passes it on as written.
    std::wstring picture = isNumber ? NumberPicture(style) : std::wstring(style);
    // Not every number type is known to the platform's formatter.
    const Value formatted = IsIntegerType(value.PlainType()) ? Convert(value, VT_DECIMAL) : value;
    Bstr text;
    Check(VarFormat(const_cast<VARIANT*>(&formatted.Plain()), picture.data(), 0, 0, 0, text.Put()));
    return std::wstring(text.View());
}

bool IsOfType(const Value& value, TypeMask type)
{
    if (value.IsNothing()) return false;
    if (type.IsArray()) {
        const auto array = value.As<Array>();
        // KV_UNKDIM accepts any number of dimensions. Number elements must match exactly, while
        // other element types may also derive from the one asked for.
        return array && (type.GetRank() == KV_UNKDIM || std::cmp_equal(type.GetRank(), array->Lengths().size())) &&
               (array->ElementType() == type.Element() ||
                (!array->ElementType().IsNumber() && TypeOf(array->ElementType()).DerivesFrom(type.Element())));
    }
    if (type == KV_VARIANT || type == KV_OBJECT) return true;
    // There is no separate character type; a string of length 1 serves as one.
    if (type == KV_CHAR) return value.IsString() && SysStringLen(value.Plain().bstrVal) == 1;
    return value.GetType().DerivesFrom(type.IsEnum() ? KV_INT32 : type);
}

Value ConvertToType(const Value& value, TypeMask type)
{
    if (IsOfType(value, type)) return value;
    if (type == KV_CHAR) return Value::String(ToText(value).substr(0, 1));
    const VARTYPE plainType = TypeOf(type.IsEnum() ? KV_INT32 : type).plainType;
    if (IsNumericType(plainType) || plainType == VT_DATE || plainType == VT_BSTR) return Convert(value, plainType);
    // Nothing has already become zero or empty text for plain types; here a time span gets zero
    // days, and other types keep Nothing.
    if (value.IsNothing()) return type == KV_NETTIMESPAN ? TimeSpan::FromDays(0) : value;

    const auto array = type.IsArray() ? value.As<Array>() : nullptr;
    if (!array) Throw(Error::TypeMismatch);
    const auto converted = std::make_shared<Array>(type.Element(), array->Lengths());
    converted->CopyFrom(*array);
    // The element type is right by now, but the dimensions came from the source, so this refuses a
    // one-dimensional array where two are asked for.
    if (!IsOfType(converted, type)) Throw(Error::TypeMismatch);
    return converted;
}

} // namespace kvb::standin
