// Arithmetic on the commonest numbers in the cases where nothing goes wrong. Nothing here raises, widens or allocates:
// every other case gives no number, and is left to the kernels.
#pragma once

#include "engine/core/arithmetic/number_rules.h"

namespace kvb {

constexpr bool IsPlainType(VARTYPE type)
{
    return type == VT_I4 || type == VT_R8 || type == VT_I2 || type == VT_BOOL || type == VT_UI1;
}

/// A Double, a 32-bit or 16-bit integer, a Byte, or a Boolean that is exactly True or False; or no number at all.
struct PlainNumber {
    /// A VARTYPE, widened so that it is stored and tested in one piece.
    uint32_t type = VT_EMPTY;
    int32_t whole = 0;
    double real = 0;

    static PlainNumber Real(double number) { return {VT_R8, 0, number}; }
    static PlainNumber Truth(bool truth) { return {VT_BOOL, WholeOfTruth(truth)}; }
    /// No number unless it fits the integer or Boolean `type`.
    [[gnu::always_inline]] static PlainNumber Whole(uint32_t type, int32_t number)
    {
        const bool fits = type == VT_I4 || (type == VT_I2    ? FitsInteger<int16_t>(number)
                                            : type == VT_UI1 ? FitsInteger<uint8_t>(number)
                                                             : number == VARIANT_FALSE || number == VARIANT_TRUE);
        return fits ? PlainNumber{type, number} : PlainNumber{};
    }

    explicit operator bool() const { return type != VT_EMPTY; }
    bool IsReal() const { return type == VT_R8; }
    bool IsTrue() const { return IsReal() ? real != 0 : whole != 0; }
    bool IsNegative() const { return IsReal() ? IsBelowZero(real) : IsBelowZero(whole); }
    double ToDouble() const { return IsReal() ? real : whole; }
};

[[gnu::always_inline]] inline PlainNumber ConvertPlain(const PlainNumber& number, uint32_t type)
{
    if (number.type == type || !number) return number;
    if (type == VT_R8) return PlainNumber::Real(number.whole);
    if (type == VT_BOOL) return PlainNumber::Truth(number.IsTrue());
    int32_t whole = number.whole;
    return number.IsReal() && !RoundToInteger(number.real, whole) ? PlainNumber{} : PlainNumber::Whole(type, whole);
}

/// `data` is a number of `type`, or a VARIANT for VT_VARIANT.
[[gnu::always_inline]] inline PlainNumber ReadPlain(const void* data, VARTYPE type)
{
    if (type == VT_VARIANT) {
        type = static_cast<const VARIANT*>(data)->vt;
        data = &static_cast<const VARIANT*>(data)->llVal;
    }
    if (type == VT_I4) return {VT_I4, *static_cast<const int32_t*>(data)};
    if (type == VT_R8) return PlainNumber::Real(*static_cast<const double*>(data));
    if (type == VT_I2 || type == VT_BOOL) return PlainNumber::Whole(type, *static_cast<const int16_t*>(data));
    return type == VT_UI1 ? PlainNumber{VT_UI1, *static_cast<const uint8_t*>(data)} : PlainNumber{};
}

/// Assigns to such a place. False, and nothing is changed, when the number is none or does not fit, and when a
/// VARIANT holds something that is not simply overwritten.
[[gnu::always_inline]] inline bool WritePlain(void* data, VARTYPE type, PlainNumber number)
{
    if (type == VT_VARIANT) {
        VARIANT& variant = *static_cast<VARIANT*>(data);
        if (!number || (variant.vt > VT_DATE && !IsPlainType(variant.vt))) return false;
        variant.vt = number.type;
        data = &variant.llVal;
    } else {
        number = ConvertPlain(number, type);
    }

    if (number.type == VT_I4)
        *static_cast<int32_t*>(data) = number.whole;
    else if (number.type == VT_R8)
        *static_cast<double*>(data) = number.real;
    else if (number.type == VT_UI1)
        *static_cast<uint8_t*>(data) = number.whole;
    else if (number)
        *static_cast<int16_t*>(data) = number.whole;
    return static_cast<bool>(number);
}

/// -number of a Long, an Integer or a Double, which keeps its type; no number for anything else, or where it overflows.
[[gnu::always_inline]] inline PlainNumber NegatePlain(const PlainNumber& number)
{
    if (number.IsReal()) return PlainNumber::Real(NegateDouble(number.real));
    int32_t negative;
    if ((number.type != VT_I4 && number.type != VT_I2) || !CheckedNegate(number.whole, negative)) return {};
    return PlainNumber::Whole(number.type, negative);
}

/// Abs of a Long, an Integer or a Double, as NegatePlain makes it.
[[gnu::always_inline]] inline PlainNumber AbsPlain(const PlainNumber& number)
{
    if (number.IsReal()) return PlainNumber::Real(AbsDouble(number.real));
    int32_t size;
    if ((number.type != VT_I4 && number.type != VT_I2) || !CheckedAbs(number.whole, size)) return {};
    return PlainNumber::Whole(number.type, size);
}

/// Not of a Long, an Integer or a Boolean, which keeps its type; no number for anything else.
[[gnu::always_inline]] inline PlainNumber InvertPlain(const PlainNumber& number)
{
    if (number.type != VT_I4 && number.type != VT_I2 && number.type != VT_BOOL) return {};
    return {number.type, BitwiseNot(number.whole)};
}

template <DyadicOp Op>
[[gnu::always_inline]] inline PlainNumber CombineReals(double left, double right)
{
    if (IsComparison(Op)) return PlainNumber::Truth(CompareFloats(Op, left, right));
    double result;
    return TryDoubleOp(Op, left, right, result) ? PlainNumber::Real(result) : PlainNumber{};
}

template <DyadicOp Op>
[[gnu::always_inline]] inline PlainNumber CombineWholes(uint32_t type, int32_t left, int32_t right)
{
    if (IsComparison(Op)) return PlainNumber::Truth(Compare(Op, left, right));
    int32_t result = 0;
    switch (Op) {
    case KV_OPNUM_ADD:
    case KV_OPNUM_SUB:
    case KV_OPNUM_MUL:
        if constexpr (IsSumDifferenceOrProduct(Op))
            if (!CheckedArithmetic<Op>(left, right, result)) return {};
        return PlainNumber::Whole(type, result);
    case KV_OPNUM_IDV:
        return right > 0 && CheckedQuotient(Op, left, right, result) ? PlainNumber::Whole(type, result) : PlainNumber{};
    case KV_OPNUM_MOD:
        return right > 0 && CheckedQuotient(Op, left, right, result) ? PlainNumber{type, result} : PlainNumber{};
    case KV_OPNUM_AND:
    case KV_OPNUM_OR:
    case KV_OPNUM_XOR: return {type, Bitwise(Op, left, right)};
    default: return CombineReals<Op>(left, right);
    }
}

/// `Op` is a comparison, + - * / \ Mod, And, Or or Xor. The result has the type that `DyadicResultVarType` names.
template <DyadicOp Op>
[[gnu::always_inline]] inline PlainNumber CombinePlain(const PlainNumber& left, const PlainNumber& right)
{
    if (left.type == VT_I4 && right.type == VT_I4) return CombineWholes<Op>(VT_I4, left.whole, right.whole);
    if (!left || !right) return {};
    if (left.IsReal() || right.IsReal()) return CombineReals<Op>(left.ToDouble(), right.ToDouble());
    if (left.type == VT_I4 || right.type == VT_I4) return CombineWholes<Op>(VT_I4, left.whole, right.whole);
    const bool keepsType = left.type == right.type && (left.type != VT_BOOL || IsLogical(Op));
    return CombineWholes<Op>(keepsType ? left.type : uint32_t{VT_I2}, left.whole, right.whole);
}

/// IsBeyondLimit of plain numbers, compared as the operators compare them.
[[gnu::always_inline]] inline bool IsBeyondLimit(const PlainNumber& counter, const PlainNumber& step,
                                                 const PlainNumber& limit)
{
    return IsCounterPast(step.IsNegative(), [&]<DyadicOp Op>() { return CombinePlain<Op>(counter, limit).IsTrue(); });
}

} // namespace kvb
