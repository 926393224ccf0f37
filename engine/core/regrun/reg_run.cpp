// Runs register code in a frame: the run loop, whose step for each instruction is in reg_step_table.inc and whose
// helpers out of its way are in reg_steps.h, and the entries from a frame and from a light call. What it cannot do
// plainly goes to the kernels that the nodes use, so that errors are the same; a statement that has no register code
// is run by its node, in the same frame.
#include "engine/compiler/regcode/register_code.h"

#include "engine/core/regrun/reg_arrays.h"
#include "engine/core/regrun/reg_byref.h"
#include "engine/core/regrun/reg_calls.h"
#include "engine/core/regrun/reg_compact.h"
#include "engine/core/regrun/reg_currency.h"
#include "engine/core/regrun/reg_declared.h"
#include "engine/core/regrun/reg_math.h"
#include "engine/core/regrun/reg_objects.h"
#include "engine/core/regrun/reg_print.h"
#include "engine/core/regrun/reg_texts.h"
#include "engine/core/regrun/reg_varcalls.h"
#include "engine/core/regrun/reg_variants.h"

#include "engine/core/arithmetic/kernels.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/errors.h"
#include "engine/core/regrun/enumeration.h"
#include "engine/core/regrun/reg_data.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The loop's helpers, after everything that they use, as the loop itself is.
#include "engine/core/regrun/reg_steps.h"

namespace kvb {
namespace {

// A jump of the run loop to the instruction `a` when the condition holds; written out in place, for a lambda would make
// the compiler keep the instruction pointer in memory.
#define KVB_JUMP_WHEN(condition)                                                                                       \
    if (condition) {                                                                                                   \
        ip = begin + in.a;                                                                                             \
        continue;                                                                                                      \
    }                                                                                                                  \
    break

/// `Stepwise` finishes the current statement only, for a run that must be watched from its next statement on. The
/// frame is a KV_UserBlockHelp, or a LightFrame that makes one when something needs it.
template <bool Stepwise, class Frame>
RegOutcome Run(const RegCode& regCode, Frame& frame, size_t pc, bool resumed)
{
    CodeUnit& code = frame.Unit();
    const Registers r{{frame.Storage(),
                       reinterpret_cast<std::byte*>(const_cast<double*>(regCode.constants.data())) - kConstantPlace}};
    const RegInstr* const begin = regCode.instructions.data();
    const RegInstr* ip = begin + pc;

    // Stops the statement, whose error the run loop then takes.
    const auto fail = [&](const RegInstr* at) [[gnu::always_inline]] {
        frame.EnterStatement(regCode.statementOf[at - begin]);
        return RegOutcome::Waiting;
    };

    if (resumed) {
        const RegInstr& call = *ip;
        if (frame.WaitsForStack()) TakeResult(code, regCode.sites[call.n], call, r);
        ++ip;
    }

    for (;;) {
        const RegInstr& in = *ip;
        if constexpr (Stepwise) {
            if (regCode.isStart[ip - begin]) {
                frame.GotoStatement(FirstStatementAt(regCode, ip - begin));
                return RegOutcome::HandedOver;
            }
        }
        switch (in.op) {
#include "engine/core/regrun/reg_step_table.inc"
        }
        ++ip;
        continue;

    counterOverflow : {
        // Reported at the loop's head, as the nodes do.
        const int end = regCode.statementOf[ip - begin];
        RaiseOverflow();
        frame.EnterStatement(in.n);
        frame.ContinueAfter(end);
        return RegOutcome::Waiting;
    }

    longOverflow:
        // What the kernel raises for the operands, unless the statement's node is to do it all.
        if (in.x & kRetryByNode) goto handOver;
        {
            int32_t result;
            ByKernel<VT_I4>(code, ArithmeticOperator(in.op), r.Long(in.b), r.Long(in.c), result);
        }
        return fail(ip);

    doubleByKernel : {
        double result;
        if (bool retry = false; !ByKernelOrNode<VT_R8>(code, in, ArithmeticOperator(in.op), r.Double(in.b),
                                                       r.Double(in.c), result, retry)) {
            if (retry) goto handOver;
            return fail(ip);
        }
        r.Double(in.a) = result;
        ++ip;
        continue;
    }

    currencyByKernel:
        // After a call, which the node cannot make again, the kernel computes what the counts could not.
        if (in.x & kRetryByNode) goto handOver;
        if (!CurrencyByKernel(code, in, r)) return fail(ip);
        ++ip;
        continue;

    variantByKernel:
        // After a call, whose untyped result may hold anything, the nodes' kernel does what plain numbers cannot.
        if (in.x & regvariants::kByKernel) {
            const KernelStep step = VariantByKernel(code, in, r, regCode.tempBase);
            if (step == KernelStep::Failed) return fail(ip);
            ip = step == KernelStep::Jumps ? begin + in.a : ip + 1;
            continue;
        }
        goto handOver;

    elementMiss:
        // After something of the statement has shown, the nodes' access raises what they raise for the element.
        if (!(in.x & kRegRaisesItself)) goto handOver;
        if (!ElementByNodes(code, regCode, frame, in, r)) return fail(ip);
        ++ip;
        continue;

    handOver:
        // Nothing of the statement has been done that shows: its node does it all, and raises what it must.
        if (const int next =
                RunNodes(regCode, frame, regCode.statementOf[ip - begin], ip->x & regvariants::kAsClause, Stepwise);
            next >= 0)
            ip = begin + regCode.statementStart[next];
        else
            return next == kNodesFinished ? RegOutcome::Finished : RegOutcome::Waiting;
    }
}

#undef KVB_JUMP_WHEN

template <class Frame>
[[gnu::noinline]] RegOutcome RunAfterStatementByNode(const RegCode& regCode, Frame& frame, int next)
{
    // As the nodes run a body: past a header that does nothing, and to an End line that does nothing without a
    // statement, and so without a turn for the host, on the way.
    const KV_UserBlock& procedure = frame.Procedure();
    const std::span<KV_* const> statements = procedure.Body()->Statements().Items();
    if (next == 0 && statements[0] == procedure.QuietHeader()) next = 1;
    if (next < frame.LastIndex() || statements[next] != procedure.QuietEnd()) {
        next = RunNodes(regCode, frame, next, false, true);
        if (next < 0) return next == kNodesFinished ? RegOutcome::Finished : RegOutcome::Waiting;
    }
    // The host has had its turn meanwhile.
    return Run<false>(regCode, frame, regCode.statementStart[next], false);
}

} // namespace

RegOutcome RunRegCode(const RegCode& regCode, KV_UserBlockHelp& frame, bool stepwise)
{
    CodeUnit& code = frame.Unit();
    // Anything may have run since the register code last ran in this frame.
    frame.ForgetLightCallsChecked();
    const int waiting = frame.TakeWaitingCall();
    bool resumed = waiting >= 0;
    if (resumed) {
        // Unless the call has returned, its statement has been abandoned, as an unwinding abandons the nodes'.
        const bool onStack = frame.WaitsForStack() && regCode.sites[regCode.instructions[waiting].n].LeavesResult();
        const bool returned =
            frame.WaitsForStack() ? code.Values().Count() == frame.WaitDepth() + onStack : frame.CallReturned();
        if (!returned) {
            // With what the statement has pushed for the call: held results and the references to elements.
            code.PopValuesTo(std::min(code.Values().Count(), frame.StatementBase()));
            resumed = false;
        }
    }
    size_t pc;
    if (resumed) {
        pc = static_cast<size_t>(waiting);
    } else {
        const int next = frame.NextIndex();
        if (static_cast<unsigned>(next) > static_cast<unsigned>(frame.LastIndex())) return RegOutcome::HandedOver;
        if (code.PollDue()) [[unlikely]]
            return stepwise ? RegOutcome::HandedOver : RunAfterStatementByNode(regCode, frame, next);
        pc = regCode.statementStart[next];
    }
    if (stepwise) return resumed ? Run<true>(regCode, frame, pc, true) : RegOutcome::HandedOver;
    return Run<false>(regCode, frame, pc, resumed);
}

RegOutcome RunRegCode(const RegCode& regCode, LightFrame& frame)
{
    if (frame.Unit().PollDue()) [[unlikely]]
        return RunAfterStatementByNode(regCode, frame, 0);
    if (regCode.compactEntry) return RunCompactlyInFrame(regCode, frame, 0);
    return Run<false>(regCode, frame, regCode.statementStart[0], false);
}

} // namespace kvb
