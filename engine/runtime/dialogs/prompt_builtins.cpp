// Built-ins that ask the user something. When a pause closes the window, the call is repeated as the run goes on.
#include "engine/core/engine_windows.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/builtins/result_array.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/dialogs/dlg.h"
#include "engine/runtime/dialogs/file_filter.h"
#include "engine/runtime/dialogs/info.h"
#include "engine/runtime/dialogs/standard_dialogs.h"
#include "resources/string_ids.h"

#include <korvane/automation.h>

#include <algorithm>
#include <cmath>

namespace kvb {
namespace {

/// Keeps only what every version of Windows can show.
UINT MessageBoxStyleOf(UINT buttons)
{
    // Each part of the low word is kept only up to the highest constant named for it, and falls
    // back to 0 otherwise. With `buttons` 0x146 the default button 0x100 and the icon 0x40 stay,
    // but button set 6 exceeds MB_RETRYCANCEL (5) and becomes 0, so the result is 0x140.
    constexpr UINT kOldSystemModal = 0x800, kHighWord = 0xFFFF0000;
    constexpr UINT kDefaultButtonBits = 0x300, kIconBits = 0x70, kButtonBits = 0x7;
    const auto field = [buttons](UINT mask, UINT highest) { return (buttons & mask) <= highest ? buttons & mask : 0; };
    // Either system-modal bit becomes MB_SYSTEMMODAL and the high word passes unchanged. Other low
    // bits, MB_TASKMODAL among them, are dropped; `ShowMessageBox` adds that one itself where it
    // applies.
    return (buttons & kHighWord) | (buttons & (kOldSystemModal | MB_SYSTEMMODAL) ? MB_SYSTEMMODAL : 0) |
           field(kDefaultButtonBits, MB_DEFBUTTON3) | field(kIconBits, MB_ICONINFORMATION) |
           field(kButtonBits, MB_RETRYCANCEL);
}

void MsgBox(BuiltinCall& call)
{
    const OwnedWString title = call.Text(2, call.code.Caption());
    const int answer = ShowMessageBox(call.code, call.Text(0).c_str(), title.c_str(), MessageBoxStyleOf(call.Int32(1)),
                                      call.Text(3).c_str());
    // One int carries both button ids and close codes, so this test must come before the number is
    // stored as the macro's result.
    if (IsCloseCode(answer))
        call.Repeat();
    else
        call.result->SetInt16(answer);
}

// Cancelling and accepting an empty text both give an empty string, so the macro can't tell them
// apart. An interrupted dialog stores no result, because the repeated call will supply it.
void AnswerWithText(BuiltinCall& call, DialogOutcome outcome, std::wstring_view text)
{
    if (outcome == DialogOutcome::Interrupted)
        call.Repeat();
    else
        call.result->SetText(outcome == DialogOutcome::Accepted ? text : L"");
}

void InputBox(BuiltinCall& call)
{
    const InputBoxRequest request{call.Text(0), call.Text(1), call.Int16(3, KV_Dlg::kCentred),
                                  call.Int16(4, KV_Dlg::kCentred), call.Text(5)};
    // The default text goes in and the typed text comes out through this one variable, so the
    // answer must be read after `ShowInputBox` returns.
    OwnedWString text = call.Text(2);
    const DialogOutcome outcome = ShowInputBox(call.code, request, text);
    AnswerWithText(call, outcome, text);
}

void GetFilePath(BuiltinCall& call)
{
    // The option's low bits choose the question; with `kMayChangeDirectory` the current directory follows the user.
    static constexpr struct {
        FileDialogKind kind;
        DWORD flags;
    } kQuestions[] = {{FileDialogKind::Open, OFN_FILEMUSTEXIST},
                      {FileDialogKind::Open, OFN_CREATEPROMPT},
                      {FileDialogKind::Save, 0},
                      {FileDialogKind::Save, OFN_OVERWRITEPROMPT}};
    // There are four questions, so this is the bit of value 4 and the valid options are 0 to 7.
    // Option 6 takes question 6 % 4 = 2, a plain Save, and has the bit set.
    constexpr unsigned kMayChangeDirectory = std::size(kQuestions);
    constexpr size_t kLongestPath = 4096;

    // Being unsigned turns a negative option into a large one, so the single upper check rejects
    // it too: -1 becomes 65535.
    const uint16_t option = call.Int16(4);
    if (option >= 2 * kMayChangeDirectory) return RaiseError(Error::InvalidArgument);
    const auto& question = kQuestions[option % kMayChangeDirectory];

    const OwnedWString standardTitle = LoadStringResource(ToNumber(StringId::GetFilePath));
    const OwnedWString directory = call.Text(2), title = call.Text(3, standardTitle);
    FileFilter filter = MakeFileFilter(call.Text(1, L"*"), standardTitle);
    // The system expects null-terminated strings in pairs, not bars, so this must happen before
    // the dialog gets the pointer.
    std::ranges::replace(filter.pairs, L'|', L'\0');
    // The buffer holds the proposed name first and the chosen path afterwards. After a cancelled
    // or failed dialog its content is ignored.
    wchar_t path[kLongestPath];
    CopyTo(call.Text(0), path, kLongestPath);

    // The request only borrows pointers to the filter, path, directory and title, so those locals
    // must live until the dialog has returned.
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.lpstrFilter = filter.pairs.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = kLongestPath;
    request.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    request.lpstrTitle = title.c_str();
    request.Flags =
        question.flags | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (option & kMayChangeDirectory ? 0 : OFN_NOCHANGEDIR);
    request.lpstrDefExt = filter.defaultExtension.c_str();
    const DialogOutcome outcome = ShowFileDialog(call.code, request, question.kind);
    AnswerWithText(call, outcome, path);
}

/// A menu can only be tracked for a window of this thread.
HWND PopupMenuOwner(CodeUnit& code)
{
    // The window of the thread's current guard is preferred, then the modal owner, which is first
    // brought to the foreground. If neither yields a window of this thread, the shell window
    // serves.
    ThreadInfo& thread = GetThreadInfo();
    HWND owner = thread.m_pinfo ? thread.m_pinfo->GetWindow() : nullptr;
    if (!owner) {
        owner = GetModalOwnerWindow(code);
        BringToForeground(owner);
    }
    return owner && GetWindowThreadProcessId(owner, nullptr) == thread.ThreadId() ? owner : thread.ShellWindow();
}

void ShowPopupMenu(BuiltinCall& call)
{
    constexpr int16_t kNoMenu = -2, kDismissed = -1;
    constexpr UINT kStyleBits = 0x3F;

    const MenuHandle menu(CreatePopupMenu());
    UINT command = 0;
    // Empty elements add no item but still use up a number, so a command always matches its
    // element. For "Cut", "", "Paste" the commands are 1 and 3, and choosing Paste answers 3 - 1 =
    // 2.
    const auto addItem = [&](int32_t, KV_Value& element) {
        const Bstr text = element.GetBSTR(TextMode::NullAsEmpty);
        ++command;
        if (!text.IsEmpty()) AppendMenuW(menu.Get(), MF_STRING, command, text.Text());
    };
    // Stored in advance, so that it remains the result if walking the array fails.
    call.result->SetInt16(kNoMenu);
    if (!ForEachElement(call.code, call[0].GetArray(), addItem)) return;
    if (GetMenuItemCount(menu.Get()) <= 0) return RaiseError(Error::InvalidArgument);
    // Comes after the check for an empty menu, so that error is raised even while dialogs are
    // ignored.
    if (OA_IgnoreDialogsGet()) return call.result->SetInt16(kDismissed);

    const HWND owner = PopupMenuOwner(call.code);
    POINT given{call.Int16(2), call.Int16(3)}, cursor{};
    // Given coordinates are relative to the owner's client area, while the menu wants screen
    // coordinates. Each omitted coordinate is taken from the cursor on its own, so x may be given
    // and y not.
    ClientToScreen(owner, &given);
    GetCursorPos(&cursor);
    // The mask keeps the caller's bits away from the two flags added here. TPM_RETURNCMD is
    // essential, since the result is worked out from the returned command.
    const UINT style = (call.Int32(1) & kStyleBits) | TPM_RETURNCMD | TPM_NONOTIFY;
    const int chosen = TrackPopupMenu(menu.Get(), style, (call.Optional(2) ? given : cursor).x,
                                      (call.Optional(3) ? given : cursor).y, 0, owner, nullptr);
    // No choice returns 0, which becomes -1, the same as `kDismissed`.
    call.result->SetInt16(chosen - 1);
}

void AboutKorvaneBasic(BuiltinCall& call)
{
    // The integer division gives 2147483, so the later product, at most 2147483000, fits a DWORD.
    constexpr double kLongestSeconds = INT32_MAX / 1000;
    const double seconds = call.Optional(0) ? call[0].GetDouble() : 3;
    // The cast cuts to whole seconds before multiplying: 2.9 gives 2000 ms. Negative numbers give
    // 0.
    const DWORD milliseconds = static_cast<DWORD>(std::fmax(0, std::fmin(seconds, kLongestSeconds))) * 1000;
    if (ShowAboutBox(call.code, OwnedWString(call.code.Caption()).c_str(), milliseconds) == DialogOutcome::Interrupted)
        call.Repeat();
}

} // namespace

BuiltinFamily PromptBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::AboutKorvaneBasic, "[#", kNoResult, AboutKorvaneBasic),
        Builtin(Token::GetFilePath, "[$$$$%", KV_STR, GetFilePath),
        Builtin(Token::InputBox, "$[$$%%$", KV_STR, InputBox),
        Builtin(Token::MsgBox, "$[&$$$", KV_INT16, MsgBox),
        Builtin(Token::ShowPopupMenu, "s[&%%", KV_INT16, ShowPopupMenu),
    };
    return kFamily;
}

} // namespace kvb
