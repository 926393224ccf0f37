// The shape of most instructions of the run-time library.
#pragma once

#include "engine/compiler/instructions/instr.h"
#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/statements/stepping.h"

namespace kvb {

/// Evaluates its operands in order, and then acts on their values.
class OperandInstr : public KV_Instr {
public:
    OperandInstr(KV_Parse& parser, const ExprList& operands) : operands_(parser.Pool(), operands) {}

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (!ChildListRun(operands_, code, entry)) return false;
        Act(code);
        return Finish(code, entry);
    }

    void WriteOperands(TextBuffer& out) const override { operands_.WriteChildren(out, L", "); }

protected:
    /// Pops the values, the last one first. Converting one may raise an error, after which nothing must be done.
    virtual void Act(CodeUnit& code) const = 0;

    ExprChildren operands_;
};

} // namespace kvb
