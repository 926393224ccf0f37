// The dialog editors' shared state: counted under one lock, made by the first editor and freed by the last.
#include "ide/dialogs/dialog_editor/editor_process.h"

#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/dialogs/dialog_editor/editor_window.h"

#include <korvane/automation.h>

namespace kvb::ide::dialogs {

namespace {

// Holds one process-wide record of window classes, bitmaps, cursors and control procedures that
// the open dialog editors use together. DialogEditorProcessAttach has to run first, since it
// creates the critical section that the counting functions enter; until then they return early.
// EnterDialogEditor loads everything when the count leaves 0 and LeaveDialogEditor releases it
// when the count is back at 0, so each successful enter needs one leave. The handles given out by
// the getters are good only while an editor is counted in.
constexpr UINT kDefaultDoubleClickTime = 550;

struct Shared {
    CRITICAL_SECTION lock;
    bool attached = false;
    int openEditors = 0;
    HBITMAP palette = nullptr;
    HBITMAP commands = nullptr;
    HCURSOR cursors[static_cast<int>(EditorCursor::kCount)] = {};
    // Slots 0 to 5 belong to the template's own controls, 6 and 7 to the parts of the combo box, 8
    // and 9 to those of the drop-down list. CreateItemWindows relies on the same numbering.
    WNDPROC classProcedures[10] = {};
    UINT doubleClickTime = kDefaultDoubleClickTime;
    DWORD lastClick = 0;
};

Shared shared;

class SharedLock {
public:
    SharedLock() { EnterCriticalSection(&shared.lock); }
    ~SharedLock() { LeaveCriticalSection(&shared.lock); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;
};

/// A class that is still registered counts: an editor that failed to start may have left windows of it behind,
/// which kept the last editor from unregistering it.
bool Register(const WNDCLASSW& wc) { return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS; }

bool RegisterClasses()
{
    // The class cursor stays null, so the system does not put its own cursor back at each mouse
    // move and the one the editor set remains.
    WNDCLASSW wc{};
    wc.hInstance = ThisModule();
    wc.lpfnWndProc = GrabWindowProc;
    wc.cbWndExtra = sizeof(LONG_PTR); // the item
    wc.lpszClassName = kGrabClass;
    if (!Register(wc)) return false;
    // The structure is reused, and only the grab class stores an item in extra window bytes.
    wc.cbWndExtra = 0;
    wc.lpfnWndProc = DialogWindowProc;
    wc.lpszClassName = kSurfaceClass;
    const bool surface = Register(wc);
    wc.lpfnWndProc = SelectWindowProc;
    wc.lpszClassName = kSelectClass;
    const bool overlay = Register(wc);
    return surface && overlay;
}

void UnregisterClasses()
{
    for (const wchar_t* name : {kGrabClass, kSurfaceClass, kSelectClass}) UnregisterClassW(name, ThisModule());
}

void LoadPicturesAndCursors()
{
    const HINSTANCE resources = OA_NlsGetInstance();
    shared.palette = LoadBitmapW(resources, MAKEINTRESOURCEW(IDE_BITMAP_DIALOG_PALETTE));
    shared.commands = LoadBitmapW(resources, MAKEINTRESOURCEW(IDE_BITMAP_DIALOG_COMMANDS));
    HCURSOR* cursors = shared.cursors;
    cursors[static_cast<int>(EditorCursor::kArrow)] = LoadCursorW(nullptr, IDC_ARROW);
    cursors[static_cast<int>(EditorCursor::kSizeNS)] = LoadCursorW(nullptr, IDC_SIZENS);
    cursors[static_cast<int>(EditorCursor::kSizeWE)] = LoadCursorW(nullptr, IDC_SIZEWE);
    cursors[static_cast<int>(EditorCursor::kSizeNESW)] = LoadCursorW(nullptr, IDC_SIZENESW);
    cursors[static_cast<int>(EditorCursor::kSizeNWSE)] = LoadCursorW(nullptr, IDC_SIZENWSE);
    cursors[static_cast<int>(EditorCursor::kMove)] = LoadCursorW(resources, MAKEINTRESOURCEW(IDE_CURSOR_DIALOG_MOVE));
    cursors[static_cast<int>(EditorCursor::kAdd)] = LoadCursorW(resources, MAKEINTRESOURCEW(IDE_CURSOR_DIALOG_ADD));
}

void FreePicturesAndCursors()
{
    // The system's cursors are shared and never destroyed; the editor's own two are.
    for (EditorCursor own : {EditorCursor::kMove, EditorCursor::kAdd}) {
        HCURSOR& cursor = shared.cursors[static_cast<int>(own)];
        if (cursor) DestroyCursor(cursor);
        cursor = nullptr;
    }
    for (HBITMAP* bitmap : {&shared.palette, &shared.commands}) {
        if (*bitmap) DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
}

} // namespace

void DialogEditorProcessAttach()
{
    if (shared.attached) return;
    InitializeCriticalSection(&shared.lock);
    shared.attached = true;
}

void DialogEditorProcessDetach()
{
    if (!shared.attached) return;
    shared.attached = false;
    DeleteCriticalSection(&shared.lock);
}

bool EnterDialogEditor()
{
    if (!shared.attached) return false;
    SharedLock lock;
    if (shared.openEditors == 0) {
        if (!RegisterClasses()) {
            // Some of the classes may have been registered before one failed. The count is still
            // 0, so the next editor tries again from the start.
            UnregisterClasses();
            return false;
        }
        LoadPicturesAndCursors();
    }
    ++shared.openEditors;
    return true;
}

void LeaveDialogEditor()
{
    if (!shared.attached) return;
    SharedLock lock;
    // The test for 0 comes before the decrement, so an unmatched leave cannot take the count below
    // zero.
    if (shared.openEditors == 0 || --shared.openEditors > 0) return;
    UnregisterClasses();
    FreePicturesAndCursors();
}

int OpenDialogEditorCount()
{
    if (!shared.attached) return 0;
    SharedLock lock;
    return shared.openEditors;
}

HBITMAP PaletteBitmap() { return shared.palette; }
HBITMAP CommandBitmap() { return shared.commands; }

HCURSOR GetEditorCursor(EditorCursor cursor)
{
    const HCURSOR shown = shared.cursors[static_cast<int>(cursor)];
    // A cursor that could not be loaded is replaced by the arrow.
    return shown ? shown : shared.cursors[static_cast<int>(EditorCursor::kArrow)];
}

void TakeClassProcedures(HWND editorWindow)
{
    auto procedureOf = [](HWND control) {
        return control ? reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC)) : nullptr;
    };
    const int ids[6] = {IDCANCEL,         kStaticTemplateId, kEditTemplateId,
                        kComboTemplateId, kListTemplateId,   kDropDownTemplateId};
    WNDPROC taken[10] = {};
    for (int index = 0; index < 6; ++index) taken[index] = procedureOf(GetDlgItem(editorWindow, ids[index]));
    // The edit and list parts of the two combo boxes have class procedures of their own; a drop-down list may have
    // fewer than two parts.
    int next = 6;
    for (int id : {kComboTemplateId, kDropDownTemplateId}) {
        HWND part = GetWindow(GetDlgItem(editorWindow, id), GW_CHILD);
        // next advances even when a part is missing, so the drop-down list's parts land in 8 and 9
        // although the combo box may have given fewer than two.
        for (int count = 0; count < 2; ++count, ++next) {
            taken[next] = procedureOf(part);
            if (part) part = GetWindow(part, GW_HWNDNEXT);
        }
    }
    SharedLock lock;
    // A control that was not found leaves the slot as an earlier editor filled it.
    for (int index = 0; index < 10; ++index)
        if (taken[index]) shared.classProcedures[index] = taken[index];
}

WNDPROC ClassProcedure(int index)
{
    // Callers get something they can call in either case: an index out of range or an empty slot
    // gives DefWindowProcW.
    const WNDPROC procedure = index >= 0 && index < 10 ? shared.classProcedures[index] : nullptr;
    return procedure ? procedure : DefWindowProcW;
}

void ReadDoubleClickTime()
{
    shared.doubleClickTime =
        static_cast<UINT>(GetProfileIntW(L"windows", L"DoubleClickSpeed", static_cast<int>(kDefaultDoubleClickTime)));
}

UINT DoubleClickTime() { return shared.doubleClickTime; }
DWORD LastClickTime() { return shared.lastClick; }
void SetLastClickTime(DWORD ticks) { shared.lastClick = ticks; }

} // namespace kvb::ide::dialogs
