// The item property dialog: modeless over the editor with a loop of its own, applying its values when it loses
// activation; and the modal grid settings.
#include "ide/dialogs/dialog_editor/property_dialog.h"

#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/dialogs/dialog_editor/editing.h"
#include "ide/frame/window/resource_ids.h"

#include <korvane/automation.h>

namespace kvb::ide::dialogs {

namespace {

DialogEditor* EditorOf(HWND dialog) { return reinterpret_cast<DialogEditor*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void Changed(DialogEditor& editor)
{
    if (editor.onChanged) editor.onChanged();
}

/// The values go back to the item the dialog shows, unless it was removed while the dialog was open.
void ApplyToShownItem(HWND dialog, DialogEditor& editor)
{
    if (editor.Holds(editor.propertyItem)) editor.propertyItem->ApplyProperties(dialog);
}

void ShowItem(HWND dialog, DialogEditor& editor)
{
    editor.propertyItem = &editor.SelectedGrab();
    editor.propertyItem->ShowProperties(dialog);
}

void FocusFirstField(HWND dialog, wchar_t typed)
{
    HWND caption = GetDlgItem(dialog, IDC_PROP_CAPTION);
    // Shown for this kind of item, whether or not the dialog itself is on the screen yet.
    const bool hasCaption = (GetWindowLongW(caption, GWL_STYLE) & WS_VISIBLE) != 0;
    HWND target = hasCaption ? caption : GetDlgItem(dialog, IDC_PROP_FIELD);
    SetFocus(target);
    SendMessageW(target, EM_SETSEL, 0, -1);
    if (typed && target == caption) SendMessageW(caption, WM_CHAR, typed, 0);
}

INT_PTR HandleProperty(HWND dialog, DialogEditor& editor, UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            ApplyToShownItem(dialog, editor);
            // Cleared first: whatever the report does, the loop ends and no second apply follows.
            SetWindowLongPtrW(dialog, DWLP_USER, 0);
            Changed(editor);
        } else {
            PostMessageW(dialog, kFocusFirstField, editor.pendingChar, 0);
            editor.pendingChar = 0;
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            // Leaving always applies: the owner's activation takes the dialog's away.
            if (HWND owner = GetWindow(dialog, GW_OWNER)) SetActiveWindow(owner);
            return TRUE;
        case IDC_PROP_PREVIOUS:
        case IDC_PROP_NEXT:
            ApplyToShownItem(dialog, editor);
            SelectAdjacent(editor, LOWORD(wParam) == IDC_PROP_NEXT ? kTowardsEnd : kTowardsBegin);
            ShowItem(dialog, editor);
            PostMessageW(dialog, kFocusFirstField, 0, 0);
            Changed(editor);
            return TRUE;
        default: return FALSE;
        }
    case kFocusFirstField: FocusFirstField(dialog, static_cast<wchar_t>(wParam)); return TRUE;
    default: return FALSE;
    }
}

/// Beside the editor rather than over the dialog being edited: on its right, else on its left, when there is room.
void PlaceBeside(HWND dialog, HWND owner)
{
    RECT editor{}, own{}, area{};
    if (!owner || !GetWindowRect(owner, &editor) || !GetWindowRect(dialog, &own)) return;
    OA_GetDesktopRect(&area, owner);
    const int width = own.right - own.left, height = own.bottom - own.top;
    int left = editor.right;
    if (left + width > area.right) left = editor.left - width;
    if (left < area.left) return;
    int top = editor.top;
    if (top + height > area.bottom) top = area.bottom - height;
    SetWindowPos(dialog, nullptr, left, top < area.top ? area.top : top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void OpenPropertyDialog(DialogEditor& editor, HWND owner)
{
    if (editor.propertyDialog) {
        BringWindowToTop(editor.propertyDialog);
        return;
    }
    HWND dialog = CreateDialogParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_ITEM_PROPERTIES), owner,
                                     PropDlgProc, reinterpret_cast<LPARAM>(&editor));
    if (!dialog) return;
    editor.propertyDialog = dialog;
    PlaceBeside(dialog, owner);
    ShowWindow(dialog, SW_SHOW);
    MSG message;
    while (EditorOf(dialog) == &editor) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) break;
        if (!got) {
            // The loop that ends the thread's work is the caller's: it gets the quit again.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyWindow(dialog);
    editor.propertyDialog = nullptr;
    editor.propertyItem = nullptr;
    Changed(editor);
}

bool OpenGridSettings(DialogEditor& editor, HWND owner)
{
    return DialogBoxParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_GRID_SETTINGS), owner, GridSettingsDlgProc,
                           reinterpret_cast<LPARAM>(&editor)) == IDOK;
}

} // namespace kvb::ide::dialogs

using namespace kvb::ide::dialogs;

INT_PTR CALLBACK PropDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* editor = reinterpret_cast<DialogEditor*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (editor->interfaceFont)
            for (int id : {IDC_PROP_CAPTION, IDC_PROP_FIELD, IDC_PROP_COMMENT})
                SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(editor->interfaceFont), 0);
        ShowItem(dialog, *editor);
        return TRUE;
    }
    DialogEditor* editor = EditorOf(dialog);
    if (!editor) return TRUE;
    return HandleProperty(dialog, *editor, message, wParam);
}

INT_PTR CALLBACK GridSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* editor = reinterpret_cast<DialogEditor*>(lParam);
        CheckDlgButton(dialog, IDC_GRID_SHOW, editor->grid.shown ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_GRID_SNAP, editor->grid.snap ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemInt(dialog, IDC_GRID_WIDTH, editor->grid.width, TRUE);
        SetDlgItemInt(dialog, IDC_GRID_HEIGHT, editor->grid.height, TRUE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            DialogEditor* editor = EditorOf(dialog);
            if (editor) {
                BOOL ok = FALSE;
                editor->grid.width = ClampGridStep(static_cast<int>(GetDlgItemInt(dialog, IDC_GRID_WIDTH, &ok, TRUE)));
                editor->grid.height =
                    ClampGridStep(static_cast<int>(GetDlgItemInt(dialog, IDC_GRID_HEIGHT, &ok, TRUE)));
                editor->grid.shown = IsDlgButtonChecked(dialog, IDC_GRID_SHOW) == BST_CHECKED;
                editor->grid.snap = IsDlgButtonChecked(dialog, IDC_GRID_SNAP) == BST_CHECKED;
                // The grid is the editor's view of the dialog, not part of it: nothing is marked modified.
                if (editor->onChanged) editor->onChanged();
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}
