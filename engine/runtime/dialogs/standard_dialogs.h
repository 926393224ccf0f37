// The message box, the file dialogs, the about box and the input box, each shown under a guard.
//
// None of them shows anything while the thread ignores dialogs: each then answers as if it were cancelled.
#pragma once

#include "base/platform.h"

#include <commdlg.h>

#include <string>

namespace kvb {

class CodeUnit;

enum class DialogOutcome {
    Accepted,
    Cancelled,
    Interrupted, ///< the engine closed the dialog because the run is pausing or ending
};

/// Answers the id of the button, or the number of the `CloseCode` with which the engine closed the box.
int ShowMessageBox(CodeUnit& code, const wchar_t* text, const wchar_t* title, UINT style, const wchar_t* font = L"");

enum class FileDialogKind { Open, Save };
/// Supplies the owner.
DialogOutcome ShowFileDialog(CodeUnit& code, OPENFILENAMEW& request, FileDialogKind kind);

DialogOutcome ShowAboutBox(CodeUnit& code, const wchar_t* caption, DWORD milliseconds);

struct InputBoxRequest {
    std::wstring prompt;
    std::wstring title; ///< empty for the code unit's caption
    int x = -1;         ///< in dialog units; both -1 centres the box
    int y = -1;
    std::wstring font;
};
/// `text` is what the box begins with, and changes only when it is accepted.
DialogOutcome ShowInputBox(CodeUnit& code, const InputBoxRequest& request, std::wstring& text);

} // namespace kvb
