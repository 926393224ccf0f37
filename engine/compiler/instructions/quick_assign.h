// The Quick forms of an assignment, which work straight on the values of variables and constants. The expression
// nodes say which shape an assignment has; each function here answers the instruction to use in place of `original`.
#pragma once

#include "engine/compiler/instructions/instr.h"
#include "engine/core/operators.h"

#include <span>

namespace kvb {

class Formula;
class KV_Expr;
class KV_Var;

/// A constant or a plain variable.
struct QuickOperand {
    QuickOperand(KV_Value& value) : constant(&value) {}
    QuickOperand(KV_Var& var) : variable(&var) {}

    KV_Value* constant = nullptr;
    KV_Var* variable = nullptr;
};

struct QuickAssignment {
    Parsing& parsing;
    KV_Instr& original;
    KV_Var& target;
    AssignKind kind;
};

/// target = source
KV_Instr* MakeQuickOperandAssign(const QuickAssignment& assignment, QuickOperand source);
KV_Instr* MakeQuickExprAssign(const QuickAssignment& assignment, KV_Expr& source);
/// target = op operand
KV_Instr* MakeQuickMonadicAssign(const QuickAssignment& assignment, MonadicOp op, KV_Var& operand);
/// target = left op right, where `type` is the static type of the result and one operand at least is a variable.
KV_Instr* MakeQuickDyadicAssign(const QuickAssignment& assignment, DyadicOp op, TypeMask type, QuickOperand left,
                                QuickOperand right);
/// Appends each part to the String target, which is not one of them. Where the default member of an object among the
/// parts may change the target (`joinsAside`, or while one of the `watched` Variants that they read holds an object),
/// they are joined aside instead with the text that the target had when the assignment began, and stored.
KV_Instr* MakeQuickAppend(const QuickAssignment& assignment, std::span<KV_Expr* const> parts,
                          std::span<KV_Var* const> watched = {}, bool joinsAside = false);
/// target(index) = source
KV_Instr* MakeQuickElementAssign(const QuickAssignment& assignment, QuickOperand index, QuickOperand source);
/// Stores `result` into `target`, and runs `general` only when one of them gives up.
KV_Instr* MakeFormulaAssign(Parsing& parsing, KV_Instr& general, const Formula& target, const Formula& result);

} // namespace kvb
