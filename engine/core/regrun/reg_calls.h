// The run loop's calls of procedures: as light calls where they may, else from the registers with a frame object, else
// by the operands' way, as the nodes call. Included by reg_run.cpp alone, whose loop they are written into.
#pragma once

#include "engine/core/regrun/reg_run.h"

#include "engine/core/regrun/reg_byref.h"
#include "engine/core/regrun/reg_objects.h"
#include "engine/core/regrun/reg_results.h"
#include "engine/core/regrun/reg_texts.h"
#include "engine/core/regrun/reg_varcalls.h"

#include "base/scope.h"

#include "engine/core/unit/code_unit.h"
#include "engine/declarations/frames/light_call.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

#include <bit>
#include <cstring>
#include <span>

namespace kvb {
// Internal to reg_run.cpp, the one file that includes this, so that the compiler may treat its functions as that file's
// own.
namespace {

/// The result of a call that has returned lies on top of the value stack.
inline void TakeResult(CodeUnit& code, const RegSite& site, const RegInstr& instruction, const Registers& registers)
{
    if (site.result == RegType::None) return;
    KV_Value& result = code.TopValue();
    if (site.result == RegType::Variant)
        regvarcalls::TakeResult(result, registers.At(instruction.a));
    else if (site.result == RegType::HandedText)
        TakeTextResult(result, registers.At(instruction.a));
    else if (site.result == RegType::Double)
        registers.Double(instruction.a) = result.Get<VT_R8>();
    else if (site.result == RegType::Integer)
        registers.Long(instruction.a) = result.Get<VT_I2>();
    else if (site.result == RegType::Bool)
        registers.Long(instruction.a) = result.Get<VT_BOOL>();
    else if (site.result == RegType::Currency) {
        const CY count = result.Get<VT_CY>();
        std::memcpy(registers.At(instruction.a), &count, sizeof count);
    } else
        registers.Long(instruction.a) = result.Get<VT_I4>();
    code.PopValue();
}

/// How a call as a LightFrame went.
enum class LightCall {
    Refused,  ///< nothing has been done: the call must go another way
    Returned, ///< by register code alone, without a frame object
    ReturnedByFrame,
    Waiting,
};

/// LightCallCode for the first light call from a frame, which is seldom made and kept out of the run loop.
template <bool Untyped>
[[gnu::noinline]] const RegCode* CheckLightCall(CodeUnit& code, const KV_UserBlock& procedure)
{
    if (!code.IsRunActive()) [[unlikely]]
        code.BeginRun(true);
    return LightCallCode<Untyped>(code, procedure);
}

/// Places a Currency's count, or the number of a narrow parameter by value (PlaceNarrowNumber), in the value that
/// the callee's frame has made for it; kept out of the way of the calls that place only Longs and Doubles.
[[gnu::noinline]] inline void PlaceValueNumber(std::byte* place, const std::byte* number, RegType type)
{
    if (type == RegType::Currency)
        std::memcpy(place, number, sizeof(CY));
    else
        PlaceNarrowNumber(place, number, type);
}

/// Binds a parameter by reference, whose slot is `slot`, to a copy of the register's number of `type`, as the nodes
/// bind what is no variable of the parameter's type; kept out of the way of the references.
[[gnu::noinline]] inline void BindCopiedNumber(std::byte* slot, const std::byte* number, RegType type)
{
    double passed;
    std::memcpy(&passed, number, type == RegType::Double ? sizeof(double) : sizeof(int32_t));
    BindRegisterReference(slot, passed, type);
}

/// Places the arguments of a light call in the callee's `storage`. `ByReference`, for a procedure with parameters by
/// reference: such a slot takes the address of the value that the caller's argument names, at the place that the
/// argument's target holds, or a copy as the nodes would bind it; the callee's slots are then values, never bare.
/// `Untyped`, with it, for a site whose arguments or result are untyped: an untyped argument is bound as the nodes
/// bind it.
template <bool ByReference, bool Untyped, class Frame>
[[gnu::always_inline]] inline void PlaceArguments(CodeUnit& code, const KV_UserBlock& procedure, std::byte* storage,
                                                  std::span<const RegArgument> arguments, const Registers& r,
                                                  const Frame& caller)
{
    if constexpr (ByReference) {
        const std::span<const FrameSlot> slots = procedure.FrameSlots();
        for (size_t index = 0; index < arguments.size(); ++index) {
            const RegArgument& argument = arguments[index];
            // A String by value's text is the call's to make and move in (PlaceTexts).
            if (argument.value.type == RegType::Pieces || argument.value.type == RegType::UntypedText ||
                argument.value.type == RegType::HandedText) [[unlikely]]
                continue;
            if (argument.passing != RegPassing::Copy) {
                ReferenceInSlot(storage + argument.target) = &ReferencedValue(caller, argument);
                continue;
            }
            if (Untyped && regvarcalls::IsVariantArgument(argument.value.type)) {
                regvarcalls::BindArgument(code, *slots[index].variable, storage + slots[index].offset,
                                          r.At(argument.value.place), argument.value.type);
                continue;
            }
            // A Currency by value is a value of its own, made with the frame, which its count is placed in.
            if (slots[index].numberType != VT_EMPTY || argument.value.type == RegType::Currency) {
                PlaceRegisterNumber(storage, argument.target, r.At(argument.value.place), argument.value.type);
                continue;
            }
            // A Currency or a narrow parameter by value, whose slot is a value made with the frame, has the place of
            // its number.
            if (argument.target != 0) [[unlikely]] {
                PlaceValueNumber(storage + argument.target, r.At(argument.value.place), argument.value.type);
                continue;
            }
            BindCopiedNumber(storage + slots[index].offset, r.At(argument.value.place), CopiedType(argument.value));
        }
    } else {
        for (const RegArgument& argument : arguments)
            PlaceRegisterNumber(storage, argument.target, r.At(argument.value.place), argument.value.type);
    }
}

/// Where the BSTR lies that a statement holds for a call's text (HoldText), from the register with its address.
inline BSTR* HeldTextAt(const std::byte* place)
{
    BSTR* held;
    std::memcpy(&held, place, sizeof held);
    return held;
}

/// Moves the texts that a call has joined for its Strings by value (RegSite::placesTexts), by the arguments' order,
/// into the values of their slots in the callee's `storage`; a String never given a text stays without one.
inline void PlaceTexts(std::byte* storage, std::span<const RegArgument> arguments, std::span<Bstr> texts)
{
    for (size_t index = 0; index < arguments.size(); ++index)
        if (texts[index])
            reinterpret_cast<KV_VarStrValue*>(storage + arguments[index].target)->SetBSTRMove(std::move(texts[index]));
}

/// How a light call that has run ends: it returns plainly when it has finished with nothing made, left pending or to
/// tear down; otherwise its frame object's end takes over.
template <bool Untyped>
[[gnu::always_inline]] inline LightCall EndLightCall(CodeUnit& code, LightFrame& call, RegOutcome outcome)
{
    if (outcome == RegOutcome::Finished && !call.Made() && !code.HasPending() && (!Untyped || call.DropsPlainly()) &&
        call.template Return<Untyped>()) [[likely]]
        return LightCall::Returned;
    return call.End(outcome) == RegCallOutcome::Returned ? LightCall::ReturnedByFrame : LightCall::Waiting;
}

/// What a compact call answers, beside its instructions, when it has not begun because the host's poll is due.
inline constexpr size_t kCompactNotBegun = kCompactReturned - 1;

/// The rest of a call that began with no LightFrame (CompactCall) and that something must now see, in a LightFrame
/// that takes over its storage: from the instruction `pc`, or kCompactNotBegun for the poll that is due at its
/// entry, or kCompactReturned for a call that has returned and left something pending. `Untyped` for a call of an
/// untyped site, whose untyped values may own what the frame object's end must release.
template <bool Untyped = false>
[[gnu::noinline]] LightCall GoOnAsLightFrame(CodeUnit& code, const RegSite& site, const RegCode& callee,
                                             std::byte* storage, void* result, size_t pc)
{
    code.AdjustStackDepth(1);
    LightFrame call(code, *site.procedure, callee, result, site.statement, storage);
    RegOutcome outcome = RegOutcome::Waiting;
    if (pc == kCompactReturned) {
        call.EnterStatement(call.LastIndex());
        outcome = RegOutcome::Finished;
    } else {
        outcome = call.RunCounted([&] {
            return pc == kCompactNotBegun ? RunAfterStatementByNode(callee, call, 0)
                                          : GoOnCompactlyInFrame(callee, call, pc);
        });
    }
    return EndLightCall<Untyped>(code, call, outcome);
}

/// A light call whose code has `compactEntry`, or `untypedCompactEntry` with `Untyped`, which LightCallCodeAgain
/// allows: its storage is filled and its code begins in the compact loop with no LightFrame, which is made only when
/// the code goes on in Run, or the call must be seen. An untyped call that returns with values that own something
/// leaves them to the frame object's end. `InCompactLoop` for a call that the compact loop makes, as a recursion's are,
/// which writes the callee's loop into itself; elsewhere, as in Run, the callee's loop is a call of its own
/// (RunCompactly), for written into Run it would cost more than it saves.
template <bool ByReference, bool Untyped, bool InCompactLoop, class Frame>
[[gnu::always_inline]] inline LightCall CompactCall(CodeUnit& code, const RegSite& site, const RegCode& callee,
                                                    std::span<const RegArgument> arguments, const Registers& r,
                                                    void* result, const Frame& caller)
{
    // The compact loop makes typed calls alone, whose callees' slots hold no untyped value.
    static_assert(!InCompactLoop || !Untyped);
    std::byte* storage = nullptr;
    // Should memory run out, nothing has been done yet.
    if (callee.storageClass) storage = static_cast<std::byte*>(code.Frames().AllocFrameOfClass(callee.storageClass));
    if (!Untyped || callee.bareSlots)
        ZeroBareNumbers(callee, storage);
    else
        MakeListedSlots(callee, storage);
    PlaceArguments<ByReference, Untyped>(code, *site.procedure, storage, arguments, r, caller);
    size_t pc = kCompactNotBegun;
    // A poll that is due at the procedure's entry is taken after its first statement, in its LightFrame.
    if (!code.PollDue()) [[likely]] {
        pc = InCompactLoop ? CompactLoop<false, false>(callee, storage, nullptr, 0) : RunCompactly(callee, storage);
        if (pc == kCompactReturned && !code.HasPending() && (!Untyped || DropsPlainly(callee, storage))) [[likely]] {
            if (result) CopyLightResult<Untyped>(callee, storage, result);
            if (storage) FramePool::FreeFrame(storage);
            return LightCall::Returned;
        }
    }
    return GoOnAsLightFrame<Untyped>(code, site, callee, storage, result, pc);
}

/// Runs the call of the site as a LightFrame, when LightCallCode allows it (or LightCallCodeAgain, when the caller's
/// checks hold), with the arguments placed straight from the registers into the callee's slots (PlaceArguments) and
/// the result, if `result` is not null, written straight back. `Untyped` for a site whose arguments or result are
/// untyped, which then comes back as a VARIANT. A call whose code begins compactly, once the caller's checks hold,
/// is a CompactCall, `InCompactLoop` for one that the compact loop makes. `texts`, for a site that places texts, are
/// those that the call has joined for its Strings by value, which the callee's slots take over.
template <bool ByReference = false, bool Untyped = false, bool InCompactLoop = false, class Frame>
[[gnu::always_inline]] inline LightCall CallLight(CodeUnit& code, bool checked, const RegSite& site,
                                                  std::span<const RegArgument> arguments, const Registers& r,
                                                  void* result, const Frame& caller, std::span<Bstr> texts = {})
{
    static_assert(ByReference || !Untyped);
    KV_UserBlock& procedure = *site.procedure;
    if constexpr (Untyped) {
        if (site.copiesUntypedLocals &&
            !regvarcalls::MayPassLight(arguments, [&](RegPlace place) { return r.At(place); }))
            return LightCall::Refused;
    }
    const RegCode* found =
        checked ? LightCallCodeAgain<Untyped>(code, procedure) : CheckLightCall<Untyped>(code, procedure);
    if (!found) return LightCall::Refused;
    const RegCode& callee = *found;
    if (checked) {
        if (Untyped ? callee.untypedCompactEntry : callee.compactEntry)
            return CompactCall<ByReference, Untyped, InCompactLoop>(code, site, callee, arguments, r, result, caller);
        code.AdjustStackDepth(1);
    }

    LightFrame call(code, procedure, callee, result, site.statement);
    PlaceArguments<ByReference, Untyped>(code, procedure, call.Storage(), arguments, r, caller);
    if (!texts.empty()) PlaceTexts(call.Storage(), arguments, texts);
    // The first statement, the header, begins the code.
    const RegOutcome outcome = call.RunCounted([&] {
        if (code.PollDue()) [[unlikely]]
            return RunAfterStatementByNode(callee, call, 0);
        return (Untyped ? callee.untypedCompactEntry : callee.compactEntry) ? RunCompactlyInFrame(callee, call, 0)
                                                                            : Run<false>(callee, call, 0, false);
    });
    // Something left pending, as a frame's end would find it, makes the caller wait.
    return EndLightCall<Untyped>(code, call, outcome);
}

/// Calls the procedure of the call site, with its arguments straight from the registers when they fit, else by the
/// operands' way, as the nodes call. `light` lets the call run without a frame object. `Untyped` for a site whose
/// arguments or result are untyped, which then go as addresses and come back in a VARIANT. False when the frame must
/// wait for the call.
template <bool Untyped = false, class Frame>
[[gnu::noinline]] bool CallFromRegisters(CodeUnit& code, Frame& frame, const RegCode& regCode, const RegInstr& in,
                                         const Registers& r, size_t pc, bool light)
{
    const RegSite& site = regCode.sites[in.n];
    frame.EnterStatement(regCode.statementOf[pc]);
    const size_t depth = code.Values().Count();
    const auto arguments = std::span(regCode.arguments).subspan(site.firstArgument, site.argumentCount);
    if (arguments.size() <= kMaxRegisterArguments && !site.byOperands) {
        double values[kMaxRegisterArguments];
        RegType types[kMaxRegisterArguments];
        for (size_t i = 0; i < arguments.size(); ++i) {
            const RegValue& argument = arguments[i].value;
            if (arguments[i].passing != RegPassing::Copy) {
                PassReference(frame, arguments[i], values[i], types[i]);
                continue;
            }
            if (Untyped && regvarcalls::IsVariantArgument(argument.type)) {
                const std::byte* data = r.At(argument.place);
                std::memcpy(&values[i], &data, sizeof data);
                types[i] = argument.type;
                continue;
            }
            types[i] = CopiedType(argument);
            std::memcpy(&values[i], r.At(argument.place), RegNumberSize(types[i]));
        }
        void* result = site.result == RegType::None ? nullptr : r.At(in.a);
        const RegCallOutcome outcome =
            Untyped ? RunUntypedFromRegisters(code, *site.procedure, {values, arguments.size()},
                                              {types, arguments.size()}, result)
                    : RunUserBlockFromRegisters(code, *site.procedure, {values, arguments.size()},
                                                {types, arguments.size()}, result, light);
        if (outcome == RegCallOutcome::Returned) return true;
        if (outcome == RegCallOutcome::Waiting) {
            frame.WaitForCall(static_cast<int>(pc), depth, false);
            return false;
        }
    }
    // The operands' way, where a Property Let's value goes first, as the nodes push it.
    if (site.result == RegType::Long)
        code.NewTempInt32(0);
    else if (site.result == RegType::Double)
        code.NewTempDouble(0);
    else if (site.result == RegType::Variant)
        code.NewTempDefault(KV_VARIANT);
    else if (site.result == RegType::HandedText)
        code.NewTempDefault(KV_STR);
    else if (site.result == RegType::Integer)
        code.NewTemp<VT_I2>(0);
    else if (site.result == RegType::Bool)
        code.NewTemp<VT_BOOL>(VARIANT_FALSE);
    else if (site.result == RegType::Currency)
        code.NewTemp<VT_CY>(CY{});
    else if (site.arrayResult.IsArray())
        code.NewTempDefault(site.arrayResult);
    bool refused = false;
    const auto push = [&](const RegArgument& argument) {
        if (Untyped && regvarcalls::IsVariantArgument(argument.value.type))
            regvarcalls::PushArgument(code, *site.procedure, static_cast<int>(&argument - arguments.data()),
                                      argument.passing == RegPassing::Forward
                                          ? reinterpret_cast<const std::byte*>(&ReferencedValue(frame, argument))
                                          : r.At(argument.value.place),
                                      argument.value.type);
        else if (argument.passing != RegPassing::Copy)
            code.PushValue(ReferencedValue(frame, argument));
        else if (argument.value.type == RegType::Double)
            code.NewTempDouble(r.Double(argument.value.place));
        else if (argument.value.type == RegType::Integer)
            code.NewTemp<VT_I2>(static_cast<int16_t>(r.Long(argument.value.place)));
        else if (argument.value.type == RegType::Bool)
            code.NewTemp<VT_BOOL>(ToVariantBool(r.Long(argument.value.place) != 0));
        else if (argument.value.type == RegType::Currency)
            code.NewTemp<VT_CY>(std::bit_cast<CY>(r.Double(argument.value.place)));
        else if (argument.value.type == RegType::HandedText)
            code.NewTempString(Bstr::Copy(*HeldTextAt(r.At(argument.value.place))));
        else if (argument.value.type == RegType::UntypedText)
            regvarcalls::PushArgument(code, *site.procedure, static_cast<int>(&argument - arguments.data()),
                                      r.At(argument.value.place), RegType::Variant);
        else if (argument.value.type == RegType::Pieces) {
            // A text that cannot be made has raised what the nodes raise, and the call is not made.
            Bstr text;
            if (!regtexts::IsTextless(regCode, frame.Storage(), argument.value.place)) {
                text = regtexts::JoinedText(regCode, frame.Storage(), r, argument.value.place);
                refused |= !text;
            }
            code.NewTempString(std::move(text));
        } else
            code.NewTempInt32(r.Long(argument.value.place));
    };
    const bool valueFirst = site.procedure->Kind() == ProcKind::Let && arguments.size() > 1;
    if (valueFirst) push(arguments.back());
    for (const RegArgument& argument : arguments.first(arguments.size() - valueFirst)) push(argument);
    // A temporary that could not be made has left the shortage pending, which the run loop reports.
    if (refused || code.HasPending() || !RunUserBlock(code, *site.procedure)) {
        frame.WaitForCall(static_cast<int>(pc), depth, true);
        return false;
    }
    TakeResult(code, site, in, r);
    return true;
}

/// A call whose operands are texts for Strings by value and numbers (RegSite::placesTexts): the texts are joined
/// where the nodes would push them, once the arguments before have been worked out, and go into the callee's slots as
/// a light call places its numbers; when the call cannot be light, it goes the operands' way, which joins them anew.
/// False when the frame must wait for the call.
template <class Frame>
[[gnu::noinline]] bool CallWithTexts(CodeUnit& code, Frame& frame, const RegCode& regCode, const RegInstr& in,
                                     const Registers& r, size_t pc)
{
    const RegSite& site = regCode.sites[in.n];
    const std::span<const RegArgument> arguments(regCode.arguments.data() + site.firstArgument, site.argumentCount);
    if (arguments.size() > kMaxRegisterArguments) return CallFromRegisters(code, frame, regCode, in, r, pc, false);
    Bstr texts[kMaxRegisterArguments];
    // The texts that calls have handed back go back to where the statement holds them, for the operands' way.
    const auto byOperands = [&] {
        for (size_t index = 0; index < arguments.size(); ++index)
            if (arguments[index].value.type == RegType::HandedText)
                *HeldTextAt(r.At(arguments[index].value.place)) = texts[index].Detach();
        return CallFromRegisters(code, frame, regCode, in, r, pc, false);
    };
    for (size_t index = 0; index < arguments.size(); ++index) {
        const RegValue& argument = arguments[index].value;
        if (argument.type == RegType::HandedText) {
            texts[index] = Bstr::Adopt(std::exchange(*HeldTextAt(r.At(argument.place)), nullptr));
            continue;
        }
        if (argument.type == RegType::UntypedText) {
            // Only a text is copied as it is; whatever else the local holds, the nodes convert.
            const VARIANT& local = *reinterpret_cast<const VARIANT*>(r.At(argument.place));
            if (local.vt != VT_BSTR || !local.bstrVal || !(texts[index] = Bstr::Copy(local.bstrVal))) [[unlikely]]
                return byOperands();
            continue;
        }
        if (argument.type != RegType::Pieces || regtexts::IsTextless(regCode, frame.Storage(), argument.place))
            continue;
        texts[index] = regtexts::JoinedText(regCode, frame.Storage(), r, argument.place);
        // Only memory can have run short, which the operands' way meets and reports as it does for the nodes.
        if (!texts[index]) [[unlikely]]
            return byOperands();
    }
    const size_t depth = code.Values().Count();
    void* result = site.result == RegType::None ? nullptr : r.At(in.a);
    switch (CallLight<true>(code, frame.LightCallsChecked(), site, arguments, r, result, frame,
                            std::span(texts, arguments.size()))) {
    case LightCall::Returned: frame.SetLightCallsChecked(); return true;
    case LightCall::ReturnedByFrame: return true;
    case LightCall::Waiting: frame.WaitForCall(static_cast<int>(pc), depth, false); return false;
    default: return byOperands();
    }
}

/// The Call instruction: as a LightFrame when it may, which leaves the frame at the call's statement only if something
/// must see it, else as CallFromRegisters calls. False when the frame must wait for the call. `InCompactLoop` for the
/// compact loop's calls.
template <bool ByReference = false, bool Untyped = false, bool InCompactLoop = false, class Frame>
[[gnu::always_inline]] inline bool CallProcedure(CodeUnit& code, Frame& frame, const RegCode& regCode,
                                                 const RegInstr& in, const Registers& r)
{
    const RegSite& site = regCode.sites[in.n];
    const size_t depth = code.Values().Count();
    void* result = site.result == RegType::None ? nullptr : r.At(in.a);
    const RegArgument* arguments = regCode.arguments.data() + site.firstArgument;
    // The instruction's index is wanted only when the call does not simply return.
    const auto pc = [&] { return static_cast<size_t>(&in - regCode.instructions.data()); };
    if (site.byOperands) [[unlikely]] {
        if (!Untyped && site.placesTexts) return CallWithTexts(code, frame, regCode, in, r, pc());
        return CallFromRegisters<Untyped>(code, frame, regCode, in, r, pc(), false);
    }
    switch (CallLight<ByReference, Untyped, InCompactLoop>(code, frame.LightCallsChecked(), site,
                                                           {arguments, site.argumentCount}, r, result, frame)) {
    case LightCall::Returned: frame.SetLightCallsChecked(); return true;
    case LightCall::ReturnedByFrame: return true;
    case LightCall::Waiting: frame.WaitForCall(static_cast<int>(pc()), depth, false); return false;
    default: return CallFromRegisters<Untyped>(code, frame, regCode, in, r, pc(), false);
    }
}

/// CallProcedure for a procedure with parameters by reference, out of the run loop.
template <class Frame>
[[gnu::noinline]] bool CallWithReferences(CodeUnit& code, Frame& frame, const RegCode& regCode, const RegInstr& in,
                                          const Registers& r)
{
    return CallProcedure<true>(code, frame, regCode, in, r);
}

/// CallProcedure for a site whose arguments or result are untyped, out of the run loop.
template <class Frame>
[[gnu::noinline]] bool CallUntyped(CodeUnit& code, Frame& frame, const RegCode& regCode, const RegInstr& in,
                                   const Registers& r)
{
    return CallProcedure<true, true>(code, frame, regCode, in, r);
}

/// Calls a member on the instance that FindInstance has left for it, as Call calls a procedure of a module, with the
/// instance current while the call begins, as the nodes make it. A light call whose frame object is made later pushes
/// the instance itself, beneath this push, so that it stays current when the call waits. False when the frame must
/// wait for the call.
template <class Frame>
[[gnu::noinline]] bool CallOnInstance(CodeUnit& code, Frame& frame, const RegCode& regCode, const RegInstr& in,
                                      const Registers& r, size_t pc)
{
    KV_Macroobject* instance;
    std::memcpy(&instance, r.At(regCode.sites[in.n].instance), sizeof instance);
    // The frame takes its instance when it begins; one that has to wait keeps it current itself. A push that fails
    // for want of memory has changed nothing.
    const size_t outer = code.MacroobjectDepth();
    code.PushMacroobject(instance);
    // The light calls that began before this push, the caller's among them, put theirs beneath it should they get
    // their frame objects meanwhile, which moves it up by as many.
    const LightFrame* older = code.LightFrames();
    const ScopeExit withdraw([&] { code.WithdrawMacroobject(outer + (older ? older->MadeUpToHere() : 0)); });
    if (in.x & kRegPlacesArguments) {
        // As a Call makes it, now that the instance is the current one.
        const RegSite& site = regCode.sites[in.n];
        const size_t depth = code.Values().Count();
        void* result = site.result == RegType::None ? nullptr : r.At(in.a);
        const std::span<const RegArgument> arguments(regCode.arguments.data() + site.firstArgument, site.argumentCount);
        const bool checked = frame.LightCallsChecked();
        switch (in.x & kRegBindsReferences ? CallLight<true>(code, checked, site, arguments, r, result, frame)
                                           : CallLight<false>(code, checked, site, arguments, r, result, frame)) {
        case LightCall::Returned: frame.SetLightCallsChecked(); return true;
        case LightCall::ReturnedByFrame: return true;
        case LightCall::Waiting: frame.WaitForCall(static_cast<int>(pc), depth, false); return false;
        default: return CallFromRegisters(code, frame, regCode, in, r, pc, false);
        }
    }
    return CallFromRegisters(code, frame, regCode, in, r, pc, in.x & kRegLightCall);
}
} // namespace
} // namespace kvb
