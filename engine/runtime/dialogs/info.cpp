// The guard that stands on the thread's stack while the engine shows a dialog or a message box.
#include "engine/runtime/dialogs/info.h"

#include "engine/codeunit/code.h"
#include "engine/codeunit/unit_scope.h"
#include "engine/core/engine_windows.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "resources/string_ids.h"

#include <korvane/codeunit.h>

namespace kvb {

HWND DialogFrameOf(HWND dialog) { return GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD ? GetParent(dialog) : dialog; }

void BringToForeground(HWND window)
{
    if (!window || IsIconic(window) || !IsWindowVisible(window)) return;
    BringWindowToTop(window);
    SetForegroundWindow(window);
}

bool IsTopmost(HWND window) { return window && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST); }

KV_Info::KV_Info(CodeUnit& code) : code_(code) { GetThreadInfo().PushInfo(*this); }

KV_Info::~KV_Info() { GetThreadInfo().PopInfo(*this); }

bool KV_Info::TranslateMessage(MSG& message) { return window_ && IsDialogMessageW(window_, &message); }

void KV_Info::InitDialog(HWND window)
{
    window_ = window;
    SetupDialogFrame();
}

void KV_Info::Notify(DialogNotice notice)
{
    if (notice == DialogNotice::Pause && next_) next_->Notify(notice);
    if (notice == DialogNotice::Break) Close(CloseCode::Engine);
}

bool KV_Info::HandleDialogSysCommand(WPARAM command)
{
    if (!IsCloseCode(command)) return false;
    const auto reason = static_cast<CloseCode>(command);

    // Stopping the run may end this guard.
    Close(reason);
    if (reason == CloseCode::Pause) CU_Stop(&GetThreadInfo().m_pinfo->code_.Owner());
    if (reason == CloseCode::End) CU_HaltAll(&code_.Owner());
    return true;
}

void KV_Info::SetupDialogFrame()
{
    const Flags<TrayFlag> offers = code_.Tray().state;
    if (code_.Exec().IsIdle() || !offers.Has(TrayFlag::OnDialogs)) return;

    const HWND frame = DialogFrameOf(window_);
    SendMessageW(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(code_.Settings().largeIcon.Get()));
    SendMessageW(frame, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(code_.Settings().smallIcon.Get()));

    const HMENU menu = GetSystemMenu(frame, FALSE);
    const bool offersBoth = !offers.Has(TrayFlag::OffersPause | TrayFlag::OffersEnd | TrayFlag::OffersNoDefaults);
    const auto offer = [&](TrayFlag flag, CloseCode command, StringId text) {
        if (offersBoth || offers.Has(flag))
            AppendMenuW(menu, MF_STRING, ToNumber(command), LoadStringResource(ToNumber(text)).c_str());
    };
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    offer(TrayFlag::OffersPause, CloseCode::Pause, StringId::Pause);
    offer(TrayFlag::OffersEnd, CloseCode::End, StringId::End);
}

HWND KV_Info::GetOwnerWindow()
{
    if (next_) next_->Resume();
    if (!owner_) owner_ = next_ ? DialogFrameOf(next_->window_) : GetModalOwnerWindow(code_);
    BringToForeground(*owner_);
    return *owner_;
}

void KV_Info::BeginModal()
{
    if (modality_ != Modality::Off) return;
    modality_ = Modality::Changing;
    CodeUnitScope scope(code_);
    code_.Host().Notify(Notification::ModalBegin);
    modality_ = Modality::On;
}

void KV_Info::EndModal()
{
    if (modality_ != Modality::On) return;
    modality_ = Modality::Changing;
    CodeUnitScope scope(code_);
    code_.Host().Notify(Notification::ModalEnd);
    modality_ = Modality::Off;
}

} // namespace kvb
