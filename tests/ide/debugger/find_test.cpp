// Find and replace through the system's dialogs, driven as a user would drive them.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"

using namespace debugging;

namespace {

constexpr int kFindWhat = 1152, kReplaceWith = 1153, kReplaceButton = 0x400, kReplaceAllButton = 0x401;

/// What the timer does with the dialog of the thread once it shows.
struct DialogScript {
    const wchar_t* find = nullptr;
    const wchar_t* replace = nullptr;
    int button = IDOK;
    std::wstring messageText; ///< the text of a message box the timer closed
};
DialogScript script;

/// A dialog box or message box of the thread that is showing.
bool IsShownDialog(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window);
}

BOOL CALLBACK TakeDialog(HWND window, LPARAM)
{
    if (!IsShownDialog(window)) return TRUE;
    if (HWND box = GetDlgItem(window, kFindWhat)) {
        SetWindowTextW(box, script.find);
        if (HWND with = GetDlgItem(window, kReplaceWith)) SetWindowTextW(with, script.replace ? script.replace : L"");
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(script.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, script.button)));
    } else if (HWND text = GetDlgItem(window, 0xFFFF)) {
        script.messageText = WindowText(text);
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return FALSE;
}

void CALLBACK OperateDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    EnumThreadWindows(GetCurrentThreadId(), TakeDialog, 0);
}

void Script(const wchar_t* find, const wchar_t* replace, int button)
{
    script = DialogScript{find, replace, button, {}};
    SetTimer(nullptr, 0, 400, OperateDialog);
}

/// An editor whose dialogs are shown (and operated by a timer), with a text in its focused code pane.
struct FindEditor : Editor {
    explicit FindEditor(const wchar_t* text)
    {
        OA_IgnoreDialogsSet(FALSE);
        SetText(text);
        SetFocus(Pane(kCode));
    }
    ~FindEditor() { OA_IgnoreDialogsSet(TRUE); }
};

} // namespace

TEST_CASE("Replace All is one undo step, and Again stops at the last occurrence without wrapping")
{
    FindEditor editor(L"a-a-a\r\n");
    REQUIRE(editor.window);
    editor.SetCaret(kCode, 1, 0);

    Script(L"a", L"bb", kReplaceAllButton);
    editor.Command(JM_CMD_REPLACE);
    CHECK(Narrow(FileText(editor)) == "bb-bb-bb\\r\\n");
    editor.Command(JM_CMD_UNDO);
    CHECK(Narrow(FileText(editor)) == "a-a-a\\r\\n");

    editor.SetCaret(kCode, 1, 0);
    Script(L"a", nullptr, IDOK);
    editor.Command(JM_CMD_FIND);
    CHECK(editor.S(JMM_SELSTART) == 0);
    editor.Command(JM_CMD_FINDAGAIN);
    CHECK(editor.S(JMM_SELSTART) == 2);
    editor.Command(JM_CMD_FINDAGAIN);
    CHECK(editor.S(JMM_SELSTART) == 4);
    Script(nullptr, nullptr, IDOK);
    editor.Command(JM_CMD_FINDAGAIN);
    CHECK(Narrow(script.messageText) == "Search string not found.");
    CHECK(editor.S(JMM_SELSTART) == 4);
}

namespace {

/// Presses Replace once, then closes the "not found" box and the dialog that opens again.
int replaceSteps = 0;
BOOL CALLBACK ReplaceThenCancel(HWND window, LPARAM)
{
    if (!IsShownDialog(window)) return TRUE;
    if (!GetDlgItem(window, kFindWhat)) return PostMessageW(window, WM_COMMAND, IDOK, 0), FALSE;
    if (replaceSteps++ > 0) return PostMessageW(window, WM_COMMAND, IDCANCEL, 0), FALSE;
    script = DialogScript{L"ab", L"X", kReplaceButton, {}};
    return TakeDialog(window, 0);
}

void CALLBACK OperateReplace(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), ReplaceThenCancel, 0);
}

} // namespace

TEST_CASE("Replace puts the replacement in place of a whole selection that begins with the find text")
{
    FindEditor editor(L"ab-ab\r\n");
    REQUIRE(editor.window);
    editor.S(JMM_SELSTARTPUT, 0, LPARAM{0});
    editor.S(JMM_SELLENGTHPUT, 0, LPARAM{3});
    replaceSteps = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, OperateReplace);
    editor.Command(JM_CMD_REPLACE);
    KillTimer(nullptr, timer);
    CHECK(replaceSteps >= 1);
    CHECK(Narrow(FileText(editor)) == "Xab\\r\\n");
}
