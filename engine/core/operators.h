// Operators by number, as the compiler, the values and the .NET bridge exchange them, and the kinds of assignment.
#pragma once

#include "engine/core/dialect.h"
#include "engine/core/type_mask.h"

#include <span>

namespace kvb {

enum class Token : uint16_t;

enum class MonadicOp : int {
#define KV_MONADIC(number, name, ...) name = number,
#include "engine/core/monadic_operators.inc"
#undef KV_MONADIC
};
using enum MonadicOp;

enum class DyadicOp : int {
#define KV_DYADIC(number, name, ...) name = number,
#include "engine/core/dyadic_operators.inc"
#undef KV_DYADIC
};
using enum DyadicOp;

constexpr bool IsComparison(DyadicOp op) { return op >= KV_OPNUM_LT && op <= KV_OPNUM_NE; }

/// +, - and *: the operators whose whole-number result may outgrow its type, and that a Double computes exactly while
/// the operands' magnitudes allow it.
constexpr bool IsSumDifferenceOrProduct(DyadicOp op)
{
    return op == KV_OPNUM_ADD || op == KV_OPNUM_SUB || op == KV_OPNUM_MUL;
}

constexpr bool IsLogical(DyadicOp op)
{
    return op == KV_OPNUM_AND || op == KV_OPNUM_OR || op == KV_OPNUM_XOR || op == KV_OPNUM_EQV || op == KV_OPNUM_IMP;
}

/// Applies a comparison operator.
template <class T>
constexpr bool Compare(DyadicOp op, const T& left, const T& right)
{
    switch (op) {
    case KV_OPNUM_LT: return left < right;
    case KV_OPNUM_LE: return left <= right;
    case KV_OPNUM_GT: return left > right;
    case KV_OPNUM_GE: return left >= right;
    case KV_OPNUM_EQ: return left == right;
    default: return left != right;
    }
}

enum class OperatorDialects : uint8_t { Classic, Net, All };

enum class OperatorStyle : uint8_t {
    Plain,
    /// Monadic: an object operand is replaced by its default member.
    DefaultMember,
    /// Monadic: Null gives Null, except in .NET.
    PassesNull,
    /// Monadic: an Error operand converts as its code, except in .NET.
    Conversion,
    Comparison,
    Logical,
};

/// Of the monadic operators that are written like a function call.
constexpr uint16_t kFunctionPrecedence = 99;

template <class Op>
struct OperatorDescriptor {
    Op number;
    Token token;
    OperatorDialects dialects;
    /// Higher binds tighter.
    uint16_t precedence;
    OperatorStyle style;
    /// Only monadic operators have these.
    TypeMask resultType{};
    TypeMask operandType{};

    constexpr bool ExistsIn(Dialect dialect) const
    {
        return dialects != (dialect == Dialect::Net ? OperatorDialects::Classic : OperatorDialects::Net);
    }
};
using MonadicDescriptor = OperatorDescriptor<MonadicOp>;
using DyadicDescriptor = OperatorDescriptor<DyadicOp>;

std::span<const MonadicDescriptor> MonadicOperators();
std::span<const DyadicDescriptor> DyadicOperators();
const MonadicDescriptor& GetMonadicOperator(MonadicOp op);
const DyadicDescriptor& GetDyadicOperator(DyadicOp op);

/// What is done with a variable, an element or a member. The compiler calls it the use context.
enum class AssignKind : int {
    /// It is a statement of its own.
    Call,
    Read,
    /// It begins a statement that may turn out to be a call or an assignment; when run, the same as `Let`.
    CallOrLet,
    Let,
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Pow,
    ShiftLeft,
    ShiftRight,
    Concat,
    Set,
    LSet,
    RSet,
    /// The file statements; the source is the file number.
    Get,
    Put,
};

constexpr bool IsStore(AssignKind kind) { return kind > AssignKind::Read; }
constexpr bool IsLet(AssignKind kind) { return kind == AssignKind::Let || kind == AssignKind::CallOrLet; }
constexpr bool IsCompound(AssignKind kind) { return kind >= AssignKind::Add && kind <= AssignKind::Concat; }

/// The number by which the .NET bridge knows a compound assignment.
constexpr int CompoundNumber(AssignKind kind) { return static_cast<int>(kind) - static_cast<int>(AssignKind::Add); }

/// The operator that a compound assignment applies.
constexpr DyadicOp CompoundOperator(AssignKind kind)
{
    constexpr DyadicOp kOperators[] = {KV_OPNUM_ADD, KV_OPNUM_SUB, KV_OPNUM_MUL, KV_OPNUM_DIV, KV_OPNUM_IDV,
                                       KV_OPNUM_POW, KV_OPNUM_SHL, KV_OPNUM_SHR, KV_OPNUM_CAT};
    return kOperators[CompoundNumber(kind)];
}

/// What an operand that is no integer becomes for an operator that needs one.
inline VARTYPE DefaultIntegerType(Dialect dialect)
{
    return dialect == Dialect::Net && g_platform.int64Variants ? VT_I8 : VT_I4;
}

/// The type in which an operator works on two types; VT_VARIANT when the pair is not numeric.
VARTYPE DyadicResultVarType(Dialect dialect, DyadicOp op, VARTYPE left, VARTYPE right);

} // namespace kvb
