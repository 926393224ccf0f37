// What a declaration does for one variable each time it is reached.
#pragma once

#include "engine/compiler/nodes/expr.h"

namespace kvb {

class KV_Parse;

/// Prepares the variable's storage.
class KV_Construct : public KV_ {
public:
    explicit KV_Construct(KV_Var& variable) : variable_(variable) {}

    KV_Var& Variable() const { return variable_; }
    /// Whether running it does nothing.
    virtual bool IsTrivial() const;

    bool Execute(CodeUnit& code) final;
    void WriteSource(TextBuffer& out) const override;

protected:
    KV_Var& variable_;
};

/// `initialValue` may be null.
KV_Construct* MakeConstruct(KV_Parse& parser, KV_Var& variable, KV_Expr* initialValue);
/// `creation` is what `ParseNewOperand` gave for this variable.
KV_Construct* MakeNewConstruct(KV_Parse& parser, KV_Var& variable, KV_Expr& creation);

} // namespace kvb
