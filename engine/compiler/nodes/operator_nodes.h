// Operators, and the expressions that are made of them.
#pragma once

#include "engine/compiler/nodes/op.h"

#include <span>

namespace kvb {

class KV_Parse;

/// How an operator that is written like a function and yields text was spelled.
enum class MonadicForm { Dollar = -1, Plain, Variant };

struct PrefixOperator {
    const MonadicDescriptor* descriptor;
    MonadicForm form;

    TypeMask ResultType() const;
    bool IsFunction() const { return descriptor->precedence == kFunctionPrecedence; }
    void Write(TextBuffer& out) const;
};

/// What a node of a postfix list does to the stack, and so where it stands in the source.
enum class StackEffect : uint8_t {
    Push,
    /// Replaces the top value, and is written before it.
    Rewrite,
    /// Replaces the top value, and is written behind it.
    Extend,
    /// Replaces the two top values by one.
    Combine,
    /// `Combine` by "&".
    Join,
};

struct PostfixNode {
    KV_Expr* node;
    StackEffect effect;
};

PostfixNode MakeMonadicOp(KV_Parse& parser, PrefixOperator op);
PostfixNode MakeDyadicOp(KV_Parse& parser, const DyadicDescriptor& op);
/// AndAlso or OrElse, with the right operand that it may not evaluate.
PostfixNode MakeShortcircuitOp(KV_Parse& parser, const DyadicDescriptor& op, KV_Expr& right);

/// The expression that runs a list which leaves one value. One node is its own expression.
KV_Expr* MakePostfixExpr(KV_Parse& parser, std::span<const PostfixNode> list, TypeMask type);

// One operator over variables and constants, which are read where they are instead of being pushed.

/// Null when the result's type is only known once it has been computed.
KV_Expr* MakeMonadicShape(KV_Parse& parser, PrefixOperator op, KV_Var& operand);
/// Null unless each operand is a constant or a plain variable, and one at least a variable.
KV_Expr* MakeDyadicShape(KV_Parse& parser, const DyadicDescriptor& op, KV_Expr& left, KV_Expr& right);

} // namespace kvb
