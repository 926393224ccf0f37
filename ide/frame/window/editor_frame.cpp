// The editor frame's life: construction with its window, its code unit, its children and sheets, the pending
// updates, modal bookkeeping and message boxes, fonts and the style bits.
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/search/find_state.h"

#include "ide/editor/model/sheet.h"
#include "ide/editor/winutil/drawing.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/callback.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/commands/menus.h"
#include "ide/frame/controls/status_protocol.h"
#include "ide/frame/controls/tab_protocol.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/app_info.h"
#include "ide/frame/window/ide_process.h"
#include "ide/frame/window/special_kinds.h"

#include <new>

namespace kvb::ide {
namespace {

// The editor window keeps its frame in the second slot of its extra bytes.
constexpr int kFrameSlot = 4;

constexpr std::array<COLORREF, kColorSlots> kDefaultColors = {
    0xFF0000,
    0x800000,
    0x808000,
    0x008000,
    0x0000FF,
    0x00FFFF,
    0x000080,
    SystemColor(COLOR_WINDOWTEXT),
    SystemColor(COLOR_WINDOW),
    SystemColor(COLOR_HIGHLIGHTTEXT),
    SystemColor(COLOR_HIGHLIGHT),
    0x000080,
};

WString Resource(int id)
{
    WString text;
    text.LoadResource(static_cast<UINT>(id));
    return text;
}

BYTE FontCharSet(HFONT font)
{
    LOGFONTW description{};
    if (font && GetObjectW(font, sizeof description, &description)) return description.lfCharSet;
    return DEFAULT_CHARSET;
}

} // namespace

// ---- Life ----

EditorFrame* EditorFrame::FromWindow(HWND window)
{
    return window ? reinterpret_cast<EditorFrame*>(GetWindowLongW(window, kFrameSlot)) : nullptr;
}

void EditorFrame::Attach(HWND window, EditorFrame* frame)
{
    SetWindowLongW(window, kFrameSlot, reinterpret_cast<LONG>(frame));
}

EditorFrame* EditorFrame::Create(HWND window) noexcept
{
    try {
        return new EditorFrame(window);
    } catch (const std::exception&) {
        return nullptr;
    }
}

EditorFrame::EditorFrame(HWND window)
{
    windows.window = window;
    look.colors = kDefaultColors;
    look.font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    // The language must not change under an open editor.
    OA_NlsLock(TRUE);
    texts.title.Assign(L"Korvane Basic");
    texts.macroKindName = Resource(IDE_STR_MACRO);
    texts.objectModuleName = Resource(IDE_STR_OBJECT);
    texts.objectModuleExt.Assign(L"obm");
    texts.objectKindName.Assign(L"Object");
    texts.extensionName.Assign(L"App.");
    texts.filterNames.AssignConcat(L"Korvane Basic|", Resource(IDE_STR_ALL_FILES).Text());
    texts.filterPatterns.Assign(L"KVB|*");
    CreateInterfaceFonts(Resource(IDE_STR_UI_FONT).Text(), OA_NlsGetCharSet());
    look.codeFont = CreateFontFromText(Resource(IDE_STR_CODE_FONT).Text(), false, true, 0);
    const HINSTANCE module = Ide().module;
    look.splitCursor = LoadCursorW(module, MAKEINTRESOURCEW(IDE_CURSOR_SPLITTER));
    look.toolbarBitmap = LoadBitmapW(module, MAKEINTRESOURCEW(IDE_BITMAP_TOOLBAR));
    // The command table's list of buttons; its commands are 16-bit ids, the two-state button's negated.
    look.toolbarButtons = reinterpret_cast<const uint16_t*>(ToolbarButtons());
}

EditorFrame::~EditorFrame()
{
    OA_NlsLock(FALSE);
    while (sheets.first) DestroySheet(sheets.first);
    DestroySheet(sheets.immediate);
    DestroySheet(sheets.watch);
    ReleaseSymbols();
    FindState::Destroy(findState);
    DeleteObject(look.uiFont);
    DeleteObject(look.uiBoldFont);
    DeleteObject(look.codeFont);
    if (look.ownsFont) DeleteObject(look.font);
    DestroyIcon(look.bigIcon);
    DestroyIcon(look.smallIcon);
    DestroyIcon(look.trayIcon);
    if (look.splitCursor) DestroyCursor(look.splitCursor);
    DeleteObject(look.toolbarBitmap);
}

bool EditorFrame::IsChildFrame() const { return (GetWindowLongW(windows.window, GWL_STYLE) & WS_CHILD) != 0; }

// ---- Code unit ----

bool EditorFrame::CreateCodeUnit()
{
    codeUnit_ = ComPtr<_CodeUnit>::Adopt(CU_CreateCodeUnitExW(GetAppName().Text(), GetAppObject().Get()));
    if (!codeUnit_) return false;
    _CodeUnit* unit = codeUnit_.Get();
    CU_Special(unit, kSpecialTrayIcon, reinterpret_cast<long>(GetAppTrayIcon()));
    CU_Special(unit, kSpecialLargeIcon, reinterpret_cast<long>(GetAppLargeIcon()));
    CU_Special(unit, kSpecialSmallIcon, reinterpret_cast<long>(GetAppSmallIcon()));
    CU_Special(unit, kSpecialKeepBreaks, 0);
    debugger.synchronizedAtAttach = CU_Special(unit, kSpecialSynchronized, 0) != 0;
    CU_DesignModeVisiblePut(unit, ToVariantBool(settings.designModeVisible));
    CU_EventModePut(unit, ToVariantBool(settings.eventMode));
    CU_HiddenCodePutW(unit, texts.hiddenCode.Text());
    texts.hiddenCode.Free();
    return true;
}

void EditorFrame::DetachCodeUnit()
{
    ForgetBrowseState();
    if (!codeUnit_) return;
    ComPtr<_CodeUnit> unit = std::move(codeUnit_);
    // A host may keep the code unit, and the engine the callback object a while longer: it must not reach this
    // frame any more.
    if (CallBack* ours = CallBack::Of(unit.Get()); ours && ours->Frame() == this) ours->Rebind(nullptr);
    CU_SetCallBack(unit.Get(), nullptr);
    CU_RemoveExtensionsW(unit.Get(), kDisconnectExtensions);
}

bool EditorFrame::ShutdownCodeUnit()
{
    if (!codeUnit_) return true;
    _CodeUnit* unit = codeUnit_.Get();
    CU_RunningPut(unit, VARIANT_FALSE);
    const bool stopped = !CU_Running(unit) && !CU_Evaluating(unit);
    return CU_Shutdown(unit) && stopped;
}

long EditorFrame::CodeUnitSpecial(long kind, long value)
{
    return codeUnit_ ? CU_Special(codeUnit_.Get(), kind, value) : 0;
}

bool EditorFrame::HasLocalCodeUnit() const { return !debugger.remote && codeUnit_; }

bool EditorFrame::IsReadOnly() const { return debugger.remote || settings.readOnly; }

FrameStyles EditorFrame::Style() const
{
    return FrameStyles::FromBits(static_cast<uint32_t>(GetWindowLongW(windows.window, GWL_STYLE)) & 0xFFFF);
}

// ---- Pending updates ----

void EditorFrame::RequestUpdate(PendingUpdates updates)
{
    if (!debugger.remote) {
        // Without a remote engine, the remote requests are the local refreshes.
        if (updates.Has(PendingUpdate::RemoteCommandStates)) updates |= PendingUpdate::CommandStates;
        if (updates.Has(PendingUpdate::RemoteStack)) updates |= PendingUpdate::StackPane;
        if (updates.Has(PendingUpdate::RemoteNextStatement)) updates |= PendingUpdate::NextStatement;
        updates = updates.Without(PendingUpdate::RemoteCommandStates | PendingUpdate::RemoteStack |
                                  PendingUpdate::RemoteNextStatement);
    }
    updates = updates.Without(PendingUpdate::Posted);
    const bool added = updates.Without(pending_).Any();
    pending_ |= updates;
    if (added && !pending_.Has(PendingUpdate::Posted) && PostMessageW(windows.window, JMM_UPDATE, 0, 0))
        pending_ |= PendingUpdate::Posted;
}

bool EditorFrame::TakePendingBits(PendingUpdates updates)
{
    const bool any = pending_.Has(updates);
    pending_.Clear(updates);
    return any;
}

void EditorFrame::ProcessPendingUpdates()
{
    pending_.Clear(PendingUpdate::Posted);
    for (PendingUpdate update : kServingOrder)
        if (TakePendingBits(update)) ServeUpdate(update);
}

void EditorFrame::ProcessNow(PendingUpdates updates)
{
    const PendingUpdates before = pending_;
    pending_ = updates.Without(PendingUpdate::Posted);
    for (PendingUpdate update : kServingOrder)
        if (TakePendingBits(update)) ServeUpdate(update);
    // The other bits stay pending; those just served are not served twice.
    pending_ |= before & PendingUpdate::Posted;
    RequestUpdate(before.Without(updates | PendingUpdate::Posted));
}

void EditorFrame::ServeUpdate(PendingUpdate update)
{
    switch (update) {
    case PendingUpdate::KeywordTables: ReloadKeywordTables(); break;
    case PendingUpdate::NotifyHostChanged: HostNotify(JM_NOTIFY_HOSTCHANGED); break;
    case PendingUpdate::CommandStates: UpdateCommandStates(); break;
    case PendingUpdate::Layout: Layout(); break;
    case PendingUpdate::ImmediateLine: RunImmediateLine(); break;
    case PendingUpdate::StackPane: RefreshStackPane(); break;
    case PendingUpdate::NextStatement:
        if (IsCommandEnabled(CommandIdValue(CommandId::ShowNext)))
            RunCommand(CommandIdValue(CommandId::ShowNext), true);
        break;
    case PendingUpdate::RepaintPanes: RepaintPanes(); break;
    case PendingUpdate::WatchPane: RefreshWatchPane(); break;
    case PendingUpdate::LoadedModules: RequestLoadedModules(); break;
    case PendingUpdate::LineIndicator: ShowLineIndicator(); break;
    case PendingUpdate::ImportsLines: CollectImportsLines(); break;
    case PendingUpdate::WithEvents:
        if (sheets.current) sheets.current->VerifyWithEvents();
        break;
    case PendingUpdate::ObjectList: RefillObjectList(0); break;
    case PendingUpdate::CaretProcedure: ShowCaretProcedure(); break;
    case PendingUpdate::ReferenceLines: MoveReferenceLines(); break;
    case PendingUpdate::RescanDeclarations:
        if (sheets.current) sheets.current->ScanDeclarations();
        break;
    case PendingUpdate::DeclarationTables: RebuildDeclarationTables(false); break;
    case PendingUpdate::DeclarationTablesNotify: RebuildDeclarationTables(true); break;
    case PendingUpdate::RemoteCommandStates:
    case PendingUpdate::RemoteStack:
    case PendingUpdate::RemoteNextStatement:
    case PendingUpdate::RemoteErrors: ServeRemoteUpdates(update); break;
    case PendingUpdate::Posted: break;
    }
}

void EditorFrame::ShowLineIndicator()
{
    const int line = CodePane().GetCaretLine();
    wchar_t text[16];
    wsprintfW(text, L" %d ", line);
    SendMessageW(Child(IDE_CHILD_STATUSBAR), SBM_SETINDICATOR, 0, reinterpret_cast<LPARAM>(text));
}

// ---- Commands ----

bool EditorFrame::IsCommandEnabled(int id) const
{
    if (id < kFirstCommand || id > kLastCommandBit) return true;
    const int bit = id - kFirstCommand;
    return (commandBits_[bit / 32] >> (bit % 32)) & 1;
}

void EditorFrame::EnableCommand(int id, bool on)
{
    if (id < kFirstCommand || id > kLastCommandBit || IsCommandEnabled(id) == on) return;
    const int bit = id - kFirstCommand;
    commandBits_[bit / 32] ^= 1u << (bit % 32);
    SendMessageW(Child(IDE_CHILD_TOOLBAR), TBM_SETENABLED, id, on);
}

// ---- Modal dialogs and messages ----

void EditorFrame::BeginModal()
{
    ++modalCount_;
    const HWND top = GetAncestor(windows.window, GA_ROOT);
    if (!IsChildFrame() && (IsIconic(top) || !IsWindowVisible(top)))
        SendMessageW(top, WM_SYSCOMMAND, SC_RESTORE, 0);
    else
        Notify(JM_NOTIFY_BRINGFORWARD);
    Notify(IsChildFrame() ? JM_NOTIFY_CHILDMODALBEGIN : JM_NOTIFY_MODALBEGIN);
}

void EditorFrame::EndModal()
{
    Notify(IsChildFrame() ? JM_NOTIFY_CHILDMODALEND : JM_NOTIFY_MODALEND);
    --modalCount_;
}

int EditorFrame::ShowMessageBox(const wchar_t* text, UINT style, const wchar_t* caption)
{
    if (!text) return IDOK;
    if (!(style & MB_SYSTEMMODAL)) style |= MB_TASKMODAL;
    const WString titleCaption = caption ? WString() : GetTitleCaption();
    const WindowRef owner = WindowRef(windows.window).GetActiveOwner();
    BeginModal();
    const int answer = owner.MessageBox(text, caption ? caption : titleCaption.Text(), style);
    EndModal();
    return answer;
}

int EditorFrame::ShowMessageBoxResource(int stringId, UINT style, const wchar_t* caption)
{
    return ShowMessageBox(LoadString(stringId).Text(), style, caption);
}

void EditorFrame::ShowErrorReport(DWORD systemError, const wchar_t* text, const wchar_t* caption)
{
    MessageBeep(MB_ICONHAND);
    wchar_t* systemText = nullptr;
    if (systemError &&
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, systemError, OA_NlsGetLangID(), reinterpret_cast<wchar_t*>(&systemText), 0, nullptr)) {
        WString message;
        message.AssignConcat3(text, L"\r\n", systemText);
        LocalFree(systemText);
        ShowMessageBox(message.Text(), 0, caption);
        return;
    }
    ShowMessageBox(text, 0, caption);
}

WString EditorFrame::LoadString(int id, const wchar_t* fallback) const
{
    WString text;
    text.LoadResource(static_cast<UINT>(id), fallback);
    if (text.FindChar(L'<') < 0) return text;
    text.Replace(L"<TITLE>", GetTitleCaption().Text());
    WString word = texts.macroKindName;
    word.ToLower();
    text.Replace(L"<macro>", word.Text());
    word.Capitalize();
    text.Replace(L"<Macro>", word.Text());
    return text;
}

// ---- Fonts ----

void EditorFrame::CreateInterfaceFonts(const wchar_t* fontText, BYTE charSet)
{
    look.uiFont = CreateFontFromText(fontText, false, false, charSet);
    look.uiBoldFont = CreateFontFromText(fontText, true, false, charSet);
}

void EditorFrame::SetFont(HFONT font, bool redraw, bool owned)
{
    if (font != look.font) {
        BYTE charSet = FontCharSet(font);
        if (charSet == ANSI_CHARSET) charSet = OA_NlsGetCharSet();
        const BYTE threadCharSet = OA_NlsGetCharSet();
        // A script the thread's interface font cannot show takes the code font's face for the interface too.
        WString fontText;
        if (charSet > DEFAULT_CHARSET && charSet != threadCharSet) {
            LOGFONTW description{};
            GetObjectW(font, sizeof description, &description);
            fontText.AssignConcat(L"10:", description.lfFaceName);
        } else {
            fontText = Resource(IDE_STR_UI_FONT);
        }
        const HFONT oldUi = look.uiFont;
        const HFONT oldBold = look.uiBoldFont;
        CreateInterfaceFonts(fontText.Text(), charSet);
        SendMessageW(Child(IDE_CHILD_PANE_TABS), PTM_MEASURE, 0, 0);
        SendMessageW(Child(IDE_CHILD_SHEET_TABS), STM_MEASURE, 0, 0);
        for (HWND child : {Child(IDE_CHILD_OBJECT_LIST), Child(IDE_CHILD_PROC_LIST), Child(IDE_CHILD_STATUSBAR),
                           windows.tooltip, windows.codeTooltip})
            if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(look.uiFont), 0);
        DeleteObject(oldUi);
        DeleteObject(oldBold);
        for (int id = IDE_CHILD_IMMEDIATE; id <= IDE_CHILD_LOADED; ++id)
            if (HWND pane = Child(id)) SendMessageW(pane, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        if (look.ownsFont) DeleteObject(look.font);
        look.font = font;
        look.ownsFont = owned;
        RequestUpdate(PendingUpdate::Layout);
    }
    if (windows.codePane) SendMessageW(windows.codePane, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    if (HWND immediate = Child(IDE_CHILD_IMMEDIATE)) {
        int tabStop = 16;
        SendMessageW(immediate, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    }
}

// ---- Style ----

void EditorFrame::SetStyleBits(uint32_t mask, uint32_t bits) { ApplyStyleBits(mask, bits, false); }

// At creation every bit of the mask counts as changed, so that the toolbar, the file drop and the menu are set up
// for the style the window was made with; later only the bits that really change.
void EditorFrame::ApplyStyleBits(uint32_t mask, uint32_t bits, bool creating)
{
    FrameStyles changing = FrameStyles::FromBits(mask) & kChangeableStyles;
    const FrameStyles before = Style();
    const FrameStyles wanted = FrameStyles::FromBits(bits);
    // Sheet tabs stay while a sheet would lose its text by going.
    if (changing.Has(FrameStyle::SheetTabs) && before.Has(FrameStyle::SheetTabs) &&
        !wanted.Has(FrameStyle::SheetTabs) && !CanCloseAllSheets())
        changing.Clear(FrameStyle::SheetTabs);
    const LONG style = GetWindowLongW(windows.window, GWL_STYLE);
    SetWindowLongW(windows.window, GWL_STYLE,
                   (style & ~static_cast<LONG>(changing.Bits())) | static_cast<LONG>(wanted.Bits() & changing.Bits()));
    const FrameStyles now = Style();
    if (!creating) changing = FrameStyles::FromBits(now.Bits() ^ before.Bits());
    const HWND toolbar = Child(IDE_CHILD_TOOLBAR);
    const auto showButton = [&](int id, bool visible) { SendMessageW(toolbar, TBM_SETVISIBLE, id, visible); };

    if (changing.Has(FrameStyle::Project | FrameStyle::FileCommands)) SetTitle(texts.title.Text());
    if (changing.Has(FrameStyle::EditButtons)) {
        const bool visible = now.Has(FrameStyle::EditButtons);
        for (CommandId id : {CommandId::Cut, CommandId::Copy, CommandId::Paste, CommandId::Undo, CommandId::Redo})
            showButton(CommandIdValue(id), visible);
    }
    if (changing.Has(FrameStyle::Project | FrameStyle::Debugger | FrameStyle::SheetTabs | FrameStyle::FileCommands)) {
        RebuildMenuBar();
        const bool files = now.Has(FrameStyle::FileCommands);
        showButton(CommandIdValue(CommandId::ContextMenu), false);
        for (CommandId id : {CommandId::NewModule, CommandId::Open, CommandId::Save, CommandId::Print})
            showButton(CommandIdValue(id), files);
        showButton(CommandIdValue(CommandId::SaveAll), files && now.Has(FrameStyle::SheetTabs | FrameStyle::Project));
        if (changing.Has(FrameStyle::FileCommands) && windows.codePane) DragAcceptFiles(windows.codePane, files);
        if (changing.Has(FrameStyle::SheetTabs))
            ShowWindow(Child(IDE_CHILD_SHEET_TABS), now.Has(FrameStyle::SheetTabs) ? SW_SHOWNA : SW_HIDE);
    }
    RequestUpdate(PendingUpdate::Layout | PendingUpdate::CommandStates);
}

// ---- Sheets ----

void EditorFrame::UnlinkSheet(Sheet* sheet)
{
    if (sheets.first == sheet) sheets.first = sheet->Next();
    if (sheets.last == sheet) sheets.last = sheet->Prev();
}

int EditorFrame::CurrentSheetIndex() const
{
    int position = 1;
    for (Sheet* sheet = sheets.first; sheet; sheet = sheet->Next(), ++position)
        if (sheet == sheets.current) return position;
    return 0;
}

Sheet* EditorFrame::SheetAt(int position) const
{
    Sheet* sheet = position > 0 ? sheets.first : nullptr;
    while (sheet && --position > 0) sheet = sheet->Next();
    return sheet;
}

int EditorFrame::SheetCount() const
{
    int count = 0;
    for (Sheet* sheet = sheets.first; sheet; sheet = sheet->Next()) ++count;
    return count;
}

} // namespace kvb::ide
