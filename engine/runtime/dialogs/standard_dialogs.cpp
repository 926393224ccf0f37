// The message box, the file dialogs, the about box and the input box, each shown under a guard.
#include "engine/runtime/dialogs/standard_dialogs.h"

#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/dialogs/dlg_info.h"
#include "resources/string_ids.h"

#include <korvane/automation.h>

namespace kvb {
namespace {

/// The guard of a dialog that the system creates; the thread's CBT hook tells it the window.
class KV_MsgInfo final : public KV_Info {
public:
    // Registering as the hook's target remembers the target before it, and the destructor puts
    // that back. Guards may therefore nest, provided they are destroyed in the reverse order of
    // their creation.
    explicit KV_MsgInfo(CodeUnit& code, const wchar_t* fontSpec = L"")
        : KV_Info(code), fontSpec_(fontSpec), previousTarget_(GetThreadInfo().SetCbtTarget(this))
    {
    }
    ~KV_MsgInfo() override { GetThreadInfo().RestoreCbtTarget(previousTarget_); }

    // Nothing is pumped here, as a system dialog runs its own message loop.
    bool PumpMessages() override { return false; }

    void InitDialog(HWND window) override
    {
        // The font is made once and kept in the guard, because WM_SETFONT doesn't hand over
        // ownership and the controls go on drawing with it. Without a font the loop below ends at
        // once.
        if (!fontSpec_.empty() && !font_) font_ = CreateFontFromSpec(fontSpec_);
        for (HWND child = ::GetWindow(window, GW_CHILD); child && font_; child = ::GetWindow(child, GW_HWNDNEXT))
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
        KV_Info::InitDialog(window);
    }

private:
    void Close(CloseCode reason) override
    {
        // Clearing the window first makes a second call do nothing, so the first close reason
        // stands.
        const HWND window = std::exchange(window_, nullptr);
        if (!window) return;
        closeCode_ = reason;
        // A box without a Cancel button ignores the first message.
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Pressing the default button ends a box that has no Cancel, such as one with Yes and No.
        // The button id that the box then returns doesn't count, since the close code is already
        // set. An id of 0 means there is no default button to press.
        if (const int button = LOWORD(SendMessageW(window, DM_GETDEFID, 0, 0)))
            PostMessageW(window, WM_COMMAND, button, reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
    }

    WideText fontSpec_;
    GdiObject<HFONT> font_;
    KV_Info* previousTarget_;
};

/// Runs `show` with the owner, inside the guard's modal bracket.
template <class Show>
auto ShowModally(KV_Info& guard, Show show)
{
    // The answer is held until `EndModal` has run, so callers judge the outcome only after the
    // bracket is closed.
    const HWND owner = guard.GetOwnerWindow();
    guard.BeginModal();
    const auto answer = show(owner);
    guard.EndModal();
    return answer;
}

DialogOutcome OutcomeOf(const KV_Info& guard, bool accepted)
{
    // The close code is checked first because a dialog closed by the engine still returns an
    // ordinary answer, which must not pass for the user's choice.
    if (guard.GetCloseCode() != CloseCode::None) return DialogOutcome::Interrupted;
    return accepted ? DialogOutcome::Accepted : DialogOutcome::Cancelled;
}

// Guard and dialog in one: it describes the box, runs it and receives its events. `text_` refers
// to the caller's string, which must outlive the guard and is written only on OK.
class KV_InputDlgInfo final : public KV_DlgInfo {
public:
    KV_InputDlgInfo(CodeUnit& code, const InputBoxRequest& request, std::wstring& text)
        : KV_DlgInfo(code, Describe(code, request)), text_(text)
    {
    }

    bool Run(HWND owner)
    {
        // The result is the id passed to `EndDialog`. Cancel, a close by the engine and a failure
        // to create the dialog all differ from IDOK and count as not accepted.
        return DialogBoxParamW(OA_NlsGetInstance(), L"InputDialog", owner, KV_DynamicDlgProc, CreationParameter()) ==
               IDOK;
    }

    void InitDialog(HWND window) override
    {
        KV_Info::InitDialog(window);
        // The controls must exist before the next line can fill the edit field.
        description_->CreateControls(window, IDOK);
        SetDlgItemTextW(window, kEditId, text_.c_str());
    }

private:
    static constexpr int kPromptId = -1;
    static constexpr int kEditId = 100;

    static std::shared_ptr<KV_Dlg> Describe(CodeUnit& code, const InputBoxRequest& request)
    {
        const OwnedWString title = request.title.empty() ? OwnedWString(code.Caption()) : request.title;
        auto box =
            std::make_shared<KV_Dlg>(TypeMask(), DialogRect{request.x, request.y, 480, 110}, title, request.font);
        // SS_NOPREFIX shows an ampersand in the prompt as it is, instead of underlining the next
        // letter.
        box->AddItem({{15, 10, 350, 70}, kPromptId, SS_NOPREFIX, kStaticClass, request.prompt});
        box->AddItem({{15, 85, 450, 13}, kEditId, kTabStop | WS_BORDER | ES_AUTOHSCROLL, kEditClass, {}, 4});
        box->AddItem({{385, 10, 80, 20},
                      IDOK,
                      kTabStop | BS_DEFPUSHBUTTON,
                      kButtonClass,
                      LoadStringResource(ToNumber(StringId::Ok))});
        box->AddItem(
            {{385, 35, 80, 20}, IDCANCEL, kTabStop, kButtonClass, LoadStringResource(ToNumber(StringId::Cancel))});
        return box;
    }

    bool OnCommand(int id, int notification) override
    {
        // Other notifications, such as those of the edit field, leave the box open. Any click ends
        // it with the id of its control.
        if (notification != BN_CLICKED) return true;
        // Must be read before `window_` is cleared and the dialog ends.
        if (id == IDOK) text_ = GetDlgItemTextString(window_, kEditId);
        EndDialog(std::exchange(window_, nullptr), id);
        return false;
    }

    void OnSetFocus() override { SetFocus(window_); }

    void Close(CloseCode reason) override
    {
        if (!window_) return;
        closeCode_ = reason;
        // Ending with IDCANCEL bypasses `OnCommand`, so the caller's text stays as it was and a
        // repeated call begins with it.
        EndDialog(std::exchange(window_, nullptr), IDCANCEL);
    }

    std::wstring& text_;
};

} // namespace

int ShowMessageBox(CodeUnit& code, const wchar_t* text, const wchar_t* title, UINT style, const wchar_t* font)
{
    // IDCANCEL is answered even for a style that has no Cancel button.
    if (OA_IgnoreDialogsGet()) return IDCANCEL;
    KV_MsgInfo guard(code, font);
    const int button = ShowModally(guard, [&](HWND owner) {
        // Task-modal also blocks the thread's other top-level windows when there is no owner to
        // disable. The lambda changes the local `style`, which it captures by reference.
        if (!(style & MB_SYSTEMMODAL)) style |= MB_TASKMODAL;
        if (!owner) style |= MB_SETFOREGROUND;
        if (IsTopmost(owner)) style |= MB_TOPMOST;
        return LocalizedMessageBox(owner, text, title, style);
    });
    // A close code replaces the button id, and the caller has to tell the two apart with
    // `IsCloseCode`.
    return guard.GetCloseCode() != CloseCode::None ? ToNumber(guard.GetCloseCode()) : button;
}

DialogOutcome ShowFileDialog(CodeUnit& code, OPENFILENAMEW& request, FileDialogKind kind)
{
    if (OA_IgnoreDialogsGet()) return DialogOutcome::Cancelled;
    KV_MsgInfo guard(code);
    // The dialog runs while the arguments are evaluated, so `OutcomeOf` sees the final close code.
    // A dialog that fails counts as cancelled, because both return zero.
    return OutcomeOf(guard, ShowModally(guard, [&](HWND owner) {
                         request.hwndOwner = owner;
                         return kind == FileDialogKind::Open ? GetOpenFileNameW(&request) : GetSaveFileNameW(&request);
                     }));
}

DialogOutcome ShowAboutBox(CodeUnit& code, const wchar_t* caption, DWORD milliseconds)
{
    if (OA_IgnoreDialogsGet()) return DialogOutcome::Cancelled;
    KV_MsgInfo guard(code);
    return OutcomeOf(guard,
                     ShowModally(guard, [&](HWND owner) { return OA_KorvaneAboutBoxW(owner, caption, milliseconds); }));
}

DialogOutcome ShowInputBox(CodeUnit& code, const InputBoxRequest& request, std::wstring& text)
{
    if (OA_IgnoreDialogsGet()) return DialogOutcome::Cancelled;
    KV_InputDlgInfo guard(code, request, text);
    return OutcomeOf(guard, ShowModally(guard, [&](HWND owner) { return guard.Run(owner); }));
}

} // namespace kvb
