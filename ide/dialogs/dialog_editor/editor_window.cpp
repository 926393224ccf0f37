// The dialog editor's windows: the editor dialog and its commands, the grab windows with their real controls, the
// surface the items stand on, the selection overlay, and the mouse and keyboard editing on them.
#include "ide/dialogs/dialog_editor/editor_window.h"

#include "base/boundary.h"
#include "ide/dialogs/dialog_editor/dialog_strings.h"
#include "ide/dialogs/dialog_editor/editing.h"
#include "ide/dialogs/dialog_editor/editor_process.h"
#include "ide/dialogs/dialog_editor/property_dialog.h"
#include "ide/dialogs/dialog_editor/source.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/hooks.h"
#include "ide/frame/controls/status_protocol.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/resource_ids.h"

#include <korvane/automation.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

namespace kvb::ide::dialogs {

namespace {

// Runs the modal window in which a dialog is drawn. DlgEditProc creates a DialogEditorWindow,
// whose Setup builds the windows; after a change to the item record, Sync brings the windows in
// line with it. Mouse messages climb from the real controls through their subclass procedures to
// the grab windows and reach OnGrabMouse in screen coordinates, while keys go to the dialog's grab
// window, where the focus is kept. MessageScope counts nested messages, so that removed items, and
// the editor record once its window is gone, are freed only by the outermost handler.
constexpr int kHandle = 5;
// The surface's distance from the top left corner of the dialog's grab window, and the room
// FitToDialog leaves to its right and below it.
constexpr int kMargin = 10;
constexpr int kPaletteWidth = 58;
constexpr int kPaletteWrapWidth = 60;
// Pixels a pressed item must travel on either axis before it starts to move: a click that slips by
// 2 leaves the item where it is, 3 moves it.
constexpr int kMoveThreshold = 3;
// Below this distance on both axes a new item counts as merely clicked into place and gets its
// default size.
constexpr int kCreateThreshold = 5;
/// The command bar's buttons, in groups.
constexpr std::uint16_t kSep = kToolbarSeparator;
constexpr std::uint16_t kCommandIds[] = {450,  kSep, 451, kSep, 452, 453,  454, 455,  kSep, 456, 457,
                                         kSep, 459,  458, kSep, 460, kSep, 461, kSep, 393,  0};
constexpr int kCommandBarHeight = 28;
/// The item tools, two to a row, in the order of their pictures.
constexpr std::uint16_t kPaletteIds[] = {401, 404, 402, 403, 405, 406, 407, 408, 409, 415, 411, 412, 410, 414, 0};
/// Marks the editor dialog for its children, which find their editor by walking up their parents.
constexpr wchar_t kEditorProperty[] = L"KV_JM_DialogEditor";
/// What a list shows under its field name, so that it looks filled.
constexpr int kPreviewEntries = 19;

// Null for a grab window whose pointer has not been set yet or was cleared by Detach;
// GrabWindowProc then leaves the message to the system.
Grab* ItemOf(HWND grab) { return reinterpret_cast<Grab*>(GetWindowLongPtrW(grab, 0)); }

// An item's control lies several levels deep (grab window, surface, the dialog's grab window,
// editor), so the walk goes up until a window carries the editor's property. Null when no parent
// has it.
DialogEditorWindow* EditorOfChild(HWND child)
{
    for (HWND window = GetParent(child); window; window = GetParent(window))
        if (DialogEditorWindow* editor = DialogEditorWindow::FromWindow(window)) return editor;
    return nullptr;
}

// The words are read as signed. With the mouse captured, a point 5 pixels left of the window
// arrives as 0xFFFB and has to become -5, not 65531.
POINT MessagePoint(LPARAM lParam) { return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

bool IsMouseMessage(UINT message)
{
    return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
           message == WM_RBUTTONDOWN || message == WM_RBUTTONUP;
}

/// Sends a mouse message on to the parent, in the parent's client coordinates.
LRESULT ForwardMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The coordinates survive the repacking: MAKELPARAM keeps the low 16 bits of each and the
    // receiver's MessagePoint extends the sign again, so points left of or above the parent stay
    // negative.
    POINT point = MessagePoint(lParam);
    HWND parent = GetParent(window);
    MapWindowPoints(window, parent, &point, 1);
    return SendMessageW(parent, message, wParam, MAKELPARAM(point.x, point.y));
}

// Lets a real control paint itself but keeps it from being used. Focus and mouse messages go to
// the parent, WM_GETDLGCODE asks for no keys, and the rest reaches the procedure the control's
// class came with. For a part of a combo box the parent is the combo box, which is subclassed as
// well and hands the message on once more.
LRESULT SubclassBody(int index, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC procedure = ClassProcedure(index);
    switch (message) {
    case WM_SETFOCUS: SetFocus(GetParent(window)); return 0;
    case WM_NCHITTEST: {
        const LRESULT hit = CallWindowProcW(procedure, window, message, wParam, lParam);
        // A press on the scroll bar thus arrives as an ordinary client click that selects or drags
        // the list instead of scrolling it.
        return hit == HTVSCROLL ? HTCLIENT : hit;
    }
    case WM_GETDLGCODE: return 0;
    // The second press of a double click must not get lost; OnGrabMouse recognises double clicks
    // by the time between presses.
    case WM_LBUTTONDBLCLK: return ForwardMouse(window, WM_LBUTTONDOWN, wParam, lParam);
    default:
        if (IsMouseMessage(message)) return ForwardMouse(window, message, wParam, lParam);
        return CallWindowProcW(procedure, window, message, wParam, lParam);
    }
}

// The index is the slot in the table of class procedures as well as the number of the procedure
// installed here. A wrong one would hand an edit's messages to, say, a list's procedure. A null
// control is passed over.
void Subclass(HWND control, int index)
{
    if (!control) return;
    static constexpr WNDPROC procedures[10] = {SubclassWndProc0, SubclassWndProc1, SubclassWndProc2, SubclassWndProc3,
                                               SubclassWndProc4, SubclassWndProc5, SubclassWndProc6, SubclassWndProc7,
                                               SubclassWndProc8, SubclassWndProc9};
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedures[index]));
}

RECT Inflated(RECT rect, int by)
{
    InflateRect(&rect, by, by);
    return rect;
}

void DrawSelectionFrame(HDC dc, const RECT& frame, COLORREF colour)
{
    // A pen of this style draws inside the rectangle's bounds, and the rectangle is 5 pixels
    // larger on each side, so the band lies wholly outside the item: a left edge at 100 gets a
    // band from 95 to 99. The null brush leaves the item itself unpainted.
    HPEN pen = CreatePen(PS_INSIDEFRAME, kHandle, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const RECT outline = Inflated(frame, kHandle);
    Rectangle(dc, outline.left, outline.top, outline.right, outline.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

} // namespace

// ---- the editor record ----

DialogEditorWindow::DialogEditorWindow(HWND window, const DialogEditorBlock& block)
    : window_(window), block_(block), entered_(EnterDialogEditor())
{
}

DialogEditorWindow::~DialogEditorWindow()
{
    // The callback captures this and leads to Sync. It is cut first, so that nothing during the
    // teardown can start creating or moving windows again.
    editor_.onChanged = nullptr;
    // The items go before the classes their windows belong to.
    editor_.RemoveAllItems();
    editor_.FreeRemoved();
    // An enter that failed was not counted and so must not be counted out.
    if (entered_) LeaveDialogEditor();
}

DialogEditorWindow* DialogEditorWindow::FromWindow(HWND editorWindow)
{
    return static_cast<DialogEditorWindow*>(GetPropW(editorWindow, kEditorProperty));
}

WString DialogEditorWindow::Text(int id, const wchar_t* fallback) const
{
    if (block_.frame) return block_.frame->LoadString(id, fallback);
    WString text;
    text.LoadResource(static_cast<UINT>(id), fallback ? fallback : L"");
    return text;
}

int DialogEditorWindow::Ask(const WString& text, UINT style) const
{
    if (block_.frame) return block_.frame->ShowMessageBox(text.Text(), style, nullptr);
    // With dialogs suppressed nobody can answer, so the question is taken as agreed to: Yes where
    // there is a Yes button, otherwise OK.
    if (OA_IgnoreDialogsGet()) {
        const UINT type = style & MB_TYPEMASK;
        return type == MB_YESNOCANCEL || type == MB_YESNO ? IDYES : IDOK;
    }
    wchar_t caption[128] = {};
    GetWindowTextW(window_, caption, 128);
    return MessageBoxW(window_, text.Text(), caption, style);
}

bool DialogEditorWindow::Setup()
{
    if (!entered_) return false;
    HFONT interfaceFont = block_.frame ? block_.frame->look.uiFont : nullptr;
    if (block_.frame) {
        HWND frame = block_.frame->Window();
        for (WPARAM size : {ICON_BIG, ICON_SMALL})
            SendMessageW(window_, WM_SETICON, size, SendMessageW(frame, WM_GETICON, size, 0));
    }
    // The units come from the template's font, which macros' dialogs run with; the texts are the frame's.
    RECT unit{0, 0, 4, 8};
    // 4 by 8 dialog units are one average character cell, so the mapped corner is the cell's size
    // in pixels and serves as the scale for converting rectangles. If the mapping leaves a side at
    // zero, 6 or 13 stands in for it, which keeps the scale positive.
    MapDialogRect(window_, &unit);
    units_ = {unit.right > 0 ? static_cast<int>(unit.right) : 6, unit.bottom > 0 ? static_cast<int>(unit.bottom) : 13};
    if (interfaceFont) SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(interfaceFont), FALSE);
    if (!interfaceFont) interfaceFont = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
    editor_.interfaceFont = interfaceFont;
    PostMessageW(window_, kSetKeyboardHook, 0, 0);
    ReadDoubleClickTime();
    TakeClassProcedures(window_);

    CreateBars();
    status_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"KorvaneStatusbar.9", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20,
                              window_, reinterpret_cast<HMENU>(kStatusBarId), ThisModule(), nullptr);
    if (status_) SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(interfaceFont), FALSE);
    const int top = StatusHeight() + kCommandBarHeight;
    dialogGrab_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kGrabClass, L"", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP,
                                  kPaletteWidth, top, 100, 100, window_, reinterpret_cast<HMENU>(kDialogGrabId),
                                  ThisModule(), nullptr);
    overlay_ = CreateWindowExW(WS_EX_TRANSPARENT | WS_EX_NOPARENTNOTIFY, kSelectClass, L"", WS_CHILD | WS_VISIBLE, 0, 0,
                               0, 0, window_, reinterpret_cast<HMENU>(kOverlayId), ThisModule(), nullptr);
    if (dialogGrab_)
        surface_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY | WS_EX_DLGMODALFRAME, kSurfaceClass, L"",
                                   WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, kMargin, kMargin, 100, 100,
                                   dialogGrab_, nullptr, ThisModule(), nullptr);
    // One missing window is enough to give up. The windows already made are children of the editor
    // and go with it when DlgEditProc ends the dialog.
    if (!tooltip_ || !commandBar_ || !palette_ || !status_ || !dialogGrab_ || !overlay_ || !surface_) return false;
    // The overlay draws over its siblings by staying the bottom one.
    SetWindowPos(overlay_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Until this pointer is set GrabWindowProc finds no item and leaves messages to the system, so
    // the dialog's grab window does no editing while Setup is still building.
    SetWindowLongPtrW(dialogGrab_, 0, reinterpret_cast<LONG_PTR>(&editor_.GetDialog()));
    editor_.onChanged = [this] { Sync(); };

    const DialogSourceState state = LoadDialogFromSource(editor_, PaneLines(EditPane(block_.codePane)));
    if (state == DialogSourceState::kRefused) {
        refused_ = true;
        return false;
    }
    found_ = state == DialogSourceState::kFound;
    // The items are read later: the first WM_PAINT sees this flag and posts kLoadItems, so the
    // window is already being shown when LoadItems runs.
    editor_.loadPending = found_;
    // Reading the source is not an edit. With the flag left on, closing an untouched dialog could
    // ask whether to save it.
    editor_.SetModified(false);
    Sync();
    FitToDialog();
    SetFocus(dialogGrab_);
    return true;
}

void DialogEditorWindow::LoadItems()
{
    if (!found_) return;
    // Cleared before loading, so a second kLoadItems message, even one handled while this call
    // still runs, does not load the items twice.
    found_ = false;
    LoadDialogItems(editor_, PaneLines(EditPane(block_.codePane)));
    editor_.SetModified(false);
    Sync();
    FitToDialog();
}

void DialogEditorWindow::CreateBars()
{
    tooltip_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"tooltips_class32", L"", TTS_ALWAYSTIP, 0, 0, 0, 0, window_,
                               nullptr, ThisModule(), nullptr);
    commandBar_ = CreateWindowExW(
        WS_EX_NOPARENTNOTIFY, L"KorvaneToolbar.9", L"", WS_CHILD | WS_VISIBLE | kToolbarTipsFromStrings | kToolbarFlat,
        0, 0, 100, kCommandBarHeight, window_, reinterpret_cast<HMENU>(kCommandBarId), ThisModule(), nullptr);
    if (commandBar_) {
        commandSpec_.ids = kCommandIds;
        commandSpec_.bitmap = CommandBitmap();
        SendMessageW(commandBar_, TBM_SETSPEC, 0, reinterpret_cast<LPARAM>(&commandSpec_));
        // There is no undo in the dialog editor.
        SendMessageW(commandBar_, TBM_SETVISIBLE, 451, 0);
        if (tooltip_) SendMessageW(commandBar_, TBM_SETTOOLTIP, reinterpret_cast<WPARAM>(tooltip_), 0);
    }
    palette_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"KorvaneToolbar.9", L"",
                               WS_CHILD | WS_VISIBLE | kToolbarTipsFromStrings | kToolbarPalette, 0, 0, kPaletteWidth,
                               100, window_, reinterpret_cast<HMENU>(kPaletteId), ThisModule(), nullptr);
    if (!palette_) return;
    paletteSpec_.ids = kPaletteIds;
    paletteSpec_.bitmap = PaletteBitmap();
    SendMessageW(palette_, TBM_SETSPEC, 0, reinterpret_cast<LPARAM>(&paletteSpec_));
    SendMessageW(palette_, TBM_SETWRAPWIDTH, 0, kPaletteWrapWidth);
    if (tooltip_) SendMessageW(palette_, TBM_SETTOOLTIP, reinterpret_cast<WPARAM>(tooltip_), 0);
    // The palette works like a set of radio buttons: the one that is not raised is the current
    // tool, which at the start is the select tool.
    for (const std::uint16_t* id = kPaletteIds; *id; ++id)
        SendMessageW(palette_, TBM_SETRAISED, *id, *id != kSelectTool);
}

int DialogEditorWindow::StatusHeight() const
{
    return status_ ? static_cast<int>(SendMessageW(status_, SBM_GETNEEDEDHEIGHT, 0, 0)) : 0;
}

// An id of -1 stands for the selected item's description; another id names a string resource. Of a
// text such as "Draws a box\nBox" only "Draws a box" is shown.
void DialogEditorWindow::ShowStatus(int id)
{
    if (!status_) return;
    WString text;
    if (id == -1) {
        text = ItemDescription(editor_, editor_.SelectedGrab());
    } else {
        text = Text(id, L"");
        // The text after the line feed is the tool's tip.
        const wchar_t* start = text.Text();
        if (const wchar_t* feed = wcschr(start, L'\n')) text = WString(start, static_cast<int>(feed - start));
    }
    SetWindowTextW(status_, text.Text());
}

// The old button has to be raised while tool_ still names it, so the assignment comes last.
// Choosing the current tool again changes nothing, not even the status line.
void DialogEditorWindow::SetTool(int id)
{
    if (id != tool_) ShowStatus(id);
    if (palette_ && id != tool_) {
        SendMessageW(palette_, TBM_SETRAISED, static_cast<WPARAM>(tool_), 1);
        SendMessageW(palette_, TBM_SETRAISED, static_cast<WPARAM>(id), 0);
    }
    tool_ = id;
}

// ---- windows of the items ----

HWND DialogEditorWindow::GrabWindowOf(const Grab& item) const
{
    // The dialog's two windows are made once by Setup and are not in the map. For an item the
    // answer is null until Sync has given it windows.
    if (item.IsDialog()) return dialogGrab_;
    const auto found = windows_.find(&item);
    return found == windows_.end() ? nullptr : found->second.grab;
}

HWND DialogEditorWindow::ControlOf(const Grab& item) const
{
    if (item.IsDialog()) return surface_;
    const auto found = windows_.find(&item);
    return found == windows_.end() ? nullptr : found->second.control;
}

// Makes an item's pair of windows: a grab window that takes the mouse, and in it the real control.
// Both start with no size; Sync places the grab window, whose WM_SIZE stretches the control to
// fill it. The code and style are noted so that Sync can tell when the pair no longer fits the
// item. When a creation fails the handle stays null, and Sync passes over an item without a grab
// window.
DialogEditorWindow::ItemWindows DialogEditorWindow::CreateItemWindows(Grab& item)
{
    ItemWindows made;
    made.code = item.Code();
    made.style = item.GetStyle();
    made.grab = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kGrabClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, surface_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), ThisModule(), nullptr);
    if (!made.grab) return made;
    SetWindowLongPtrW(made.grab, 0, reinterpret_cast<LONG_PTR>(&item));
    // As macros' dialogs make their controls: a bordered control gets the sunken edge of the 3-D look as well.
    const DWORD style = made.style | WS_CHILD | WS_VISIBLE;
    const DWORD extended = WS_EX_NOPARENTNOTIFY | ((style & WS_BORDER) ? WS_EX_CLIENTEDGE : 0);
    made.control = CreateWindowExW(extended, item.GetWindowClass(), L"", style, 0, 0, 0, 0, made.grab,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), ThisModule(), nullptr);
    if (!made.control) return made;
    SendMessageW(made.control, WM_SETFONT, reinterpret_cast<WPARAM>(editor_.interfaceFont), FALSE);
    Subclass(made.control, item.GetSubclassProc());
    if (made.code == kComboBoxItem || made.code == kDropListBoxItem) {
        // A drop-down list may have fewer parts than two.
        const int first = made.code == kComboBoxItem ? 6 : 8;
        // The parts are numbered in the child order in which TakeClassProcedures collected them: 6
        // and 7 for a combo box, 8 and 9 for a drop-down list.
        HWND child = GetWindow(made.control, GW_CHILD);
        for (int part = 0; part < 2 && child; ++part, child = GetWindow(child, GW_HWNDNEXT))
            Subclass(child, first + part);
    }
    return made;
}

void DialogEditorWindow::SyncControlText(const Grab& item, HWND control)
{
    if (!control) return;
    const int code = item.Code();
    const bool list = code == kListBoxItem || code == kMultiListBoxItem;
    const bool combo = code == kComboBoxItem || code == kDropListBoxItem;
    // Lists and text boxes have no caption: they show their field, so that the items can be told apart.
    WString shown = item.GetControlText();
    if (list || combo || code == kTextBoxItem) shown.AssignConcat(L".", item.FieldName().Text());
    if (list || combo) {
        const UINT reset = list ? LB_RESETCONTENT : CB_RESETCONTENT;
        const UINT add = list ? LB_ADDSTRING : CB_ADDSTRING;
        const UINT select = list ? LB_SETCURSEL : CB_SETCURSEL;
        const UINT getText = list ? LB_GETTEXT : CB_GETLBTEXT;
        const UINT getLength = list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
        // Filled again only when the field changed: refilling repaints the control.
        const LRESULT length = SendMessageW(control, getLength, 0, 0);
        // An empty list answers -1, which equals no text's length, so it is filled. The limit
        // keeps the entry and its terminator within the buffer; a field name too long for it means
        // a refill each time.
        if (length == shown.Length() && length < 512) {
            wchar_t first[512] = {};
            SendMessageW(control, getText, 0, reinterpret_cast<LPARAM>(first));
            if (shown.Equals(first)) return;
        }
        // Drawing is off while the entries go in, so the control is painted once at the end
        // instead of after each of them.
        SendMessageW(control, WM_SETREDRAW, FALSE, 0);
        SendMessageW(control, reset, 0, 0);
        SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(shown.Text()));
        SendMessageW(control, select, 0, 0);
        // The field name counts as the first entry, so the numbers run from 2 to 19.
        for (int entry = 2; entry <= kPreviewEntries; ++entry) {
            wchar_t number[8];
            _itow(entry, number, 10);
            SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(number));
        }
        // A list that scrolls sideways is shown as wide as a long entry would make it.
        if (list) SendMessageW(control, LB_SETHORIZONTALEXTENT, (item.GetStyle() & WS_HSCROLL) ? 400 : 0, 0);
        SendMessageW(control, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(control, nullptr, TRUE);
        return;
    }
    wchar_t current[512] = {};
    GetWindowTextW(control, current, 512);
    if (lstrcmpW(current, shown.Text()) != 0) SetWindowTextW(control, shown.Text());
}

void DialogEditorWindow::PlaceSurface()
{
    Dialog& dialog = editor_.GetDialog();
    RECT size = DialogUnitsToPixels({0, 0, dialog.Rect().w, dialog.Rect().h}, units_);
    // The dialog's size means its client area. The frame and caption are added here; without them
    // the items would have less room than the dialog gives them.
    AdjustWindowRectEx(&size, static_cast<DWORD>(GetWindowLongW(surface_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(surface_, GWL_EXSTYLE)));
    RECT before{};
    GetWindowRect(surface_, &before);
    const int width = size.right - size.left, height = size.bottom - size.top;
    if (before.right - before.left != width || before.bottom - before.top != height) {
        // The old area is repainted while its rectangle is still known, because a smaller surface
        // uncovers part of it. RepaintItem after the move then covers the new area.
        RepaintArea(before, editor_.Selection() < 0);
        SetWindowPos(surface_, nullptr, kMargin, kMargin, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        RepaintItem(dialog);
    }
    wchar_t current[512] = {};
    GetWindowTextW(surface_, current, 512);
    const WString caption = dialog.GetControlText();
    if (lstrcmpW(current, caption.Text()) != 0) SetWindowTextW(surface_, caption.Text());
}

// Brings the windows in line with the record: places the surface, then goes through the items in
// order, keeping, remaking or creating each one's windows. Windows whose item has left the record
// are detached, and the status line and buttons are set to the selection. It may be called at any
// time once the surface exists, and what has not changed is neither moved nor refilled.
void DialogEditorWindow::Sync()
{
    if (!surface_) return;
    // What the windows are sent meanwhile comes back to the editor as messages inside this one: none of them may
    // count as the outermost and free removed items while the windows are half caught up.
    ++depth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    // A drag whose item was deleted, cut or pasted over ends here, before anything could move that item.
    if (dragMode_ != kDragNone && !editor_.Holds(dragItem_)) AbandonDrag();
    PlaceSurface();
    std::unordered_map<const Grab*, ItemWindows> old;
    // Windows still in use are carried over to the fresh map, so what remains in the old one at
    // the end belongs to items that are gone. Those items are used only as keys there and never
    // looked into.
    old.swap(windows_);
    const Grab* selected = &editor_.SelectedGrab();
    HWND after = HWND_TOP;
    for (int index = 0; index < editor_.ItemCount(); ++index) {
        Grab& item = editor_.Item(index);
        ItemWindows windows;
        const auto found = old.find(&item);
        // A change of style counts as well as one of code, because the control was created with
        // that style.
        if (found != old.end() && found->second.code == item.Code() && found->second.style == item.GetStyle()) {
            windows = found->second;
            old.erase(found);
        } else {
            if (found != old.end()) {
                // A style that changed makes the control anew; the old windows go.
                Detach(found->second);
                old.erase(found);
            }
            windows = CreateItemWindows(item);
        }
        if (!windows.grab) continue;
        SetWindowLongPtrW(windows.grab, 0, reinterpret_cast<LONG_PTR>(&item));
        SyncControlText(item, windows.control);
        const RECT pixels = Inflated(DialogUnitsToPixels(item.Rect(), units_), item.GetOutset());
        // Compared with the pixels of the last placement, so an item that stayed put causes no
        // SetWindowPos and no flicker. A pair just created has not been placed and counts as
        // moved.
        const bool moved = !windows.placed || !EqualRect(&windows.pixels, &pixels);
        // after is the window this one was last put behind. When A B C D becomes A C B D, the
        // windows of C, B and D each have a new predecessor and are placed again, while A is left
        // alone.
        const bool reordered = windows.after != after;
        if (moved && windows.placed) RepaintArea(windows.screen, &item == selected);
        // The windows' order among the surface's children is the item order.
        UINT flags = SWP_NOACTIVATE;
        if (!moved) flags |= SWP_NOMOVE | SWP_NOSIZE;
        if (!reordered) flags |= SWP_NOZORDER;
        if (moved || reordered)
            SetWindowPos(windows.grab, after, pixels.left, pixels.top, pixels.right - pixels.left,
                         pixels.bottom - pixels.top, flags);
        windows.placed = true;
        windows.pixels = pixels;
        windows.after = after;
        windows.screen = ScreenRect(item);
        if (moved || reordered) RepaintArea(windows.screen, &item == selected);
        windows_[&item] = windows;
        after = windows.grab;
    }
    for (auto& [item, windows] : old) Detach(windows);
    if (!detached_.empty()) PostMessageW(window_, kDestroyDetached, 0, 0);
    // Flipping the top bit puts the stored time about 2147483648 milliseconds away from the next
    // press, far beyond the default double-click time of 550.
    if (selected != shownSelection_) {
        // The next click cannot end a double click that began before the selection changed.
        SetLastClickTime(GetTickCount() ^ 0x80000000u);
        // The old frame is repainted from its stored rectangle, not from the item, which may
        // already have left the record. shownSelection_ is only compared, never followed.
        if (shownSelection_) RepaintArea(shownSelectionFrame_, true);
        RepaintItem(*selected);
        shownSelection_ = selected;
    }
    shownSelectionFrame_ = ScreenRect(*selected);
    ShowStatus(-1);
    const int selection = editor_.Selection();
    SendMessageW(commandBar_, TBM_SETENABLED, 452, selection >= 0);
    SendMessageW(commandBar_, TBM_SETENABLED, 453, selection >= 0);
    // Moving towards the end needs an item after the selected one. The test for 0 is needed too:
    // with the dialog selected, -1 + 1 is 0 and would pass as soon as there is one item.
    SendMessageW(commandBar_, TBM_SETENABLED, 456, selection >= 0 && selection + 1 < editor_.ItemCount());
    SendMessageW(commandBar_, TBM_SETENABLED, 457, selection > 0);
    // A dialog has at most one OK and one Cancel button.
    SendMessageW(palette_, TBM_SETENABLED, kOKButtonItem, editor_.okCount == 0);
    SendMessageW(palette_, TBM_SETENABLED, kCancelButtonItem, editor_.cancelCount == 0);
    UpdateWindow(window_);
}

void DialogEditorWindow::Detach(const ItemWindows& windows)
{
    // The window may be the one whose message is being handled: it goes once that is done.
    RepaintArea(windows.screen, false);
    // With the pointer cleared, GrabWindowProc treats the window as nobody's, so a late message
    // cannot reach an item that has been freed in the meantime.
    SetWindowLongPtrW(windows.grab, 0, 0);
    ShowWindow(windows.grab, SW_HIDE);
    detached_.push_back(windows.grab);
}

void DialogEditorWindow::DestroyDetached()
{
    // Destroying a window sends messages, and one of them could lead to another Detach. The local
    // list keeps such an addition from disturbing the loop; it waits for the next posted message.
    std::vector<HWND> windows;
    windows.swap(detached_);
    for (HWND window : windows) DestroyWindow(window);
}

// Counts a message out and tells whether the caller has to delete the record, which is so only for
// the outermost message of an editor whose window is gone. Inner ones just count down, because the
// handlers around them may still hold items or the record itself.
bool DialogEditorWindow::LeaveMessage()
{
    if (depth_ > 1) {
        --depth_;
        return false;
    }
    if (!destroyed_ && editor_.HasRemoved()) {
        // Still counted as inside a message, so that what Sync sends does not come back here. Afterwards no grab
        // window, drag or property dialog names a removed item.
        Sync();
        editor_.FreeRemoved();
    }
    depth_ = 0;
    return destroyed_;
}

void DialogEditorWindow::RepaintArea(const RECT& screen, bool withFrame)
{
    // The stored rectangle of a window that was never placed is empty, and there is nothing to
    // repaint for it.
    if (IsRectEmpty(&screen)) return;
    // The selection's band lies outside the item, so the area grows by the band's width; otherwise
    // its remains would stay on the screen. The overlay is invalidated separately and without
    // erasing, since it has to draw its frame again over whatever is repainted.
    RECT area = withFrame ? Inflated(screen, kHandle) : screen;
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(window_, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (overlay_) InvalidateRect(overlay_, nullptr, FALSE);
}

void DialogEditorWindow::RepaintItem(const Grab& item)
{
    RepaintArea(ScreenRect(item), &item == &editor_.SelectedGrab());
}

void DialogEditorWindow::Layout()
{
    RECT client;
    GetClientRect(window_, &client);
    const int statusHeight = StatusHeight();
    if (commandBar_)
        SetWindowPos(commandBar_, nullptr, 0, 0, client.right, kCommandBarHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (status_)
        SetWindowPos(status_, nullptr, 0, kCommandBarHeight, client.right, statusHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // Below the command bar and the status line with one pixel between: a status height of 20 puts
    // the palette at 28 + 20 + 1 = 49.
    const int paletteTop = kCommandBarHeight + statusHeight + 1;
    if (palette_)
        SetWindowPos(palette_, nullptr, 0, paletteTop, kPaletteWidth, client.bottom - paletteTop,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (overlay_) SetWindowPos(overlay_, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    if (dialogGrab_) {
        // The grab window keeps its top left corner and is stretched to the bottom right corner of
        // the client area, so a press beside the surface still reaches the dialog's own grab
        // window.
        RECT grab;
        GetWindowRect(dialogGrab_, &grab);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&grab), 2);
        SetWindowPos(dialogGrab_, nullptr, grab.left, grab.top, client.right - grab.left, client.bottom - grab.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Sizes the editor's window around the surface, but never narrower than the command bar needs or
// lower than the palette needs, unless the work area is smaller. The surface must already have its
// final size, which is why callers run Sync first.
void DialogEditorWindow::FitToDialog()
{
    RECT surface;
    GetWindowRect(surface_, &surface);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&surface), 2);
    RECT wanted{0, 0, surface.right + kMargin, surface.bottom + kMargin};
    if (palette_) {
        const LONG least = static_cast<LONG>(SendMessageW(palette_, TBM_GETNEEDEDHEIGHT, 0, 0)) + StatusHeight() + 34;
        if (wanted.bottom < least) wanted.bottom = least;
    }
    if (commandBar_) {
        const LONG least = static_cast<LONG>(SendMessageW(commandBar_, TBM_GETNEEDEDWIDTH, 0, 0)) + 5;
        if (wanted.right < least) wanted.right = least;
    }
    // Up to here the size was that of the client area; now the editor's own frame and caption are
    // added.
    AdjustWindowRectEx(&wanted, static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE)));
    RECT area{};
    OA_GetDesktopRect(&area, window_);
    // Centred in the work area and no larger than it, so that a huge dialog leaves the editor's caption, its close
    // box and the dialog's own top left corner on the screen.
    const LONG width = std::min(wanted.right - wanted.left, area.right - area.left);
    const LONG height = std::min(wanted.bottom - wanted.top, area.bottom - area.top);
    SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // A window that keeps its size gets no WM_SIZE, so the parts are laid out here in either case.
    Layout();
}

// ---- hit testing and painting ----

RECT DialogEditorWindow::ScreenRect(const Grab& item) const
{
    RECT rect{};
    if (item.IsDialog()) {
        GetWindowRect(surface_, &rect);
        return rect;
    }
    // Taken from the record and not from the item's window, so the answer is right even before
    // Sync has moved that window.
    rect = DialogUnitsToPixels(item.Rect(), units_);
    MapWindowPoints(surface_, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Goes from the last item to the first, so of overlapping items the later one is found. The band
// of handles around the selected item comes before that: a point in it gives the selected item
// even where another item lies below, or its handles could not be grasped there. A point on no
// item gives the dialog.
Grab& DialogEditorWindow::ItemAtPoint(POINT screen)
{
    Grab* result = nullptr;
    for (int index = editor_.ItemCount() - 1; index >= 0; --index) {
        Grab& item = editor_.Item(index);
        const RECT rect = ScreenRect(item);
        if (PtInRect(&rect, screen)) {
            if (!result) result = &item;
        } else if (index == editor_.Selection()) {
            const RECT around = Inflated(rect, kHandle);
            if (PtInRect(&around, screen)) return item;
        }
    }
    return result ? *result : editor_.GetDialog();
}

void DialogEditorWindow::SelectItem(int index)
{
    if (index == editor_.Selection()) return;
    editor_.Select(index);
    Sync();
}

RECT DialogEditorWindow::SelectionFrame() const
{
    // The cast is needed because SelectedGrab has no const form; nothing is changed through it.
    const Grab& selected = const_cast<DialogEditor&>(editor_).SelectedGrab();
    // While an item is dragged its frame stays where the drag began; the drag frame shows where it goes.
    if (dragMode_ == kDragNone || dragItem_ != &selected || selected.IsDialog()) return ScreenRect(selected);
    RECT rect = DialogUnitsToPixels(dragRect_, units_);
    MapWindowPoints(surface_, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void DialogEditorWindow::PaintOverlay(HDC dc)
{
    const Grab& selected = editor_.SelectedGrab();
    const RECT screen = SelectionFrame();
    RECT frame = screen;
    MapWindowPoints(nullptr, overlay_, reinterpret_cast<POINT*>(&frame), 2);
    DrawSelectionFrame(dc, frame, GetUiColor(UiColor::Shadow));
    for (int code : {13, 10, 16, 12, 15, 14, 11, 17}) {
        // Only handles the item can be resized by are drawn, so the black squares show which edges
        // and corners will react.
        if (!selected.AllowsHitCode(code)) continue;
        RECT handle = GetHandleRect(screen, code);
        MapWindowPoints(nullptr, overlay_, reinterpret_cast<POINT*>(&handle), 2);
        FillRect(dc, &handle, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    if (frameDrawn_) DrawDragFrame();
}

// Drawing white with XOR inverts the pixels, so a second call with the same lastFrame_ restores
// them. The frame must therefore be drawn once more at its old place before lastFrame_ changes,
// and frameDrawn_ has to tell whether one is on the screen.
void DialogEditorWindow::DrawDragFrame()
{
    HDC dc = GetDC(overlay_);
    RECT frame = lastFrame_;
    MapWindowPoints(nullptr, overlay_, reinterpret_cast<POINT*>(&frame), 2);
    const int oldMix = SetROP2(dc, R2_XORPEN);
    DrawSelectionFrame(dc, frame, RGB(255, 255, 255));
    SetROP2(dc, oldMix);
    ReleaseDC(overlay_, dc);
}

void DialogEditorWindow::PaintSurface(HDC dc, const RECT& clip)
{
    // The editor window is asked for its background as a dialog would be, so the surface looks
    // like the dialog around it. Without an answer the button face colour is used.
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageW(window_, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window_)));
    FillRect(dc, &clip, brush ? brush : GetUiBrush(UiColor::ButtonFace));
    const GridSettings& grid = editor_.grid;
    // Besides a hidden grid this excludes steps of zero, which the divisions below could not take.
    if (!grid.shown || grid.width <= 0 || grid.height <= 0) return;
    const UnitRect units = PixelsToDialogUnits(clip, units_);
    const int firstColumn = units.x / grid.width, firstRow = units.y / grid.height;
    // The first column is rounded down and one is added at the end, so that partly covered columns
    // get their dots. With a step of 10 and a clip from 23 to 58, columns 2 to 6 are drawn, at 20
    // to 60.
    for (int column = firstColumn; column <= firstColumn + units.w / grid.width + 1; ++column) {
        for (int row = firstRow; row <= firstRow + units.h / grid.height + 1; ++row) {
            const RECT dot = DialogUnitsToPixels({column * grid.width, row * grid.height, 0, 0}, units_);
            SetPixel(dc, dot.left, dot.top, RGB(0, 0, 0));
        }
    }
}

// ---- mouse ----

HCURSOR DialogEditorWindow::CursorFor(int mode) const
{
    // The tool stays set until EndDrag, so this cursor also holds while a new item is being drawn.
    if (tool_ != kSelectTool) return GetEditorCursor(EditorCursor::kAdd);
    switch (mode) {
    case kDragMove: return GetEditorCursor(EditorCursor::kMove);
    case 10:
    case 11: return GetEditorCursor(EditorCursor::kSizeWE);
    case 12:
    case 15: return GetEditorCursor(EditorCursor::kSizeNS);
    case 13:
    case 17: return GetEditorCursor(EditorCursor::kSizeNWSE);
    case 14:
    case 16: return GetEditorCursor(EditorCursor::kSizeNESW);
    default: return GetEditorCursor(EditorCursor::kArrow);
    }
}

void DialogEditorWindow::ShowCursor(HCURSOR cursor)
{
    if (cursor && GetCursor() != cursor) SetCursor(cursor);
}

// Takes mouse messages from all grab windows, in screen coordinates, so it does not matter which
// window they came from. While a drag runs, moves and the release of the left button feed it and
// other buttons are ignored. Otherwise a left press creates an item when a tool is chosen, or
// selects, opens or begins to drag what lies under the pointer.
void DialogEditorWindow::OnGrabMouse(UINT message, WPARAM /*keys*/, POINT screen)
{
    if (dragMode_ != kDragNone && !editor_.Holds(dragItem_)) AbandonDrag();
    if (dragMode_ != kDragNone && dragItem_) {
        if (message == WM_MOUSEMOVE) {
            ShowCursor(CursorFor(dragMode_));
            DragTo(*dragItem_, screen);
        }
        if (message == WM_LBUTTONUP) {
            // The release point counts as a movement: a new item placed by a bare click still gets its size.
            DragTo(*dragItem_, screen);
            EndDrag(*dragItem_);
        }
        return;
    }
    if (message == WM_LBUTTONDOWN && tool_ != kSelectTool) {
        CreateItemAt(screen);
        return;
    }
    Grab& item = ItemAtPoint(screen);
    const int index = item.IsDialog() ? -1 : editor_.IndexOf(&item);
    switch (message) {
    case WM_LBUTTONDOWN: {
        const int mode = HitTest(item, ScreenRect(item), screen);
        // Must come before the double-click test: a changed selection makes Sync push the last
        // click out of reach, so two quick clicks on different items do not count as a double
        // click.
        if (mode == kDragPressed) SelectItem(index);
        // Double clicks are told by time: the controls' own arrive as presses.
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it is 32 milliseconds.
        if (now - LastClickTime() < DoubleClickTime()) {
            // Set back by a whole double-click time, so a third quick press starts afresh instead
            // of opening the properties again.
            SetLastClickTime(now - DoubleClickTime());
            PostMessageW(window_, WM_COMMAND, 450, 0);
            return;
        }
        SetLastClickTime(now);
        if (mode != kDragNone) BeginDrag(item, mode, screen);
        return;
    }
    case WM_MOUSEMOVE: ShowCursor(CursorFor(HitTest(item, ScreenRect(item), screen))); return;
    case WM_RBUTTONDOWN:
        // A right press selects the item under the pointer first, so that the properties opened by
        // the posted command are that item's.
        SelectItem(index);
        PostMessageW(window_, WM_COMMAND, 450, 0);
        return;
    default: return;
    }
}

void DialogEditorWindow::BeginDrag(Grab& item, int mode, POINT screen)
{
    ShowStatus(-1);
    dragMode_ = mode;
    dragItem_ = &item;
    dragStart_ = screen;
    dragRect_ = item.Rect();
    // With the capture, moves and the release arrive even when the pointer leaves the window. The
    // item's window must exist by now, which is why CreateItemAt runs Sync beforehand.
    SetCapture(GrabWindowOf(item));
    startFrame_ = lastFrame_ = ScreenRect(item);
    frameDrawn_ = true;
    DrawDragFrame();
}

void DialogEditorWindow::DragTo(Grab& item, POINT screen)
{
    int dx = screen.x - dragStart_.x, dy = screen.y - dragStart_.y;
    if (dragMode_ == kDragPressed) {
        // The press only changes its mode here. The next message moves the item by the whole
        // distance from the starting point, so the pixels spent on the threshold are not lost.
        // Items that may not be moved stay in the pressed mode.
        if ((std::abs(dx) >= kMoveThreshold || std::abs(dy) >= kMoveThreshold) && item.AllowsHitCode(kDragMove)) {
            dragMode_ = kDragMove;
            ShowCursor(CursorFor(kDragMove));
        }
        return;
    }
    UnitRect result;
    if (item.IsDialog()) {
        // The distance is converted without its sign, which is put back afterwards, so a drag to
        // the left is rounded just as one to the right.
        const UnitRect moved = PixelsToDialogUnits({0, 0, std::abs(dx), std::abs(dy)}, units_);
        result =
            DialogDragResult(editor_, dragRect_, dragMode_, dx < 0 ? -moved.w : moved.w, dy < 0 ? -moved.h : moved.h);
    } else {
        // Once a drag has gone 5 pixels on either axis the flag is cleared for good, and the size
        // follows the pointer even if it comes back close to the start.
        if (std::abs(dx) >= kCreateThreshold || std::abs(dy) >= kCreateThreshold) creating_ = false;
        if (creating_) {
            // A click without a real drag gives the item its default size.
            const RECT least = DialogUnitsToPixels(item.GetDefaultRect(), units_);
            // Each axis is raised to the default size by itself, so the distance is never taken
            // below it.
            dx = dx < least.right - least.left ? least.right - least.left : dx;
            dy = dy < least.bottom - least.top ? least.bottom - least.top : dy;
        }
        RECT bounds{};
        GetClientRect(surface_, &bounds);
        // Worked out from the rectangle at the start of the drag and the total distance, not from
        // the last step; otherwise the rounding to the grid would add up as the pointer moves.
        const RECT moved = DragPixels(DialogUnitsToPixels(dragRect_, units_), dragMode_, dx, dy, bounds);
        result = SnapRect(editor_, PixelsToDialogUnits(moved, units_));
    }
    // Between two grid points nothing changes, and leaving here saves the frame from being erased
    // and drawn for nothing.
    if (result == item.Rect()) return;
    item.SetRect(result);
    // lastFrame_ still holds the old place, so this call erases the frame; the one after the
    // assignment draws the new one.
    DrawDragFrame();
    if (item.IsDialog()) {
        // The surface keeps its size until the drag ends: the frame grows from where the drag began.
        const RECT from = DialogUnitsToPixels(dragRect_, units_), to = DialogUnitsToPixels(result, units_);
        lastFrame_ = startFrame_;
        lastFrame_.right += to.right - from.right;
        lastFrame_.bottom += to.bottom - from.bottom;
    } else {
        lastFrame_ = ScreenRect(item);
    }
    DrawDragFrame();
    ShowStatus(-1);
}

// Finishes a drag in this order: the frame is erased while it is still known, the drag state is
// cleared, and only then are the windows synchronised, because SelectionFrame would otherwise go
// on giving the starting place. The item takes the selection, and a resized dialog fits the
// editor's window around itself again.
void DialogEditorWindow::EndDrag(Grab& item)
{
    if (frameDrawn_) DrawDragFrame();
    frameDrawn_ = false;
    dragMode_ = kDragNone;
    dragItem_ = nullptr;
    ShowCursor(GetEditorCursor(EditorCursor::kArrow));
    // The selection's frame stood where the drag began.
    RepaintArea(startFrame_, true);
    SetTool(kSelectTool);
    creating_ = false;
    ReleaseCapture();
    editor_.Select(item.IsDialog() ? -1 : editor_.IndexOf(&item));
    Sync();
    if (item.IsDialog()) FitToDialog();
}

// Ends a drag without looking into the item, which may have left the record already. The item
// keeps the rectangle the drag last gave it.
void DialogEditorWindow::AbandonDrag()
{
    if (frameDrawn_) DrawDragFrame();
    frameDrawn_ = false;
    dragMode_ = kDragNone;
    dragItem_ = nullptr;
    creating_ = false;
    // Only a capture held by one of the editor's own children is released; it may have passed to
    // another window meanwhile.
    if (GetCapture() && IsChild(window_, GetCapture())) ReleaseCapture();
}

void DialogEditorWindow::CreateItemAt(POINT screen)
{
    Grab* made = DialogItemFromCode(tool_);
    // A tool for which no item can be made ends here, before the record is touched.
    if (!made) return;
    Grab& item = editor_.InsertItem(made, -1, true);
    POINT point = screen;
    ScreenToClient(surface_, &point);
    const UnitRect at = PixelsToDialogUnits({point.x, point.y, point.x, point.y}, units_);
    // The item starts with no size at the grid point nearest the press as SnapRect gives it; the
    // creating drag begun below gives it its extent.
    item.SetRect(SnapRect(editor_, {at.x, at.y, 0, 0}));
    creating_ = true;
    editor_.Select(editor_.IndexOf(&item));
    Sync();
    BeginDrag(item, kDragCreate, screen);
}

// ---- keys and commands ----

void DialogEditorWindow::OnKey(UINT key)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    switch (key) {
    case VK_DELETE:
        if (shift)
            RunCommand(453);
        else
            DeleteSelected(editor_);
        break;
    case 'X':
        if (!control) return;
        RunCommand(453);
        break;
    case 'C':
        if (!control) return;
        RunCommand(454);
        break;
    case 'V':
        if (!control) return;
        RunCommand(455);
        break;
    case 'G':
        if (!control) return;
        RunCommand(460);
        break;
    case VK_INSERT:
        if (control)
            RunCommand(454);
        else if (shift)
            RunCommand(455);
        else
            return;
        break;
    case VK_TAB: SelectAdjacentGroup(editor_, shift ? kTowardsBegin : kTowardsEnd); break;
    // Posted, so the properties open after the key has been handled and not inside its handler.
    // Escape is treated the same way, as it can end the editor.
    case VK_RETURN: PostMessageW(window_, WM_COMMAND, 450, 0); break;
    case VK_ESCAPE: PostMessageW(window_, WM_COMMAND, IDCANCEL, 0); break;
    case VK_HOME: editor_.Select(editor_.ItemCount() ? 0 : -1); break;
    // In an empty dialog this gives -1, which selects the dialog itself.
    case VK_END: editor_.Select(editor_.ItemCount() - 1); break;
    case VK_UP:
    case VK_DOWN:
        if (control) {
            MoveSelected(editor_, key == VK_UP ? kTowardsEnd : kTowardsBegin);
            break;
        }
        SelectWithinGroup(editor_, key == VK_UP ? kTowardsBegin : kTowardsEnd);
        break;
    case VK_LEFT:
    case VK_RIGHT: SelectWithinGroup(editor_, key == VK_LEFT ? kTowardsBegin : kTowardsEnd); break;
    default: return;
    }
    // Reached by keys that did something. A key that returned above leaves the chosen tool and the
    // windows as they are.
    SetTool(kSelectTool);
    Sync();
}

void DialogEditorWindow::OnCharacter(wchar_t typed)
{
    // Enter, Tab, Escape and Ctrl combinations also arrive as characters below 32. They were dealt
    // with as keys and must not open the properties a second time.
    if (typed < 32) return;
    editor_.pendingChar = typed;
    ShowProperties();
}

void DialogEditorWindow::ShowProperties()
{
    OpenPropertyDialog(editor_, window_);
    Sync();
}

void DialogEditorWindow::Copy()
{
    const WString text = CopyDialogItemsText(editor_);
    WindowRef(window_).SetClipboardText(text.Text(), text.Length());
}

void DialogEditorWindow::Paste()
{
    WString text;
    if (!WindowRef(window_).GetClipboardText(text)) return;
    if (PasteDialogItems(editor_, text.Text())) {
        Sync();
        // Run after a successful paste, so that the editor's window fits the surface as it now is.
        FitToDialog();
    }
}

void DialogEditorWindow::RunCommand(int id)
{
    // While "Save UserDialog changes?" waits for its answer, what reaches the editor (a second Close among it) waits
    // too: the answer is about the dialog as it stood when it was asked.
    if (closing_) return;
    // These ids belong to the palette: they choose a tool and must return before the end of the
    // method, where the select tool is put back.
    if ((id >= kSelectTool && id <= kPictureItem && id != kOptionGroupLine) || id == kMultiListBoxItem) {
        SetTool(id);
        return;
    }
    switch (id) {
    case 450: ShowProperties(); break;
    case 451: Ask(WString(L"Not implemented."), MB_OK | MB_ICONINFORMATION); break;
    case 452: DeleteSelected(editor_); break;
    case 453:
        // The text has to be taken first, since deleting moves the selection to another item.
        Copy();
        DeleteSelected(editor_);
        break;
    case 454: Copy(); break;
    case 455: Paste(); break;
    case 456: MoveSelected(editor_, kTowardsEnd); break;
    case 457: MoveSelected(editor_, kTowardsBegin); break;
    case 458: SelectAdjacent(editor_, kTowardsBegin); break;
    case 459: SelectAdjacent(editor_, kTowardsEnd); break;
    case 460:
        if (OpenGridSettings(editor_, window_)) {
            RepaintItem(editor_.GetDialog());
            RepaintItem(editor_.SelectedGrab());
        }
        break;
    case IDCANCEL:
    // Returns at once, without the Sync below: the dialog may already have been ended, or its
    // window may be gone.
    case 461: Close(id); return;
    case 389:
    case 393:
        // Help on the dialog editor is the frame's own help command.
        if (block_.frame) block_.frame->RunCommand(393, true);
        break;
    default:
        // No item comes of an unknown tool: a click with it creates nothing.
        SetTool(id);
        return;
    }
    SetTool(kSelectTool);
    Sync();
}

void DialogEditorWindow::Close(int id)
{
    if (editor_.propertyDialog) ShowWindow(editor_.propertyDialog, SW_HIDE);
    // Command 461 saves changes without asking, while IDCANCEL asks first. An unchanged dialog is
    // not written back in either case, and the caller of the modal dialog gets the command's id as
    // the result.
    int result = id;
    if (id == 461 && editor_.Modified()) {
        Save();
    } else if (editor_.Modified()) {
        closing_ = true;
        const int answer =
            Ask(Text(IDE_STR_SAVE_CHANGES, L"Save UserDialog changes?"), MB_YESNOCANCEL | MB_ICONQUESTION);
        closing_ = false;
        // The editor's window went while the question was open (its owner was closed): nothing is left to save into.
        if (destroyed_) return;
        // Cancel keeps the editor open with its changes and its selection untouched.
        if (answer == IDCANCEL) return;
        if (answer == IDNO) {
            editor_.Select(-1);
            EndDialog(window_, IDNO);
            return;
        }
        Save();
        result = IDYES;
    }
    // The caret goes to the selected item's line, as the block now stands in the sheet.
    const Grab& selected = editor_.SelectedGrab();
    EditPane(block_.codePane).SetCaret(editor_.firstLine + 1 + ControlIndex(editor_, selected, true), 0, 1);
    editor_.Select(-1);
    EndDialog(window_, result);
}

void DialogEditorWindow::Save()
{
    const int language = block_.frame && block_.frame->sheets.current ? block_.frame->sheets.current->GetLanguage() : 0;
    // The question is passed along as a function, so it is put to the user only if the saving code
    // calls for it.
    SaveDialogToSource(editor_, EditPane(block_.codePane), language, [this] {
        return Ask(Text(IDE_STR_SKELETON_QUESTION, L"Create the skeleton dialog function?"),
                   MB_YESNO | MB_ICONQUESTION) == IDYES;
    });
    editor_.SetModified(false);
}

// ---- opening from the frame ----

void OpenDialogEditor(EditorFrame& frame)
{
    if (OA_IgnoreDialogsGet() || !frame.sheets.current) return;
    frame.sheets.current->CommitEditedLine();
    // The block lives on this stack frame. That is enough, because DialogBoxParamW returns only
    // once the editor has closed.
    DialogEditorBlock block{&frame, frame.Window(), frame.windows.codePane};
    frame.BeginModal();
    const HWND owner = WindowRef(frame.Window()).GetActiveOwner();
    DialogBoxParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_DIALOG_EDITOR), owner, DlgEditProc,
                    reinterpret_cast<LPARAM>(&block));
    frame.EndModal();
}

} // namespace kvb::ide::dialogs

using namespace kvb::ide;
using namespace kvb::ide::dialogs;

// ---- window procedures ----

namespace {

/// Holds an editor's record while one of its messages is handled; when its window was destroyed meanwhile (inside a
/// box's or the property dialog's loop), the outermost handler frees the record on its way out.
class MessageScope {
public:
    // A null editor is allowed and makes the scope do nothing.
    explicit MessageScope(DialogEditorWindow* editor) : editor_(editor)
    {
        if (editor_) editor_->EnterMessage();
    }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;
    ~MessageScope()
    {
        // The record may be gone after this, so a handler must not use the editor once its scope
        // has ended.
        if (editor_ && editor_->LeaveMessage()) delete editor_;
    }

private:
    DialogEditorWindow* editor_;
};

} // namespace

// One procedure serves the dialog's grab window and the items'. Both pass on mouse messages and
// colour questions; only the dialog's takes keys and keeps the focus, while an item's stretches
// its control and hands the focus upwards.
LRESULT CALLBACK GrabWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(LRESULT{0}, [&]() -> LRESULT {
        Grab* item = ItemOf(window);
        DialogEditorWindow* editor = item ? EditorOfChild(window) : nullptr;
        if (!item || !editor) return DefWindowProcW(window, message, wParam, lParam);
        const MessageScope scope(editor);
        // The real controls ask their parent for colours. The question goes on to the editor's
        // window, so they are coloured as if they stood directly in a dialog.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return SendMessageW(editor->Window(), message, wParam, lParam);
        if (IsMouseMessage(message)) {
            POINT screen = MessagePoint(lParam);
            ClientToScreen(window, &screen);
            editor->OnGrabMouse(message, wParam, screen);
            return 0;
        }
        switch (message) {
        case WM_GETMINMAXINFO: {
            DefWindowProcW(window, message, wParam, lParam);
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {10, 10};
            return 0;
        }
        case WM_SIZE:
            // The dialog's child is the surface, whose size comes from PlaceSurface; stretching it
            // here would undo that.
            if (!item->IsDialog())
                if (HWND control = GetWindow(window, GW_CHILD))
                    SetWindowPos(control, nullptr, 0, 0, static_cast<short>(LOWORD(lParam)),
                                 static_cast<short>(HIWORD(lParam)), SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        case WM_SETFOCUS:
            if (item->IsDialog()) {
                // The surface never keeps the focus, as its own procedure hands it back to this
                // window. Flashing its caption makes it look active while the dialog's grab window
                // has the focus, and WM_KILLFOCUS undoes it.
                FlashWindow(editor->Surface(), TRUE);
                return 0;
            }
            // The focus climbs from the item's grab window to the surface and from there to the
            // dialog's grab window, so typing always ends up in OnKey and OnCharacter.
            SetFocus(GetParent(window));
            return 0;
        case WM_KILLFOCUS:
            if (item->IsDialog()) FlashWindow(editor->Surface(), FALSE);
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window, &client);
            FillUiRect(reinterpret_cast<HDC>(wParam), client, UiColor::ButtonFace);
            return 1;
        }
        case WM_GETDLGCODE:
            // The dialog's grab window claims the keys for itself. With an answer of zero the
            // dialog manager would use Tab, Enter, Escape and the arrows, and OnKey would not see
            // them.
            if (item->IsDialog()) return 0x2004;
            break;
        case WM_KEYDOWN:
            if (item->IsDialog()) {
                editor->OnKey(static_cast<UINT>(wParam));
                return 0;
            }
            break;
        case WM_CHAR:
            if (item->IsDialog()) {
                editor->OnCharacter(static_cast<wchar_t>(wParam));
                return 0;
            }
            break;
        default: break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    });
}

LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(LRESULT{0}, [&]() -> LRESULT {
        switch (message) {
        case WM_SETFOCUS: SetFocus(GetParent(window)); return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint and EndPaint run even when no editor is found. Without them the window
            // would stay invalid and be sent WM_PAINT again and again.
            HDC dc = BeginPaint(window, &paint);
            if (DialogEditorWindow* editor = EditorOfChild(window)) editor->PaintSurface(dc, paint.rcPaint);
            EndPaint(window, &paint);
            return 0;
        }
        // The surface has a real caption and system menu for looks only, so closing it does
        // nothing. Erasing is skipped because PaintSurface fills the whole clip area itself.
        case WM_CLOSE:
        case WM_ERASEBKGND:
        case WM_SYSCOMMAND: return 0;
        // The caption and frame count as client area too, so a press there does not move the
        // window but is forwarded like one on the surface. Its y may then be negative, which the
        // signed coordinates allow for.
        case WM_NCHITTEST: return HTCLIENT;
        default:
            if (IsMouseMessage(message)) return ForwardMouse(window, message, wParam, lParam);
            return DefWindowProcW(window, message, wParam, lParam);
        }
    });
}

LRESULT CALLBACK SelectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(LRESULT{0}, [&]() -> LRESULT {
        // The overlay only paints; it takes no part in the editing.
        if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (DialogEditorWindow* editor = EditorOfChild(window)) editor->PaintOverlay(dc);
        EndPaint(window, &paint);
        return 0;
    });
}

// A window procedure is not told which slot it serves, so each of the ten has its number built in
// and passes it to SubclassBody.
#define KVB_SUBCLASS_PROC(n)                                                                                           \
    LRESULT CALLBACK SubclassWndProc##n(HWND window, UINT message, WPARAM wParam, LPARAM lParam)                       \
    {                                                                                                                  \
        return kvb::Boundary(LRESULT{0}, [&] { return SubclassBody(n, window, message, wParam, lParam); });            \
    }
KVB_SUBCLASS_PROC(0)
KVB_SUBCLASS_PROC(1)
KVB_SUBCLASS_PROC(2)
KVB_SUBCLASS_PROC(3)
KVB_SUBCLASS_PROC(4)
KVB_SUBCLASS_PROC(5)
KVB_SUBCLASS_PROC(6)
KVB_SUBCLASS_PROC(7)
KVB_SUBCLASS_PROC(8)
KVB_SUBCLASS_PROC(9)
#undef KVB_SUBCLASS_PROC

INT_PTR CALLBACK DlgEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(INT_PTR{FALSE}, [&]() -> INT_PTR {
        if (message == WM_INITDIALOG) {
            const auto* block = reinterpret_cast<const DialogEditorBlock*>(lParam);
            auto* editor = new DialogEditorWindow(dialog, block ? *block : DialogEditorBlock{});
            SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(editor));
            // Must be set before Setup: the child windows find their editor through this property
            // as soon as their first messages arrive.
            SetPropW(dialog, kEditorProperty, editor);
            if (!editor->Setup()) {
                // Without its windows, or with a block too damaged to edit, the editor cannot run: the record goes
                // and the window closes at once.
                const bool refused = editor->Refused();
                // Both references go before the record does. The message box and the closing of
                // the window below still bring messages, which then find no editor and are left to
                // the system.
                SetWindowLongPtrW(dialog, DWLP_USER, 0);
                RemovePropW(dialog, kEditorProperty);
                delete editor;
                if (refused && block && block->frame)
                    block->frame->ShowMessageBox(
                        block->frame->LoadString(IDE_STR_CANNOT_EDIT_DIALOG, L"The dialog cannot be edited.").Text(),
                        MB_OK | MB_ICONEXCLAMATION, nullptr);
                EndDialog(dialog, IDCANCEL);
            }
            // Tells the dialog manager not to set the focus itself, so it stays where Setup put
            // it, on the dialog's grab window.
            return FALSE;
        }
        DialogEditorWindow* editor = DialogEditorWindow::FromWindow(dialog);
        if (!editor) return FALSE;
        // Handled before a MessageScope is made, since the record may be deleted right here. When
        // MarkDestroyed answers false, handlers further up the stack still use it, and the
        // outermost MessageScope deletes it instead.
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(dialog, DWLP_USER, 0);
            RemovePropW(dialog, kEditorProperty);
            if (editor->MarkDestroyed()) delete editor;
            return FALSE;
        }
        const MessageScope scope(editor);
        switch (message) {
        case WM_SIZE: editor->Layout(); return TRUE;
        case WM_PAINT:
            if (editor->Editor().loadPending) {
                // Cleared before posting, so later paint messages do not ask for the items again.
                editor->Editor().loadPending = false;
                PostMessageW(dialog, kLoadItems, 0, 0);
            }
            return FALSE;
        case WM_WININICHANGE: ReadDoubleClickTime(); return FALSE;
        case WM_ACTIVATE:
            // F1 reaches the editor through the IDE's keyboard hook while the editor is the active window.
            hooks::SetKeyboardHook(dialog, LOWORD(wParam) != WA_INACTIVE);
            return FALSE;
        case kSetKeyboardHook: hooks::SetKeyboardHook(dialog, true); return TRUE;
        case WM_COMMAND:
            // Posted commands carry no control handle and are run. Notifications from controls are
            // ignored, with the exception of IDCANCEL, which the dialog manager sends with the
            // button's handle when the window is closed.
            if (lParam == 0 || LOWORD(wParam) == IDCANCEL) editor->RunCommand(LOWORD(wParam));
            return TRUE;
        case kLoadItems: editor->LoadItems(); return TRUE;
        // The id travels in a 16-bit word, so -1 arrives as 65535 and the cast turns it back.
        case kShowStatus: editor->ShowStatus(static_cast<short>(LOWORD(wParam))); return TRUE;
        case kDestroyDetached: editor->DestroyDetached(); return TRUE;
        default:
            // The message number comes from a function call and so cannot be a case label.
            if (message == ToolbarNotifyMessage()) {
                // A button under the pointer shows its text; its release (-1) the selection's line again.
                if (lParam == kToolbarRunCommand)
                    editor->RunCommand(static_cast<short>(LOWORD(wParam)));
                else
                    editor->ShowStatus(static_cast<short>(LOWORD(wParam)));
                return TRUE;
            }
            return FALSE;
        }
    });
}
