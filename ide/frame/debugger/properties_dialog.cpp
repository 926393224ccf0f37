// The module Properties dialog: the module's name and, for object and class modules, its instancing. It is shown
// modelessly with its own loop, and its values take effect when it is deactivated.
#include <windows.h>

#include "ide/frame/debugger/properties_dialog.h"

#include "base/boundary.h"
#include "ide/editor/model/sheet.h"
#include "ide/frame/debugger/debugger_strings.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/window/editor_frame.h"
#include <korvane/automation.h>

#include <string>

namespace kvb::ide {
namespace {

constexpr int kInstancingCount = 6;

EditorFrame* FrameOf(HWND dialog) { return reinterpret_cast<EditorFrame*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

bool ModuleLoaded(EditorFrame& frame) { return files::IsMacroSheet(frame, frame.sheets.current); }

std::wstring ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

void OnInit(HWND dialog, EditorFrame& frame)
{
    Sheet* sheet = frame.sheets.current;
    if (!sheet) return;
    WString caption = frame.LoadString(IDE_STR_PROPERTIES_CAPTION);
    caption.Replace(L"<NAME>", sheet->GetKindText(true).Text());
    SetWindowTextW(dialog, caption.Text());
    HWND name = GetDlgItem(dialog, IDE_PROPERTIES_NAME);
    SendMessageW(name, WM_SETFONT, reinterpret_cast<WPARAM>(frame.look.font), 0);
    SetWindowTextW(name, sheet->ModuleName().Text());
    HWND instancing = GetDlgItem(dialog, IDE_PROPERTIES_INSTANCING);
    if (ModuleLoaded(frame)) {
        SendMessageW(name, EM_SETREADONLY, TRUE, 0);
        EnableWindow(instancing, FALSE);
    }
    if (sheet->GetModuleKind() == ModuleKind::kModule || sheet->GetModuleKind() == ModuleKind::kMacro) {
        ShowWindow(GetDlgItem(dialog, IDE_PROPERTIES_INSTANCING_LABEL), SW_HIDE);
        ShowWindow(instancing, SW_HIDE);
        return;
    }
    for (int n = 0; n < kInstancingCount; ++n) {
        const std::wstring entry =
            std::to_wstring(n + 1) + L" - " + frame.LoadString(IDE_STR_INSTANCING_FIRST + n).Text();
        SendMessageW(instancing, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    SendMessageW(instancing, CB_SETCURSEL, sheet->GetInstancing(), 0);
}

/// Removes what cannot stand in a module name: a first character that is no letter, later ones that are no
/// identifier characters.
void CleanName(HWND dialog)
{
    HWND box = GetDlgItem(dialog, IDE_PROPERTIES_NAME);
    const std::wstring text = ItemText(dialog, IDE_PROPERTIES_NAME);
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::wstring kept;
    DWORD newStart = start, newEnd = end;
    for (size_t i = 0; i < text.size(); ++i) {
        const WString probe((kept + text[i]).c_str());
        const bool allowed =
            kept.empty() ? IsCharAlphaW(text[i]) != FALSE : probe.IsIdentCharAt(static_cast<int>(kept.size()));
        if (allowed) {
            kept += text[i];
            continue;
        }
        if (i < start) --newStart;
        if (i < end) --newEnd;
    }
    if (kept.size() == text.size()) return;
    SetWindowTextW(box, kept.c_str());
    SendMessageW(box, EM_SETSEL, newStart, newEnd);
}

void Commit(HWND dialog, EditorFrame& frame)
{
    Sheet* sheet = frame.sheets.current;
    if (!sheet || ModuleLoaded(frame)) return;
    const std::wstring name = ItemText(dialog, IDE_PROPERTIES_NAME);
    if (!name.empty() && name != sheet->ModuleName().Text()) sheet->ModuleName(name.c_str());
    if (sheet->GetModuleKind() == ModuleKind::kObject || sheet->GetModuleKind() == ModuleKind::kClass) {
        const LRESULT chosen = SendDlgItemMessageW(dialog, IDE_PROPERTIES_INSTANCING, CB_GETCURSEL, 0, 0);
        if (chosen >= 0 && chosen != sheet->GetInstancing()) sheet->SetInstancing(static_cast<int>(chosen));
    }
}

INT_PTR PropertiesDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (EditorFrame* frame = FrameOf(dialog)) OnInit(dialog, *frame);
        return TRUE;
    }
    EditorFrame* frame = FrameOf(dialog);
    if (!frame) return FALSE;
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDE_PROPERTIES_NAME && HIWORD(wParam) == EN_CHANGE) {
            CleanName(dialog);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // Bringing the frame forward deactivates the dialog, which commits it.
            BringWindowToTop(GetAncestor(frame->Window(), GA_ROOT));
            if (GetActiveWindow() == dialog) SendMessageW(dialog, WM_ACTIVATE, WA_INACTIVE, 0);
            return TRUE;
        }
        return FALSE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            Commit(dialog, *frame);
            SetWindowLongPtrW(dialog, DWLP_USER, 0); // lets go of the frame, which ends its loop
        }
        return FALSE;
    default: return FALSE;
    }
}

} // namespace

HWND CreatePropertiesDialog(EditorFrame& frame)
{
    if (!frame.sheets.current) return nullptr;
    HWND dialog = CreateDialogParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_PROPERTIES), frame.Window(),
                                     PropertiesDlgProc, reinterpret_cast<LPARAM>(&frame));
    if (dialog) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

} // namespace kvb::ide

extern "C" INT_PTR __stdcall PropertiesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(static_cast<INT_PTR>(FALSE),
                         [&] { return kvb::ide::PropertiesDialog(dialog, message, wParam, lParam); });
}
