// The dyadic operators on two numbers of one type.
#pragma once

#include "engine/core/arithmetic/currency.h"
#include "engine/core/arithmetic/decimal.h"
#include "engine/core/arithmetic/floating_point.h"
#include "engine/core/arithmetic/number_conversion.h"
#include "engine/core/arithmetic/number_rules.h"
#include "engine/core/errors.h"

namespace kvb {

/// Sets the flag of a caller that will try a wider type, or else raises.
inline void ReportOverflow(bool* overflow)
{
    if (!overflow) return RaiseError(Error::Overflow);
    *overflow = true;
}

/// Zero after a failure. Shift counts wrap; a quotient by `/` and a power are rounded.
template <std::integral T>
[[gnu::always_inline]] inline T IntegerOpKernel(DyadicOp op, T left, T right, bool* overflow = nullptr)
{
    T result;
    switch (op) {
    case KV_OPNUM_ADD:
        if (!CheckedArithmetic<KV_OPNUM_ADD>(left, right, result)) break;
        return result;
    case KV_OPNUM_SUB:
        if (!CheckedArithmetic<KV_OPNUM_SUB>(left, right, result)) break;
        return result;
    case KV_OPNUM_MUL:
        if (!CheckedArithmetic<KV_OPNUM_MUL>(left, right, result)) break;
        return result;
    case KV_OPNUM_IDV:
    case KV_OPNUM_MOD:
        if (right == 0) return Failure<T>(Error::DivideByZero);
        if (!CheckedQuotient(op, left, right, result)) break;
        return result;
    case KV_OPNUM_DIV:
    case KV_OPNUM_POW:
        if (!RoundToInteger(GuardedDoubleOp(op, left, right), result)) break;
        return result;
    case KV_OPNUM_SHL: return ShiftLeft(left, right);
    case KV_OPNUM_SHR: return ShiftRight(left, right);
    case KV_OPNUM_AND: return Bitwise(KV_OPNUM_AND, left, right);
    case KV_OPNUM_OR: return Bitwise(KV_OPNUM_OR, left, right);
    case KV_OPNUM_XOR: return Bitwise(KV_OPNUM_XOR, left, right);
    case KV_OPNUM_EQV: return Bitwise(KV_OPNUM_EQV, left, right);
    case KV_OPNUM_IMP: return Bitwise(KV_OPNUM_IMP, left, right);
    default: return 0;
    }
    ReportOverflow(overflow);
    return 0;
}

/// Comparisons and logical operators on Booleans, bit by bit.
inline VARIANT_BOOL Bool16OpKernel(DyadicOp op, int16_t left, int16_t right)
{
    if (IsComparison(op)) return ToVariantBool(Compare(op, left, right));
    if (op == KV_OPNUM_ANDALSO) return ToVariantBool(left && right);
    if (op == KV_OPNUM_ORELSE) return ToVariantBool(left || right);
    return IsLogical(op) ? IntegerOpKernel(op, left, right) : VARIANT_FALSE;
}

/// Raises for a number outside the calendar, and answers it all the same.
inline DATE DoubleToDate(double number)
{
    if (!IsInDateRange(number)) RaiseError(Error::Overflow);
    return number;
}

/// The kernel of any number type. Only integers and Singles report through `overflow`.
template <VARTYPE Type>
[[gnu::always_inline]] inline NumberOf<Type> OpKernel(DyadicOp op, NumberOf<Type> left, NumberOf<Type> right,
                                                      [[maybe_unused]] bool* overflow = nullptr)
{
    if constexpr (Type == VT_BOOL) return Bool16OpKernel(op, left, right);
    if constexpr (kIsIntegerType<Type>) return IntegerOpKernel(op, left, right, overflow);
    if constexpr (Type == VT_R4) return SingleOpKernel(op, left, right, overflow);
    if constexpr (Type == VT_R8) return DoubleOpKernel(op, left, right);
    if constexpr (Type == VT_DATE) return DoubleToDate(DoubleOpKernel(op, left, right));
    if constexpr (Type == VT_CY) return CurrencyOpKernel(op, left, right);
    if constexpr (Type == VT_DECIMAL) return DecimalOpKernel(op, left, right);
}

/// `op` is one of the six comparisons.
template <VARTYPE Type>
[[gnu::always_inline]] inline bool CompareKernel(DyadicOp op, NumberOf<Type> left, NumberOf<Type> right)
{
    if constexpr (std::is_integral_v<NumberOf<Type>>) return Compare(op, left, right);
    if constexpr (std::is_floating_point_v<NumberOf<Type>>) return CompareFloats(op, left, right);
    if constexpr (Type == VT_CY) return Compare(op, left.int64, right.int64);
    if constexpr (Type == VT_DECIMAL) return DecimalCompare(op, left, right);
}

/// The type in which a pair is compared whose result type is `type`: a wider one, where an operand may not fit.
constexpr VARTYPE ComparisonType(VARTYPE type)
{
    switch (type) {
    case VT_BOOL:
    case VT_I1:
    case VT_UI1: return VT_I2;
    case VT_UI2: return VT_I4;
    case VT_UI4: return VT_I8;
    case VT_DATE: return VT_R8;
    default: return type;
    }
}

} // namespace kvb
