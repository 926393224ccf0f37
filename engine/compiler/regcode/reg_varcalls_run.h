// The call of a site whose arguments or result are untyped, made as the register code makes its other calls: the
// arguments straight into the callee's slots when they fit, else by the operands' way, as the nodes call.
#pragma once

#include "engine/compiler/regcode/reg_varcalls.h"

#include "engine/codeunit/code_imp.h"
#include "engine/declarations/frames/user_block_help.h"

#include <span>

namespace kvb::regvarcalls {

/// More go the operands' way.
inline constexpr size_t kMaxArguments = 16;

/// Takes the result of a call that has returned, which lies on top of the value stack, into `target`.
void TakeStackResult(KV_CodeImp& code, RegType type, std::byte* target);

/// The two bases address places as the run loop's registers do. False when the frame must wait for the call.
template <class Frame>
[[gnu::noinline]] bool CallWithVariants(KV_CodeImp& code, Frame& frame, const RegCode& regCode, const RegInstr& in,
                                        std::byte* storage, std::byte* constants, size_t pc, bool light)
{
    const auto at = [=](RegPlace place) { return (place & kConstantPlace ? constants : storage) + place; };
    const RegSite& site = regCode.sites[in.n];
    frame.EnterStatement(regCode.statementOf[pc]);
    const size_t depth = code.Values().Count();
    const auto arguments = std::span(regCode.arguments).subspan(site.firstArgument, site.argumentCount);
    if (arguments.size() <= kMaxArguments) {
        double values[kMaxArguments];
        RegType types[kMaxArguments];
        for (size_t i = 0; i < arguments.size(); ++i) {
            const RegValue& argument = arguments[i].value;
            if (IsVariantArgument(argument.type)) {
                types[i] = argument.type;
                PackArgument(argument.type, at(argument.place), values[i], light);
            } else {
                types[i] = argument.type == RegType::Double ? RegType::Double : RegType::Long;
                std::memcpy(&values[i], at(argument.place),
                            types[i] == RegType::Double ? sizeof(double) : sizeof(int32_t));
            }
        }
        void* result = site.result == RegType::None ? nullptr : at(in.a);
        const RegCallOutcome outcome = RunUntypedFromRegisters(code, *site.procedure, {values, arguments.size()},
                                                               {types, arguments.size()}, result, light);
        if (outcome == RegCallOutcome::Returned) return true;
        if (outcome == RegCallOutcome::Waiting) {
            frame.WaitForCall(static_cast<int>(pc), depth, false);
            return false;
        }
    }
    if (site.result == RegType::Long)
        code.NewTempInt32(0);
    else if (site.result == RegType::Double)
        code.NewTempDouble(0);
    else if (site.result == RegType::Variant)
        code.NewTempDefault(KV_VARIANT);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const RegValue& argument = arguments[i].value;
        if (IsVariantArgument(argument.type))
            PushArgument(code, *site.procedure, static_cast<int>(i), at(argument.place), argument.type);
        else if (argument.type == RegType::Double)
            code.NewTempDouble(*reinterpret_cast<const double*>(at(argument.place)));
        else
            code.NewTempInt32(*reinterpret_cast<const int32_t*>(at(argument.place)));
    }
    // A temporary that could not be made has left the shortage pending, which the run loop reports.
    if (code.HasPending() || !RunUserBlock(code, *site.procedure)) {
        frame.WaitForCall(static_cast<int>(pc), depth, true);
        return false;
    }
    TakeStackResult(code, site.result, at(in.a));
    return true;
}

} // namespace kvb::regvarcalls
