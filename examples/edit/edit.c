/* The editor as a program of its own: opens the editor window on a macro file, or on a new macro, and ends when the
 * window is closed. The window has its own code unit, in which the macro runs and is debugged. */
#include <korvane/automation.h>
#include <korvane/editor.h>

#include <stdio.h>
#include <wchar.h>

/* More than JM_CreateOverlappedWindow gives: the file commands, the edit buttons, tabs for several sheets, and the
 * Immediate pane also while no macro runs. */
#define EDIT_STYLE (JM_STYLE_FILECOMMANDS | JM_STYLE_EDITBUTTONS | JM_STYLE_SHEETTABS | JM_STYLE_SPLIT)

/* The editor's last status text: after a file is refused, it says why. */
static wchar_t status[1024];

static BOOL __stdcall KeepStatus(HWND editor, LPCWSTR text, BOOL important)
{
    (void)editor;
    (void)important;
    lstrcpynW(status, text ? text : L"", sizeof status / sizeof *status);
    return FALSE; /* the editor shows it as ever */
}

int wmain(int count, wchar_t** arguments)
{
    if (count > 2) {
        fputs("usage: edit [FILE]\n", stderr);
        return 2;
    }
    OA_Initialize();
    JM_SetLibInfoW(L"Korvane Basic Editor", NULL, NULL, NULL);

    HWND editor = JM_CreateOverlappedWindow(CW_USEDEFAULT, CW_USEDEFAULT, 960, 680);
    if (!editor) {
        fputs("edit: the editor window could not be opened\n", stderr);
        OA_Uninitialize();
        return 1;
    }
    SendMessageW(editor, JMM_STYLEBITSPUT, EDIT_STYLE, EDIT_STYLE);
    SendMessageW(editor, JMM_TITLEPUT, 0, (LPARAM)L"Korvane Basic");

    /* The module keeps the name it is opened under: a full one still finds the file once a file dialog has changed
     * the current folder. */
    wchar_t path[MAX_PATH];
    int failed = 0;
    SendMessageW(editor, JMM_STATUSCALLBACK, 0, (LPARAM)KeepStatus);
    if (count == 2 && (!GetFullPathNameW(arguments[1], MAX_PATH, path, NULL) ||
                       SendMessageW(editor, JMM_MACROFILE, 1, (LPARAM)path) != 0)) {
        /* The status text's last line says why. */
        const wchar_t* why = wcsrchr(status, L'\n');
        why = why ? why + 1 : status;
        fwprintf(stderr, L"edit: cannot open %ls%ls%ls\n", arguments[1], *why ? L": " : L"", why);
        failed = 1;
    }
    SendMessageW(editor, JMM_STATUSCALLBACK, 0, 0);

    if (!failed) {
        ShowWindow(editor, SW_SHOWNORMAL);
        /* The editor destroys its window when the user closes it; the loop ends with it. */
        MSG message;
        while (IsWindow(editor) && GetMessageW(&message, NULL, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (IsWindow(editor)) DestroyWindow(editor);

    JM_SetLibInfoW(NULL, NULL, NULL, NULL);
    OA_Uninitialize();
    return failed;
}
