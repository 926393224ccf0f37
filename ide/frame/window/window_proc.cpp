// The editor window's procedure: the frame's life around WM_NCCREATE and WM_NCDESTROY, and the frame's answers to
// the standard messages, to the input its children offer it and to the command message.
#include "base/boundary.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/controls/control_host.h"
#include "ide/frame/controls/tab_protocol.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/ide_process.h"
#include "ide/frame/window/special_kinds.h"
#include "ide/frame/window/window_procedures.h"

#include <commctrl.h>
#include <shellapi.h>

namespace kvb::ide {
namespace {

constexpr UINT kFirstHostMessage = WM_USER + 240;
constexpr UINT kLastHostMessage = WM_USER + 539;
// The EDIT messages, and their 16-bit numbers on Windows 9x, which the code pane answers for the frame.
constexpr UINT kFirstEditMessage = EM_GETSEL;
constexpr UINT kLastEditMessage = EM_GETPASSWORDCHAR;
constexpr UINT kFirst16BitEditMessage = WM_USER;
constexpr UINT kLast16BitEditMessage = WM_USER + 0x22;
// The longest tooltip text the toolbar takes, with its terminating zero.
constexpr int kTooltipBuffer = 80;
constexpr int kDropNameBuffer = 4096;
constexpr DWORD kDelayTooltipAutoPop = 30000;

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_SYSDEADCHAR; }

bool IsOfferedInput(UINT message)
{
    return IsKeyMessage(message) || message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP;
}

bool IsDescendant(HWND ancestor, HWND window) { return window && (window == ancestor || IsChild(ancestor, window)); }

POINT PointFromLParam(LPARAM lParam)
{
    return {static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

LPARAM LParamFromPoint(POINT point) { return MAKELPARAM(point.x, point.y); }

/// A frame whose window died inside one of its handlers is freed when the outermost one returns.
class EnteredFrame : Pinned {
public:
    explicit EnteredFrame(EditorFrame& frame) : frame_(frame) { ++frame_.entered; }
    ~EnteredFrame()
    {
        if (--frame_.entered == 0 && frame_.destroyed) delete &frame_;
    }

private:
    EditorFrame& frame_;
};

LRESULT OnNcCreate(HWND window, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProcW(window, WM_NCCREATE, wParam, lParam);
    if (!result) return 0;
    EditorFrame* frame = EditorFrame::Create(window);
    if (!frame) return 0;
    EditorFrame::Attach(window, frame);
    if (!(GetWindowLongW(window, GWL_STYLE) & JM_STYLE_NOCODEUNIT)) frame->CreateCodeUnit();
    return result;
}

LRESULT OnNcDestroy(EditorFrame& frame, HWND window, WPARAM wParam, LPARAM lParam)
{
    // Without WM_CLOSE the host link is still up: no event object or hook may outlive the window.
    frame.DetachHost();
    frame.DetachCodeUnit();
    ControlHost::Detach(window);
    EditorFrame::Attach(window, nullptr);
    frame.destroyed = true; // freed as the outermost handler returns
    return DefWindowProcW(window, WM_NCDESTROY, wParam, lParam);
}

} // namespace

LRESULT EditorFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HWND child = WindowRef::ReadForwardGuard(); child && IsOfferedInput(message)) {
        bool handled = false;
        const LRESULT result = OnInputFromChild(child, message, wParam, lParam, handled);
        if (handled) return result;
    }
    switch (message) {
    case JMM_UPDATE: ProcessPendingUpdates(); return 0;
    case JMM_CLOSERETRY: RetryClose(wParam); return 0;
    case JMM_CHANGED:
        if (codeUnit_) HostNotify(JM_NOTIFY_CHANGED);
        WindowRef(windows.window).PostCommandToParent(EN_CHANGE);
        return 0;
    case JMM_SPLITTERDRAG:
        if (!layout.splitterDrag && GetCapture() == windows.window) {
            layout.splitterDrag = static_cast<int>(wParam);
            DrawSplitterBar();
        }
        return 0;
    default: break;
    }
    if (message >= kFirstHostMessage && message <= kLastHostMessage) {
        LRESULT result = 0;
        if (OnHostMessage(message, wParam, lParam, result)) return result;
    } else {
        bool handled = false;
        const LRESULT result = OnTextMessage(message, wParam, lParam, handled);
        if (handled) return result;
        return HandleMessage(message, wParam, lParam);
    }
    return DefaultHandling(message, wParam, lParam);
}

LRESULT EditorFrame::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND frame = windows.window;
    if (message == WM_GETDLGCODE || (message >= kFirstEditMessage && message <= kLastEditMessage) ||
        (IsWin9x() && message >= kFirst16BitEditMessage && message <= kLast16BitEditMessage))
        return windows.codePane ? SendMessageW(windows.codePane, message, wParam, lParam) : 0;
    if (message == ToolbarNotifyMessage()) return OnCommandMessage(static_cast<int>(wParam), lParam);
    if (message == Ide().findReplaceMessage && lParam) {
        OnFindReplace(*reinterpret_cast<FINDREPLACEW*>(lParam));
        return 0;
    }
    return DefWindowProcW(frame, message, wParam, lParam);
}

LRESULT EditorFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND frame = windows.window;
    switch (message) {
    case WM_CREATE:
        if (!OnCreate(*reinterpret_cast<const CREATESTRUCTW*>(lParam))) return -1;
        break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_SETFOCUS:
        ++focus.focusNesting;
        if (HWND child = GetFocusedChild()) SetFocus(child);
        --focus.focusNesting;
        return 0;
    case WM_PAINT:
        if (wParam) {
            PaintIntoDC(reinterpret_cast<HDC>(wParam));
        } else {
            PAINTSTRUCT paint;
            BeginPaint(frame, &paint);
            EndPaint(frame, &paint);
            if (std::exchange(layout.layoutPending, false)) RequestUpdate(PendingUpdate::Layout);
        }
        return 0;
    case WM_PRINT:
        if (IsNewLook()) PaintIntoDC(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(frame, &client);
        FillUiRect(reinterpret_cast<HDC>(wParam), client, UiColor::ButtonFace);
        return 1;
    }
    case WM_CLOSE: return OnClose(wParam);
    case WM_QUERYENDSESSION: return ShutdownCodeUnit() && CloseAllForExit();
    case WM_SYSCOMMAND: {
        const UINT command = wParam & 0xFFF0;
        if (command == SC_KEYMENU && IsChildFrame()) {
            PostMessageW(GetAncestor(frame, GA_ROOT), message, wParam, lParam);
            return 0;
        }
        if (command == SC_CLOSE && !IsChildFrame() && host.events) {
            if (AskHostToMinimize()) ShowWindow(frame, SW_MINIMIZE);
            return 0;
        }
        break;
    }
    case WM_SHOWWINDOW:
        if (wParam) RequestUpdate(PendingUpdate::CommandStates);
        break;
    case WM_CLIPBOARDUPDATE: RequestUpdate(PendingUpdate::CommandStates); return 0;
    case WM_CANCELMODE: OnCancelMode(); return 0;
    case WM_SETCURSOR: return OnSetCursor(wParam, lParam);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (HWND parent = GetParent(frame)) return SendMessageW(parent, message, wParam, lParam);
        break;
    case WM_WINDOWPOSCHANGING: {
        const auto& position = *reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!(position.flags & SWP_NOSIZE)) {
            RECT now;
            GetWindowRect(frame, &now);
            if (position.cx != now.right - now.left || position.cy != now.bottom - now.top)
                RequestUpdate(PendingUpdate::Layout);
        }
        break;
    }
    case WM_WINDOWPOSCHANGED: ProcessPendingUpdates(); break;
    case WM_SETFONT: SetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0, false); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(look.font);
    case WM_NCPAINT: OnFirstPaint(); break;
    case WM_COMMAND:
        if (!lParam) {
            if (RunCommand(static_cast<int16_t>(LOWORD(wParam)), true)) return 0;
            break;
        }
        OnControlCommand(LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_INITMENU: UpdateMenuStates(reinterpret_cast<HMENU>(wParam)); break;
    case WM_INITMENUPOPUP:
        if (!HIWORD(lParam)) {
            const HMENU popup = reinterpret_cast<HMENU>(wParam);
            const UINT first = GetMenuItemID(popup, 0);
            if (first == CommandIdValue(CommandId::New)) FillRecentFileMenu(popup, false);
            if (first == CommandIdValue(CommandId::OpenUses)) FillSheetMenu(popup, false, false);
        }
        break;
    case WM_MOUSEMOVE:
        if ((wParam & MK_LBUTTON) && layout.splitterDrag) TrackSplitter(PointFromLParam(lParam).y, false);
        return 0;
    case WM_LBUTTONDOWN: {
        const POINT point = PointFromLParam(lParam);
        BeginSplitterDrag(point.x, point.y);
        return 0;
    }
    case WM_LBUTTONUP:
        if (layout.splitterDrag) TrackSplitter(PointFromLParam(lParam).y, true);
        return 0;
    case WM_RBUTTONDOWN: {
        EndSplitterDrag();
        const POINT point = PointFromLParam(lParam);
        ShowContextMenu(&point, true);
        if (!(GetKeyState(VK_RBUTTON) & 0x8000)) SendMessageW(frame, WM_RBUTTONUP, 0, lParam);
        return 0;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: return 0;
    case WM_MBUTTONDOWN: EndSplitterDrag(); return 0;
    case WM_CAPTURECHANGED:
        if (IsDescendant(frame, reinterpret_cast<HWND>(lParam))) return DefWindowProcW(frame, message, wParam, lParam);
        OnCancelMode();
        return 0;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    default: return DefaultHandling(message, wParam, lParam);
    }
    return DefWindowProcW(frame, message, wParam, lParam);
}

// ---- Input offered by a child ----

LRESULT EditorFrame::OnInputFromChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    const auto backToChild = [&](LPARAM childLParam) { return SendMessageW(child, message, wParam, childLParam); };
    switch (message) {
    case WM_KEYDOWN:
        if (ProcessKey(message, RecordModifiers(static_cast<UINT>(wParam)))) return 0;
        RecordModifiers(static_cast<UINT>(wParam));
        return backToChild(lParam);
    case WM_KEYUP:
        RecordModifiers(static_cast<UINT>(wParam));
        if (wParam == VK_APPS) {
            ShowContextMenu(nullptr, true);
            return 0;
        }
        return backToChild(lParam);
    case WM_CHAR:
        // A character is looked up by the key that made it, as its key message recorded it: the code of 'x' is
        // also that of F9.
        if (wParam == VK_ESCAPE) return 0;
        if (ProcessKey(message, focus.lastKey)) return 0;
        return backToChild(lParam);
    case WM_DEADCHAR: return backToChild(lParam);
    case WM_SYSKEYDOWN:
        if (ProcessKey(message, RecordModifiers(static_cast<UINT>(wParam)))) return 0;
        RecordModifiers(static_cast<UINT>(wParam));
        handled = false;
        return 0;
    case WM_SYSKEYUP:
        RecordModifiers(static_cast<UINT>(wParam));
        handled = false;
        return 0;
    case WM_SYSCHAR:
        if (ProcessKey(message, focus.lastKey)) return 0;
        handled = false;
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        POINT point = PointFromLParam(lParam);
        MapWindowPoints(windows.window, child, &point, 1);
        return backToChild(LParamFromPoint(point));
    }
    default: handled = false; return 0;
    }
}

// ---- Commands from children and from the command message ----

void EditorFrame::OnControlCommand(int id, int code)
{
    const WindowRef frame(windows.window);
    switch (id) {
    case IDE_CHILD_TOOLBAR:
        ShowCommandMessage(static_cast<int16_t>(code), false);
        SetFocus(windows.window);
        return;
    case IDE_CHILD_IMMEDIATE:
    case IDE_CHILD_WATCH:
    case IDE_CHILD_STACK:
    case IDE_CHILD_LOADED:
    case IDE_CHILD_CODE:
        if (code == EN_SETFOCUS) {
            focus.focusedPane = id;
            if (focus.focusNesting == 0) {
                SetFocus(windows.window);
            } else {
                frame.SendCommandToParent(EN_SETFOCUS);
                if (IsDescendant(windows.window, GetFocus())) SetKeyboardHook(codeUnit_ != nullptr);
                RequestUpdate(PendingUpdate::CommandStates);
            }
        } else if (code == EN_KILLFOCUS) {
            if (focus.focusNesting == 0) {
                frame.SendCommandToParent(EN_KILLFOCUS);
                if (!IsDescendant(windows.window, GetFocus())) SetKeyboardHook(false);
            }
        } else if (code == EN_CHANGE && id != IDE_CHILD_CODE) {
            RequestUpdate(PendingUpdate::CommandStates);
        }
        if (id == IDE_CHILD_CODE) {
            if (code == EN_CHANGE) {
                symbols.procListStale = true;
                RequestUpdate(PendingUpdate::CommandStates);
                if (codeUnit_) HostNotify(JM_NOTIFY_CHANGED);
            }
            // The host sees the frame as it would see an EDIT control.
            frame.PostCommandToParent(code);
        }
        return;
    case IDE_CHILD_OBJECT_LIST:
    case IDE_CHILD_PROC_LIST: OnListCommand(id, code); return;
    default: return;
    }
}

void EditorFrame::OnListCommand(int id, int code)
{
    const bool objectList = id == IDE_CHILD_OBJECT_LIST;
    switch (code) {
    case CBN_SETFOCUS:
        if (focus.focusedPane != id) {
            focus.focusedPane = id;
            if (codeUnit_) HostNotify(JM_NOTIFY_CHANGED);
        }
        return;
    case CBN_DROPDOWN:
        if (objectList) {
            RefillObjectList(0);
        } else {
            RefillProcedureList(0);
            BuildLocalNames(0);
            TakePendingBits(PendingUpdate::CaretProcedure);
            RefillProcedureList(0);
        }
        return;
    case CBN_CLOSEUP: SetFocus(windows.codePane); return;
    case CBN_SELENDOK:
        if (objectList) {
            RefillProcedureList(1);
            return;
        }
        SetFocus(windows.codePane);
        GoToChosenProcedure();
        return;
    default: return;
    }
}

LRESULT EditorFrame::OnCommandMessage(int id, LPARAM request)
{
    // The Design Mode button is a two-state button, known by its id negated.
    if (id == -CommandIdValue(CommandId::DesignMode)) id = CommandIdValue(CommandId::DesignMode);
    switch (request) {
    case kToolbarRunCommand: return RunCommand(id, true);
    case kToolbarPressed: ShowCommandMessage(id, false); return 0;
    case 1:
        ShowCommandMessage(id, false);
        SetFocus(windows.window);
        return 0;
    default: {
        const WString tip = GetCommandTip(id);
        lstrcpynW(reinterpret_cast<wchar_t*>(request), tip.Text(), kTooltipBuffer);
        return 0;
    }
    }
}

// ---- First painting ----

void EditorFrame::OnFirstPaint()
{
    if (std::exchange(layout.layoutPending, false)) RequestUpdate(PendingUpdate::Layout);
    if (std::exchange(windows.tooltipsPending, false)) MakeTooltips();
}

void EditorFrame::MakeTooltips()
{
    const auto make = [&] {
        return CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, windows.window, nullptr, Ide().module, nullptr);
    };
    const WPARAM uiFont = reinterpret_cast<WPARAM>(look.uiFont);
    windows.tooltip = make();
    if (windows.tooltip) {
        SendMessageW(windows.tooltip, WM_SETFONT, uiFont, 0);
        SendMessageW(Child(IDE_CHILD_TOOLBAR), TBM_SETTOOLTIP, reinterpret_cast<WPARAM>(windows.tooltip), 0);
        SendMessageW(Child(IDE_CHILD_SHEET_TABS), STM_SETTOOLTIP, reinterpret_cast<WPARAM>(windows.tooltip), 0);
    }
    windows.codeTooltip = make();
    if (windows.codeTooltip) {
        CodePane().SetTooltipWindow(windows.codeTooltip);
        SendMessageW(windows.codeTooltip, WM_SETFONT, uiFont, 0);
        SendMessageW(windows.codeTooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, kDelayTooltipAutoPop);
    }
}

// ---- Closing ----

LRESULT EditorFrame::OnClose(WPARAM force)
{
    const HWND frame = windows.window;
    if (!IsChildFrame() && host.events && force == 0) {
        PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 1;
    }
    if (!ShutdownCodeUnit()) {
        PostMessageW(frame, JMM_CLOSERETRY, force, 0);
        return 1;
    }
    if (!CloseAllForExit()) return 1;
    if (codeUnit_) CU_RemoveExtensionsW(codeUnit_.Get(), kDisconnectExtensions);
    DetachHost();
    DetachCodeUnit();
    if (IsChildFrame()) return 0;
    return DefWindowProcW(frame, WM_CLOSE, force, 0);
}

void EditorFrame::RetryClose(WPARAM force)
{
    if (!ShutdownCodeUnit()) return;
    if (force == 0)
        PostMessageW(windows.window, WM_CLOSE, 0, 0);
    else
        PostMessageW(windows.window, JMM_CLOSE, 1, 0);
}

bool EditorFrame::CloseAllForExit()
{
    if (modalCount_ > 0) return false;
    RunCommand(CommandIdValue(CommandId::CloseAll), true);
    return sheets.first == sheets.last && !(sheets.first && sheets.first->IsModified());
}

void EditorFrame::OnDestroy()
{
    RemoveClipboardFormatListener(windows.window);
    if (!ShutdownCodeUnit() && !HostForbidsMessageBoxes()) ReportFailedShutdown();
    if (!IsChildFrame() && HasStyle(FrameStyle::Debugger)) PostQuitMessage(0);
    SetFont(nullptr, false, false);
    if (windows.codePane) DragAcceptFiles(windows.codePane, FALSE);
    for (int id : {IDE_CHILD_IMMEDIATE, IDE_CHILD_WATCH, IDE_CHILD_STACK, IDE_CHILD_LOADED, IDE_CHILD_TOOLBAR,
                   IDE_CHILD_SHEET_TABS, IDE_CHILD_STATUSBAR})
        if (HWND child = Child(id)) DestroyWindow(child);
    if (windows.codePane) DestroyWindow(std::exchange(windows.codePane, nullptr));
}

// The blocked keywords may forbid message boxes, with the word MsgBox among them.
bool EditorFrame::HostForbidsMessageBoxes() const
{
    const WString& keywords = symbols.hostKeywordText;
    WString blocked = keywords.Left(keywords.FindChar(L'|') < 0 ? keywords.Length() : keywords.FindChar(L'|'));
    blocked.ToUpper();
    WString padded;
    padded.AssignConcat3(L" ", blocked.Text(), L" ");
    return padded.Find(L" MSGBOX ") >= 0;
}

void EditorFrame::ReportFailedShutdown()
{
    const WString caption = GetTitleCaption();
    WString text;
    text.AssignConcat3(LoadString(IDE_STR_NOT_TERMINATED).Text(), LoadString(IDE_STR_RESOURCES_KEPT).Text(),
                       LoadString(IDE_STR_FIX_QUERY_UNLOAD).Text());
    text.Replace(L"<CAPTION>", caption.Text());
    ShowMessageBox(text.Text(), MB_ICONHAND | MB_SYSTEMMODAL | MB_SETFOREGROUND, caption.Text());
}

// ---- Dropped files ----

void EditorFrame::OnDropFiles(HDROP drop)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > 1 && !HasStyle(FrameStyle::SheetTabs | FrameStyle::Project)) {
        MessageBeep(0);
    } else {
        for (UINT i = 0; i < count; ++i) {
            wchar_t name[kDropNameBuffer];
            if (!DragQueryFileW(drop, i, name, kDropNameBuffer) || !OpenMacroSheet(name)) {
                MessageBeep(0);
                break;
            }
        }
    }
    DragFinish(drop);
}

} // namespace kvb::ide

// ---- The exported procedures ----

extern "C" LRESULT __stdcall ExtraWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace kvb::ide;
    return kvb::Boundary(LRESULT{0}, [&]() -> LRESULT {
        if (message == WM_NCCREATE) return OnNcCreate(window, wParam, lParam);
        EditorFrame* frame = EditorFrame::FromWindow(window);
        if (!frame) return DefWindowProcW(window, message, wParam, lParam);
        EnteredFrame entered(*frame);
        if (message == WM_NCDESTROY) return OnNcDestroy(*frame, window, wParam, lParam);
        return frame->WindowProc(message, wParam, lParam);
    });
}

extern "C" LRESULT __stdcall EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace kvb::ide;
    return kvb::Boundary(LRESULT{0}, [&]() -> LRESULT {
        LRESULT result = 0;
        if (WindowRef(window).ForwardInputToParent(message, wParam, lParam, result)) return result;
        return EditorFrame::HandleSubclassedPaneMessage(window, message, wParam, lParam);
    });
}
