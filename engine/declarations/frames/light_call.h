// What a call from register code checks and does on its way into a LightFrame, kept inline so that the caller's run
// loop makes the whole call itself: the checks, the storage, the arguments in their slots and the result back.
#pragma once

#include "engine/codeunit/modules/macro_object.h"
#include "engine/core/regrun/reg_results.h"
#include "engine/core/regrun/reg_varcalls.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/numeric_values.h"
#include "engine/core/values/variant_value.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"

#include <cstring>

namespace kvb {

inline constexpr int kMaxCallDepth = 32766;
/// Each call that runs inside the step that made it takes room on the machine's stack, which CallsInSteps counts: a
/// frame's step takes this much, a light call, which is one run of register code, a fourth of it. Beyond the room of
/// 32 steps, one within the other, a call waits on the run stack, and the loop starts afresh with it.
inline constexpr int kStepRoom = 4;
inline constexpr int kLightCallRoom = 1;
inline constexpr int kMaxRoomInSteps = 32 * kStepRoom;

/// Whether nothing stands in the way of running the call inside the step that makes it, where it takes `room`. The
/// teardown of its locals stands in the way unless `teardownInStep`: the caller knows that what they tear down may
/// go at the step's end (untyped values, Strings bound by address alone).
[[gnu::always_inline]] inline bool MayRunInStep(CodeUnit& code, const KV_UserBlock& procedure, int room = kStepRoom,
                                                bool teardownInStep = false)
{
    const Activity activity = code.Exec().execactive;
    const RunStack& stack = code.GetRunStack();
    const KV_Userbody& body = *procedure.Body();
    return (activity == Activity::Step || activity == Activity::SliceStep) && !stack.IsEmpty() &&
           !stack.HasPendingPushes() && code.RunsPlainly() && code.CallsInSteps() + room <= kMaxRoomInSteps &&
           code.StackDepth() < kMaxCallDepth && (teardownInStep || !body.NeedsTeardown()) && !body.HasBreakpoints();
}

/// The register code of a call that may run now as a LightFrame, and so with its caller's instance and dialect: one
/// of a procedure of the current instance's module whose code allows it, while no evaluation is under way and no
/// statement has to be checked. Null otherwise. The call depth counts the call from here on.
/// `Untyped` for a call of an untyped site, which takes RegCode::untypedLightCalls.
template <bool Untyped = false>
[[gnu::always_inline]] inline const RegCode* LightCallCode(CodeUnit& code, const KV_UserBlock& procedure)
{
    const RegCode* regCode = procedure.GetRegCode();
    // Code that allows light calls tears down nothing but untyped values, which an untyped call's end looks at, and
    // String parameters by reference, which hold only the address that the call binds.
    if (!regCode || !(Untyped ? regCode->untypedLightCalls : regCode->lightCalls) ||
        !MayRunInStep(code, procedure, kLightCallRoom, true))
        return nullptr;
    const KV_Macroobject* instance = code.CurrentMacroobject();
    if (!instance || &instance->Macro() != &procedure.Macro() || code.Evaluation()) return nullptr;
    // As the call's frame would decide at its first step, one call deeper.
    code.AdjustStackDepth(1);
    if (code.UpdateStatementChecks()) [[unlikely]] {
        code.AdjustStackDepth(-1);
        return nullptr;
    }
    return regCode;
}

/// LightCallCode for a call from a frame whose LightCallsChecked is true: the caller's state has not changed since
/// LightCallCode last allowed a call from it, or allowed the caller itself, for nothing but register code has run
/// since. So only what may differ from one call to the next is looked at: the procedure called and its module, and
/// how deep the calls are. The run is as plain one call deeper, in the same module, as it was for the caller. Unlike
/// LightCallCode, it leaves the call out of the depth: that is for the LightFrame that the call makes, if any (one
/// whose code has `compactEntry` may run without).
template <bool Untyped = false>
[[gnu::always_inline]] inline const RegCode* LightCallCodeAgain(CodeUnit& code, const KV_UserBlock& procedure)
{
    const RegCode* regCode = procedure.GetRegCode();
    if (!regCode || !(Untyped ? regCode->untypedLightCalls : regCode->lightCalls) || procedure.Body()->HasBreakpoints())
        return nullptr;
    if (&code.CurrentMacroobject()->Macro() != &procedure.Macro()) return nullptr;
    if (code.CallsInSteps() + kLightCallRoom > kMaxRoomInSteps || code.StackDepth() >= kMaxCallDepth) return nullptr;
    return regCode;
}

/// Writes a register's number at the place of the number of a parameter by value of the narrow `type` (Integer,
/// Bool or Byte; NarrowParameterType), which the call has checked to fit: a Boolean as -1 or 0.
inline void PlaceNarrowNumber(std::byte* place, const void* registerNumber, RegType type)
{
    int32_t number;
    std::memcpy(&number, registerNumber, sizeof number);
    if (type == RegType::Byte) {
        *reinterpret_cast<uint8_t*>(place) = static_cast<uint8_t>(number);
        return;
    }
    const int16_t narrow = type == RegType::Bool ? ToVariantBool(number != 0) : static_cast<int16_t>(number);
    std::memcpy(place, &narrow, sizeof narrow);
}

/// Places a parameter's number, of `type`, at `target` in a light call's storage.
[[gnu::always_inline]] inline void PlaceRegisterNumber(std::byte* storage, RegPlace target, const std::byte* number,
                                                       RegType type)
{
    // Two copies of known sizes cost less than one of either size.
    if (RegNumberSize(type) == sizeof(double))
        std::memcpy(storage + target, number, sizeof(double));
    else
        std::memcpy(storage + target, number, sizeof(int32_t));
}

/// Gives the numbers of code with bare slots, which no parameter fills, their start at 0.
[[gnu::always_inline]] inline void ZeroBareNumbers(const RegCode& regCode, std::byte* storage)
{
    for (const RegPlace word : regCode.zeroedWords) *reinterpret_cast<int32_t*>(storage + word) = 0;
}

/// Hands the result of a light call whose code has returned in `storage` to `result`. The code hands back a result
/// whenever the procedure has one (RegCode::lightCalls). `Untyped` for a call of an untyped site: an untyped result
/// goes to the caller's VARIANT whatever it holds, as a frame object's end hands it over. A String's BSTR leaves its
/// value, which the call's end then releases empty.
template <bool Untyped = false>
[[gnu::always_inline]] inline void CopyLightResult(const RegCode& regCode, std::byte* storage, void* result)
{
    std::byte* number = storage + regCode.result.place;
    if (regCode.resultCopy == RegResultCopy::Word) [[likely]]
        std::memcpy(result, number, sizeof(int32_t));
    else if (regCode.resultCopy == RegResultCopy::Wide)
        std::memcpy(result, number, sizeof(double));
    else if (regCode.resultCopy == RegResultCopy::Short)
        *static_cast<int32_t*>(result) = *reinterpret_cast<const int16_t*>(number);
    else if (!Untyped && regCode.resultCopy == RegResultCopy::Text) [[unlikely]]
        TakeTextResult(*reinterpret_cast<KV_Value*>(number), result);
    else
        std::memcpy(result, number, Untyped ? sizeof(VARIANT) : sizeof(int32_t));
}

/// Makes the values of the slots that code whose slots are made here lists (RegCode::slotsMadeHere) in `storage`.
[[gnu::always_inline]] inline void MakeListedSlots(const RegCode& regCode, std::byte* storage)
{
    for (const RegValue& slot : regCode.madeSlots) {
        std::byte* place = storage + slot.place;
        switch (slot.type) {
        case RegType::Long: new (place) VarNumValue<VT_I4>(); break;
        case RegType::Double: new (place) VarNumValue<VT_R8>(); break;
        case RegType::Currency: new (place) VarNumValue<VT_CY>(); break;
        case RegType::Bool: new (place) VarNumValue<VT_BOOL>(); break;
        case RegType::Integer: new (place) VarNumValue<VT_I2>(); break;
        case RegType::Byte: new (place) VarNumValue<VT_UI1>(); break;
        case RegType::Variant: new (place) KV_VarVariantValue(); break;
        default: new (place + kByrefCopyOffset) KV_VarVariantValue(); break;
        }
    }
}

/// Whether the untyped values that a call of an untyped site would tear down (RegCode::variants) own nothing in
/// `storage`, so that its end may simply drop them.
[[gnu::always_inline]] inline bool DropsPlainly(const RegCode& regCode, const std::byte* storage)
{
    for (const uint32_t place : regCode.variants)
        if (!regvarcalls::OwnsNothing(*reinterpret_cast<const VARIANT*>(storage + place))) return false;
    return true;
}

[[gnu::always_inline]] inline LightFrame::LightFrame(CodeUnit& code, KV_UserBlock& procedure, const RegCode& regCode,
                                                     void* result, int callStatement, std::byte* storage)
    : code_(code), procedure_(procedure), regCode_(regCode), instance_(code.CurrentMacroobject()),
      instanceDepth_(code.MacroobjectDepth()), storage_(storage), result_(result), stackBase_(code.Values().Count()),
      callStatement_(callStatement), older_(std::exchange(code.LightFrames(), this))
{
}

[[gnu::always_inline]] inline LightFrame::LightFrame(CodeUnit& code, KV_UserBlock& procedure, const RegCode& regCode,
                                                     void* result, int callStatement)
    : code_(code), procedure_(procedure), regCode_(regCode), instance_(code.CurrentMacroobject()),
      instanceDepth_(code.MacroobjectDepth()), result_(result), stackBase_(code.Values().Count()),
      callStatement_(callStatement)
{
    if (regCode.storageClass) {
        try {
            storage_ = static_cast<std::byte*>(code.Frames().AllocFrameOfClass(regCode.storageClass));
        } catch (const std::bad_alloc&) {
            code.AdjustStackDepth(-1);
            throw;
        }
    }
    if (regCode.bareSlots) {
        ZeroBareNumbers(regCode, storage_);
    } else if (regCode.slotsMadeHere) {
        MakeListedSlots();
    } else if (procedure.FrameSize()) {
        MakeSlots();
    }
    older_ = std::exchange(code.LightFrames(), this);
}

[[gnu::always_inline]] inline void LightFrame::MakeListedSlots() { kvb::MakeListedSlots(regCode_, storage_); }

[[gnu::always_inline]] inline void LightFrame::Place(RegPlace target, const std::byte* number, RegType type)
{
    PlaceRegisterNumber(storage_, target, number, type);
}

[[gnu::always_inline]] inline bool LightFrame::DropsPlainly() const { return kvb::DropsPlainly(regCode_, storage_); }

template <class Body>
[[gnu::always_inline]] inline RegOutcome LightFrame::RunCounted(Body&& body)
{
    code_.CallsInSteps() += kLightCallRoom;
    RegOutcome outcome;
    try {
        outcome = body();
    } catch (const std::bad_alloc&) {
        code_.CallsInSteps() -= kLightCallRoom;
        LeaveUnwinding();
        throw;
    }
    code_.CallsInSteps() -= kLightCallRoom;
    return outcome;
}

template <bool Untyped>
[[gnu::always_inline]] inline bool LightFrame::Return()
{
    // A typed call's untyped locals that own something are the frame object's end to tear down.
    if (regCode_.lightEndWork) [[unlikely]] {
        if (!Untyped && regCode_.typedCallsDropVariants && !DropsPlainly()) return false;
    }
    code_.LightFrames() = older_;
    if (result_) CopyLightResult<Untyped>(regCode_, storage_, result_);
    if (regCode_.lightEndWork) [[unlikely]]
        ReleaseTexts();
    if (storage_) FramePool::FreeFrame(storage_);
    code_.AdjustStackDepth(-1);
    return true;
}

} // namespace kvb
