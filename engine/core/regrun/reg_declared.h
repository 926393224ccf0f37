// The run loop's calls of functions that Declare statements name (reg_declared.cpp makes them). Included by
// reg_run.cpp alone, after reg_calls.h, whose TakeResult it shares.
#pragma once

#include "engine/core/regrun/reg_run.h"

#include "engine/core/unit/code_unit.h"
#include "engine/core/values/number_types.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/module/block.h"

namespace kvb {
namespace {

/// Gives the argument on top of the value stack the type of the Declare's parameter at `position`, as the nodes fit it.
inline void FitDeclaredArgument(CodeUnit& code, const KV_Block& declared, const RegOperand& operand, int position)
{
    KV_Value& value = code.TopValue();
    if (value.NumberType() != operand.numberType || !(operand.byValue || !value.IsConstantValue()))
        FitToParameter(code, declared, position);
}

/// The CallDeclared instruction at `pc`: pushes the slot for the result and the arguments, each by its node, and
/// calls the Declare as its node does, at the call's statement; the result goes into the register a. False when the
/// frame must wait, as it does for a call that has raised, or that returns with a request pending.
[[gnu::noinline]] inline bool CallDeclared(CodeUnit& code, KV_UserBlockHelp& frame, const RegCode& regCode,
                                           const RegInstr& in, const Registers& r, size_t pc)
{
    const RegSite& site = regCode.sites[in.n];
    KV_Block& declared = *site.declared;
    frame.EnterStatement(regCode.statementOf[pc]);
    const size_t depth = code.Values().Count();
    if (site.result != RegType::None) code.NewTempDefault(declared.GetTypeMask());
    const auto arguments = std::span(regCode.arguments).subspan(site.firstArgument, site.argumentCount);
    bool pushed = !code.HasPending();
    for (size_t position = 0; pushed && position < arguments.size(); ++position) {
        const RegOperand& operand = regCode.operands[arguments[position].value.place];
        pushed = operand.node->Execute(code) && !code.HasPending();
        if (pushed) FitDeclaredArgument(code, declared, operand, static_cast<int>(position));
        pushed = pushed && !code.HasPending();
    }
    if (!pushed || !declared.Execute(code)) {
        frame.WaitForCall(static_cast<int>(pc), depth, true);
        return false;
    }
    TakeResult(code, site, in, r);
    return true;
}

} // namespace
} // namespace kvb
