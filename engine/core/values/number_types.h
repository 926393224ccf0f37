// The fourteen number types, each named by its VARTYPE, and the means to write one template for all of them.
#pragma once

#include "base/platform.h"
#include "engine/core/type_mask.h"

#include <type_traits>

namespace kvb {

/// X(name, VARTYPE, C++ type, type mask)
#define KVB_NUMBER_TYPES(X)                                                                                            \
    X(Bool, VT_BOOL, VARIANT_BOOL, KV_BOOL)                                                                            \
    X(Int8, VT_I1, int8_t, KV_INT8)                                                                                    \
    X(UInt8, VT_UI1, uint8_t, KV_UINT8)                                                                                \
    X(Int16, VT_I2, int16_t, KV_INT16)                                                                                 \
    X(UInt16, VT_UI2, uint16_t, KV_UINT16)                                                                             \
    X(Int32, VT_I4, int32_t, KV_INT32)                                                                                 \
    X(UInt32, VT_UI4, uint32_t, KV_UINT32)                                                                             \
    X(Int64, VT_I8, int64_t, KV_INT64)                                                                                 \
    X(UInt64, VT_UI8, uint64_t, KV_UINT64)                                                                             \
    X(Sng, VT_R4, float, KV_SNG)                                                                                       \
    X(Dbl, VT_R8, double, KV_DBL)                                                                                      \
    X(Cur, VT_CY, CY, KV_CUR)                                                                                          \
    X(Dat, VT_DATE, DATE, KV_DAT)                                                                                      \
    X(Dec, VT_DECIMAL, DECIMAL, KV_DEC)

template <VARTYPE Type>
struct NumberTraits;

#define KVB_DEFINE_TRAITS(name, type, cpp, mask)                                                                       \
    template <>                                                                                                        \
    struct NumberTraits<type> {                                                                                        \
        using Number = cpp;                                                                                            \
        static constexpr TypeMask kMask = mask;                                                                        \
    };
KVB_NUMBER_TYPES(KVB_DEFINE_TRAITS)
#undef KVB_DEFINE_TRAITS

template <VARTYPE Type>
using NumberOf = typename NumberTraits<Type>::Number;

template <VARTYPE Type>
constexpr bool kIsIntegerType = Type != VT_BOOL&& std::is_integral_v<NumberOf<Type>>;

/// VT_EMPTY for a mask that is none of the fourteen.
constexpr VARTYPE NumberTypeOf(TypeMask type)
{
    switch (type.Bits()) {
#define KVB_MASK_CASE(name, type, cpp, mask)                                                                           \
    case mask.Bits(): return type;
        KVB_NUMBER_TYPES(KVB_MASK_CASE)
#undef KVB_MASK_CASE
    default: return VT_EMPTY;
    }
}

/// Calls `visit.operator()<type>()` and answers true when `type` is a number type:
/// `VisitNumberType(vt, [&]<VARTYPE Type>() { ... })`.
template <class Visitor>
[[gnu::always_inline]] inline bool VisitNumberType(VARTYPE type, Visitor&& visit)
{
    switch (type) {
#define KVB_VISIT_CASE(name, type, cpp, mask)                                                                          \
    case type: visit.template operator()<type>(); return true;
        KVB_NUMBER_TYPES(KVB_VISIT_CASE)
#undef KVB_VISIT_CASE
    default: return false;
    }
}

/// A DECIMAL overlays the type word of a VARIANT, so every store marks it as a Decimal again.
template <VARTYPE Type>
void StoreNumber(NumberOf<Type>& target, NumberOf<Type> number)
{
    target = number;
    if constexpr (Type == VT_DECIMAL) target.wReserved = VT_DECIMAL;
}

/// The place where a VARIANT keeps a number of that type.
template <VARTYPE Type>
NumberOf<Type>& NumberField(VARIANT& variant)
{
    if constexpr (Type == VT_DECIMAL)
        return variant.decVal;
    else
        return reinterpret_cast<NumberOf<Type>&>(variant.llVal);
}

template <VARTYPE Type>
VARIANT NumberAsVariant(NumberOf<Type> number)
{
    VARIANT variant{};
    NumberField<Type>(variant) = number;
    variant.vt = Type;
    return variant;
}

} // namespace kvb
