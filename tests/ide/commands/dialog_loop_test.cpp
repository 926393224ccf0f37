// The message loop of the editor's modeless dialogs.
#include <windows.h>

#include "ide/frame/host/host_messages.h"

#include <doctest.h>

using namespace kvb::ide;

namespace {

/// A dialog that stays open while its DWLP_USER value is not 0.
INT_PTR CALLBACK StayingDialog(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, 1);
    if (message == WM_APP) SetWindowLongPtrW(dialog, DWLP_USER, 0);
    // Answering TRUE to WM_INITDIALOG lets the system set the focus; FALSE leaves other messages
    // to the dialog manager.
    return message == WM_INITDIALOG;
}

HWND MakeDialog()
{
    // The system reads the menu, window class and title right behind the header; three zero words
    // mean no menu, the standard class and no title.
    struct {
        DLGTEMPLATE header;
        WORD menu, windowClass, title;
    } layout{{WS_POPUP, 0, 0, 0, 0, 100, 50}, 0, 0, 0};
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &layout.header, nullptr, StayingDialog, 0);
}

} // namespace

TEST_CASE("A modeless dialog's own loop ends with its dialog, and hands WM_QUIT on to the loop outside")
{
    HWND dialog = MakeDialog();
    REQUIRE(dialog);
    PostMessageW(dialog, WM_APP, 0, 0);
    CHECK_FALSE(RunModelessDialogLoop(dialog));
    DestroyWindow(dialog);

    dialog = MakeDialog();
    REQUIRE(dialog);
    // No WM_APP is posted this time, so the loop can end only by the quit message, whose exit code
    // 7 must still be there for the outer loop.
    PostQuitMessage(7);
    CHECK(RunModelessDialogLoop(dialog));
    MSG quit{};
    CHECK(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    CHECK(quit.wParam == 7);
    DestroyWindow(dialog);
}
