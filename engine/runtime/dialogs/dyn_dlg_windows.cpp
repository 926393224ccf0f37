// The windows of a user dialog: creating, showing, hiding and ending them.
#include "engine/codeunit/unit_scope.h"
#include "engine/core/engine_windows.h"
#include "engine/core/system_helpers.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/dialogs/dyn_dlg_info.h"

#include <korvane/automation.h>

namespace kvb {
namespace {

void CopyWindowPlacement(HWND destination, HWND source)
{
    RECT place;
    GetWindowRect(source, &place);
    MoveWindow(destination, place.left, place.top, place.right - place.left, place.bottom - place.top, FALSE);
    SetWindowTextW(destination, GetWindowTextString(source).c_str());
}

} // namespace

KV_DynDlgInfo::KV_DynDlgInfo(CodeUnit& code, std::shared_ptr<KV_Dlg> description, DialogFields fields,
                             std::byte* record, std::optional<int16_t> defaultButton)
    : KV_DlgInfo(code, std::move(description)), fields_(fields), record_(record),
      defaultButtonId_(DefaultButtonIdOf(defaultButton))
{
}

KV_DynDlgInfo::~KV_DynDlgInfo() { EndUserDialog(); }

bool KV_DynDlgInfo::CreateUserDialogWindow()
{
    GetOwnerWindow();
    shell_.Reset(CreateDynDlgShell(nullptr));
    if (shell_ &&
        CreateDialogParamW(OA_NlsGetInstance(), L"UserDialog", shell_.Get(), KV_DynamicDlgProc, CreationParameter()))
        return true;
    window_ = nullptr;
    return false;
}

void KV_DynDlgInfo::InitDialog(HWND window)
{
    KV_Info::InitDialog(window);
    description_->CreateControls(window, defaultButtonId_);

    CodeUnitScope scope(code_);
    for (const KV_FieldUserRecElem* field : fields_)
        if (!code_.StopRequested()) field->LoadControl(code_, window, record_);
    actions_.push_back({KV_Action::Initialize, nullptr, reinterpret_cast<int32_t>(window)});
}

void KV_DynDlgInfo::ShowDialogFrame()
{
    if (shown_ && frame_) return;
    CodeUnitScope scope(code_);
    BeginModal();
    const HWND owner = GetOwnerWindow();
    if (!frame_) {
        frame_.Reset(CreateDynDlgShell(owner));
        if (!frame_) {
            EndModal();
            return ForgetOwner();
        }
        CopyWindowPlacement(frame_.Get(), shell_.Get());
        SetParent(window_, frame_.Get());
        SetupDialogFrame();
    }

    const HWND frame = frame_.Get();
    ShowWindow(frame, SW_SHOWNORMAL);
    UpdateWindow(frame);
    if (IsTopmost(frame) != IsTopmost(owner))
        SetWindowPos(frame, IsTopmost(owner) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (owner) EnableWindow(owner, FALSE);
    EnableWindow(frame, TRUE);

    focusField_ = FocusedField();
    shown_ = true;
    BringToForeground(frame);
    active_ = true;
}

void KV_DynDlgInfo::HideFrame()
{
    active_ = false;
    // The owner is enabled first, or Windows would activate another program.
    const HWND owner = KnownOwner();
    if (owner) EnableWindow(owner, TRUE);
    if (frame_) {
        CopyWindowPlacement(shell_.Get(), frame_.Get());
        SetParent(window_, shell_.Get());
        frame_.Reset();
    }
    BringToForeground(owner);
    if (owner) SetFocus(owner);
}

void KV_DynDlgInfo::Notify(DialogNotice notice)
{
    if (notice == DialogNotice::Resume) Resume();
    if (notice != DialogNotice::Pause) return;

    if (window_ && (!shown_ || IsOnScreen())) {
        CodeUnitScope scope(code_);
        HideFrame();
        EndModal();
        ForgetOwner();
    }
    KV_Info::Notify(notice);
}

void KV_DynDlgInfo::Resume()
{
    if (!window_ || IsOnScreen()) return;
    if (GetNext()) GetNext()->Resume();
    ShowDialogFrame();
}

int16_t KV_DynDlgInfo::Finish()
{
    const bool accepted = requestedResult_ ? *requestedResult_ != kCancel : pressedId_ != IDCANCEL;
    if (accepted) {
        for (const KV_FieldUserRecElem* field : fields_) field->SaveControl(code_, window_, record_);
    }
    EndUserDialog();
    return requestedResult_.value_or(ResultOfPressedButton());
}

void KV_DynDlgInfo::EndUserDialog()
{
    if (!window_) return;
    HideFrame();
    shell_.Reset();
    window_ = nullptr;
    EndModal();
    ForgetOwner();
}

void KV_DynDlgInfo::EnableDialog(bool enable)
{
    enabled_ = enable;
    if (!enable) focusBeforeDisabling_ = FocusedField();
    for (const KV_FieldUserRecElem* field : fields_) field->Enable(window_, enable);
    if (enable && focusBeforeDisabling_) MoveFocusTo(*focusBeforeDisabling_);

    // Has the cursor's shape chosen anew.
    if (POINT cursor; GetCursorPos(&cursor)) SetCursorPos(cursor.x, cursor.y);
}

void KV_DynDlgInfo::MoveFocusTo(const KV_FieldUserRecElem& field)
{
    field.SetFocus(window_);
    focusBeforeDisabling_ = nullptr;
}

void KV_DynDlgInfo::OnSetFocus()
{
    if (!lastFocusId_) {
        for (const KV_FieldUserRecElem* field : fields_)
            if (field->HasValue()) return MoveFocusTo(*field);
    }
    const HWND control = lastFocusId_ ? GetDlgItem(window_, *lastFocusId_) : nullptr;
    SetFocus(control ? control : window_);
}

} // namespace kvb
