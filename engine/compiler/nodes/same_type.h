// Operators on two Longs or two Doubles, which most arithmetic is, go straight to their kernels.
#pragma once

#include "engine/core/arithmetic/kernels.h"
#include "engine/core/values/value.h"

namespace kvb {

/// Whether the operator makes a `Type` of two, in every dialect.
template <VARTYPE Type>
constexpr bool KeepsType(DyadicOp op)
{
    if (IsSumDifferenceOrProduct(op)) return true;
    return Type == VT_R8 ? op == KV_OPNUM_DIV : op == KV_OPNUM_IDV || op == KV_OPNUM_MOD || IsLogical(op);
}

template <VARTYPE Type, class Deliver>
[[gnu::always_inline]] inline bool ApplyInType(DyadicOp op, KV_Value& left, KV_Value& right, Deliver deliver)
{
    if (left.NumberType() != Type || right.NumberType() != Type) return false;
    const NumberOf<Type> first = left.Number<Type>();
    const NumberOf<Type> second = right.Number<Type>();
    if (KeepsType<Type>(op))
        deliver.template operator()<Type>(OpKernel<Type>(op, first, second));
    else if (IsComparison(op))
        deliver.template operator()<VT_BOOL>(ToVariantBool(CompareKernel<Type>(op, first, second)));
    else
        return false;
    return true;
}

/// Hands the result to `deliver`, a `[]<VARTYPE Type>(NumberOf<Type>)`. False when the values have to do the work.
template <class Deliver>
[[gnu::always_inline]] inline bool ApplyToSameType(DyadicOp op, KV_Value& left, KV_Value& right, Deliver deliver)
{
    return ApplyInType<VT_I4>(op, left, right, deliver) || ApplyInType<VT_R8>(op, left, right, deliver);
}

} // namespace kvb
