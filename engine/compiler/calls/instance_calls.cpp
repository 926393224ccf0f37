// Calls by name on the code unit's own instances, which bypass IDispatch and so stay on the run stack.
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/calls/call_steps.h"
#include "engine/compiler/calls/member_frame.h"
#include "engine/core/arrays/elements.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

#include <algorithm>

namespace kvb {
namespace {

bool UseInstanceVariable(CodeUnit& code, KV_Macroobject& instance, KV_Var& variable, AssignKind use)
{
    if (use == AssignKind::Call) return true;
    if (IsStore(use) && variable.GetStorageKind() == StorageKind::Constant) return Fail(Error::CannotAssignToConstant);

    code.PushMacroobject(&instance);
    ScopeExit leave([&] { code.PopMacroobject(); });
    KV_Value& value = variable.GetValue(code, IsStore(use));
    if (IsStore(use)) {
        value.CompoundAssign(code, code.TopValue(), use);
        code.PopValue();
    } else {
        value.CopyTo(code.NewTempUntyped());
    }
    return Done(code);
}

/// The procedure that serves the use; null when there is none that others may call.
KV_UserBlock* ChooseProcedure(KV_Block& named, AssignKind use)
{
    KV_Block* chosen = IsStore(use) ? FindSetter(named, use) : named.FindVariantForUse(use);
    return chosen && chosen->IsPublic() ? chosen->AsUserBlock() : nullptr;
}

class KV_UserBlockMacrodispOpHelp final : public MemberCallFrame {
public:
    KV_UserBlockMacrodispOpHelp(const KV_& node, const MemberCall& call, ComPtr<IDispatch> object,
                                KV_Macroobject& instance, KV_UserBlock& procedure)
        : MemberCallFrame(node, call), object_(std::move(object)), instance_(instance), procedure_(procedure),
          getter_(procedure.FindVariant(ProcKind::Get)), fixedCount_(procedure.GetListedArgCount())
    {
        hasParamArray_ = fixedCount_ > 0 && procedure.GetArgKind(fixedCount_ - 1) == ArgKind::ParamArray;
        if (hasParamArray_) --fixedCount_;
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        switch (phase_) {
        case Phase::Bind:
            if (!Bind() || !PushSlotOrValue(code)) return false;
            Enter(Phase::FixedArguments, entry);
            [[fallthrough]];
        case Phase::FixedArguments:
            if (!RunArguments(slots_, code, entry, [&](int position) { FitToParameter(code, procedure_, position); }))
                return false;
            if (hasParamArray_) code.NewTempDefault(KV_VARIANT.WithDims(1));
            Enter(Phase::FurtherArguments, entry);
            [[fallthrough]];
        case Phase::FurtherArguments:
            if (hasParamArray_ && !GatherParamArray(code, entry)) return false;
            Enter(Phase::Call, entry);
            if (IsCompound(call_.use)) {
                PushGetterOperands(code, *getter_, procedure_.GetListedArgCount());
                EnterUserBlock(code, *getter_, &instance_);
                return false;
            }
            [[fallthrough]];
        case Phase::Call:
            if (IsCompound(call_.use)) CombineIntoSource(code, procedure_.GetListedArgCount(), call_.use);
            Enter(Phase::Result, entry);
            if (!code.StopRequested()) EnterUserBlock(code, procedure_, &instance_);
            return false;
        case Phase::Result: break;
        }
        return UseResult(code, entry);
    }

private:
    /// The entry's stage counts within the phase.
    enum class Phase { Bind, FixedArguments, FurtherArguments, Call, Result };

    void Enter(Phase phase, RunEntry& entry)
    {
        phase_ = phase;
        entry.stage = RunEntry::kStart;
    }

    /// Whether arguments that the procedure has no parameters for may be indexes into its result.
    bool MayIndexResult() const
    {
        const TypeMask type = procedure_.GetTypeMask();
        return fixedCount_ == 0 && call_.use == AssignKind::Read &&
               (type.IsArray() || type.IsLateBound() || type.IsNet());
    }

    /// Puts each argument into the slot of its parameter. False after raising.
    bool Bind()
    {
        const std::span<KV_* const> named = call_.NamedArguments();
        const std::span<KV_* const> positional = call_.arguments.Items().first(call_.arguments.Count() - named.size());
        if (!named.empty() && (hasParamArray_ || procedure_.IsPropertySetter()))
            return Fail(Error::AutomationNoSuchNamedParameter);

        const size_t taken = std::min<size_t>(positional.size(), fixedCount_);
        further_ = positional.subspan(taken);
        if (named.empty() ? !further_.empty() && !hasParamArray_ && !MayIndexResult() : taken == size_t(fixedCount_))
            return Fail(Error::AutomationWrongParameterCount);

        slots_.assign(positional.begin(), positional.begin() + taken);
        slots_.resize(fixedCount_);
        for (KV_* argument : named) {
            const int position = procedure_.FindArg(argument->GetName());
            if (position < 0 || slots_[position]) return Fail(Error::AutomationNoSuchNamedParameter);
            slots_[position] = argument;
        }
        for (int position = 0; position < fixedCount_; ++position) {
            if (slots_[position]) continue;
            if (procedure_.GetArgKind(position) == ArgKind::Required)
                return Fail(Error::AutomationNoSuchNamedParameter);
            KV_* fallback = procedure_.GetArgDefault(position);
            slots_[position] = fallback ? fallback : &missing_;
        }
        return true;
    }

    bool PushSlotOrValue(CodeUnit& code) const
    {
        if (procedure_.HasResult()) {
            code.NewTempUntyped();
        } else if (IsCompound(call_.use)) {
            if (!getter_) return Fail(Error::AutomationNoSuchMember);
            PrepareCompoundSource(code, getter_->GetTypeMask(), call_.use);
        } else if (IsStore(call_.use)) {
            code.CopyTopByValue();
            FitToParameter(code, procedure_, procedure_.GetArgCount() - 1);
        }
        return !code.StopRequested();
    }

    bool GatherParamArray(CodeUnit& code, RunEntry& entry) const
    {
        if (!RunEach(further_, code, entry)) return false;
        const size_t count = further_.size();
        const ArrayRef array = code.Values().FromTop(count).GetArray();
        code.Values().ReplaceKeepingAnchors(count + 1, [&] { FillArrayFromStack(array, code, count); });
        return !code.StopRequested();
    }

    bool UseResult(CodeUnit& code, RunEntry& entry) const
    {
        if (!procedure_.HasResult()) return true;
        if (call_.use != AssignKind::Read) return FinishWith(code, entry, [&] { code.PopValue(); });
        if (hasParamArray_ || further_.empty()) return true;
        return RunEach(further_, code, entry) && FinishWith(code, entry, [&] {
                   KV_Value& result = code.Values().FromTop(further_.size());
                   if (!result.IsArray()) return RaiseError(Error::TypeMismatch);
                   result.GetItem(code, further_.size(), AssignKind::Read);
               });
    }

    ComPtr<IDispatch> object_;
    KV_Macroobject& instance_;
    KV_UserBlock& procedure_;
    KV_UserBlock* getter_;
    int fixedCount_;
    bool hasParamArray_ = false;
    Phase phase_ = Phase::Bind;
    std::vector<KV_*> slots_;
    /// For the ParamArray, or else the indexes into the result.
    std::span<KV_* const> further_;
    KV_VtExpr missing_{TypeMask()};
};

} // namespace

bool CallInstanceMember(CodeUnit& code, const KV_& node, const MemberCall& call, ComPtr<IDispatch> object,
                        KV_Macroobject& instance)
{
    if (instance.IsDisconnected()) return Fail(Error::ObjectIsNothing);
    const KV_Macro& module = instance.Macro();
    KV_* member = call.name.empty() ? module.GetDefaultProperty() : module.FindPublicMember(call.name);

    if (KV_Var* variable = AsVariable(member)) {
        if (!call.arguments.IsEmpty()) return Fail(Error::AutomationNoSuchNamedParameter);
        return UseInstanceVariable(code, instance, *variable, call.use);
    }
    KV_Block* named = AsBlock(member);
    KV_UserBlock* procedure = named ? ChooseProcedure(*named, call.use) : nullptr;
    if (!procedure) return Fail(Error::AutomationNoSuchMember);
    return RunFrame<KV_UserBlockMacrodispOpHelp>(code, node, call, std::move(object), instance, *procedure);
}

} // namespace kvb
