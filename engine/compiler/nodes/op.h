// The nodes of an expression's postfix list.
#pragma once

#include "engine/compiler/nodes/expr.h"

namespace kvb {

class Parsing;

enum class StackEffect {
    Rewrite, ///< Replaces the top value, or only reads it.
    Combine, ///< Replaces the two top values by one.
    Push,
};

/// An access `array(index)` whose index is a constant or a plain variable; `array` is null for anything else.
struct SingleIndex {
    KV_Var* array = nullptr;
    KV_Value* constant = nullptr;
    KV_Var* variable = nullptr;
};

class KV_Op : public KV_Expr {
public:
    virtual StackEffect GetStackEffect() const = 0;

    /// A node whose use is a store takes the value on top of the stack instead of pushing one.
    virtual AssignKind GetUseContext() const { return GetTypeMask().IsNone() ? AssignKind::Call : AssignKind::Read; }
    virtual void SetUseContext(AssignKind) {}
    /// What the node accepts as the target of an assignment, or of `Set` with `lateBoundOnly`; no type for nothing.
    virtual TypeMask GetValueTypeMask(bool lateBoundOnly) const { return GetTypeMask().GetValueType(lateBoundOnly); }
    /// Of the member that the node reaches by name at run time.
    virtual WideText GetMemberName() const { return {}; }
    virtual SingleIndex GetSingleIndex() const { return {}; }

    KV_Instr* MakeAssignInstr(const QuickAssignment& assignment) override;
    /// The instruction to run in place of `original`, which does nothing but run this node.
    virtual KV_Instr* MakeQuickAssign(Parsing&, KV_Instr& original) { return &original; }
};

/// An operand.
class KV_FactorOp : public KV_Op {
public:
    StackEffect GetStackEffect() const final { return StackEffect::Push; }
};

/// A use that was settled as a call statement stays one.
inline void ChangeUse(AssignKind& use, AssignKind wanted)
{
    if (use != AssignKind::Call) use = wanted;
}

} // namespace kvb
