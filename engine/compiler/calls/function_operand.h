// The base of the nodes that call a procedure which is known while compiling.
#pragma once

#include "engine/compiler/nodes/op.h"

namespace kvb {

class KV_Block;
class KV_Parse;

class KV_FunctionFactorOp : public KV_FactorOp {
public:
    WideText GetName() const final;
    TypeMask GetTypeMask() const final { return use_ == AssignKind::Call ? TypeMask() : resultType_; }
    TypeMask GetValueTypeMask(bool lateBoundOnly) const final;
    AssignKind GetUseContext() const final { return use_; }
    bool MayChange(const KV_Var& variable) final;
    void WriteSource(TextBuffer& out) const final;

protected:
    KV_FunctionFactorOp(KV_Block& block, ExprChildren arguments, AssignKind use, TypeMask resultType)
        : block_(&block), arguments_(arguments), use_(use), resultType_(resultType)
    {
    }

    /// For a store, the Let or Set procedure.
    KV_Block* block_;
    ExprChildren arguments_;
    AssignKind use_;
    /// Of the procedure that the call was bound to; none when it has no result.
    TypeMask resultType_;
};

/// With `asVariant`, the result is a Variant whatever the built-in's own type.
KV_FactorOp* MakeBuiltinCall(KV_Parse& parser, KV_Block& block, const ExprList& arguments, AssignKind use,
                             bool asVariant);

} // namespace kvb
