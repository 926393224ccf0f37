// The nodes that expressions, targets and calls are made of.
#pragma once

#include "engine/compiler/nodes/expr.h"

namespace kvb {

class KV_Elem;
class Parsing;

/// An access `array(index)` whose index is a constant or a plain variable; `array` is null for anything else.
struct SingleIndex {
    KV_Var* array = nullptr;
    KV_Value* constant = nullptr;
    KV_Var* variable = nullptr;
};

/// An access `array(index).field`, its index a constant or a plain variable; `field` is null for anything else.
struct FieldAccess {
    SingleIndex element;
    const KV_Elem* field = nullptr;
};

/// An access `array(index)` of an array variable with one index, whatever the index; `array` is null for anything else.
struct ElementOf {
    KV_Var* array = nullptr;
    KV_Expr* index = nullptr;
};

/// A link `.field(index)` of a chain, of a field that is an array with one index; `field` is null for anything else.
/// For the field of a record that is itself a field, `within` is the offset of that record in the chain's first.
struct IndexedField {
    const KV_Elem* field = nullptr;
    KV_Expr* index = nullptr;
    uint32_t within = 0;
};

class KV_Op : public KV_Expr {
public:
    /// A node whose use is a store takes the value on top of the stack instead of pushing one.
    virtual AssignKind GetUseContext() const { return GetTypeMask().IsNone() ? AssignKind::Call : AssignKind::Read; }
    virtual void SetUseContext(AssignKind) {}
    /// What the node accepts as the target of an assignment, or of `Set` with `lateBoundOnly`; no type for nothing.
    virtual TypeMask GetValueTypeMask(bool lateBoundOnly) const { return GetTypeMask().GetValueType(lateBoundOnly); }
    virtual SingleIndex GetSingleIndex() const { return {}; }
    virtual ElementOf GetElementOf() const { return {}; }
    virtual FieldAccess GetFieldAccess() const { return {}; }
    virtual IndexedField GetIndexedField() const { return {}; }
    /// Whether the node is a call of a procedure of a module, which leaves a value of its own, never a reference.
    virtual bool CallsProcedure() const { return false; }
    /// For a link of a chain: the formula of the field or element that it selects in `holder`.
    virtual Formula GetMemberFormula(KV_Parse& parser, const Formula& holder);

    KV_Instr* MakeAssignInstr(const QuickAssignment& assignment) override;
    /// The instruction to run in place of `original`, which does nothing but run this node.
    virtual KV_Instr* MakeQuickAssign(Parsing&, KV_Instr& original) { return &original; }
};

/// An operand: reading it pushes one value.
class KV_FactorOp : public KV_Op {};

} // namespace kvb
