// The run frame of one Dialog call. The run loop keeps running while the dialog is up: each step hands the dialog
// function one action, or waits a little for the next.
#include "engine/compiler/statements/stepping.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/waiting.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/variables/var.h"
#include "engine/runtime/calls/help.h"
#include "engine/runtime/dialogs/dyn_dlg_info.h"
#include "engine/runtime/dialogs/user_dialog.h"

#include <korvane/automation.h>

#include <cstdlib>

namespace kvb {
namespace {

/// Pushes as much of the number as a parameter of that type can hold.
void PushDialogArgument(CodeUnit& code, TypeMask type, int32_t number)
{
    if (type == KV_INT64)
        code.NewTempInt64(number);
    else if (type == KV_INT32)
        code.NewTempInt32(number);
    else
        code.NewTempInt16(static_cast<int16_t>(number));
}

class KV_DialogHelp final : public KV_Help {
public:
    KV_DialogHelp(KV_Var& variable, KV_* defaultButton, DialogUse use)
        : variable_(variable), defaultButton_(defaultButton), use_(use)
    {
    }

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart) {
            entry.stage = kCreating;
            if (defaultButton_ && !defaultButton_->Execute(code)) return false;
        }
        if (entry.stage == kCreating) {
            entry.stage = kDispatching;
            if (!CreateDynDlgInfo(code)) return Finish(code, entry);
        }
        if (entry.stage == kDispatching) {
            if (!AwaitAction(code)) return false;
            entry.stage = kAnswered;
            if (function_ && !CallDialogFunction(code)) return false;
        }

        entry.stage = kDispatching;
        if (!EndsDialog(function_ && code.PopAsBool())) return false;
        DeliverResult(code, dialog_->Finish());
        return Finish(code, entry);
    }

    void WriteSource(TextBuffer& out) const override
    {
        variable_.WriteSource(out.Append(L"DialogHelp "));
        WriteNodeIfAny(defaultButton_, out.Append(L", "));
    }

private:
    enum Stage { kCreating = RunEntry::kStart + 1, kDispatching, kAnswered };
    static constexpr int32_t kIdleWait = 50;

    /// False after raising, or when the dialog has been answered without being shown.
    bool CreateDynDlgInfo(CodeUnit& code)
    {
        const auto defaultButton = defaultButton_ ? std::optional(code.PopAsInt16()) : std::nullopt;
        if (code.StopRequested()) return false;
        const std::shared_ptr<KV_Dlg>& description = FrameOf(code).GetDialogDefinition();
        if (!description || description->GetRecordType() != variable_.GetTypeMask())
            return Failure(Error::DialogNotDefined);
        // A thread that shows no dialogs has no one to answer this one, which is dismissed as Cancel dismisses it.
        if (OA_IgnoreDialogsGet()) {
            DeliverResult(code, KV_DynDlgInfo::kCancel);
            return false;
        }

        const auto& type = static_cast<KV_DlgUserRecDefType&>(*description->GetRecordType().GetType(code));
        auto* record = static_cast<std::byte*>(variable_.GetValue(code).GetDataPtr());
        function_ = type.DialogFunction();
        dialog_ = std::make_unique<KV_DynDlgInfo>(code, description, type.Fields(), record, defaultButton);
        if (!dialog_->CreateUserDialogWindow()) RaiseError(Error::DialogInaccessible);
        if (code.StopRequested()) dialog_.reset();
        return dialog_ != nullptr;
    }

    /// False when there is nothing to tell the dialog function.
    bool AwaitAction(CodeUnit& code)
    {
        if (const std::optional<KV_Action> queued = dialog_->TakeAction()) {
            action_ = *queued;
            return true;
        }
        dialog_->Resume();
        action_ = {KV_Action::Idle};
        if (function_ || !wantsIdle_) code.Host().Notify(Notification::DialogFunction);
        if (!wantsIdle_) WaitPumping(code, kIdleWait);
        return wantsIdle_;
    }

    bool CallDialogFunction(CodeUnit& code)
    {
        code.NewTempDefault(function_->GetTypeMask());
        code.NewTempStringCopy(action_.field ? action_.field->GetItemName(dialog_->GetWindow()) : OwnedWString());
        PushDialogArgument(code, function_->GetArgType(1), std::abs(action_.kind));
        PushDialogArgument(code, function_->GetArgType(2), action_.supplement);
        return function_->Execute(code);
    }

    /// Acts on what the dialog function has answered for the current action.
    bool EndsDialog(bool answer)
    {
        if (action_.kind == KV_Action::Initialize && answer) return true;
        if (action_.kind == KV_Action::ButtonPressed && !answer) return true;
        if (action_.kind == KV_Action::Initialize) dialog_->ShowDialogFrame();
        if (action_.kind == KV_Action::Idle) wantsIdle_ = answer;
        return dialog_->IsEndRequested();
    }

    void DeliverResult(CodeUnit& code, int16_t result)
    {
        dialog_.reset();
        if (use_ == DialogUse::Value) code.NewTempInt16(result);
        if (use_ == DialogUse::Statement && result == KV_DynDlgInfo::kCancel) RaiseError(Error::UserPressedCancel);
    }

    KV_Var& variable_;
    KV_* defaultButton_;
    DialogUse use_;
    KV_UserBlock* function_ = nullptr;
    std::unique_ptr<KV_DynDlgInfo> dialog_;
    KV_Action action_{KV_Action::Initialize};
    bool wantsIdle_ = true;
};

} // namespace

bool ExecuteUserDialog(CodeUnit& code, KV_Var& variable, KV_* defaultButton, DialogUse use)
{
    return ExecuteNewFrame(MakeFrame<KV_DialogHelp>(code, variable, defaultButton, use), code);
}

} // namespace kvb
