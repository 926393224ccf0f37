// The references dialog: its two owner-drawn lists with check boxes, the priority buttons, the alias, the file
// picker, and the command that writes the new block back into the module. The lists' contents live in the state's
// two `ReferenceList`s; the list boxes show them and hold their references as item data.
#include <windows.h>

#include "ide/dialogs/references/references_dialog.h"

#include "base/boundary.h"
#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/text/string_builder.h"
#include "ide/editor/winutil/ui_colors.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/hooks.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/files/module_references.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/ide_process.h"
#include "ide/frame/window/resource_ids.h"
#include "ide/frame/window/special_kinds.h"
#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <vector>

namespace kvb::ide {
namespace {

constexpr UINT kHookMessage = WM_USER + 0x100;   // posted by the initialisation: the keyboard hook goes on
constexpr UINT kToggleMessage = WM_USER + 0x102; // from a list: a click at x = lParam, or the space key
constexpr int kUpPicture = 126;
constexpr int kDownPicture = 127;
constexpr int kHelpCommand = static_cast<int>(CommandId::HelpIndex);
constexpr int kTopicSearchCommand = static_cast<int>(CommandId::TopicSearch);
constexpr int kAllFilesString = IDE_STR_ALL_FILES;
constexpr int kFileBufferLength = 4096;

// One procedure serves both lists although it is taken from the COM list alone, so both controls
// must be of the same window class. It is null until ReferencesDlgInit has run.
WNDPROC g_listProcedure = nullptr;

// Null until ReferencesDlgInit stores the pointer; the handler answers FALSE to most messages that
// come earlier.
ReferencesDlgState* StateOf(HWND dialog)
{
    return reinterpret_cast<ReferencesDlgState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

HWND CurrentList(HWND dialog, const ReferencesDlgState& state)
{
    return GetDlgItem(dialog, state.mode == 1 ? kRefsNetList : kRefsComList);
}

ReferenceList& CurrentModel(ReferencesDlgState& state) { return state.mode == 1 ? state.net : state.com; }

SIZE& CurrentWidest(ReferencesDlgState& state) { return state.mode == 1 ? state.netWidest : state.comWidest; }

int ReferencesDlgTextHeight(HWND dialog)
{
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The dialog's font must leave the device context before the context is released, since the
    // font belongs to the dialog.
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return metrics.tmHeight;
}

void Show(HWND dialog, int id, bool visible) { ShowWindow(GetDlgItem(dialog, id), visible ? SW_SHOW : SW_HIDE); }

void Enable(HWND dialog, int id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled); }

/// Shows the model in its list box, with `selected` selected.
void RefillList(HWND dialog, ReferencesDlgState& state, int selected)
{
    // The box index serves as the model index throughout the dialog, so the box must keep the
    // order in which the texts are added. The item data are plain pointers into the model, which
    // still owns the references; the box has to be refilled or cleared whenever the model drops
    // one.
    HWND list = CurrentList(dialog, state);
    ReferenceList& model = CurrentModel(state);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < model.Count(); ++i) {
        const WString text = model.At(i)->GetDisplayText(state.env);
        const LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.Text()));
        SendMessageW(list, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(model.At(i)));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // Selecting by message sends no LBN_SELCHANGE, so callers follow with
    // ReferencesDlgShowSelection to bring the details and buttons up to date.
    if (selected >= 0) SendMessageW(list, LB_SETCURSEL, selected, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void SetHorizontalExtent(HWND dialog, ReferencesDlgState& state, int extra)
{
    const SIZE& widest = CurrentWidest(state);
    // The height of the widest text is added to its width to make room for the check box, which is
    // a square as high as the row. The extra is a small margin.
    SendMessageW(CurrentList(dialog, state), LB_SETHORIZONTALEXTENT, widest.cx + widest.cy + extra, 0);
}

// Brings everything beside the list in line with the selected entry: the texts, the alias, and
// which buttons work. An index of -1 keeps the selection that the box has, which is how callers
// refresh after a change. With nothing selected the details stay as they are.
void ReferencesDlgShowSelection(HWND dialog, ReferencesDlgState& state, int index)
{
    HWND list = CurrentList(dialog, state);
    if (index >= 0) SendMessageW(list, LB_SETCURSEL, index, 0);
    const int selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    ReferenceList& model = CurrentModel(state);
    if (selected < 0 || selected >= model.Count()) return;
    Reference& entry = *model.At(selected);
    // The text is taken before and after resolving, because resolving may find out more about the
    // entry and change how it is displayed.
    const WString before = entry.GetDisplayText(state.env);
    entry.Resolve(state.env);
    const WString after = entry.GetDisplayText(state.env);
    if (!after.Equals(before.Text())) {
        // Resolving changed the entry's text: the list keeps it too.
        const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        // A list box has no message for changing a text, so the row is deleted and inserted again.
        // That loses its item data and the selection and may scroll the list, hence the three
        // messages after it. The model keeps its order; just the row's text is new.
        SendMessageW(list, LB_DELETESTRING, selected, 0);
        SendMessageW(list, LB_INSERTSTRING, selected, reinterpret_cast<LPARAM>(after.Text()));
        SendMessageW(list, LB_SETITEMDATA, selected, reinterpret_cast<LPARAM>(&entry));
        SendMessageW(list, LB_SETCURSEL, selected, 0);
        SendMessageW(list, LB_SETTOPINDEX, top, 0);
    }

    SetDlgItemTextW(dialog, kRefsGroup, entry.GetDisplayText(state.env).Text());
    WString language = state.env.LoadString(kRefsLanguage).Concat(L": ");
    language.Append(entry.GetLanguageText(state.env));
    SetDlgItemTextW(dialog, kRefsLanguageText, language.Text());
    WString location = state.env.LoadString(kRefsLocation).Concat(L": ");
    location.Append(entry.GetLocation());
    SetDlgItemTextW(dialog, kRefsLocationText, location.Text());
    const bool library = state.mode != 1;
    // The cast holds because the COM list is filled with ComReference objects alone. Setting the
    // text makes the edit notify the dialog, which leads to ReferencesDlgTakeName; by then the
    // selection must already be on this entry, or the name would go to another one.
    if (library) SetDlgItemTextW(dialog, kRefsNameEdit, static_cast<ComReference&>(entry).name.Text());

    // A free entry may not pass a fixed one. With entries 0 and 1 fixed, entry 2 can go down but
    // not up. CanSwap tests the same conditions again when a button is pressed.
    const bool movable = !state.readOnly && !entry.fixed;
    Enable(dialog, kRefsUp, movable && selected > 0 && !model.At(selected - 1)->fixed);
    Enable(dialog, kRefsDown, movable && selected + 1 < model.Count() && !model.At(selected + 1)->fixed);
    Enable(dialog, kRefsBrowse, !state.readOnly);
    if (library) {
        // An alias makes sense just for a library that will be written to the block, so the edit
        // disappears when the check mark is taken away. ReferencesDlgToggle refreshes the
        // selection for this reason.
        const bool named = entry.checked && !entry.fixed;
        Show(dialog, kRefsNameLabel, named);
        Show(dialog, kRefsNameEdit, named);
    }
}

/// Measures a display text against the list's widest.
void MeasureEntry(HWND dialog, ReferencesDlgState& state, const Reference& reference)
{
    const SIZE size = WindowRef(CurrentList(dialog, state)).MeasureText(reference.GetDisplayText(state.env).Text());
    SIZE& widest = CurrentWidest(state);
    // Width and height are kept together from the same text. The value only grows, so the
    // horizontal extent does not shrink when entries change.
    if (size.cx > widest.cx) widest = size;
}

void ReferencesDlgAddReference(HWND dialog, ReferencesDlgState& state, std::unique_ptr<Reference> reference,
                               bool sorted)
{
    if (!reference) return;
    MeasureEntry(dialog, state, *reference);
    // Read before the move, since the pointer is empty afterwards.
    const bool checked = reference->checked;
    const int index = CurrentModel(state).AddCandidate(std::move(reference), sorted);
    // Candidates from the registry and the assembly cache come unchecked, and the box is left
    // alone until ReferencesDlgFinishList fills it once. A picked file comes checked and has to be
    // seen and selected at once.
    if (!checked) return;
    SetHorizontalExtent(dialog, state, 5);
    RefillList(dialog, state, index);
    ReferencesDlgShowSelection(dialog, state, index);
}

/// The module's lines, then the libraries it always has, placed on the list that is current.
void ReferencesDlgFinishList(HWND dialog, ReferencesDlgState& state)
{
    ReferenceList& model = CurrentModel(state);
    std::vector<FixedReferenceLine> fixed;
    EditorFrame& frame = *state.frame;
    if (model.IsNet()) {
        WStringBuilder names;
        // The assembly names arrive as one text with a line for each, and are cut into fixed lines
        // without a name.
        frame.AddNetNames(names, JM_FLAG_ASSEMBLIES, nullptr, false, nullptr);
        const WString text(names.Text());
        for (int start = 0; start < text.Length();) {
            int end = text.Find(L"\r\n", start);
            if (end < 0) end = text.Length();
            if (end > start) fixed.push_back({text.Mid(start, end - start), {}});
            start = end + 2;
        }
    } else {
        // The order matters because each fixed line goes to the top of the list: the libraries of
        // context 0, added last, end up above those of context 1 and of the sheet engine.
        AddLibrariesAsReferences(frame.symbols.sheetEngine, fixed);
        AddLibrariesAsReferences(frame.symbols.browseContexts[1], fixed);
        AddLibrariesAsReferences(frame.symbols.browseContexts[0], fixed);
    }
    // The text still holds the module's own lines here. ReferencesDlgBuildText replaces it with
    // the new block, so it must not run before a list is finished.
    model.Finish(state.text.Text(), fixed);
    // Module lines without a candidate have become new entries that were never measured, so the
    // whole list is measured again.
    for (int i = 0; i < model.Count(); ++i) MeasureEntry(dialog, state, *model.At(i));
    SetHorizontalExtent(dialog, state, 3);
    const int first = model.FirstFreeIndex();
    RefillList(dialog, state, first);
    ReferencesDlgShowSelection(dialog, state, first);
}

void EnumRegisteredTypeLibs(HWND dialog, ReferencesDlgState& state)
{
    // The mode must start as neither 0 nor 1, otherwise the first call for that list would return
    // here and load nothing.
    if (state.mode == 0) return;
    state.mode = 0;
    for (int id : {kRefsComList, kRefsPriority, kRefsUp, kRefsDown}) Show(dialog, id, true);
    Show(dialog, kRefsNetList, false);
    if (state.comLoaded) return;
    // Set before the attempt, so a registry that cannot be read is not tried again each time the
    // user comes back to this list.
    state.comLoaded = true;
    std::vector<std::unique_ptr<Reference>> found;
    if (!kvb::ide::EnumRegisteredTypeLibs(found)) return;
    // Set only after the registry was read. If it was not, the list is empty and
    // ComposeReferenceBlock must keep the module's type-library lines instead of dropping them.
    state.comListed = true;
    for (auto& reference : found) ReferencesDlgAddReference(dialog, state, std::move(reference), true);
    ReferencesDlgFinishList(dialog, state);
}

void EnumGacAssemblies(HWND dialog, ReferencesDlgState& state)
{
    if (state.mode == 1) return;
    state.mode = 1;
    Show(dialog, kRefsNetList, true);
    // The alias controls must be hidden here, because ReferencesDlgShowSelection does not touch
    // them while the assembly list is current.
    for (int id : {kRefsComList, kRefsPriority, kRefsUp, kRefsDown, kRefsNameLabel, kRefsNameEdit})
        Show(dialog, id, false);
    if (state.netLoaded) return;
    state.netLoaded = true;
    std::vector<std::unique_ptr<Reference>> found;
    kvb::ide::EnumGacAssemblies(state.env.NetBridge(), found);
    // Without a bridge there are no candidates, but the list is still finished, so the module's
    // assembly lines appear as entries of their own and are written back.
    for (auto& reference : found) ReferencesDlgAddReference(dialog, state, std::move(reference), true);
    ReferencesDlgFinishList(dialog, state);
}

/// F1 reaches the dialog through the editor's keyboard hook while the dialog is active.
void SetDialogKeyboardHook(HWND dialog, bool on) { hooks::SetKeyboardHook(dialog, on); }

int SelectedIndex(HWND dialog, ReferencesDlgState& state)
{
    return static_cast<int>(SendMessageW(CurrentList(dialog, state), LB_GETCURSEL, 0, 0));
}

void ReferencesDlgToggle(HWND dialog, ReferencesDlgState& state)
{
    const int index = SelectedIndex(dialog, state);
    ReferenceList& model = CurrentModel(state);
    if (state.readOnly || index < 0 || index >= model.Count() || model.At(index)->fixed) return;
    model.At(index)->checked = !model.At(index)->checked;
    HWND list = CurrentList(dialog, state);
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    // Just the inside of the check box is repainted. For a row 16 high that starts at 0, 0 the
    // area becomes 3, 2 to 15, 14, which covers the tick but not the outline.
    item.right = item.left + (item.bottom - item.top);
    InflateRect(&item, -2, -2);
    OffsetRect(&item, 1, 0);
    // The background has to be erased, because DrawItem does not fill the box of a free entry and
    // the old tick would remain.
    InvalidateRect(list, &item, TRUE);
    ReferencesDlgShowSelection(dialog, state, -1);
}

/// Swaps entries i and i + 1 and selects `selected`.
void ReferencesDlgSwap(HWND dialog, ReferencesDlgState& state, int index, int selected)
{
    CurrentModel(state).Swap(index);
    RefillList(dialog, state, selected);
    ReferencesDlgShowSelection(dialog, state, selected);
}

bool CanSwap(ReferencesDlgState& state, int index)
{
    ReferenceList& model = CurrentModel(state);
    // The bounds also cover a missing selection. LB_GETCURSEL then gives -1, so moving down asks
    // for -1 and moving up for -2, and both are refused. Moving up the first entry asks for -1 as
    // well.
    return !state.readOnly && index >= 0 && index + 1 < model.Count() && !model.At(index)->fixed &&
           !model.At(index + 1)->fixed;
}

void ReferencesDlgMoveUp(HWND dialog, ReferencesDlgState& state)
{
    const int index = SelectedIndex(dialog, state);
    // The pair is named by its upper entry, so moving up swaps the entry with the one before it
    // and the selection follows to index - 1.
    if (CanSwap(state, index - 1)) ReferencesDlgSwap(dialog, state, index - 1, index - 1);
}

void ReferencesDlgMoveDown(HWND dialog, ReferencesDlgState& state)
{
    const int index = SelectedIndex(dialog, state);
    if (CanSwap(state, index)) ReferencesDlgSwap(dialog, state, index, index + 1);
}

void ReferencesDlgTakeName(HWND dialog, ReferencesDlgState& state)
{
    // The edit exists in both modes, but assemblies have no alias and the cast below would be
    // wrong for them.
    if (state.mode != 0) return;
    const int index = SelectedIndex(dialog, state);
    if (index < 0 || index >= state.com.Count() || state.com.At(index)->fixed) return;
    HWND edit = GetDlgItem(dialog, kRefsNameEdit);
    std::vector<wchar_t> name(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    GetWindowTextW(edit, name.data(), static_cast<int>(name.size()));
    static_cast<ComReference*>(state.com.At(index))->SetName(name.data());
}

void ReferencesDlgBuildText(ReferencesDlgState& state)
{
    // In a read-only module the built flag stays false, and EditReferencesCommand then writes
    // nothing even after OK.
    if (state.readOnly) return;
    WString block;
    state.com.AppendBlock(block);
    // Type-library lines come first and assembly lines after them. An assembly list that was never
    // opened is empty and adds nothing; its lines are put back by ComposeReferenceBlock.
    if (state.netDialect) state.net.AppendBlock(block);
    state.text = block;
    state.built = true;
}

void ReferencesDlgClearLists(HWND dialog, ReferencesDlgState& state)
{
    // The boxes are emptied before the models, because their rows point to references that the
    // models are about to destroy and DrawItem would follow those pointers.
    for (int id : {kRefsComList, kRefsNetList}) SendDlgItemMessageW(dialog, id, LB_RESETCONTENT, 0, 0);
    state.com.Clear();
    state.net.Clear();
}

void Close(HWND dialog, ReferencesDlgState& state, int result)
{
    // The block must be built while the lists still hold their entries; they are cleared two steps
    // later.
    if (result == IDOK) ReferencesDlgBuildText(state);
    ShowWindow(CurrentList(dialog, state), SW_HIDE);
    ReferencesDlgClearLists(dialog, state);
    EndDialog(dialog, result);
}

WString DialogTitle(HWND dialog)
{
    wchar_t title[512] = {};
    GetWindowTextW(dialog, title, 512);
    return WString(title);
}

void BrowseTypeLibFile(HWND dialog, ReferencesDlgState& state)
{
    if (state.readOnly) return;
    EditorFrame& frame = *state.frame;
    const bool library = state.mode != 1;
    WString filter;
    // Each filter is a label followed by its patterns. The parts are joined with a bar because
    // appending a zero-terminated text could not carry a zero inside it.
    auto piece = [&](int id, const wchar_t* patterns) {
        filter.Append(frame.LoadString(id));
        filter.Append(patterns);
    };
    if (library) piece(kRefsLibrariesFilter, L" (*.olb;*.tlb;*.dll)|*.olb;*.tlb;*.dll|");
    piece(kRefsExecutablesFilter, L" (*.exe;*.dll)|*.exe;*.dll|");
    if (library) piece(kRefsControlsFilter, L" (*.ocx)|*.ocx|");
    piece(kAllFilesString, L" (*.*)|*.*|");
    // The bars become the zeros that the file dialog expects between the parts. The last bar and
    // the string's own terminator together form the double zero that ends the list.
    filter.ReplaceChar(L'|', L'\0');

    // The zeroed buffer also means that the file dialog opens without a suggested name.
    std::vector<wchar_t> file(kFileBufferLength, 0);
    wchar_t system[MAX_PATH] = {};
    if (state.browseFolder.IsEmpty()) GetSystemDirectoryW(system, MAX_PATH);
    const WString title = DialogTitle(dialog);
    OPENFILENAMEW request{};
    request.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    request.hwndOwner = WindowRef(frame.Window()).GetActiveOwner();
    request.lpstrFilter = filter.Text();
    request.nFilterIndex = 1;
    request.lpstrFile = file.data();
    request.nMaxFile = kFileBufferLength;
    request.lpstrInitialDir = state.browseFolder.IsEmpty() ? system : state.browseFolder.Text();
    request.lpstrTitle = title.Text();
    // OFN_NOCHANGEDIR keeps browsing from changing the current folder of the whole process.
    request.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    frame.BeginModal();
    // When dialogs are to be ignored, the picker is not opened and the result is the same as a
    // cancel. There is no way out between BeginModal and EndModal, so the two stay paired.
    const bool picked = !OA_IgnoreDialogsGet() && GetOpenFileNameW(&request);
    frame.EndModal();
    if (!picked) return;

    std::unique_ptr<Reference> found;
    if (library) {
        HRESULT failure = S_OK;
        found = ReadTypeLibFile(file.data(), failure);
        // A file without a type library passes without a message and leaves the list as it was.
        // Other failures are shown with their code.
        if (!found && failure != S_FALSE) {
            wchar_t code[16];
            wsprintfW(code, L" 0x%08lX", static_cast<unsigned long>(failure));
            frame.ShowMessageBox(frame.LoadString(kBadReferenceString).Concat(code).Text(), MB_OK | MB_ICONEXCLAMATION,
                                 nullptr);
        }
    } else {
        found = ReadAssemblyFile(state.env.NetBridge(), file.data());
        if (!found) frame.ShowMessageBoxResource(kBadReferenceString, MB_OK | MB_ICONEXCLAMATION, nullptr);
    }
    // A null reference is ignored there. In a finished list the new entry goes to the end in spite
    // of the sorted argument, and is then selected.
    ReferencesDlgAddReference(dialog, state, std::move(found), true);

    // The folder is remembered even if the file could not be used. C:\x\a.tlb leaves C:\x, while
    // C:\a.tlb leaves C: and gets its backslash back, because a drive letter alone does not name
    // the root folder.
    WString folder(file.data());
    const int slash = folder.FindLastChar(L'\\');
    if (slash >= 0) folder.Truncate(slash);
    if (folder.FindChar(L'\\') < 0) folder.Append(L"\\");
    state.browseFolder = folder;
}

void DrawItem(HWND dialog, ReferencesDlgState& state, const DRAWITEMSTRUCT& draw)
{
    // An empty list that gets the focus asks for item -1, which has no reference behind it.
    if (draw.itemID == static_cast<UINT>(-1)) return;
    const auto* reference = reinterpret_cast<const Reference*>(draw.itemData);
    // A row may be drawn between being added and getting its item data.
    if (!reference) return;
    HDC dc = draw.hDC;
    const RECT& item = draw.rcItem;
    const int height = item.bottom - item.top;

    // The square takes the row's height and is inset by one pixel, then shifted right by one. A
    // row 16 high at 0, 0 gives a box from 2, 1 to 16, 15.
    RECT box{item.left, item.top, item.left + height, item.bottom};
    InflateRect(&box, -1, -1);
    OffsetRect(&box, 1, 0);
    HPEN outline = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(dc, outline);
    // A filled box shows that the mark cannot be changed, which matches the refusal in
    // ReferencesDlgToggle.
    HGDIOBJ oldBrush = SelectObject(dc, reference->fixed || state.readOnly ? GetUiBrush(UiColor::ButtonFace)
                                                                           : GetStockObject(NULL_BRUSH));
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    if (reference->checked) {
        const int span = box.right - box.left - 4;
        const int w = std::max(1, span / 3);
        // The tick is drawn three times, one pixel lower each time, to make it thicker. In a box
        // from 2, 1 to 16, 15 the span is 10 and w is 3, so the first stroke goes from 4, 7 down
        // to 7, 10 and up to 14, 3.
        for (int base : {box.bottom - 5, box.bottom - 4, box.bottom - 3}) {
            MoveToEx(dc, box.left + 2, base - w, nullptr);
            LineTo(dc, box.left + 2 + w, base);
            LineTo(dc, box.right - 2, base - (span - w));
        }
    }
    // The old objects go back before the pen is deleted, since a pen must not be deleted while it
    // is selected. The brushes are not created here and are not deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(outline);

    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    // The text area starts right of the check box, so the highlight of a selected row leaves the
    // box alone.
    RECT text{item.left + height, item.top, item.right, item.bottom};
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const WString shown = reference->GetDisplayText(state.env);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    ExtTextOutW(dc, item.left + height + 2, (item.top + item.bottom - metrics.tmHeight) / 2, ETO_OPAQUE | ETO_CLIPPED,
                &text, shown.Text(), static_cast<UINT>(shown.Length()), nullptr);
    // DrawFocusRect inverts what is below it, so it has to come after the opaque text has filled
    // the area anew.
    if (selected) DrawFocusRect(dc, &text);
    (void)dialog;
}

void ReferencesDlgInit(HWND dialog, ReferencesDlgState& state)
{
    // Posted and not called, so that the keyboard hook goes on only after the initialisation has
    // finished and messages are being handled again.
    PostMessageW(dialog, kHookMessage, 0, 0);
    // The pointer must be stored before the lists are filled: the handler finds the state through
    // it, and without it the lists could not be drawn.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    for (int id : {kRefsComList, kRefsNetList}) {
        HWND list = GetDlgItem(dialog, id);
        const WNDPROC previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListWindowProc)));
        if (id == kRefsComList) g_listProcedure = previous;
    }
    if (IsNewLook()) {
        // Icons, whose masks let the buttons draw a disabled arrow as an arrow.
        auto picture = [](int id) {
            // The icons are loaded without sharing, so the dialog owns them and destroys them on
            // WM_DESTROY.
            return static_cast<HICON>(LoadImageW(Ide().module, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        };
        state.upPicture = picture(kUpPicture);
        state.downPicture = picture(kDownPicture);
        SendDlgItemMessageW(dialog, kRefsUp, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(state.upPicture));
        SendDlgItemMessageW(dialog, kRefsDown, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(state.downPicture));
    }
    WString title = state.frame->LoadString(kRefsCaption, L"References");
    title.Append(L" - ");
    title.Append(state.caption);
    SetWindowTextW(dialog, title.Text());
    if (!state.netDialect) {
        Show(dialog, kRefsNetRadio, false);
        Show(dialog, kRefsComRadio, false);
        EnumRegisteredTypeLibs(dialog, state);
    } else {
        // Checking the button this way sends no click to the dialog, so the list is loaded by the
        // call below.
        CheckRadioButton(dialog, kRefsNetRadio, kRefsComRadio, kRefsNetRadio);
        EnumGacAssemblies(dialog, state);
    }
}

void OnCommand(HWND dialog, ReferencesDlgState& state, int id, int code)
{
    switch (id) {
    case IDOK: return Close(dialog, state, IDOK);
    case IDCANCEL: return Close(dialog, state, IDCANCEL);
    case kRefsHelp: state.frame->RunCommand(kHelpCommand, true); return;
    case kRefsComList:
    case kRefsNetList:
        if (code == LBN_SELCHANGE) ReferencesDlgShowSelection(dialog, state, -1);
        return;
    case kRefsUp: return ReferencesDlgMoveUp(dialog, state);
    case kRefsDown: return ReferencesDlgMoveDown(dialog, state);
    case kRefsBrowse: return BrowseTypeLibFile(dialog, state);
    // The group, language and location texts are shared by both lists. If the list was loaded
    // before, switching does not touch them, so the selection is shown again.
    case kRefsNetRadio: EnumGacAssemblies(dialog, state); return ReferencesDlgShowSelection(dialog, state, -1);
    case kRefsComRadio: EnumRegisteredTypeLibs(dialog, state); return ReferencesDlgShowSelection(dialog, state, -1);
    // The notification code is not looked at: any message from the edit stores its present text,
    // and storing the same name again is expected.
    case kRefsNameEdit: return ReferencesDlgTakeName(dialog, state);
    default: return;
    }
}

INT_PTR ReferencesDlgHandler(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ReferencesDlgInit(dialog, *reinterpret_cast<ReferencesDlgState*>(lParam));
        return TRUE;
    }
    // The answer needs no state, just the dialog's font, so it can be given before the state
    // pointer exists.
    if (message == WM_MEASUREITEM) {
        // Asked while the lists are made, before WM_INITDIALOG.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(ReferencesDlgTextHeight(dialog));
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    ReferencesDlgState* state = StateOf(dialog);
    if (!state) return FALSE;
    // This message number is known only at run time and cannot be a case of the switch below.
    if (message == ToolbarNotifyMessage()) {
        if (static_cast<int>(wParam) == kTopicSearchCommand && lParam == -1)
            state->frame->RunCommand(kHelpCommand, true);
        return TRUE;
    }
    switch (message) {
    case kHookMessage: SetDialogKeyboardHook(dialog, true); return TRUE;
    case WM_ACTIVATE: SetDialogKeyboardHook(dialog, LOWORD(wParam) != WA_INACTIVE); return FALSE;
    case kToggleMessage:
        // The text height equals the row height, and so the width of the check box; a click
        // further right only selects. For the space key the value is the repeat count, normally 1,
        // which passes the test.
        if (static_cast<int>(lParam) < ReferencesDlgTextHeight(dialog)) ReferencesDlgToggle(dialog, *state);
        return TRUE;
    case WM_DRAWITEM:
        DrawItem(dialog, *state, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // The return value of a dialog procedure only says that the message was handled; the
        // result itself goes into DWLP_MSGRESULT.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_DESTROY:
        for (HICON* picture : {&state->upPicture, &state->downPicture})
            if (*picture) DestroyIcon(*picture), *picture = nullptr;
        return FALSE;
    case WM_COMMAND: OnCommand(dialog, *state, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

} // namespace

// ---- The environment ----

WString FrameReferenceEnvironment::LoadString(int id) { return frame_.LoadString(id); }

WString FrameReferenceEnvironment::MacroCaption(const wchar_t* prefix)
{
    return files::GetMacroCaption(frame_, prefix);
}

IDispatch* FrameReferenceEnvironment::NetBridge()
{
    _CodeUnit* unit = frame_.CodeUnit();
    // Null without a code unit. EnumGacAssemblies then adds no candidates.
    return unit ? reinterpret_cast<IDispatch*>(CU_Special(unit, kSpecialNetUtility, 0)) : nullptr;
}

// ---- The command ----

namespace {

/// The lines of a text, without their line ends; empty lines are dropped.
std::vector<WString> SplitLines(const wchar_t* text)
{
    std::vector<WString> lines;
    for (const wchar_t* p = text ? text : L""; *p;) {
        const wchar_t* end = p;
        while (*end && *end != L'\r' && *end != L'\n') ++end;
        if (end > p) lines.emplace_back(p, static_cast<int>(end - p));
        p = end;
        if (*p == L'\r') ++p;
        if (*p == L'\n') ++p;
    }
    return lines;
}

/// Whether two type-library lines name the same library, whatever version, path or alias each gives.
bool SameLibraryLine(const WString& a, const WString& b)
{
    if (!IsTypeLibLine(a.Text()) || !IsTypeLibLine(b.Text())) return false;
    // The reference prefix is 12 characters long and has a # of its own, so the search starts
    // behind it and finds the one after the GUID. Lines that go on with #2.0#0# and #2.1#0# are
    // compared up to that point and count as the same library.
    const wchar_t* endA = wcschr(a.Text() + 12, L'#');
    const wchar_t* endB = wcschr(b.Text() + 12, L'#');
    const size_t lengthA = endA ? static_cast<size_t>(endA - a.Text()) : wcslen(a.Text());
    const size_t lengthB = endB ? static_cast<size_t>(endB - b.Text()) : wcslen(b.Text());
    return lengthA == lengthB && _wcsnicmp(a.Text(), b.Text(), lengthA) == 0;
}

} // namespace

WString ComposeReferenceBlock(const wchar_t* moduleLines, const wchar_t* block, bool typeLibsListed,
                              bool assembliesListed)
{
    // A kept line follows the module line it stood after, when the lists wrote that line (or one for its library)
    // again; otherwise the place of the kept line before it. So a module whose references are not changed reads the
    // same afterwards.
    std::vector<WString> result = SplitLines(block);
    // Runs parallel to the result and marks the lines that were put back, so both must grow at the
    // same index.
    std::vector<bool> kept(result.size(), false);
    size_t at = 0;
    // Module lines A, K, B with K not taken and a block A, B: A moves the place to 1, K is
    // inserted there and moves it to 2, and B is found at 2. The result is A, K, B again.
    for (WString& line : SplitLines(moduleLines)) {
        if (!IsLineTaken(line.Text(), typeLibsListed, assembliesListed)) {
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
            kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), true);
            ++at;
            continue;
        }
        // The lists may write a module's line anew (the registered path, the library's name as its alias, a
        // higher version): then the line for the same library marks its place.
        auto written = [&](auto same) {
            // The search starts at the current place, so the place only moves forward and kept
            // lines stay in their order. A line the user unchecked, or moved ahead of the place,
            // is not found and leaves the place unchanged.
            for (size_t i = at; i < result.size(); ++i)
                if (!kept[i] && same(result[i])) {
                    at = i + 1;
                    return true;
                }
            return false;
        };
        // The exact line is tried first, so that a rewritten line for the same library is used
        // only if the module's own is gone.
        if (!written([&](const WString& other) { return other.Equals(line.Text()); }))
            written([&](const WString& other) { return SameLibraryLine(other, line); });
    }
    WString text;
    for (const WString& line : result) {
        text.Append(line);
        text.Append(L"\r\n");
    }
    return text;
}

void EditReferencesCommand(EditorFrame& frame)
{
    if (OA_IgnoreDialogsGet()) return;
    // The browse contexts must be current before the dialog opens, because the fixed entries are
    // read from their libraries.
    frame.UpdateBrowseContexts();
    Sheet* sheet = frame.sheets.current;
    const WString prefix = files::MacroContainerPrefix(sheet ? sheet->MacroName().Text() : L"");
    const WString lines = prefix.IsEmpty() ? files::ReadReferenceText(frame, sheet, nullptr)
                                           : files::ReadReferenceText(frame, nullptr, prefix.Text());

    ReferencesDlgState state(frame);
    // The dialog replaces this copy with the new block; the separate lines keep the old text for
    // the merge and the comparison below.
    state.text = lines;
    state.caption =
        prefix.IsEmpty() ? files::GetSheetCaption(frame, sheet) : files::GetMacroCaption(frame, prefix.Text());
    state.readOnly = frame.IsReadOnly() || (sheet && frame.IsMacroSheet(*sheet));
    state.netDialect = frame.GetCurrentLanguage() == 2;

    frame.BeginModal();
    const INT_PTR result = DialogBoxParamW(OA_NlsGetInstance(), MAKEINTRESOURCEW(IDE_DIALOG_REFERENCES),
                                           WindowRef(frame.Window()).GetActiveOwner(), ReferencesDlgProc,
                                           reinterpret_cast<LPARAM>(&state));
    frame.EndModal();
    if (result != IDOK || !state.built) return;

    // The flags tell which lists were really loaded. If the user never opened the COM list,
    // comListed is false and the module's type-library lines come back unchanged, although the
    // block has none.
    const WString text =
        ComposeReferenceBlock(lines.Text(), state.text.Text(), state.comListed, state.netDialect && state.netLoaded);
    // An unchanged text is not applied, so pressing OK without a change leaves the module alone.
    if (!text.Equals(lines.Text()))
        files::ApplyReferenceText(frame, prefix.IsEmpty() ? nullptr : prefix.Text(), text.Text());
}

} // namespace kvb::ide

extern "C" INT_PTR CALLBACK ReferencesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT command = RegisterWindowMessageW(L"KorvaneToolbar.9");
    (void)command;
    return kvb::Boundary(INT_PTR{FALSE},
                         [&] { return kvb::ide::ReferencesDlgHandler(dialog, message, wParam, lParam); });
}

extern "C" LRESULT CALLBACK ListWindowProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    using kvb::ide::g_listProcedure;
    return kvb::Boundary(LRESULT{0}, [&]() -> LRESULT {
        const bool space = message == WM_CHAR && wParam == L' ';
        // The second press of a quick pair arrives as a double click, and without it that press
        // would not change the mark.
        if (space || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
            // Posted and not sent, so the list box first handles the click and moves its
            // selection. ReferencesDlgToggle then acts on the entry that was clicked and not on
            // the one selected before.
            PostMessageW(GetParent(list), kvb::ide::kToggleMessage, 0, LOWORD(lParam));
            // The space is kept from the list box, which would otherwise use the character to look
            // for an entry.
            if (space) return 0;
        }
        return g_listProcedure ? CallWindowProcW(g_listProcedure, list, message, wParam, lParam)
                               : DefWindowProcW(list, message, wParam, lParam);
    });
}
