// The dyadic operators on values whose types are known only when running.
#include "bridge/exceptions.h"
#include "bridge/types.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kvb::standin {

namespace {

struct IntegerType {
    VARTYPE type;
    int bits;
    bool isSigned;

    bool Contains(const IntegerType& other) const
    {
        // A signed type holds an unsigned one only if it is strictly wider: VT_I2 holds VT_UI1,
        // but VT_I4 does not hold VT_UI4. An unsigned type never holds a signed one.
        return isSigned == other.isSigned ? bits >= other.bits : isSigned && bits > other.bits;
    }
};

// The order is a rule: narrow before wide, since CommonType takes the first type that holds both
// operands.
constexpr IntegerType kIntegerTypes[] = {{VT_I1, 8, true},    {VT_UI1, 8, false}, {VT_I2, 16, true},
                                         {VT_UI2, 16, false}, {VT_I4, 32, true},  {VT_UI4, 32, false},
                                         {VT_I8, 64, true},   {VT_UI8, 64, false}};

// The type must be in the table, as the search result is dereferenced untested. VT_BOOL is not,
// which is why ArithmeticType turns it into VT_I2.
const IntegerType& IntegerTypeOf(VARTYPE type) { return *std::ranges::find(kIntegerTypes, type, &IntegerType::type); }

/// The number type as which a value takes part in arithmetic.
VARTYPE ArithmeticType(const Value& operand)
{
    // Nothing takes part as a 32-bit zero and text as a double, so "3" plus 4 is computed in
    // VT_R8. Dates and objects are refused.
    if (operand.IsNothing()) return VT_I4;
    if (operand.IsString()) return VT_R8;
    if (!IsNumericType(operand.PlainType())) Throw(Error::TypeMismatch);
    return operand.PlainType() == VT_BOOL ? VARTYPE{VT_I2} : operand.PlainType();
}

/// The narrowest type that holds the values of both.
VARTYPE CommonType(const Value& left, const Value& right)
{
    const VARTYPE first = ArithmeticType(left);
    const VARTYPE second = ArithmeticType(right);
    // The order decides which type wins: a decimal with a VT_R4 gives VT_R4, and VT_R8 beats both.
    for (const VARTYPE type : {VT_R8, VT_R4, VT_DECIMAL}) {
        if (first == type || second == type) return type;
    }
    for (const IntegerType& candidate : kIntegerTypes) {
        // VT_I1 with VT_UI1 gives VT_I2, and VT_I4 with VT_UI4 gives VT_I8.
        if (candidate.Contains(IntegerTypeOf(first)) && candidate.Contains(IntegerTypeOf(second)))
            return candidate.type;
    }
    // Reached for VT_UI8 with a signed type, as no integer type here holds both.
    return VT_DECIMAL;
}

// Fractional types have no bits or whole quotients to work on, so they are handled as VT_I8.
VARTYPE IntegerOrLong(VARTYPE type) { return IsIntegerType(type) ? type : VARTYPE{VT_I8}; }

/// In `type` if it fits, or else in the next signed type that it does fit.
Value WidenedInteger(int64_t number, VARTYPE type)
{
    Value result = MakeInteger(number, type);
    for (const VARTYPE wider : {VT_I2, VT_I4, VT_I8}) {
        // Narrower types are skipped, so a result never shrinks: 200 + 100 in VT_UI1 gives 300 as
        // VT_I2, while 3 - 5 in VT_UI4 gives -2 as VT_I4. VT_I8 takes any number, so the result is
        // never Nothing.
        if (result.IsNothing() && IntegerTypeOf(wider).bits >= IntegerTypeOf(type).bits)
            result = MakeInteger(number, wider);
    }
    return result;
}

Value DecimalArithmetic(DyadicOp op, DECIMAL left, DECIMAL right)
{
    DECIMAL result{};
    switch (op) {
    case KV_OPNUM_ADD: Check(VarDecAdd(&left, &right, &result)); break;
    case KV_OPNUM_SUB: Check(VarDecSub(&left, &right, &result)); break;
    case KV_OPNUM_MUL: Check(VarDecMul(&left, &right, &result)); break;
    case KV_OPNUM_DIV: Check(VarDecDiv(&left, &right, &result)); break;
    default: {
        // Whole division and remainder both start from the quotient cut toward zero. For -7 and 3
        // that is -2, and the remainder is -7 - (-6) = -1, with the sign of the left operand.
        DECIMAL quotient = ToDecimal(DecimalArithmetic(KV_OPNUM_DIV, left, right));
        Check(VarDecFix(&quotient, &result));
        if (op == KV_OPNUM_MOD)
            return DecimalArithmetic(KV_OPNUM_SUB, left, ToDecimal(DecimalArithmetic(KV_OPNUM_MUL, result, right)));
    }
    }
    return FromDecimal(result);
}

/// Nothing when 64 bits are not enough.
std::optional<int64_t> LongArithmetic(DyadicOp op, int64_t left, int64_t right)
{
    int64_t result = 0;
    switch (op) {
    case KV_OPNUM_ADD: return __builtin_add_overflow(left, right, &result) ? std::nullopt : std::optional(result);
    case KV_OPNUM_SUB: return __builtin_sub_overflow(left, right, &result) ? std::nullopt : std::optional(result);
    case KV_OPNUM_MUL: return __builtin_mul_overflow(left, right, &result) ? std::nullopt : std::optional(result);
    default:
        // Only whole division and remainder get here, because Arithmetic moves the other operators
        // on integers to VT_R8.
        if (right == 0) Throw(Error::DivideByZero);
        // The lowest int64_t divided by -1 overflows, which is undefined in C++ for the remainder
        // too. Subtracting from 0 gives the same quotient and reports that one case as an
        // overflow.
        if (right == -1) return op == KV_OPNUM_MOD ? 0 : LongArithmetic(KV_OPNUM_SUB, 0, left);
        return op == KV_OPNUM_MOD ? left % right : left / right;
    }
}

Value IntegerArithmetic(DyadicOp op, VARTYPE type, const Value& left, const Value& right)
{
    // VT_UI8 skips the signed arithmetic, which cannot represent its upper half. The other types
    // come past this block only if 64 bits were not enough.
    if (type != VT_UI8) {
        if (const auto result = LongArithmetic(op, ToLong(left), ToLong(right))) return WidenedInteger(*result, type);
    }
    const Value exact = DecimalArithmetic(op, ToDecimal(left), ToDecimal(right));
    const DECIMAL& number = exact.Plain().decVal;
    // A VT_UI8 result returns to its type if it is not negative and fits 64 bits. Otherwise the
    // decimal stands: 3 - 5 gives -2 as a decimal.
    return type == VT_UI8 && number.Hi32 == 0 && number.sign == 0 ? Convert(exact, VT_UI8) : exact;
}

double DoubleArithmetic(DyadicOp op, double left, double right)
{
    // IEEE arithmetic would give infinity or NaN without an error. So 5 / 0 is reported as a
    // division by zero, and 0 / 0 as an invalid operation.
    if ((op == KV_OPNUM_DIV || op == KV_OPNUM_MOD) && right == 0)
        Throw(left == 0 ? Error::InvalidFloatOperation : Error::DivideByZero);
    switch (op) {
    case KV_OPNUM_ADD: return left + right;
    case KV_OPNUM_SUB: return left - right;
    case KV_OPNUM_MUL: return left * right;
    case KV_OPNUM_DIV: return left / right;
    case KV_OPNUM_MOD: return std::fmod(left, right);
    default: return std::pow(left, right);
    }
}

Value Arithmetic(DyadicOp op, const Value& left, const Value& right)
{
    VARTYPE type = CommonType(left, right);
    // Dividing integers gives a fraction, 7 / 2 being 3.5, so it runs in VT_R8. Decimals are
    // divided as decimals, but powers are always doubles.
    if (op == KV_OPNUM_POW || (op == KV_OPNUM_DIV && IsIntegerType(type))) type = VT_R8;
    // Whole division converts fractional operands to integers before dividing; it does not cut the
    // finished quotient.
    if (op == KV_OPNUM_IDV) type = IntegerOrLong(type);
    if (IsIntegerType(type)) return IntegerArithmetic(op, type, left, right);
    if (type == VT_DECIMAL) return DecimalArithmetic(op, ToDecimal(left), ToDecimal(right));
    const Value result = FiniteDouble(DoubleArithmetic(op, ToDouble(left), ToDouble(right)));
    // VT_R4 is computed in double precision and narrowed at the end. A result beyond its range,
    // such as 3e38 * 10, stays a double instead of becoming infinite.
    return type == VT_R4 && std::isfinite(static_cast<float>(ToDouble(result))) ? Convert(result, VT_R4) : result;
}

/// The sums and differences of dates and time spans; Nothing for other operands.
Value TimeArithmetic(DyadicOp op, const Value& left, const Value& right)
{
    // Meaningful for addition and subtraction only, the two operators that ApplyDyadic sends here.
    const int sign = op == KV_OPNUM_ADD ? 1 : -1;
    const auto leftSpan = left.As<TimeSpan>();
    const auto rightSpan = right.As<TimeSpan>();
    const bool leftIsDate = left.PlainType() == VT_DATE;
    const bool rightIsDate = right.PlainType() == VT_DATE;
    if (leftSpan && rightSpan) return TimeSpan::FromDays(leftSpan->Days() + sign * rightSpan->Days());
    if (leftIsDate && rightSpan) return Value::Date(ToDate(left) + sign * rightSpan->Days());
    // A date can be added to a span but not subtracted from one. That case ends as Nothing, and
    // Arithmetic then throws a type mismatch for it.
    if (leftSpan && rightIsDate && op == KV_OPNUM_ADD) return Value::Date(ToDate(right) + leftSpan->Days());
    if (leftIsDate && rightIsDate && op == KV_OPNUM_SUB) return TimeSpan::FromDays(ToDate(left) - ToDate(right));
    return {};
}

/// An integer's bits, a negative one extended with ones.
uint64_t BitsOf(const Value& operand)
{
    // The upper half of VT_UI8 does not fit ToLong, so its bits are read directly.
    return operand.PlainType() == VT_UI8 ? operand.Plain().ullVal : ToLong(operand);
}

Value Logical(DyadicOp op, const Value& left, const Value& right)
{
    const auto isTruthValue = [](const Value& operand) {
        return operand.PlainType() == VT_BOOL || operand.IsNothing();
    };
    // Nothing joins a Boolean as False, but two Nothings give an integer, as CommonType makes of
    // them.
    const bool onBooleans = isTruthValue(left) && isTruthValue(right) && !(left.IsNothing() && right.IsNothing());
    const VARTYPE type = onBooleans ? VARTYPE{VT_BOOL} : IntegerOrLong(CommonType(left, right));
    const uint64_t first = BitsOf(left);
    const uint64_t second = BitsOf(right);
    // True is all ones and False all zeros, so the same bit operations serve Booleans and
    // integers. IntegerFromBits drops the bits above the result type.
    switch (op) {
    case KV_OPNUM_AND: return IntegerFromBits(first & second, type);
    case KV_OPNUM_OR: return IntegerFromBits(first | second, type);
    case KV_OPNUM_XOR: return IntegerFromBits(first ^ second, type);
    case KV_OPNUM_EQV: return IntegerFromBits(~(first ^ second), type);
    default: return IntegerFromBits(~first | second, type);
    }
}

Value Shift(DyadicOp op, const Value& left, const Value& right)
{
    // The left operand alone sets the result type and width.
    const IntegerType& type = IntegerTypeOf(IntegerOrLong(ArithmeticType(left)));
    // The count wraps at the width: for VT_I4, 33 shifts by 1 and -1 by 31.
    const int count = ToInteger(right) & (type.bits - 1);
    const uint64_t bits = BitsOf(left);
    if (op == KV_OPNUM_SHL) return IntegerFromBits(bits << count, type.type);
    // The bits were extended with the sign to 64, so shifting the wide number right is correct for
    // narrow types too: -8 by 1 gives -4.
    return IntegerFromBits(type.isSigned ? static_cast<int64_t>(bits) >> count : bits >> count, type.type);
}

bool AreTexts(const Value& left, const Value& right)
{
    // At least one side must be a string and the other a string or Nothing, so Nothing equals the
    // empty string. A string with a number is not a pair of texts and is treated as numbers.
    return (left.IsString() || right.IsString()) && (left.IsString() || left.IsNothing()) &&
           (right.IsString() || right.IsNothing());
}

bool CompareValues(DyadicOp op, const Value& left, const Value& right)
{
    if (AreTexts(left, right)) return Compare(op, ToText(left), ToText(right));
    // One date is enough: the other operand is then converted to a date, even if it is text.
    if (left.PlainType() == VT_DATE || right.PlainType() == VT_DATE) return Compare(op, ToDate(left), ToDate(right));
    if (const auto first = left.As<TimeSpan>(), second = right.As<TimeSpan>(); first && second)
        return Compare(op, first->milliseconds, second->milliseconds);
    const VARTYPE type = CommonType(left, right);
    // Both sides take the common precision first. A decimal 0.1 and a VT_R4 0.1 can then be equal,
    // which their double values would not be.
    if (type == VT_R4 || type == VT_R8)
        return Compare(op, ToDouble(Convert(left, type)), ToDouble(Convert(right, type)));
    if (type != VT_DECIMAL && type != VT_UI8) return Compare(op, ToLong(left), ToLong(right));
    DECIMAL first = ToDecimal(left);
    DECIMAL second = ToDecimal(right);
    // VarDecCmp answers with codes that are ordered around VARCMP_EQ, so comparing the code with
    // it applies the operator.
    return Compare<HRESULT>(op, VarDecCmp(&first, &second), VARCMP_EQ);
}

bool AreSameObject(const Value& left, const Value& right)
{
    if (left.IsNothing() || right.IsNothing()) return left.IsNothing() && right.IsNothing();
    // One COM object may have several interface pointers; only its IUnknown pointer identifies it.
    if (left.IsComObject() && right.IsComObject())
        return Query<IUnknown>(left.Plain().punkVal) == Query<IUnknown>(right.Plain().punkVal);
    // Two TypeObjects are the same if they describe the same type, even when they were made
    // separately.
    if (const auto first = left.As<TypeObject>(), second = right.As<TypeObject>(); first && second)
        return &first->described == &second->described;
    // Plain values have no object, so two equal numbers are not the same object.
    return left.AsObject() && left.AsObject() == right.AsObject();
}

/// Whether the first element of the pattern, which is consumed and is no star, matches the character.
bool MatchElement(std::wstring_view& pattern, wchar_t character)
{
    // The pattern must not be empty. The element is consumed even on a mismatch, so the caller
    // must then restore the pattern or give up.
    const wchar_t element = pattern.front();
    pattern.remove_prefix(1);
    if (element == L'#') return character >= L'0' && character <= L'9';
    if (element != L'[') return element == L'?' || element == character;

    const size_t end = pattern.find(L']');
    if (end == pattern.npos) Throw(Error::InvalidArgument);
    const bool negated = pattern.front() == L'!';
    // For "[!a-c]" the pattern is "!a-c]" here, `end` is 4 and the list is "a-c".
    const std::wstring_view list = pattern.substr(negated, end - negated);
    pattern.remove_prefix(end + 1);
    bool listed = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const wchar_t first = list[i];
        // A dash makes a range only between two characters; at either end of the list it stands
        // for itself. After the step `list[i]` is the upper end, and without a range it is still
        // `first`.
        if (i + 2 < list.size() && list[i + 1] == L'-') i += 2;
        listed = listed || (character >= first && character <= list[i]);
    }
    return listed != negated;
}

bool IsLike(std::wstring_view text, std::wstring_view pattern)
{
    // After a mismatch, the latest star takes one more character.
    std::optional<std::pair<std::wstring_view, std::wstring_view>> afterStar;
    while (!text.empty()) {
        if (pattern.starts_with(L'*')) {
            pattern.remove_prefix(1);
            // Remembers where the star's match ends and what follows it. Only the latest star is
            // needed, since giving an earlier one more text cannot help.
            afterStar = {text, pattern};
        } else if (!pattern.empty() && MatchElement(pattern, text.front())) {
            text.remove_prefix(1);
        } else if (afterStar) {
            afterStar->first.remove_prefix(1);
            // For "aab" against "*ab", the second `a` fails against `b`; the star takes the first
            // `a`, and "ab" is tried anew against "ab".
            std::tie(text, pattern) = *afterStar;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which match nothing at all, may remain.
    return pattern.find_first_not_of(L'*') == pattern.npos;
}

std::wstring TextToJoin(const Value& operand)
{
    return operand.PlainType() == VT_NULL ? std::wstring() : ToText(operand);
}

} // namespace

Value ApplyDyadic(DyadicOp op, const Value& left, const Value& right)
{
    if (IsComparison(op)) return Value::Boolean(CompareValues(op, left, right));
    if (IsLogical(op)) return Logical(op, left, right);
    switch (op) {
    case KV_OPNUM_ADD:
        // Addition joins only when both sides are texts or one is Nothing.
        if (AreTexts(left, right)) return ApplyDyadic(KV_OPNUM_CAT, left, right);
        [[fallthrough]];
    case KV_OPNUM_SUB:
        // Nothing means that the operands were no fitting dates or spans, and ordinary arithmetic
        // follows.
        if (Value time = TimeArithmetic(op, left, right); !time.IsNothing()) return time;
        [[fallthrough]];
    case KV_OPNUM_POW:
    case KV_OPNUM_MUL:
    case KV_OPNUM_DIV:
    case KV_OPNUM_IDV:
    case KV_OPNUM_MOD: return Arithmetic(op, left, right);
    case KV_OPNUM_SHL:
    case KV_OPNUM_SHR: return Shift(op, left, right);
    // Both operands have been computed already; what is skipped is only the right one's
    // conversion, and with it the error it might raise.
    case KV_OPNUM_ANDALSO: return Value::Boolean(ToBoolean(left) && ToBoolean(right));
    case KV_OPNUM_ORELSE: return Value::Boolean(ToBoolean(left) || ToBoolean(right));
    case KV_OPNUM_CAT: return Value::String(TextToJoin(left) + TextToJoin(right));
    case KV_OPNUM_IS: return Value::Boolean(AreSameObject(left, right));
    case KV_OPNUM_ISNOT: return Value::Boolean(!AreSameObject(left, right));
    case KV_OPNUM_LIKE: return Value::Boolean(IsLike(ToText(left), ToText(right)));
    default: Throw(Error::BuiltinNotImplemented);
    }
}

} // namespace kvb::standin
