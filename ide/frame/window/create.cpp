// WM_CREATE: the frame's icons, sheets and child windows, and the first layout; and the image a frame without a code
// unit draws of itself.
#include "ide/editor/model/sheet.h"
#include "ide/editor/model/view_messages.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/controls/control_host.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/search/find_state.h"
#include "ide/frame/window/app_info.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/ide_process.h"
#include "ide/frame/window/window_procedures.h"

#include <new>

namespace kvb::ide {
namespace {

constexpr wchar_t kToolbarClass[] = L"KorvaneToolbar.9";
constexpr wchar_t kPaneTabsClass[] = L"KorvaneTabbar.9";
constexpr wchar_t kSheetTabsClass[] = L"KorvaneSheetTabs.9";
constexpr wchar_t kStatusBarClass[] = L"KorvaneStatusbar.9";
constexpr wchar_t kComboClass[] = L"KorvaneFancyCombobox.9";
constexpr wchar_t kTextAreaClass[] = L"KorvaneTextArea.9";

// Styles of the text areas beyond the window styles: the code pane shows a margin and line marks, the panes not.
constexpr DWORD kCodePaneStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_HSCROLL | 0x11C4;
constexpr DWORD kPaneStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | 0xC4;
constexpr DWORD kTextAreaReadOnly = 0x0800;
constexpr DWORD kEditPaneStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                 ES_AUTOHSCROLL | ES_NOHIDESEL | ES_READONLY;
constexpr DWORD kToolbarStyleNewLook = WS_CHILD | kToolbarOffersInput | kToolbarFlat;
constexpr DWORD kToolbarStyleOld = WS_CHILD | WS_BORDER | kToolbarOffersInput;
constexpr DWORD kProcListStyle = 0x0001;
constexpr int kListHeight = 100;
// EDIT panes never wrap their lines.
constexpr int kUnwrappedWidth = 32767;

// A border in the old look becomes a client edge in the new one.
void AdjustForLook(DWORD& style, DWORD& exStyle)
{
    if (!IsNewLook()) return;
    style &= ~WS_BORDER;
    exStyle |= WS_EX_CLIENTEDGE;
}

} // namespace

void EditorFrame::DestroySheet(Sheet* sheet)
{
    if (!sheet) return;
    if (sheets.current == sheet) sheets.current = nullptr;
    if (sheets.immediate == sheet) sheets.immediate = nullptr;
    if (sheets.watch == sheet) sheets.watch = nullptr;
    delete sheet;
}

bool EditorFrame::OnCreate(const CREATESTRUCTW& create)
{
    const HWND frame = windows.window;
    if (!codeUnit_ && !HasStyle(FrameStyle::NoCodeUnit)) return false;
    settings.isUnicode = IsWindowUnicode(frame) != 0;

    look.bigIcon = DuplicateIcon(nullptr, GetAppLargeIcon());
    SendMessageW(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(look.bigIcon));
    look.smallIcon = static_cast<HICON>(CopyImage(GetAppSmallIcon(), IMAGE_ICON, 16, 16, 0));
    SendMessageW(frame, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(look.smallIcon));
    look.trayIcon = static_cast<HICON>(CopyImage(GetAppTrayIcon(), IMAGE_ICON, 16, 16, 0));

    sheets.immediate = new (std::nothrow) Sheet(*this, SheetKind::kImmediate);
    sheets.watch = new (std::nothrow) Sheet(*this, SheetKind::kWatch);
    sheets.current = new (std::nothrow) Sheet(*this, SheetKind::kCode, &sheets.first, &sheets.last);

    if (IsChildFrame())
        focus.acceleratorLevel =
            HasStyle(FrameStyle::LimitedKeys) || Style().HasAll(FrameStyle::HostFont | FrameStyle::TitleText) ? 0 : 1;
    else
        focus.acceleratorLevel = 2;
    SetWindowLongW(frame, GWL_STYLE, GetWindowLongW(frame, GWL_STYLE) | WS_CLIPCHILDREN);

    ControlHost::Attach(frame, &controlHost_);
    if (!CreateChildren()) return false;

    if (!HasStyle(FrameStyle::HostFont)) SetFont(look.codeFont, true, false);
    if (!IsChildFrame()) {
        SetMenu(frame, LoadMenuW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_MENU_FRAME)));
    } else if (!HasStyle(FrameStyle::HostFont)) {
        PostMessageW(frame, WM_SETFONT, reinterpret_cast<WPARAM>(look.codeFont), 0);
    }
    if (codeUnit_) AttachCallBack();
    ApplyStyleBits(0xFFFF, Style().Bits(), true);
    findState = FindState::Create(this);
    if (HasStyle(FrameStyle::TitleText) || !IsChildFrame()) SetTitle(create.lpszName ? create.lpszName : L"");
    NewModule(static_cast<int>(ModuleKind::kMacro), sheets.current);
    RequestUpdate(PendingUpdate::RemoteCommandStates | PendingUpdate::RemoteStack);
    ProcessNow(PendingUpdate::Layout);
    PostMessageW(frame, JMM_CHANGED, 0, 0);
    // Paste is enabled by what the clipboard holds, which any program may change.
    AddClipboardFormatListener(frame);
    return true;
}

bool EditorFrame::CreateChildren()
{
    const HWND frame = windows.window;
    const HINSTANCE module = Ide().module;
    const auto make = [&](int id, const wchar_t* className, DWORD style, DWORD exStyle, const wchar_t* text, int height,
                          HINSTANCE instance) -> HWND {
        return CreateWindowExW(exStyle, className, text, style, 0, 0, 0, height, frame,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    const HWND toolbar = make(IDE_CHILD_TOOLBAR, kToolbarClass, IsNewLook() ? kToolbarStyleNewLook : kToolbarStyleOld,
                              0, nullptr, 0, module);
    if (!toolbar) return false;
    toolbarSpec_.ids = look.toolbarButtons;
    toolbarSpec_.bitmap = look.toolbarBitmap;
    SendMessageW(toolbar, TBM_SETSPEC, 0, reinterpret_cast<LPARAM>(&toolbarSpec_));
    SendMessageW(toolbar, TBM_SETVISIBLE, static_cast<WPARAM>(-CommandIdValue(CommandId::DesignMode)), 0);

    if (!make(IDE_CHILD_PANE_TABS, kPaneTabsClass, WS_CHILD | WS_CLIPSIBLINGS, 0, nullptr, 0, module)) return false;

    windows.objectList = make(IDE_CHILD_OBJECT_LIST, kComboClass, WS_CHILD | WS_CLIPSIBLINGS, 0,
                              LoadString(IDE_STR_OBJECT_LABEL).Text(), kListHeight, module);
    windows.procList = make(IDE_CHILD_PROC_LIST, kComboClass, WS_CHILD | WS_CLIPSIBLINGS | kProcListStyle, 0,
                            LoadString(IDE_STR_PROC_LABEL).Text(), kListHeight, module);
    if (!windows.objectList || !windows.procList) return false;
    for (HWND list : {windows.objectList, windows.procList})
        SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(look.uiFont), 0);

    if (!make(IDE_CHILD_SHEET_TABS, kSheetTabsClass, WS_CHILD | WS_CLIPSIBLINGS, 0, nullptr, 0, module)) return false;

    // A frame made read-only stays so, whatever its code pane is.
    if (HasStyle(FrameStyle::ReadOnly)) settings.readOnly = true;
    DWORD style = kCodePaneStyle;
    DWORD exStyle = 0;
    if (HasStyle(FrameStyle::ReadOnly)) style |= kTextAreaReadOnly;
    AdjustForLook(style, exStyle);
    windows.codePane = make(IDE_CHILD_CODE, kTextAreaClass, style, exStyle, nullptr, 0, module);
    if (!windows.codePane) return false;
    SendMessageW(windows.codePane, view_message::kShowSheet, 0, reinterpret_cast<LPARAM>(sheets.current));
    SendMessageW(Child(IDE_CHILD_TOOLBAR), TBM_SETVISIBLE, CommandIdValue(CommandId::Properties), 0);

    const std::pair<int, Sheet*> panes[] = {{IDE_CHILD_IMMEDIATE, sheets.immediate}, {IDE_CHILD_WATCH, sheets.watch}};
    for (const auto& [id, sheet] : panes) {
        DWORD paneStyle = kPaneStyle;
        DWORD paneExStyle = 0;
        AdjustForLook(paneStyle, paneExStyle);
        const HWND pane = make(id, kTextAreaClass, paneStyle, paneExStyle, nullptr, 0, module);
        if (!pane) return false;
        SendMessageW(pane, view_message::kShowSheet, 0, reinterpret_cast<LPARAM>(sheet));
    }

    // Stack and Loaded are read-only EDIT controls of the frame's own instance.
    const HINSTANCE frameInstance = reinterpret_cast<HINSTANCE>(GetWindowLongW(frame, GWL_HINSTANCE));
    for (int id : {IDE_CHILD_STACK, IDE_CHILD_LOADED}) {
        DWORD style = kEditPaneStyle;
        DWORD exStyle = 0;
        AdjustForLook(style, exStyle);
        const HWND pane = make(id, L"EDIT", style, exStyle, nullptr, 0, frameInstance);
        if (!pane) return false;
        EditPane(pane).Subclass(DebugWindowProc);
        RECT format;
        SendMessageW(pane, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        format.right = kUnwrappedWidth;
        SendMessageW(pane, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    }

    const HWND statusBar = make(IDE_CHILD_STATUSBAR, kStatusBarClass, WS_CHILD, 0, nullptr, 0, module);
    if (!statusBar) return false;
    SendMessageW(statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(look.uiFont), 0);
    return true;
}

// ---- The image of a frame without a code unit ----

void EditorFrame::PaintChildInto(HDC dc, HWND child)
{
    RECT place;
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, windows.window, reinterpret_cast<POINT*>(&place), 2);
    const int saved = SaveDC(dc);
    POINT origin;
    SetViewportOrgEx(dc, place.left, place.top, &origin);
    IntersectClipRect(dc, 0, 0, place.right - place.left, place.bottom - place.top);
    SendMessageW(child, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
}

void EditorFrame::PaintIntoDC(HDC dc)
{
    ProcessNow(PendingUpdate::Layout);
    if (std::exchange(layout.layoutPending, false)) RequestUpdate(PendingUpdate::Layout);
    if (codeUnit_) return;
    const HWND frame = windows.window;
    const auto placeOf = [&](HWND child) {
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    HBRUSH background = CreateSolidBrush(ResolveColor(look.colors[static_cast<int>(ColorSlot::Background)]));
    if (HWND toolbar = Child(IDE_CHILD_TOOLBAR); toolbar && HasStyle(FrameStyle::Toolbar)) PaintChildInto(dc, toolbar);
    if (HWND immediate = Child(IDE_CHILD_IMMEDIATE); immediate && IsWindowVisible(immediate)) {
        const RECT place = placeOf(immediate);
        FillRect(dc, &place, background);
        FrameRect(dc, &place, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (HWND tabs = Child(IDE_CHILD_PANE_TABS)) PaintChildInto(dc, tabs);
    }
    if (windows.codePane) {
        const RECT place = placeOf(windows.codePane);
        FillRect(dc, &place, background);
        const HGDIOBJ oldFont = SelectObject(dc, look.font);
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ResolveColor(look.colors[static_cast<int>(ColorSlot::Text)]));
        const EditPane code = CodePane();
        const int lines = code.GetLineCount();
        int y = place.top;
        for (int line = code.GetFirstVisibleLine(); line <= lines && y + metrics.tmHeight <= place.bottom; ++line) {
            WString text = code.GetLine(line);
            text.ExpandTabs(settings.tabWidth, text.Length());
            ExtTextOutW(dc, place.left, y, ETO_CLIPPED, &place, text.Text(), text.Length(), nullptr);
            y += metrics.tmHeight;
        }
        SelectObject(dc, oldFont);
    }
    if (HWND statusBar = Child(IDE_CHILD_STATUSBAR); statusBar && HasStyle(FrameStyle::StatusBar))
        PaintChildInto(dc, statusBar);
    DeleteObject(background);
}

} // namespace kvb::ide
