// The life of a call frame: entering a procedure, running its statements, and tearing the call down.
#include "engine/declarations/frames/user_block_help.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/statements/protected_block.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/regrun/reg_byref.h"
#include "engine/core/regrun/reg_results.h"
#include "engine/core/regrun/reg_varcalls.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/frames/light_call.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/frames/value_of.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type.h"

#include <cstring>

namespace kvb {
namespace {

/// The frame and its end marker.
constexpr size_t kEntriesPerCall = 2;

/// The stages of a frame after RunEntry::kStart.
constexpr int32_t kReady = 1;
constexpr int32_t kRunning = 2;

/// Ends the values of the procedure's locals and parameters in `storage`, as the end of a call tears them down.
void DestroyFrameValues(const KV_UserBlock& procedure, std::byte* storage)
{
    DestroyVars(procedure.Body()->Locals(), storage);
    DestroyVars(procedure.Parameters(), storage);
}

/// What ends a call once its frame is gone.
void EndCall(CodeUnit& code)
{
    code.AdjustStackDepth(-1);
    code.EndRun();
}

/// Lies under the frame of a call that does not end itself, so that the call ends only when its frame is gone.
class KV_EndUserBlock final : public KV_Help {
public:
    explicit KV_EndUserBlock(CodeUnit& code) : code_(code) {}

    bool Step(CodeUnit&, RunEntry&) override { return true; }

    void OnPopped() override
    {
        CodeUnit& code = code_;
        Destroy();
        EndCall(code);
    }

private:
    CodeUnit& code_;
};

class KV_OtherUserBlockHelp final : public KV_UserBlockHelp {
public:
    KV_OtherUserBlockHelp(CodeUnit& code, KV_UserBlock& procedure, bool popArguments)
        : KV_UserBlockHelp(code, procedure, popArguments)
    {
    }

    /// Ends the call itself, unless its teardown has started something that must run first: then a marker waits
    /// beneath that, as it would for any other call.
    void OnPopped() override
    {
        CodeUnit& code = Code();
        const bool ownsEnd = EndsItself();
        Destroy();
        if (!ownsEnd) return;
        if (code.GetRunStack().HasPendingPushes())
            code.PushPending(MakeFrame<KV_EndUserBlock>(code, code), RunEntry::kFinished);
        else
            EndCall(code);
    }
};

class KV_MainUserBlockHelp final : public KV_UserBlockHelp {
public:
    KV_MainUserBlockHelp(CodeUnit& code, KV_UserBlock& procedure)
        : KV_UserBlockHelp(code, procedure, true), previousMain_(code.SetMainFrame(this))
    {
    }

    /// The variables of a plain macro live for one run of its Main.
    ~KV_MainUserBlockHelp() override
    {
        Code().SetMainFrame(previousMain_);
        if (!Instance() || Procedure().Macro().Kind() != MacroKind::AutoUnload) return;
        DestroyLocals();
        Instance()->EndMain();
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == kReady) {
            entry.stage = kRunning;
            // In the outermost call of a run, the debugger may stop at the very first statement.
            if (code.GetRunStack().Count() == kEntriesPerCall) code.Exec().stepping = Stepping::FirstStatement;
        }
        return KV_UserBlockHelp::Step(code, entry);
    }

private:
    KV_UserBlockHelp* previousMain_;
};

class KV_InitializeUserBlockHelp final : public KV_UserBlockHelp {
public:
    KV_InitializeUserBlockHelp(CodeUnit& code, KV_UserBlock& procedure, KV_UserBlock* enterFirst)
        : KV_UserBlockHelp(code, procedure, true), enterFirst_(enterFirst)
    {
    }

    ~KV_InitializeUserBlockHelp() override
    {
        if (Instance()) Instance()->FinishInitialize(IsFinished());
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (std::exchange(entry.stage, kRunning) != kReady || !enterFirst_) return KV_UserBlockHelp::Step(code, entry);
        EnterUserBlock(code, *enterFirst_, code.CurrentMacroobject());
        return false;
    }

private:
    KV_UserBlock* enterFirst_;
};

KV_UserBlockHelp& MakeCallFrame(CodeUnit& code, KV_UserBlock& procedure, FrameMode mode, KV_UserBlock* enterFirst)
{
    switch (mode) {
    case FrameMode::Main: return MakeFrame<KV_MainUserBlockHelp>(code, code, procedure);
    case FrameMode::Initialize: return MakeFrame<KV_InitializeUserBlockHelp>(code, code, procedure, enterFirst);
    default: return MakeFrame<KV_OtherUserBlockHelp>(code, code, procedure, mode == FrameMode::Call);
    }
}

} // namespace

[[gnu::flatten]] KV_UserBlockHelp& EnterUserBlock(CodeUnit& code, KV_UserBlock& procedure, KV_Macroobject* instance,
                                                  FrameMode mode, KV_UserBlock* enterFirst)
{
    if (code.LightFrames()) [[unlikely]]
        MakeLightFramesFull(code);
    // Owned here until the run stack has them, in case memory runs out. A plain call whose locals need no teardown
    // ends itself when its frame goes, and so needs no marker.
    const bool endsItself =
        (mode == FrameMode::Call || mode == FrameMode::KeepArguments) && !procedure.Body()->NeedsTeardown();
    std::unique_ptr<KV_Help> endMarker(endsItself ? nullptr : &MakeFrame<KV_EndUserBlock>(code, code));
    std::unique_ptr<KV_UserBlockHelp> frame(&MakeCallFrame(code, procedure, mode, enterFirst));
    frame->Begin(instance);

    code.PushPending(*frame, kReady);
    KV_UserBlockHelp& entered = *frame.release();
    if (endMarker) code.PushPending(*endMarker.release(), RunEntry::kFinished);
    entered.endsItself_ = endsItself;
    if (code.AdjustStackDepth(1) > kMaxCallDepth) RaiseError(Error::Overflow);
    return entered;
}

namespace {

/// A call from register code may run inside its step too when its teardown is only that of untyped values.
[[gnu::noinline]] bool MayRunUntypedInStep(CodeUnit& code, const KV_UserBlock& procedure)
{
    return procedure.Body()->NeedsTeardown() && regvarcalls::TearsDownVariantsOnly(procedure) &&
           MayRunInStep(code, procedure, kStepRoom, true);
}

} // namespace

namespace {

/// Runs a frame that has begun, as part of the step that has made it, as far as it goes without waiting; what is
/// left of it then waits on the run stack. False when it waits, or when it has left something to be done first.
[[gnu::always_inline]] inline bool RunBegunFrame(CodeUnit& code, std::unique_ptr<KV_UserBlockHelp> made)
{
    // The frame is the step's until it has to wait, when the run stack takes it over.
    RunStack::StepRoom room(code.GetRunStack());
    KV_UserBlockHelp& frame = *made.release();
    code.AdjustStackDepth(1);

    RunEntry entry{&frame, kReady};
    bool finished;
    code.CallsInSteps() += kStepRoom;
    try {
        finished = frame.Step(code, entry);
    } catch (const std::bad_alloc&) {
        code.CallsInSteps() -= kStepRoom;
        room.PushPending(entry);
        throw;
    }
    code.CallsInSteps() -= kStepRoom;
    if (!finished) {
        room.PushPending(entry);
        return false;
    }
    // As the run loop would pop it. Teardown may start work that must run before the caller goes on.
    frame.OnPopped();
    return !code.GetRunStack().HasPendingPushes() && !code.HasPending();
}

} // namespace

bool RunUserBlock(CodeUnit& code, KV_UserBlock& procedure)
{
    if (code.LightFrames()) [[unlikely]]
        MakeLightFramesFull(code);
    code.BeginRun(true);
    if (!MayRunInStep(code, procedure, kStepRoom, procedure.Body()->ReleasesOnlyStrings())) {
        EnterUserBlock(code, procedure, code.CurrentMacroobject());
        return false;
    }

    std::unique_ptr<KV_UserBlockHelp> made(&MakeCallFrame(code, procedure, FrameMode::Call, nullptr));
    made->Begin(code.CurrentMacroobject());
    made->endsItself_ = true;
    return RunBegunFrame(code, std::move(made));
}

namespace {

/// Places the numbers of the registers in the parameters' slots, of the types of those slots, and gives the other
/// slots their empty values; with `Untyped`, untyped arguments as well.
template <bool Untyped = false>
[[gnu::always_inline]] inline void BindRegisterSlots(CodeUnit& code, const KV_UserBlock& procedure, std::byte* storage,
                                                     std::span<const double> registers, std::span<const RegType> types)
{
    const std::span<const FrameSlot> slots = procedure.FrameSlots();
    const size_t count = registers.size();
    for (size_t index = 0; index < count; ++index) {
        std::byte* data = storage + slots[index].offset;
        if (Untyped && regvarcalls::IsVariantArgument(types[index])) {
            regvarcalls::BindArgument(code, *slots[index].variable, data, registers[index], types[index]);
        } else if (types[index] == RegType::Currency) {
            CY count;
            std::memcpy(&count, &registers[index], sizeof count);
            new (data) VarNumValue<VT_CY>(count);
        } else if (const RegType narrow = NarrowParameterType(*slots[index].variable); narrow != RegType::None) {
            slots[index].variable->ConstructStorage(code, data);
            PlaceNarrowNumber(data + NarrowNumberOffset(narrow), &registers[index], narrow);
        } else if (slots[index].numberType == VT_EMPTY) {
            BindRegisterReference(data, registers[index], types[index]);
        } else if (types[index] == RegType::Double) {
            new (data) VarNumValue<VT_R8>(registers[index]);
        } else {
            int32_t number;
            std::memcpy(&number, &registers[index], sizeof number);
            new (data) VarNumValue<VT_I4>(number);
        }
    }
    for (size_t index = count; index < slots.size(); ++index) {
        const FrameSlot& slot = slots[index];
        std::byte* data = storage + slot.offset;
        if (slot.numberType == VT_I4)
            new (data) VarNumValue<VT_I4>();
        else if (slot.numberType == VT_R8)
            new (data) VarNumValue<VT_R8>();
        else
            slot.variable->ConstructStorage(code, data);
    }
    if (procedure.Body()->NeedsInit()) ConstructVars(code, procedure.Body()->Locals(), storage);
}

/// Runs a call in its storage alone, as part of the step that makes it. What is left of it when it has to wait goes on
/// the run stack in its frame object, as RunBegunFrame leaves a frame.
RegCallOutcome RunLightCall(CodeUnit& code, KV_UserBlock& procedure, const RegCode& regCode,
                            std::span<const double> arguments, std::span<const RegType> types, void* result)
{
    LightFrame call(code, procedure, regCode, result, -1);
    const std::span<const FrameSlot> slots = procedure.FrameSlots();
    for (size_t index = 0; index < arguments.size(); ++index) {
        // A Currency's slot is a value of its own, made with the frame, which the count is placed in; so is a narrow
        // number's.
        std::byte* data = call.Storage() + slots[index].offset;
        if (const RegType narrow = NarrowParameterType(*slots[index].variable); narrow != RegType::None)
            PlaceNarrowNumber(data + NarrowNumberOffset(narrow), &arguments[index], narrow);
        else if (slots[index].numberType == VT_EMPTY && types[index] != RegType::Currency)
            BindRegisterReference(data, arguments[index], types[index]);
        else
            call.Place(static_cast<RegPlace>(slots[index].offset + RegNumberOffset(types[index])),
                       reinterpret_cast<const std::byte*>(&arguments[index]), types[index]);
    }

    const RegOutcome outcome = call.RunCounted([&] { return RunRegCode(regCode, call); });
    // Something left pending, as a frame's end would find it, makes the caller wait.
    if (outcome == RegOutcome::Finished && !call.Made() && !code.HasPending() && call.Return())
        return RegCallOutcome::Returned;

    return call.End(outcome);
}

} // namespace

void LightFrame::MakeSlots()
{
    try {
        if (!procedure_.FrameHoldsOnlyNumbers()) std::memset(storage_, 0, procedure_.FrameSize());
        InitFrameSlots(code_, procedure_.FrameSlots(), storage_);
        if (procedure_.Body()->NeedsInit()) ConstructVars(code_, procedure_.Body()->Locals(), storage_);
    } catch (const std::bad_alloc&) {
        if (storage_) FramePool::FreeFrame(storage_);
        code_.AdjustStackDepth(-1);
        throw;
    }
}

KV_UserBlockHelp& LightFrame::Full()
{
    if (!full_) MakeLightFramesFull(code_);
    return *full_;
}

void MakeLightFramesFull(CodeUnit& code)
{
    LightFrame* newest = code.LightFrames();
    if (!newest) return;
    newest->MakeFullWithOlder();
    code.LightFrames() = nullptr;
}

size_t LightFrame::MakeFullWithOlder()
{
    size_t older = 0;
    if (older_) {
        older = older_->MakeFullWithOlder();
        older_ = nullptr;
    }
    // The caller's frame object, made just now or there before, is the current one.
    if (KV_UserBlockHelp* caller = code_.CurrentFrame(); caller && callStatement_ >= 0)
        caller->EnterStatement(callStatement_);
    MakeFull(older);
    return older + 1;
}

void LightFrame::MakeFull(size_t older)
{
    // The frame's push onto the run stack, should it have to wait, must not fail, nor its instance's.
    room_.emplace(code_.GetRunStack());
    code_.MakeRoomForMacroobject();
    if (regCode_.bareSlots) {
        for (const FrameSlot& slot : procedure_.FrameSlots()) {
            std::byte* data = storage_ + slot.offset;
            // A parameter by reference has been bound by the call.
            if (slot.numberType == VT_EMPTY) continue;
            if (slot.numberType == VT_R8) {
                double number;
                std::memcpy(&number, data + RegNumberOffset(RegType::Double), sizeof number);
                new (data) VarNumValue<VT_R8>(number);
            } else {
                int32_t number;
                std::memcpy(&number, data + RegNumberOffset(RegType::Long), sizeof number);
                new (data) VarNumValue<VT_I4>(number);
            }
        }
    }
    KV_UserBlockHelp& frame = MakeFrame<KV_OtherUserBlockHelp>(code_, code_, procedure_, false);
    frame.stackBase_ = stackBase_;
    frame.argumentsInRegisters_ = true;
    frame.registerResult_ = result_;
    frame.regCode_ = &regCode_;
    frame.storage_ = storage_;
    frame.ownsLocals_ = procedure_.FrameSize() != 0;
    // The instance the call began with, which its caller holds current at least while the call began. The frame
    // holds it as well, and keeps it current as a frame that began with the call would have pushed it: beneath the
    // pushes made since, of calls on instances deeper down, and of older frames made in this pass.
    frame.instance_ = instance_;
    frame.holdsInstance_ = frame.instance_->AcquireExec();
    code_.InsertMacroobject(instanceDepth_ + older, instance_);
    frame.instancePushed_ = true;
    frame.endsItself_ = true;
    frame.current_ = current_;
    frame.next_ = next_;
    full_ = &frame;
    madeUpToHere_ = older + 1;
}

RegCallOutcome LightFrame::End(RegOutcome outcome)
{
    KV_UserBlockHelp* frame;
    try {
        frame = &Full();
    } catch (const std::bad_alloc&) {
        Leave(kReady);
        throw;
    }
    if (outcome != RegOutcome::Finished) {
        Leave(kReady);
        return RegCallOutcome::Waiting;
    }
    frame->finished_ = true;
    if (code_.HasPending()) {
        Leave(RunEntry::kFinished);
        return RegCallOutcome::Waiting;
    }
    // As the run loop would pop it. Teardown may start work that must run before the caller goes on.
    frame->OnPopped();
    const bool goesOn = !code_.GetRunStack().HasPendingPushes() && !code_.HasPending();
    return goesOn ? RegCallOutcome::Returned : RegCallOutcome::Waiting;
}

void LightFrame::ClearError()
{
    if (full_) return full_->ClearError();
    if (Errorstate& error = code_.CurrentError(); error.code != 0) error.Clear();
}

void LightFrame::LeaveUnwinding() { Leave(kReady); }

void LightFrame::Leave(int32_t stage)
{
    if (full_) return room_->PushPending({full_, stage});
    code_.LightFrames() = older_;
    ReleaseTexts();
    if (regCode_.variantTeardown && procedure_.Body()->NeedsTeardown())
        ReleaseVariants();
    else
        for (const uint32_t place : regCode_.variants) VariantClear(reinterpret_cast<VARIANT*>(storage_ + place));
    if (storage_) FramePool::FreeFrame(storage_);
    code_.AdjustStackDepth(-1);
}

void LightFrame::ReleaseTexts()
{
    // As DestroyVars releases them: a local record lets go of its Strings first, and its value ends after.
    for (KV_Var* local : regCode_.textLocals) local->ReleaseStorage(storage_ + local->StorageOffset());
    for (KV_Var* local : regCode_.textLocals) local->DestroyStorage(storage_ + local->StorageOffset());
}

void LightFrame::ReleaseVariants() { DestroyFrameValues(procedure_, storage_); }

RegCallOutcome RunUserBlockFromRegisters(CodeUnit& code, KV_UserBlock& procedure, std::span<const double> arguments,
                                         std::span<const RegType> types, void* result, bool light)
{
    if (!code.IsRunActive()) [[unlikely]]
        code.BeginRun(true);
    if (!MayRunInStep(code, procedure)) return RegCallOutcome::Refused;
    if (const RegCode* regCode = light ? LightCallCode(code, procedure) : nullptr)
        return RunLightCall(code, procedure, *regCode, arguments, types, result);
    if (code.LightFrames()) [[unlikely]]
        MakeLightFramesFull(code);

    std::unique_ptr<KV_UserBlockHelp> made(&MakeCallFrame(code, procedure, FrameMode::KeepArguments, nullptr));
    made->argumentsInRegisters_ = true;
    made->registerResult_ = result;
    made->Begin(code.CurrentMacroobject(), arguments, types);
    made->endsItself_ = true;
    return RunBegunFrame(code, std::move(made)) ? RegCallOutcome::Returned : RegCallOutcome::Waiting;
}

RegCallOutcome RunUntypedFromRegisters(CodeUnit& code, KV_UserBlock& procedure, std::span<const double> arguments,
                                       std::span<const RegType> types, void* result)
{
    if (!code.IsRunActive()) [[unlikely]]
        code.BeginRun(true);
    if (!MayRunInStep(code, procedure) && !MayRunUntypedInStep(code, procedure)) return RegCallOutcome::Refused;
    if (code.LightFrames()) [[unlikely]]
        MakeLightFramesFull(code);

    std::unique_ptr<KV_UserBlockHelp> made(&MakeCallFrame(code, procedure, FrameMode::KeepArguments, nullptr));
    made->argumentsInRegisters_ = true;
    made->registerResult_ = result;
    made->Begin(code.CurrentMacroobject(), arguments, types);
    made->endsItself_ = true;
    return RunBegunFrame(code, std::move(made)) ? RegCallOutcome::Returned : RegCallOutcome::Waiting;
}

KV_UserBlockHelp::KV_UserBlockHelp(CodeUnit& code, KV_UserBlock& procedure, bool popArguments)
    : code_(code), procedure_(procedure), statements_(procedure.Body()->Statements().Items()),
      previous_(code.SetCurrentFrame(this)), stackBase_(code.Values().Count()), savedDialect_(code.GetDialect()),
      popArguments_(popArguments)
{
    const KV_Macro& module = procedure.Macro();
    noStop_ = module.settings.hidden || module.Project().IsHidden();
    code.SetLanguage(module.Language());
}

void KV_UserBlockHelp::Begin(KV_Macroobject* instance, std::span<const double> registers,
                             std::span<const RegType> types)
{
    KV_Macro& module = procedure_.Macro();
    instance_ = instance && &instance->Macro() == &module ? instance : code_.GetMacroobjectFor(module);
    // Nothing may fail between acquiring the instance and making it the current one.
    code_.MakeRoomForMacroobject();
    holdsInstance_ = instance_->AcquireExec();

    // The second form's temporaries follow the locals in the same block.
    regCode_ = procedure_.PrepareRegCode(code_);
    const size_t temps = regCode_ ? regCode_->tempBase + regCode_->tempSize - procedure_.FrameSize() : 0;
    if (const size_t size = procedure_.FrameSize()) {
        storage_ = static_cast<std::byte*>(code_.Frames().AllocFrame(size + temps));
        if (!procedure_.FrameHoldsOnlyNumbers()) std::memset(storage_, 0, size);
        ownsLocals_ = true;
        argumentsInRegisters_ ? BindRegisters(registers, types) : BindArguments();
        // What a parameter by reference points to may be beyond the register code when the nodes have bound it.
        if (regCode_ && !argumentsInRegisters_ && !ReferencesFit(*regCode_, storage_)) regCode_ = nullptr;
    } else if (temps) {
        storage_ = static_cast<std::byte*>(code_.Frames().AllocFrame(temps));
    }
    code_.PushMacroobject(instance_);
    instancePushed_ = true;
}

namespace {

/// Places a number slot's value, with the argument's number when that is of the slot's type.
template <VARTYPE Type>
[[gnu::always_inline]] inline bool PlaceNumber(std::byte* place, const KV_Value* argument)
{
    const bool matches = argument && argument->NumberType() == Type;
    new (place) VarNumValue<Type>(matches ? argument->Number<Type>() : NumberOf<Type>{});
    return matches;
}

} // namespace

void KV_UserBlockHelp::BindArguments()
{
    const VarList& parameters = procedure_.Parameters();
    const std::span<const FrameSlot> slots = procedure_.FrameSlots();
    const int count = parameters.Count();
    const size_t firstArgument = stackBase_ - count;
    // The value that is assigned to a property is pushed first, but declared last.
    const bool isSetter = procedure_.Kind() == ProcKind::Let || procedure_.Kind() == ProcKind::Set;
    const auto argumentOf = [&](int parameter) -> KV_Value& {
        return code_.Values().At(firstArgument + (isSetter ? (parameter + 1) % count : parameter));
    };

    // Every slot is placed before any argument is converted, which may run code that sees the frame. The slots of
    // the parameters come first, in their order, and a ByVal number takes its argument as it is placed.
    const auto place = [&](const FrameSlot& slot, const KV_Value* argument) {
        std::byte* data = storage_ + slot.offset;
        if (slot.numberType == VT_I4) return PlaceNumber<VT_I4>(data, argument);
        if (slot.numberType == VT_R8) return PlaceNumber<VT_R8>(data, argument);
        slot.variable->ConstructStorage(code_, data);
        return false;
    };
    uint32_t unbound = 0;
    constexpr int kTrackedParameters = 32;
    for (int index = 0; index < count; ++index)
        if (!place(slots[index], &argumentOf(index))) unbound |= index < kTrackedParameters ? 1u << index : 0u;
    for (size_t index = count; index < slots.size(); ++index) place(slots[index], nullptr);

    for (int pushed = 0; (unbound != 0 || count > kTrackedParameters) && pushed < count; ++pushed) {
        const int position = isSetter ? (pushed + count - 1) % count : pushed;
        if (position < kTrackedParameters && !(unbound & (1u << position))) continue;
        KV_Var& parameter = *parameters[position];
        parameter.BindArgument(code_, storage_ + parameter.StorageOffset(), argumentOf(position));
    }
    if (procedure_.Body()->NeedsInit()) ConstructVars(code_, procedure_.Body()->Locals(), storage_);
}

void KV_UserBlockHelp::BindRegisters(std::span<const double> registers, std::span<const RegType> types)
{
    BindRegisterSlots<true>(code_, procedure_, storage_, registers, types);
}

void KV_UserBlockHelp::DestroyLocals()
{
    while (innermostTry_) PopRecord();
    dialog_.reset();
    withDepth_ = 0;
    code_.PopValuesTo(stackBase_);
    if (!std::exchange(ownsLocals_, false)) return;

    if (KV_Var* result = procedure_.GetResultVar(); result && argumentsInRegisters_) {
        KV_Value& value = ValueToReplace(*result, code_);
        if (registerResult_ && value.NumberType() == VT_R8)
            *static_cast<double*>(registerResult_) = value.Number<VT_R8>();
        else if (registerResult_ && value.NumberType() == VT_I4)
            *static_cast<int32_t*>(registerResult_) = value.Number<VT_I4>();
        else if (registerResult_ && value.NumberType() == VT_I2)
            *static_cast<int32_t*>(registerResult_) = value.Number<VT_I2>();
        else if (registerResult_ && value.NumberType() == VT_BOOL)
            *static_cast<int32_t*>(registerResult_) = value.Number<VT_BOOL>();
        else if (registerResult_ && value.NumberType() == VT_CY)
            std::memcpy(registerResult_, &value.Number<VT_CY>(), sizeof(CY));
        else if (registerResult_ && finished_ && NormalizeTypeMask(result->GetTypeMask()) == KV_VARIANT)
            regvarcalls::TakeResult(value, registerResult_);
        else if (registerResult_ && finished_ && NormalizeTypeMask(result->GetTypeMask()) == KV_STR)
            TakeTextResult(value, registerResult_);
    } else if (result) {
        const size_t resultSlot = stackBase_ - procedure_.Parameters().Count() - 1;
        KV_Value& value = ValueToReplace(*result, code_);
        KV_Value& slot = code_.Values().At(resultSlot);
        if (!value.TryCopyNumberTo(slot)) value.CopyTo(slot);
    }
    if (procedure_.Body()->NeedsTeardown()) DestroyFrameValues(procedure_, storage_);
}

KV_UserBlockHelp::~KV_UserBlockHelp()
{
    while (innermostTry_) PopRecord();
    if (instancePushed_) code_.PopMacroobject();
    DestroyLocals();
    if (storage_) FramePool::FreeFrame(std::exchange(storage_, nullptr));

    if (argumentsInRegisters_ && finished_ && previous_) previous_->callReturned_ = true;
    code_.SetCurrentFrame(previous_);
    if (popArguments_) code_.PopValues(procedure_.Parameters().Count());
    // This may end the module, and the procedure with it.
    if (holdsInstance_) instance_->ReleaseExec();
    code_.SetLanguage(savedDialect_);
}

[[gnu::always_inline]] inline bool KV_UserBlockHelp::RunStatements()
{
    CodeUnit& code = code_;
    // The header and End lines are passed by, unless a breakpoint or a comment stands in their place.
    const int last = LastIndex();
    if (next_ == 0 && statements_[0] == procedure_.QuietHeader()) next_ = 1;
    const int end = statements_[last] == procedure_.QuietEnd() ? last : last + 1;
    while (next_ < end) {
        current_ = next_++;
        if (!statements_[current_]->Execute(code)) return false;
        if (code.PollDue()) [[unlikely]]
            return false;
    }
    if (next_ == last) current_ = next_++;
    return true;
}

bool KV_UserBlockHelp::RunStatementsChecked()
{
    while (next_ <= LastIndex()) {
        current_ = next_++;
        KV_Stmt& statement = StatementAt(current_);
        const StepVerdict answer = code_.StepCheck(&statement);
        if (answer == StepVerdict::Stop) {
            int stop = current_;
            while (StatementAt(stop).IsNop()) ++stop; // the End line is never a no-op
            GotoStatement(stop);
            return false;
        }
        if (answer == StepVerdict::Run && !statement.Execute(code_)) return false;
        if (code_.PollDue()) return false;
        // Once nothing is left to watch, as after the first statement of a run, the rest runs unchecked.
        if (!code_.UpdateStatementChecks()) return RunUnchecked();
    }
    return true;
}

bool KV_UserBlockHelp::RunUnchecked()
{
    if (!regCode_ || procedure_.Body()->HasBreakpoints()) return RunStatements();
    switch (RunRegCode(*regCode_, *this, false)) {
    case RegOutcome::Finished: return true;
    case RegOutcome::Waiting: return false;
    default: return RunStatements();
    }
}

bool KV_UserBlockHelp::Step(CodeUnit& code, RunEntry& entry)
{
    const bool checks = code.UpdateStatementChecks();
    if (regCode_) {
        // A call that the register code waits for has its statement finished even while the run is watched.
        const bool watched = checks || procedure_.Body()->HasBreakpoints();
        if (!watched || waitingCall_ >= 0) {
            switch (RunRegCode(*regCode_, *this, watched)) {
            case RegOutcome::Finished: return FinishBody(code, entry);
            case RegOutcome::Waiting: return false;
            case RegOutcome::HandedOver: break;
            }
        }
    }
    if (!(checks ? RunStatementsChecked() : RunStatements())) return false;
    return FinishBody(code, entry);
}

bool KV_UserBlockHelp::FinishBody(CodeUnit& code, RunEntry& entry)
{
    finished_ = true;
    entry.stage = RunEntry::kFinished;
    return !code.HasPending();
}

int KV_UserBlockHelp::GetCurrentLine() const { return procedure_.GetLineOf(current_); }

void KV_UserBlockHelp::WriteSource(TextBuffer& out) const { procedure_.WriteLocation(out, current_, false); }

void KV_UserBlockHelp::Dump(DumpWriter& writer) const
{
    writer.AddressField(L"this", this);
    writer.AddressField(L"Macroobject", instance_);
    DumpArguments(writer);
    WriteSource(writer.Field(L"*line"));
}

void KV_UserBlockHelp::DumpArguments(DumpWriter& writer) const
{
    // The header, as the procedure writes it without its arguments.
    procedure_.DumpArguments(writer, code_, 0, 0);
    const VarList& parameters = procedure_.Parameters();
    const int count = parameters.Count();
    const size_t first = stackBase_ - count;
    // The value that is assigned to a property is pushed first, but declared last.
    const bool isSetter = procedure_.Kind() == ProcKind::Let || procedure_.Kind() == ProcKind::Set;
    for (int index = 0; index < count; ++index) {
        KV_Var& parameter = *parameters[index];
        std::byte* slot = storage_ ? storage_ + parameter.StorageOffset() : nullptr;
        KV_Value* argument = nullptr;
        // The nodes leave the arguments on the value stack as they were passed. Those that came from registers lie in
        // the frame only: what a parameter by reference points to, or the parameter's own value.
        if (const size_t pushed = first + (isSetter ? (index + 1) % count : index); !argumentsInRegisters_)
            argument = pushed < code_.Values().Count() ? &code_.Values().At(pushed) : nullptr;
        else if (slot && parameter.GetSlotAccess() == SlotAccess::FramePointer)
            argument = ReferenceInSlot(slot);
        else if (slot && parameter.GetSlotAccess() == SlotAccess::FrameValue)
            argument = reinterpret_cast<KV_Value*>(slot);
        if (!argument) continue;
        DumpWriter section(writer, L"Arg");
        section.Field(L"name", parameter.GetName());
        argument->Dump(section);
    }
}

} // namespace kvb
