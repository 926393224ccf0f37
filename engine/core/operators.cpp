// The operator tables, and the type in which an operator works.
#include "engine/core/operators.h"

#include "engine/compiler/lexer/tokens.h"
#include "engine/core/arithmetic/number_conversion.h"

#include <algorithm>
#include <array>

namespace kvb {
namespace {

// Expands the operator lists into descriptor tables that are looked up by operator number, and
// finds the type in which a dyadic operator works. Two promotion tables, one for Net and one for
// the other dialects, are built at compile time from a single ranking of types.
// DyadicResultVarType reads the operand pair's type from one of them, then adjusts it for the
// operator.
constexpr MonadicDescriptor kMonadicOperators[] = {
#define KV_MONADIC(number, name, token, dialects, precedence, style, result, operand)                                  \
    {name, Token::token, OperatorDialects::dialects, precedence, OperatorStyle::style, result, operand},
#include "engine/core/monadic_operators.inc"
#undef KV_MONADIC
};

constexpr DyadicDescriptor kDyadicOperators[] = {
#define KV_DYADIC(number, name, token, dialects, precedence, style)                                                    \
    {name, Token::token, OperatorDialects::dialects, precedence, OperatorStyle::style},
#include "engine/core/dyadic_operators.inc"
#undef KV_DYADIC
};

template <class Op, size_t Count>
const OperatorDescriptor<Op>& DescriptorOf(const OperatorDescriptor<Op> (&table)[Count], Op op)
{
    // The index is the distance from the first entry's number, so the list must run in ascending
    // order without gaps, and `op` must be in it.
    return table[static_cast<int>(op) - static_cast<int>(table[0].number)];
}

struct PromotionRank {
    VARTYPE type;
    /// What an unsigned type counts as when it meets a signed one; otherwise the type itself.
    VARTYPE signedPartner;

    constexpr bool IsUnsigned() const { return type != signedPartner; }
};

/// Lowest first.
constexpr PromotionRank kPromotionRanks[] = {
    {VT_BOOL, VT_BOOL}, {VT_I1, VT_I1},  {VT_UI1, VT_I2},    {VT_I2, VT_I2},           {VT_UI2, VT_I2},
    {VT_I4, VT_I4},     {VT_UI4, VT_I4}, {VT_I8, VT_I8},     {VT_UI8, VT_I8},          {VT_R4, VT_R4},
    {VT_R8, VT_R8},     {VT_CY, VT_CY},  {VT_DATE, VT_DATE}, {VT_DECIMAL, VT_DECIMAL},
};

constexpr VARTYPE HigherType(VARTYPE left, VARTYPE right)
{
    // A rank is a position in the list. Both types must be listed, since a missing one would yield
    // the end pointer, which is then dereferenced.
    const auto rank = [](VARTYPE type) { return std::ranges::find(kPromotionRanks, type, &PromotionRank::type); };
    return std::max(rank(left), rank(right))->type;
}

/// By left and right type; VT_EMPTY for a pair that is not numeric.
using PromotionTable = std::array<std::array<uint8_t, VT_UI8 + 1>, VT_UI8 + 1>;

constexpr PromotionTable BuildNumericResultTypeTable(bool classic)
{
    PromotionTable table{};
    // Pairs not visited here stay zero, which is VT_EMPTY. VT_UI4 with VT_I2 differ in sign, so
    // their partners VT_I4 and VT_I2 are compared and give VT_I4; VT_UI1 with VT_UI2 stays
    // unsigned as VT_UI2.
    for (const PromotionRank& left : kPromotionRanks)
        for (const PromotionRank& right : kPromotionRanks)
            table[left.type][right.type] = left.IsUnsigned() == right.IsUnsigned()
                                               ? HigherType(left.type, right.type)
                                               : HigherType(left.signedPartner, right.signedPartner);
    if (classic) {
        // By rank alone a Long with a Single would give VT_R4, whose 24-bit significand cannot
        // hold every 32-bit integer.
        for (const VARTYPE wide : {VT_I4, VT_UI4, VT_I8, VT_UI8}) table[wide][VT_R4] = table[VT_R4][wide] = VT_R8;
        table[VT_BSTR][VT_BSTR] = VT_BSTR;
    }
    return table;
}

constexpr PromotionTable kClassicPromotions = BuildNumericResultTypeTable(true);
constexpr PromotionTable kNetPromotions = BuildNumericResultTypeTable(false);

VARTYPE IntegerTypeFor(VARTYPE type, Dialect dialect)
{
    if (!IsIntegerVarType(type)) return DefaultIntegerType(dialect);
    // Without 64-bit variants the 64-bit types fall back to their 32-bit counterparts, signed or
    // unsigned as before.
    if (g_platform.int64Variants) return type;
    return type == VT_I8 ? VARTYPE{VT_I4} : type == VT_UI8 ? VARTYPE{VT_UI4} : type;
}

} // namespace

std::span<const MonadicDescriptor> MonadicOperators() { return kMonadicOperators; }
std::span<const DyadicDescriptor> DyadicOperators() { return kDyadicOperators; }
const MonadicDescriptor& GetMonadicOperator(MonadicOp op) { return DescriptorOf(kMonadicOperators, op); }
const DyadicDescriptor& GetDyadicOperator(DyadicOp op) { return DescriptorOf(kDyadicOperators, op); }

VARTYPE DyadicResultVarType(Dialect dialect, DyadicOp op, VARTYPE left, VARTYPE right)
{
    // Keeps the lookup inside the table; array types, for one, carry flag bits far above VT_UI8.
    if (left > VT_UI8 || right > VT_UI8) return VT_VARIANT;
    VARTYPE type = (dialect == Dialect::Net ? kNetPromotions : kClassicPromotions)[left][right];
    if (type == VT_EMPTY) return VT_VARIANT;
    // Arithmetic on two Booleans works in VT_I2, while comparisons and logical operators keep
    // VT_BOOL.
    if (type == VT_BOOL && !IsComparison(op) && !IsLogical(op)) type = VT_I2;

    const auto isFloat = [](VARTYPE operand) { return operand == VT_R4 || operand == VT_R8; };
    switch (op) {
    case KV_OPNUM_POW: return VT_R8;
    case KV_OPNUM_ANDALSO:
    case KV_OPNUM_ORELSE: return VT_BOOL;
    case KV_OPNUM_SHL:
    // Only the left operand sets the width: a VT_I2 shifted by a VT_I4 stays VT_I2.
    case KV_OPNUM_SHR: return left == VT_BOOL ? VARTYPE{VT_I2} : IntegerTypeFor(left, dialect);
    case KV_OPNUM_MUL:
        // Currency times Double works in VT_R8, but Currency times Long stays VT_CY.
        return type == VT_DATE || (type == VT_CY && (isFloat(left) || isFloat(right))) ? VARTYPE{VT_R8} : type;
    case KV_OPNUM_DIV: return type == VT_R4 || type == VT_DECIMAL ? type : VARTYPE{VT_R8};
    case KV_OPNUM_IDV: return IntegerTypeFor(type, dialect);
    // For VT_R8 operands, Net keeps the fraction by working in VT_R8; the other dialects turn to
    // VT_I4.
    case KV_OPNUM_MOD: return dialect == Dialect::Net && type != VT_DATE ? type : IntegerTypeFor(type, dialect);
    case KV_OPNUM_SUB: return left == VT_DATE && right == VT_DATE ? VARTYPE{VT_R8} : type;
    // Comparisons come here too and get the type in which the operands are compared, not the
    // Boolean they result in.
    default: return IsLogical(op) && type != VT_BOOL ? IntegerTypeFor(type, dialect) : type;
    }
}

} // namespace kvb
