// The object browser: the libraries the editor knows, the data types of one, the members of one type with their
// kind, parameters, value and help string; following a member's value to its type and back builds a call
// expression, which can be pasted into the code.
#include "ide/dialogs/object_browser/object_browser.h"

#include "base/boundary.h"
#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/dialogs/object_browser/browser_ids.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/text/list_refs.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/hooks.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"
#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kvb::ide {
namespace {

// Runs the modal browser dialog. BrowseObjectCommand puts a BrowseDlgState on its stack and hands
// it to the dialog, where Init stores its address and picks what to show first. From there the
// work runs in one direction: SelectLibrary fills the type list, ShowItem the member list,
// ShowMember takes the chosen member line apart, and UpdateExpression writes the expression that
// Paste inserts. Follow and Back push and pop history entries and rerun the last three steps.
// Library and type entries carry pointers into the browse contexts as item data, or 0 for names
// from the managed bridge, so the contexts must stay unchanged while the dialog is open.
constexpr UINT kInitDone = WM_USER + 0x100;       // posted by the initialisation: the keyboard hook goes on
constexpr UINT kShowLiveObject = WM_USER + 0x101; // lParam: the state
// In dialog units, four of which make one average character: the details after a name's tab start
// about 250 characters to the right, out of sight in a narrower list. ShowMember still reads them
// from the line.
constexpr int kTabStop = 1000;
// The same value as MEMBERID_NIL, so with no member chosen UpdateExpression asks for the help of
// the type itself.
constexpr int kNoMember = -1;
constexpr int kLongestTriedPrefix = 255;
constexpr int kStaticMembers = 2; // the member list mode of a type's static members

// One followed step: the item that was shown, the member chosen in it and the texts of its call.
// Back restores the view from it, and UpdateExpression builds the path from the names and
// expression calls.
struct HistoryEntry {
    BrowseItem item;
    bool staticView = false;
    int memberIndex = -1;
    // As MemberName gave it, so it can be empty, for instance for a default member.
    WString memberName;
    bool staticMember = false;
    WString statementCall;
    WString expressionCall;
};

// Everything the open dialog knows. It lives on the stack of BrowseObjectCommand for as long as
// DialogBoxParamW runs. Some state is held by the controls instead: MemberName reads the kind and
// name fields.
struct BrowseDlgState {
    BrowseDlgState(EditorFrame& owner, const wchar_t* text, const wchar_t* suffix, bool paste)
        : frame(&owner), context(&owner, nullptr, nullptr), word(text), pasteSuffix(suffix), canPaste(paste),
          item(&owner), valueItem(&owner), objectItem(&owner)
    {
        // The nameless root library of this private context is the one pointer that stands for all
        // libraries; other contexts' roots are replaced by it.
        context.AddRootLibrary();
    }

    EditorFrame* frame;
    BrowseContext context;
    // This and the suffix are borrowed from strings of BrowseObjectCommand, which outlive the
    // dialog.
    const wchar_t* word;
    const wchar_t* pasteSuffix;
    bool canPaste;
    // The qualified text in front of the first member of the path. ShowItem sets it for a fresh
    // start and keeps it while values are followed.
    WString expressionBase;
    // What follows a member's name: the first for the member chosen last, the second for members
    // whose value was followed.
    WString statementCall, expressionCall;
    // Null while a namespace of the bridge is chosen; libraryName then says which one.
    BrowseLibrary* library = nullptr;
    WString libraryName;
    BrowseItem item;
    bool staticView = false;
    // A dispatch id for a library type, a source line for a source type, 0 for a member from the
    // bridge, kNoMember when none is chosen.
    long memberId = kNoMember;
    int memberIndex = -1;
    bool staticMember = false;
    std::vector<HistoryEntry> history; // the newest last
    // Where Follow leads. Empty when the chosen member's value cannot be followed.
    BrowseItem valueItem;
    // The evaluated object's type while a macro is active; kShowLiveObject shows it once the
    // dialog is initialised.
    BrowseItem objectItem;
    ComPtr<IDispatch> object;
    WString caption;
    ComPtr<ITypeLib> helpTypeLib;
    DWORD helpContext = 0;
    WString helpFile;
    // Set by Init when there is nothing to browse. BrowseObjectCommand reads it after the dialog
    // has ended and shows the message then.
    bool noTypes = false;
};

// Null until Init has stored the address; Handle leaves messages that come earlier to the dialog
// manager.
BrowseDlgState* StateOf(HWND dialog) { return reinterpret_cast<BrowseDlgState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

ComboBoxRef Combo(HWND dialog, int id) { return ComboBoxRef{GetDlgItem(dialog, id)}; }
ListBoxRef List(HWND dialog, int id) { return ListBoxRef{GetDlgItem(dialog, id)}; }

void SetText(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text ? text : L""); }

WString GetText(HWND dialog, int id)
{
    const HWND control = GetDlgItem(dialog, id);
    WString text;
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return text;
    text.Fill(L' ', length);
    // GetWindowTextW counts the zero in the size, hence the one more.
    GetWindowTextW(control, const_cast<wchar_t*>(text.Text()), length + 1);
    return text;
}

// SW_SHOWNA shows a control without activating it.
void Show(HWND dialog, int id, bool visible) { ShowWindow(GetDlgItem(dialog, id), visible ? SW_SHOWNA : SW_HIDE); }
void Enable(HWND dialog, int id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled); }
bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

WString Resource(EditorFrame& frame, int id, const wchar_t* fallback) { return frame.LoadString(id, fallback); }

/// Every context the frame and its current sheet search, the frame's first.
std::vector<BrowseContext*> FrameContexts(EditorFrame& frame)
{
    // The order matters to FillLibraryList, where the first library of a name gets the entry.
    std::vector<BrowseContext*> contexts;
    for (BrowseContext* context : frame.symbols.browseContexts)
        if (context) contexts.push_back(context);
    for (BrowseContext* context : {frame.symbols.sheetEngine, frame.symbols.sheetSource})
        if (context) contexts.push_back(context);
    return contexts;
}

/// Calls `visit` with each nonempty CR LF separated line of the text.
template <class Visit>
void ForEachLine(const WString& text, Visit visit)
{
    // The last line needs no line end. In "a", CR LF, CR LF, "b" the starts are 0, 3 and 5; the
    // middle line is empty and is left out.
    for (int at = 0; at < text.Length();) {
        const int end = text.Find(L"\r\n", at);
        WString line = text.Mid(at, end < 0 ? kNone : end - at);
        if (!line.IsEmpty()) visit(line);
        if (end < 0) break;
        at = end + 2;
    }
}

/// The same for the lines of the bridge's answer to a question.
template <class Visit>
void ForEachNetLine(EditorFrame& frame, long flags, const wchar_t* prefix, Visit visit)
{
    WStringBuilder lines;
    frame.AddNetNames(lines, flags, prefix, false, nullptr);
    ForEachLine(WString(lines.Text()), visit);
}

/// A member line of the bridge: its name, TAB, and its details, marked '#' when they are a type's static members.
WString NetMemberLine(WString line, bool staticMember)
{
    // ShowMember splits a line at its tab, so every line gets one. "Add(x As Long)" has its
    // parenthesis before the blank and becomes "Add", tab, "(x As Long)". In "Count As Long" the
    // blank itself turns into the tab, and "Clear" gets one at its end.
    const int paren = line.FindChar(L'(');
    const int blank = line.FindChar(L' ');
    if (paren >= 0 && (blank < 0 || paren < blank))
        line.Insert(L"\t", paren);
    else if (blank >= 0)
        line.SetCharAt(blank, L'\t');
    else
        line.Append(L"\t");
    // The mark goes right behind the tab, where ShowMember skips it and UpdateExpression looks for
    // it.
    if (staticMember) line.Insert(L"#", line.FindChar(L'\t') + 1);
    return line;
}

/// Adds a line the managed bridge gave, with no browse entry behind it, unless the list has it already.
void AddNetEntry(const ComboBoxRef& box, const WString& text)
{
    if (box.FindStringExact(text.Text()) >= 0) return;
    const int added = box.AddString(text.Text());
    // Data 0 marks a namespace, which is then known by its text alone.
    if (added >= 0) box.SetItemData(added, 0);
}

/// The root libraries of the frame's contexts, of the current sheet's and of the sheets after it all stand for the
/// one "(All Libraries)" entry.
bool IsAnyRootLibrary(EditorFrame& frame, const BrowseLibrary* library)
{
    // Callers test for null first: a context without libraries has a null first library, which
    // would match a null argument.
    for (BrowseContext* context : FrameContexts(frame))
        if (context->firstLibrary == library) return true;
    for (Sheet* sheet = frame.CurrentSheet() ? frame.CurrentSheet()->Next() : nullptr; sheet; sheet = sheet->Next())
        if (sheet->SourceContext().firstLibrary == library) return true;
    return false;
}

// Adds the libraries of one context and skips names the list has already. A nameless library is
// entered as "(All Libraries)" and carries the root of the browser's own context, whichever
// context it came from.
void FillLibraryList(HWND dialog, BrowseDlgState& state, BrowseContext& context)
{
    const ComboBoxRef box = Combo(dialog, IDE_BROWSER_LIBRARIES);
    const WString all = Resource(*state.frame, IDE_STR_ALL_LIBRARIES, L"(All Libraries)");
    for (BrowseLibrary* library = context.firstLibrary; library; library = library->nextLibrary) {
        const WString& text = library->name.IsEmpty() ? all : library->name;
        if (box.FindStringExact(text.Text()) >= 0) continue;
        const int added = box.AddString(text.Text());
        if (added >= 0)
            box.SetItemData(added,
                            reinterpret_cast<LPARAM>(library->name.IsEmpty() ? state.context.firstLibrary : library));
    }
}

// Adds a type unless the host's module browsing setting rules it out: without it, source types and
// grouped types with type information are left out. Two different types of one name both get an
// entry; the same type found again does not.
void AddToTypeList(HWND dialog, BrowseDlgState& state, BrowseType* type)
{
    _CodeUnit* unit = state.frame->CodeUnit();
    const bool browseModules = unit && CU_Special(unit, kSpecialBrowseModules, 0) != 0;
    if (type->IsSourceType() && !browseModules) return;
    if (!type->IsSourceType() && type->typeInfo && !type->groupName.IsEmpty() && !browseModules) return;
    const ComboBoxRef box = Combo(dialog, IDE_BROWSER_TYPES);
    // The list box search ignores case, so the text is compared once more below, together with the
    // interface id.
    const int found = box.FindStringExact(type->displayText.Text());
    if (found >= 0) {
        auto* other = reinterpret_cast<BrowseType*>(box.GetItemData(found));
        const GUID iid = type->GetIid();
        if (other && (other->GetIid() == iid || other->GetResolvedIid() == iid) &&
            box.GetText(found).Equals(type->displayText.Text()))
            return;
    }
    const int added = box.AddString(type->displayText.Text());
    if (added >= 0) box.SetItemData(added, reinterpret_cast<LPARAM>(type));
}

// With publicOnly a type that is not public is still listed when it belongs to the current sheet.
void FillTypeList(HWND dialog, BrowseDlgState& state, BrowseLibrary& library, bool publicOnly)
{
    for (BrowseType* type = library.firstType; type; type = type->nextType) {
        if (type->isHidden) continue;
        if (publicOnly && !type->isPublic && !type->BelongsToCurrentSheet()) continue;
        AddToTypeList(dialog, state, type);
    }
}

// Fills the list for "(All Libraries)" from the frame's contexts, the current sheet's, the
// browser's own and last the bridge. Because AddToTypeList drops repeated types, the context
// visited first supplies the entry.
void FillAllLibrariesTypes(HWND dialog, BrowseDlgState& state)
{
    EditorFrame& frame = *state.frame;
    auto& contexts = frame.symbols.browseContexts;
    const auto fill = [&](BrowseContext* context, bool publicOnly, const BrowseType* filter) {
        if (!context) return;
        for (BrowseLibrary* library = context->firstLibrary; library; library = library->nextLibrary)
            if (library->firstType && library->VisibleFrom(filter)) FillTypeList(dialog, state, *library, publicOnly);
    };
    fill(contexts[0], false, nullptr);
    fill(contexts[1], false, nullptr);
    // The third context gives public types only, and only from libraries visible from the current
    // source's root type.
    fill(contexts[2], true, frame.CurrentSourceRootType());
    if (Sheet* sheet = frame.CurrentSheet()) {
        // The module's own types, then the public ones of the modules it uses.
        for (BrowseContext* context : sheet->TypeListContexts(false)) fill(context, true, nullptr);
    } else {
        fill(frame.symbols.sheetEngine, true, nullptr);
        fill(frame.symbols.sheetSource, true, nullptr);
    }
    // The browser's own context holds the type that Init adds for a live object.
    fill(&state.context, false, nullptr);
    // The global names of the imported .NET namespaces, as qualified names.
    ForEachNetLine(frame, JM_FLAG_GLOBALS, nullptr, [&](WString line) {
        line.Replace(L" B", L".");
        const ComboBoxRef box = Combo(dialog, IDE_BROWSER_TYPES);
        const int added = box.AddString(line.Text());
        if (added >= 0) box.SetItemData(added, 0);
    });
}

// The library's name, not the shown text. For "(All Libraries)" that is the empty name, so the
// entry is found whatever language its text is in.
WString LibraryEntryName(HWND dialog, int index)
{
    const ComboBoxRef box = Combo(dialog, IDE_BROWSER_LIBRARIES);
    auto* library = reinterpret_cast<BrowseLibrary*>(box.GetItemData(index));
    return library ? library->name : box.GetText(index);
}

int FindLibraryEntry(HWND dialog, const wchar_t* name)
{
    const ComboBoxRef box = Combo(dialog, IDE_BROWSER_LIBRARIES);
    for (int i = 0; i < box.GetCount(); ++i)
        if (EqualsNoCase(LibraryEntryName(dialog, i).Text(), name)) return i;
    return -1;
}

// Chooses a library in one of three ways: by pointer, by name, or, when both are null, by what the
// combo box has selected. It then fills the type list. On every way a root library ends up as the
// root of the browser's own context.
void SelectLibrary(HWND dialog, BrowseDlgState& state, BrowseLibrary* library, const wchar_t* name, bool refresh)
{
    const ComboBoxRef box = Combo(dialog, IDE_BROWSER_LIBRARIES);
    if (library && IsAnyRootLibrary(*state.frame, library)) library = state.context.firstLibrary;
    WString chosenName;
    if (library) {
        // Libraries of one name in several contexts share one entry.
        chosenName = library->name;
        box.SetCurSel(FindLibraryEntry(dialog, chosenName.Text()));
    } else if (name) {
        // A library entry stands for its library; an entry without one is a namespace.
        const int index = FindLibraryEntry(dialog, name);
        box.SetCurSel(index);
        library = index >= 0 ? reinterpret_cast<BrowseLibrary*>(box.GetItemData(index)) : nullptr;
        if (library && IsAnyRootLibrary(*state.frame, library)) library = state.context.firstLibrary;
        chosenName = library ? library->name : WString(name);
    } else {
        const int current = box.GetCurSel();
        library = reinterpret_cast<BrowseLibrary*>(box.GetItemData(current));
        chosenName = LibraryEntryName(dialog, current);
    }
    // An unchanged choice keeps its type list. The name must agree as well as the pointer, since
    // all namespaces share the null pointer.
    if (refresh && state.library == library && EqualsNoCase(state.libraryName.Text(), chosenName.Text()) &&
        Combo(dialog, IDE_BROWSER_TYPES).GetCount() > 0)
        return;
    state.library = library;
    state.libraryName = chosenName;
    Combo(dialog, IDE_BROWSER_TYPES).ResetContent();
    if (!library) {
        const ComboBoxRef types = Combo(dialog, IDE_BROWSER_TYPES);
        // A namespace has no BrowseType objects. Its type names come from the bridge and get data
        // 0, and TypeListItem later resolves them by name.
        ForEachNetLine(*state.frame, JM_FLAG_TYPES | JM_FLAG_COMPLETENAME, chosenName.Text(), [&](const WString& line) {
            const int added = types.AddString(line.Text());
            if (added >= 0) types.SetItemData(added, 0);
        });
        return;
    }
    // The browser's own root library means all of them.
    if (library == state.context.firstLibrary)
        FillAllLibrariesTypes(dialog, state);
    else
        FillTypeList(dialog, state, *library, false);
}

// The item behind an entry of the type list. An index out of range, such as the -1 of no
// selection, gives an empty item. An entry without a BrowseType is resolved from the library name
// and its text, so "A.B" and "C" are looked up as one qualified name.
BrowseItem TypeListItem(HWND dialog, BrowseDlgState& state, int index)
{
    BrowseItem item(state.frame);
    const ComboBoxRef box = Combo(dialog, IDE_BROWSER_TYPES);
    if (index < 0 || index >= box.GetCount()) return item;
    if (auto* type = reinterpret_cast<BrowseType*>(box.GetItemData(index))) {
        item.InitForType(type);
        return item;
    }
    item.InitFromCompletionText(JoinQualifiedName(state.libraryName.Text(), box.GetText(index).Text()).Text());
    return item;
}

/// The member line of a descriptor: the name, a tab, the details; get and put of one property begin alike.
WString MemberLine(const wchar_t* prefix, const wchar_t* prototype)
{
    // The descriptors "Size As Long=>" and "Size() As Long=<" become "Size", tab, "As Long:>" and
    // "Size", tab, "As Long:<". They now differ only behind the colon, which lets AddMemberLine
    // join them.
    const int nameLength = MemberNameLength(prototype);
    WString line(prefix ? prefix : L"");
    line.AppendN(prototype, nameLength);
    line.Append(L"\t");
    const wchar_t after = prototype[nameLength];
    if (after == L' ' || after == L'(' || after == L'=') {
        const wchar_t* rest = prototype + nameLength;
        while (*rest == L' ') ++rest;
        // The details end at the line end, as a source descriptor can run on into the text after
        // it.
        const wchar_t* end = wcschr(rest, L'\r');
        WString details(rest, end ? static_cast<int>(end - rest) : TextLength(rest));
        // A put without parameters shows an empty list where its get shows none; without it the two lines merge.
        if (details.Left(4).Equals(L"() A") && details.Right(2).Equals(L"=<")) details.Delete(0, 3);
        details.Replace(L" KorvaneBasicCodeUnitLib.", L" ");
        // Colons outside literals give way first, so that the one set at the first '=' is the sole
        // separator the later steps can find.
        details.ReplaceCharOutsideLiterals(L':', L'=');
        const int eq = details.FindCharOutsideQuotes(L'=');
        if (eq >= 0) details.SetCharAt(eq, L':');
        line.Append(details);
    }
    return line;
}

// Joins the get and put lines of a property. When a line with the same text up to its colon is
// there, it is deleted and the bare head is added: after "As Long:>" and "As Long:<" one line
// ending in "As Long:" remains, which ShowMember labels as a plain property. The joined line
// carries the id of the later one.
void AddMemberLine(HWND dialog, const WString& line, long id)
{
    const ListBoxRef list = List(dialog, IDE_BROWSER_MEMBERS);
    const int colon = line.FindCharOutsideQuotes(L':');
    WString text = line;
    if (colon >= 0) {
        const WString head = line.Left(colon + 1);
        // LB_FINDSTRING matches a beginning without regard to case, so the head is compared
        // exactly afterwards.
        const int found = static_cast<int>(
            SendMessageW(list.window, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(head.Text())));
        if (found >= 0 && list.GetText(found).Left(colon + 1).Equals(head.Text())) {
            list.DeleteString(found);
            text = head;
        }
    }
    const int added = list.AddString(text.Text());
    if (added >= 0) list.SetItemData(added, static_cast<LPARAM>(id));
}

void UpdateExpression(HWND dialog, BrowseDlgState& state, long id, const BrowseItem& value);
void ShowMember(HWND dialog, BrowseDlgState& state, int index, bool updateCalls);

// The name as it enters an expression. For a library type's member with id 0, the default member,
// or without an id it is empty, since the object alone stands for it; constants keep their name.
// It reads the kind and name fields, so ShowMember must have filled them before.
WString MemberName(HWND dialog, BrowseDlgState& state)
{
    WString name = GetText(dialog, IDE_BROWSER_NAME);
    const bool libraryType = state.item.type && !state.item.type->IsSourceType();
    if (!GetText(dialog, IDE_BROWSER_KIND).Equals(L"Const:") && libraryType &&
        (state.memberId == 0 || state.memberId == kNoMember))
        return {};
    return name;
}

// Shows one item and its members. An empty item means the one selected in the type list; otherwise
// library and type are selected to match it. With refresh the item starts a new path: history,
// call texts and the start of the expression are dropped. Follow and Back pass false and keep
// them.
void ShowItem(HWND dialog, BrowseDlgState& state, BrowseItem item, bool staticView, bool refresh)
{
    if (item.IsPredeclared()) staticView = false;
    if (item.IsEmpty()) {
        item = TypeListItem(dialog, state, Combo(dialog, IDE_BROWSER_TYPES).GetCurSel());
    } else {
        WString sought = item.GetName();
        // The library changes only if the type is not in the present list. The list of all
        // libraries also holds the types of the root libraries.
        if (item.type && item.type->library != state.library &&
            !(state.library == state.context.firstLibrary && IsAnyRootLibrary(*state.frame, item.type->library)))
            SelectLibrary(dialog, state, item.type->library, nullptr, refresh);
        // A .NET name selects its namespace and is looked for there by its last part.
        const int dot = item.type ? -1 : sought.FindLastChar(L'.');
        // For "A.B.C" the namespace "A.B" is selected and "C" is sought in it.
        if (dot >= 0 && dot + 1 < sought.Length()) {
            SelectLibrary(dialog, state, nullptr, sought.Left(dot).Text(), refresh);
            sought = sought.Mid(dot + 1);
        }
        const ComboBoxRef box = Combo(dialog, IDE_BROWSER_TYPES);
        int chosen = -1;
        // The very same type is sought first and a matching name only after that, so another type
        // of the same name cannot win.
        for (int i = 0; i < box.GetCount() && chosen < 0; ++i)
            if (item.type && reinterpret_cast<BrowseType*>(box.GetItemData(i)) == item.type) chosen = i;
        for (int i = 0; i < box.GetCount() && chosen < 0; ++i) {
            if (auto* type = reinterpret_cast<BrowseType*>(box.GetItemData(i))) {
                if (type->NameMatches(sought.Text())) chosen = i;
                continue;
            }
            const WString text = box.GetText(i);
            // Entries may be qualified, so their last part is compared; an entry ending in a dot
            // is compared whole.
            const int last = text.LastChar() == L'.' ? -1 : text.FindLastChar(L'.');
            if (EqualsNoCase(text.Mid(last + 1).Text(), sought.Text())) chosen = i;
        }
        // When nothing matches, -1 clears the selection, but the item is still shown.
        box.SetCurSel(chosen);
    }
    if (refresh) {
        state.statementCall.Free();
        state.expressionCall.Free();
        state.history.clear();
        // Chosen again, the item keeps its lists and the start of its expression; only the path is new.
        if (item.SameAs(state.item) && !item.IsEmpty() && List(dialog, IDE_BROWSER_MEMBERS).GetCount() > 0) {
            // Index -1 keeps the selected member and rebuilds its call texts, which were freed
            // just above.
            ShowMember(dialog, state, -1, true);
            return;
        }
        state.expressionBase.Free();
    }
    // UpdateExpression at the end reads the item from the state, so it has to be stored before.
    state.item = item;
    state.staticView = staticView;
    List(dialog, IDE_BROWSER_MEMBERS).ResetContent();
    List(dialog, IDE_BROWSER_PARAMETERS).ResetContent();
    state.memberIndex = -1;
    state.staticMember = false;
    // Makes Follow the default button, so Enter follows the chosen member's value.
    SendMessageW(dialog, DM_SETDEFID, IDE_BROWSER_FOLLOW, 0);
    Enable(dialog, IDE_BROWSER_BACK, false);
    Enable(dialog, IDOK, false);
    // MemberName reads two of these fields back, so the former member's texts must not stay in
    // them.
    for (int id : {IDE_BROWSER_KIND, IDE_BROWSER_NAME, IDE_BROWSER_VALUE_LABEL, IDE_BROWSER_VALUE, IDE_BROWSER_ID_LABEL,
                   IDE_BROWSER_ID, IDE_BROWSER_HELP_TEXT})
        SetText(dialog, id, nullptr);
    Enable(dialog, IDE_BROWSER_FOLLOW, false);
    // The Follow button and the value label are shown in turn. ShowMember changes the pair only
    // when the button's visibility is wrong, so both are reset together here.
    Show(dialog, IDE_BROWSER_FOLLOW, false);
    Show(dialog, IDE_BROWSER_VALUE_LABEL, true);
    Enable(dialog, IDE_BROWSER_MEMBER_HELP, false);
    Show(dialog, IDE_BROWSER_PARAMETERS_LABEL, false);
    Show(dialog, IDE_BROWSER_PARAMETERS, false);
    // An ordinary type "T" of library "L" gives the start "L.T". A global type, a prefixed one and
    // one of the current sheet leave out their own name, and the root library adds no name of its
    // own.
    if (!item.IsEmpty() && refresh) {
        if (!item.type) {
            state.expressionBase = item.name;
        } else {
            const bool root = state.library && state.library->IsRoot();
            WString base = root ? WString() : state.libraryName;
            BrowseType& type = *item.type;
            // The last character of a predeclared type's name is not part of the expression.
            if (type.isPredeclared)
                base = JoinQualifiedName(base.Text(), WString(type.name.Text(), type.name.Length() - 1).Text());
            else if (!(type.isGlobal || type.prefixText || type.BelongsToCurrentSheet()))
                base = JoinQualifiedName(base.Text(), type.name.Text());
            state.expressionBase = base;
        }
    }
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (item.type) {
        BrowseType& type = *item.type;
        // Counts hidden and private members too. The message below is for a type that gives none
        // at all.
        bool any = false;
        if (type.IsSourceType()) {
            // Private members are listed for the current sheet's types and for global or prefixed
            // ones.
            const bool showPrivate = type.isGlobal || type.prefixText || type.BelongsToCurrentSheet();
            const wchar_t* cursor = type.declMemberText.Text();
            // Steps over a CR LF at the start of the member text.
            if (*cursor == L'\r') cursor += 2;
            const wchar_t* prototype = nullptr;
            int line = 0;
            bool isPrivate = false;
            while (type.NextSourceMemberDesc(cursor, &prototype, &line, &isPrivate)) {
                any = true;
                if (isPrivate && !showPrivate) continue;
                // The line number serves as the id; the help command later passes it to the sheet.
                AddMemberLine(dialog, MemberLine(type.prefixText, prototype), line);
            }
        } else {
            for (int index = 0;; ++index) {
                const wchar_t* prototype = nullptr;
                long id = 0;
                bool hidden = false;
                BSTR text = type.GetMemberDesc(index, &prototype, &id, &hidden);
                if (!text) break;
                any = true;
                if (!hidden) AddMemberLine(dialog, MemberLine(type.prefixText, prototype), id);
                // The text is owned here. It is freed after MemberLine has copied what it needs
                // from the descriptor.
                SysFreeString(text);
            }
        }
        if (!any) {
            // The ordinary cursor must be back before the message box waits for the user.
            SetCursor(previous);
            MessageBoxW(dialog, Resource(*state.frame, IDE_STR_NO_BROWSING, L"Object doesn't support browsing.").Text(),
                        nullptr, MB_OK | MB_ICONINFORMATION);
        }
    } else if (!item.IsEmpty()) {
        WStringBuilder lines;
        item.AppendMembers(lines, staticView ? kPrototypeBit | kStaticMembers : kPrototypeBit);
        ForEachLine(WString(lines.Text()), [&](WString line) {
            List(dialog, IDE_BROWSER_MEMBERS).AddString(NetMemberLine(line, staticView).Text());
        });
    }
    SetCursor(previous);
    // No member is chosen yet: this clears the value and the help data, sets the buttons and
    // writes the bare path.
    UpdateExpression(dialog, state, kNoMember, BrowseItem(state.frame));
}

/// Whether the line holds the text at that position, without regard to case.
bool TextAtIs(const WString& line, int at, const wchar_t* text)
{
    const int length = TextLength(text);
    return at + length <= line.Length() && EqualsNoCase(line.Mid(at, length).Text(), text);
}

// Takes the chosen member line apart into name, parameters, value and kind, and fills the fields
// from them. Index -1 means the present selection. Back passes updateCalls as false, so the call
// texts it has just restored are not replaced.
void ShowMember(HWND dialog, BrowseDlgState& state, int index, bool updateCalls)
{
    const ListBoxRef list = List(dialog, IDE_BROWSER_MEMBERS);
    if (index != -1) list.SetCurSel(index);
    const int selected = list.GetCurSel();
    if (selected < 0) {
        if (updateCalls) state.statementCall.Free(), state.expressionCall.Free();
        UpdateExpression(dialog, state, kNoMember, BrowseItem(state.frame));
        return;
    }
    Enable(dialog, IDOK, state.canPaste);
    const long id = static_cast<long>(list.GetItemData(selected));
    // An item without a BrowseType comes from the bridge and is known by name; it has no dispatch
    // id to show.
    const bool named = !state.item.type;
    Show(dialog, IDE_BROWSER_ID_LABEL, !named);
    Show(dialog, IDE_BROWSER_ID, !named);
    if (state.item.IsSourceType()) {
        SetText(dialog, IDE_BROWSER_ID_LABEL, nullptr);
        SetText(dialog, IDE_BROWSER_ID, nullptr);
    } else if (!named) {
        SetText(dialog, IDE_BROWSER_ID_LABEL, Resource(*state.frame, IDE_STR_DISPATCH_ID, L"Dispatch ID:").Text());
        wchar_t number[16];
        wsprintfW(number, L"0x%08X", static_cast<unsigned>(id));
        SetText(dialog, IDE_BROWSER_ID, number);
    }
    const WString line = list.GetText(selected);
    const int tab = line.FindChar(L'\t');
    const WString name = tab < 0 ? line : line.Left(tab);
    SetText(dialog, IDE_BROWSER_NAME, name.Text());
    // Skips the tab and the '#' of a static member; what follows are the parameters or the type.
    int p = tab < 0 ? line.Length() : tab + 1;
    if (line.CharAt(p) == L'#') ++p;
    const bool hasParen = line.CharAt(p) == L'(';
    const ListBoxRef parameters = List(dialog, IDE_BROWSER_PARAMETERS);
    parameters.ResetContent();
    int q = p;
    while (IsBlankChar(line.CharAt(q))) ++q;
    // Parameters may stand without parentheses, as for a Sub. Text that starts with "As " is the
    // value's type, not a parameter.
    const bool hasParameters = hasParen || (q < line.Length() && !TextAtIs(line, q, L"As "));
    std::vector<WString> parameterTexts;
    int widest = 0;
    int at = p;
    if (hasParameters) {
        if (hasParen) ++at;
        if (!(hasParen && line.CharAt(at) == L')')) {
            // Splits at commas outside quotes and stops at the closing parenthesis. One directly
            // after '(' does not end the list, as it belongs to an array: "(a() As Long, b As
            // Long)" gives "a() As Long" and "b As Long". The guard bounds the loop at 1000
            // parameters.
            for (int guard = 0; guard < 1000 && at < line.Length(); ++guard) {
                int stop = at;
                bool quoted = false;
                for (; stop < line.Length(); ++stop) {
                    const wchar_t unit = line.CharAt(stop);
                    if (unit == L'"') quoted = !quoted;
                    if (quoted) continue;
                    if (unit == L',') break;
                    if (unit == L')' && !(stop > 0 && line.CharAt(stop - 1) == L'(')) break;
                }
                const WString parameter = line.Mid(at, stop - at);
                parameterTexts.push_back(parameter);
                parameters.AddString(parameter.Text());
                widest = std::max<int>(widest, WindowRef(parameters.window).MeasureText(parameter.Text()).cx);
                at = stop;
                if (line.CharAt(at) != L',') break;
                ++at;
                while (IsBlankChar(line.CharAt(at))) ++at;
            }
        }
        if (hasParen && line.CharAt(at) == L')') ++at;
    }
    Show(dialog, IDE_BROWSER_PARAMETERS_LABEL, !parameterTexts.empty());
    Show(dialog, IDE_BROWSER_PARAMETERS, !parameterTexts.empty());
    // Lets the list scroll sideways far enough for its widest entry.
    parameters.SetHorizontalExtent(widest + 5);
    while (IsBlankChar(line.CharAt(at))) ++at;
    bool isArray = false;
    // An empty parameter list was consumed above, so a pair of parentheses here says that the
    // value is an array. It is put back behind the type below.
    if (TextAtIs(line, at, L"() ")) isArray = true, at += 3;
    const bool isFunction = TextAtIs(line, at, L"As ");
    // MemberLine leaves a colon only where the descriptor had a value or an access mark, so a
    // colon makes the line a property or a constant.
    const int colon = line.FindCharOutsideQuotes(L':', tab + 1);
    const bool isProperty = colon >= 0;
    const bool isConst = isProperty && line.Mid(colon + 1, 7).Equals(L"[Const]");
    WString valueText;
    if (isProperty || isFunction) {
        // For "Size", tab, "As Long:" the type starts behind "As " and ends before the colon,
        // which gives "Long".
        const int start = isFunction ? at + 3 : line.Find(L" As ", tab) >= 0 ? line.Find(L" As ", tab) + 4 : colon;
        valueText = line.Mid(start, (colon >= 0 ? colon : line.Length()) - start);
        valueText.Trim();
        if (isArray) valueText.Append(L"()");
    }
    BrowseItem value(state.frame);
    if ((isProperty || isFunction) && !isConst) {
        WString plain = valueText;
        // The lookup wants the element type, so an array's parentheses are taken off for it.
        if (plain.Length() >= 2 && plain.Right(2).Equals(L"()")) plain.Truncate(plain.Length() - 2);
        value = state.frame->LookupSymbol(state.item, plain.Text(), nullptr);
        if (!state.item.IsEmpty()) {
            // MapResultType may change the type within a whole prototype. The result is read back
            // from behind the name and the four characters of " As ".
            WString prototype = name.Concat(L" As ").Concat(valueText);
            state.frame->MapResultType(state.item, prototype, value);
            valueText = prototype.Mid(name.Length() + 4);
        }
    }
    // Object says nothing about members, so following it would lead nowhere; a global item is not
    // followed either.
    const bool followable = !value.IsEmpty() && !value.IsGlobal() && !EqualsNoCase(value.GetName().Text(), L"Object");
    WString label;
    // The order of the tests counts: a constant also has the colon of a property, and a property
    // whose line reads "As Long:" also passes as a function.
    if (isConst) {
        label.Assign(L"Const:");
        SetText(dialog, IDE_BROWSER_FOLLOW, Resource(*state.frame, IDE_STR_FOLLOW_VALUE, L"&Follow Value").Text());
        SetText(dialog, IDE_BROWSER_VALUE_LABEL, Resource(*state.frame, IDE_STR_VALUE, L"Value:").Text());
        SetText(dialog, IDE_BROWSER_VALUE, line.Mid(colon + 8).Text());
    } else if (isProperty) {
        // MemberLine's mark: '>' for reading, '<' for writing. A line joined from both has none.
        const wchar_t mark = line.CharAt(colon + 1);
        label.Assign(mark == L'>' ? L"Property Get:" : mark == L'<' ? L"Property Let:" : L"Property:");
        SetText(dialog, IDE_BROWSER_FOLLOW, Resource(*state.frame, IDE_STR_FOLLOW_VALUE, L"&Follow Value").Text());
        SetText(dialog, IDE_BROWSER_VALUE_LABEL, Resource(*state.frame, IDE_STR_VALUE, L"Value:").Text());
        SetText(dialog, IDE_BROWSER_VALUE, valueText.Text());
    } else if (isFunction) {
        label.Assign(L"Function:");
        SetText(dialog, IDE_BROWSER_FOLLOW, Resource(*state.frame, IDE_STR_FOLLOW_RESULT, L"&Follow Result").Text());
        SetText(dialog, IDE_BROWSER_VALUE_LABEL, Resource(*state.frame, IDE_STR_RESULT, L"Result:").Text());
        SetText(dialog, IDE_BROWSER_VALUE, valueText.Text());
    } else {
        label.Assign(L"Sub:");
        SetText(dialog, IDE_BROWSER_VALUE_LABEL, nullptr);
        SetText(dialog, IDE_BROWSER_VALUE, nullptr);
    }
    SetText(dialog, IDE_BROWSER_KIND, label.Text());
    if ((IsWindowVisible(GetDlgItem(dialog, IDE_BROWSER_FOLLOW)) != FALSE) != followable) {
        Enable(dialog, IDE_BROWSER_FOLLOW, followable);
        Show(dialog, IDE_BROWSER_FOLLOW, followable);
        Show(dialog, IDE_BROWSER_VALUE_LABEL, !followable);
    }
    // The texts differ only for a member whose value cannot be followed: the last argument is then
    // true for the statement and false for the expression.
    if (updateCalls) {
        const WString* texts = parameterTexts.empty() ? nullptr : parameterTexts.data();
        const int count = static_cast<int>(parameterTexts.size());
        state.statementCall = MemberPrototypeText(label.Text(), texts, count, valueText.Text(), !followable);
        state.expressionCall = MemberPrototypeText(label.Text(), texts, count, valueText.Text(), false);
    }
    // Leaves Follow without a target, in step with its hidden button.
    if (!followable) value.Clear();
    UpdateExpression(dialog, state, id, value);
}

// Records the chosen member and writes the expression for the whole path, then sets the buttons
// and help data to match. ShowItem and ShowMember both end here.
void UpdateExpression(HWND dialog, BrowseDlgState& state, long id, const BrowseItem& value)
{
    state.memberId = id;
    const ListBoxRef list = List(dialog, IDE_BROWSER_MEMBERS);
    state.memberIndex = list.GetCurSel();
    const WString line = state.memberIndex >= 0 ? list.GetText(state.memberIndex) : WString();
    const int tab = line.FindChar(L'\t');
    // The mark that NetMemberLine put behind the tab.
    state.staticMember = tab >= 0 && line.CharAt(tab + 1) == L'#';
    state.valueItem = value;
    WString expression;
    if (state.item.IsEmpty()) {
        expression = state.expressionBase;
    } else {
        bool staticMark = state.staticMember;
        // Runs from the newest step to the oldest and puts each in front. With base "L.T",
        // followed members A and B and chosen member C, the text grows from "B" to "A.B",
        // "L.T.A.B" and, with the mark and the member, "_L.T.A.B.C".
        for (auto entry = state.history.rbegin(); entry != state.history.rend(); ++entry) {
            expression = JoinQualifiedName(entry->memberName.Concat(entry->expressionCall).Text(), expression.Text());
            staticMark = staticMark || entry->staticMember;
        }
        // The expression begins at the item where the path started, so that one decides on the
        // mark, not the item shown now.
        const BrowseItem& root = state.history.empty() ? state.item : state.history.front().item;
        expression = JoinQualifiedName(state.expressionBase.Text(), expression.Text());
        const bool global = root.type
                                ? (root.type->isGlobal || root.type->prefixText || root.type->BelongsToCurrentSheet())
                                : root.kind == BrowseKind::kSpecialGlobal;
        // A leading '_' stands for an object of the root type, which the user still has to name.
        if (!global && !root.IsPredeclared() && !staticMark && (!state.history.empty() || state.memberIndex >= 0))
            expression.Insert(L"_", 0);
        if (state.memberIndex >= 0) {
            const WString call = MemberName(dialog, state).Concat(state.statementCall);
            // An unnamed default member being assigned leaves a call that begins with " = ", which
            // must follow the object without a dot.
            if (call.Left(3).Equals(L" = "))
                expression.Append(call);
            else
                expression = JoinQualifiedName(expression.Text(), call.Text());
        }
    }
    SetText(dialog, IDE_BROWSER_EXPRESSION, expression.Text());
    Enable(dialog, IDE_BROWSER_BACK, !state.history.empty());
    Enable(dialog, IDOK, state.canPaste && !expression.IsEmpty());
    ITypeInfo* info = state.item.type ? state.item.type->typeInfo.Get() : nullptr;
    // Kept for the help button. Items without type information, such as source types and names
    // from the bridge, have neither library nor help file.
    state.helpTypeLib = info ? Adopt(OA_GetTypeLib(info, nullptr)) : nullptr;
    BSTR doc = nullptr;
    state.helpContext = 0;
    state.helpFile = info ? TakeBstr(OA_GetTypeHelpFileW(info, id, &state.helpContext, &doc)) : WString();
    // A source member is helped by its line, so the button works for it without a help file.
    const bool sourceLine = state.item.IsSourceType() && id > 0;
    Enable(dialog, IDE_BROWSER_MEMBER_HELP, sourceLine || !state.helpFile.IsEmpty());
    SetText(dialog, IDE_BROWSER_HELP_TEXT, doc ? doc : L"");
    // The help text was copied into the control above, so the string can go; freeing null is
    // allowed.
    SysFreeString(doc);
}

// Steps from the chosen member to the type of its value. The entry must be complete before
// ShowItem runs, because that empties the fields and the member state.
void Follow(HWND dialog, BrowseDlgState& state)
{
    HistoryEntry entry;
    entry.item = state.item;
    entry.staticView = state.staticView;
    entry.memberIndex = state.memberIndex;
    entry.memberName = MemberName(dialog, state);
    entry.staticMember = state.staticMember;
    entry.statementCall = state.statementCall;
    entry.expressionCall = state.expressionCall;
    // A copy, since ShowItem ends in UpdateExpression, which overwrites the state's value item.
    const BrowseItem next = state.valueItem;
    state.history.push_back(std::move(entry));
    ShowItem(dialog, state, next, false, false);
    SetFocus(GetDlgItem(dialog, IDE_BROWSER_MEMBERS));
}

// Returns to the last followed member. The entry leaves the history first, as UpdateExpression
// would otherwise still count it as part of the path.
void Back(HWND dialog, BrowseDlgState& state)
{
    if (state.history.empty()) return;
    HistoryEntry entry = std::move(state.history.back());
    state.history.pop_back();
    ShowItem(dialog, state, entry.item, entry.staticView, false);
    // The call texts are put back before ShowMember, which with false leaves them alone and builds
    // the expression from them.
    state.statementCall = entry.statementCall;
    state.expressionCall = entry.expressionCall;
    ShowMember(dialog, state, entry.memberIndex, false);
    SetFocus(GetDlgItem(dialog, IDE_BROWSER_MEMBERS));
}

// Takes the text as it stands in the expression field and replaces the code pane's selection with
// it. The suffix, if there is one, starts the next line.
void Paste(HWND dialog, BrowseDlgState& state)
{
    WString text = GetText(dialog, IDE_BROWSER_EXPRESSION);
    if (state.pasteSuffix) text.Append(state.pasteSuffix);
    state.frame->CodePane().ReplaceSel(text.Text(), true);
    EndDialog(dialog, 1);
}

// Fills the library list and decides what is shown first: the live object while a macro is active,
// else what the word at the caret names, else the default library's type.
void Init(HWND dialog, BrowseDlgState& state)
{
    // Posted, so it is handled after WM_INITDIALOG has returned.
    PostMessageW(dialog, kInitDone, 0, 0);
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    EditorFrame& frame = *state.frame;
    FillLibraryList(dialog, state, state.context);
    for (BrowseContext* context : FrameContexts(frame)) FillLibraryList(dialog, state, *context);
    if (frame.GetCurrentLanguage() == 2)
        ForEachNetLine(frame, JM_FLAG_NAMESPACES | JM_FLAG_COMPLETENAME, nullptr,
                       [&](const WString& line) { AddNetEntry(Combo(dialog, IDE_BROWSER_LIBRARIES), line); });
    // The first library of the first context, unless the type name the frame remembers can still
    // be found; then that type's library.
    BrowseLibrary* defaultLibrary =
        frame.symbols.browseContexts[0] ? frame.symbols.browseContexts[0]->firstLibrary : nullptr;
    if (!frame.texts.browseTypeName.IsEmpty()) {
        WString name = frame.texts.browseTypeName;
        if (name.FirstChar() == L'(') name.Append(L" ");
        const BrowseItem found = frame.LookupSymbol(BrowseItem(&frame), name.Text(), nullptr);
        if (found.type) {
            found.type->library->defaultType = found.type;
            defaultLibrary = found.type->library;
        }
    }
    RECT desktop{}, rect{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0);
    GetWindowRect(dialog, &rect);
    // Centres the dialog in the work area: for a width of 400 between 0 and 1000 the left edge is
    // 300.
    SetWindowPos(dialog, nullptr, (desktop.left + desktop.right - (rect.right - rect.left)) / 2,
                 (desktop.top + desktop.bottom - (rect.bottom - rect.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const int tabStop = kTabStop;
    SendDlgItemMessageW(dialog, IDE_BROWSER_MEMBERS, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    // With a word at the caret the dialog is for looking only. ShowMember and UpdateExpression
    // test this flag, so they do not enable the button again.
    if (state.canPaste && state.word && *state.word) {
        Enable(dialog, IDOK, false);
        state.canPaste = false;
    }
    const auto showDefault = [&] {
        BrowseItem item(&frame);
        if (defaultLibrary && defaultLibrary->defaultType) item.InitForType(defaultLibrary->defaultType);
        SelectLibrary(dialog, state, defaultLibrary, nullptr, true);
        ShowItem(dialog, state, item, false, true);
    };
    if (frame.IsMacroActive()) {
        // The state keeps the evaluated object until the dialog has ended.
        state.object = Adopt(frame.EvaluateBrowseObject(state.word));
        ComPtr<ITypeInfo> type = state.object ? Adopt(OA_GetType(state.object.Get())) : nullptr;
        // When the type's interface is not plain IDispatch, type information the editor already
        // knows for it is preferred to the object's own.
        if (type && TypeInfoInterfaceIid(type.Get()) != IID_IDispatch)
            if (BrowseType* known = frame.FindTypeByIid(TypeInfoInterfaceIid(type.Get())); known && known->typeInfo)
                type = known->typeInfo;
        WString name = type ? TakeBstr(OA_GetDispatchNameW(type.Get(), MEMBERID_NIL)) : WString();
        if (!state.object)
            name = Resource(frame, IDE_STR_NOTHING, L"(Nothing)");
        else if (!type)
            name = Resource(frame, IDE_STR_NO_TYPEINFO, L"(No typeinfo)");
        else if (name.IsEmpty())
            name = Resource(frame, IDE_STR_NO_TYPENAME, L"(No typename)");
        // The name shows both type and expression: type "Doc" and word "x" give "Doc (x) ".
        name.Append(L" (");
        name.Append(state.word ? state.word : L"");
        name.Append(L") ");
        state.caption = name;
        // The type goes into the browser's own context, which FillAllLibrariesTypes lists with the
        // others.
        if (BrowseType* live = state.context.AddSourceType(name.Text(), nullptr, type.Get(), true, false, nullptr))
            state.objectItem.InitForType(live);
        PostMessageW(dialog, kShowLiveObject, 0, reinterpret_cast<LPARAM>(&state));
        return;
    }
    bool anyTypes = false;
    for (BrowseContext* context : FrameContexts(frame))
        for (BrowseLibrary* library = context->firstLibrary; library && !anyTypes; library = library->nextLibrary)
            anyTypes = library->firstType != nullptr;
    if (!anyTypes) {
        state.noTypes = true;
        // Posted, so the dialog closes only after its initialisation is over; the message follows
        // from BrowseObjectCommand.
        PostMessageW(dialog, WM_CLOSE, 0, 0);
        return;
    }
    WString word(state.word ? state.word : L"");
    // The mark UpdateExpression writes for an unnamed object is not part of the name.
    if (word.FirstChar() == L'_') word.Delete(0, 1);
    BrowseItem owner(&frame), value(&frame);
    WString prototype;
    int resolved = 0;
    // Each try resolves the whole prefix, part by part: trying every prefix of a long word would take time that
    // grows with the square of its length, so only the first characters of a longer word are tried.
    for (int n = std::min(word.Length(), kLongestTriedPrefix); n >= 1; --n) {
        const WString prefix = word.Left(n);
        // The longest prefix that means something wins. It is tried as a dotted name, as a symbol
        // and as a library, in this order. For "Doc.Save x" the match may come at the 8 characters
        // of "Doc.Save", and " x" is left as the arguments.
        if (frame.ResolveDottedName(owner, prototype, value, prefix.Text())) {
            resolved = n;
            break;
        }
        const BrowseItem found = frame.LookupSymbol(BrowseItem(&frame), prefix.Text(), nullptr);
        if (!found.IsEmpty()) {
            ShowItem(dialog, state, found, false, true);
            return;
        }
        if (FindLibraryEntry(dialog, prefix.Text()) >= 0) {
            SelectLibrary(dialog, state, nullptr, prefix.Text(), true);
            BrowseItem item(&frame);
            // A library opens with the type last chosen in it, or with the first of its list.
            if (state.library && state.library->defaultType)
                item.InitForType(state.library->defaultType);
            else
                item = TypeListItem(dialog, state, 0);
            ShowItem(dialog, state, item, false, true);
            return;
        }
    }
    // A value without an owner is itself the thing to show, so there is no member to select.
    if (owner.IsEmpty() && !value.IsEmpty()) {
        ShowItem(dialog, state, value, false, true);
    } else if (prototype.IsEmpty() || !resolved) {
        showDefault();
    } else {
        ShowItem(dialog, state, owner, false, true);
        const int end = prototype.FindAnyOf(L" (");
        const WString member = prototype.Left(end < 0 ? prototype.Length() : end);
        const ListBoxRef list = List(dialog, IDE_BROWSER_MEMBERS);
        // The tab ends the name in the search, so "Save" does not find "SaveAs".
        int index = static_cast<int>(SendMessageW(list.window, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(member.Concat(L"\t").Text())));
        if (index < 0)
            index = static_cast<int>(SendMessageW(list.window, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(member.Concat(L":\t").Text())));
        // Comes first because it computes the call texts from the declaration; the arguments found
        // in the code then replace them. A rest of "x" gives " x" for the statement and "(x)" for
        // the expression.
        ShowMember(dialog, state, index, true);
        WString rest = word.Mid(resolved);
        rest.Trim();
        state.statementCall = rest.IsEmpty() ? WString() : WString(L" ").Concat(rest);
        state.expressionCall = rest.IsEmpty() ? WString() : WString(L"(").Concat(rest).Concat(L")");
        // Writes the expression once more with the replaced call texts, keeping the member and
        // value ShowMember found.
        UpdateExpression(dialog, state, state.memberId, state.valueItem);
    }
}

// The dialog's message switch. TRUE says the message was handled; the results given to EndDialog
// are 1 after pasting or showing source help and 2 for closing.
INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT toolbarMessage = RegisterWindowMessageW(L"KorvaneToolbar.9");
    if (message == WM_INITDIALOG) {
        Init(dialog, *reinterpret_cast<BrowseDlgState*>(lParam));
        return TRUE;
    }
    BrowseDlgState* state = StateOf(dialog);
    if (!state) return FALSE;
    // The toolbar's request runs the same command as the dialog's own Help button.
    if (message == toolbarMessage && wParam == 389 && lParam == -1) {
        state->frame->RunCommand(391, true);
        return TRUE;
    }
    switch (message) {
    // The editor's keyboard hook follows the dialog's activation, so that F1 reaches it.
    case kInitDone: hooks::SetKeyboardHook(dialog, true); return TRUE;
    // FALSE leaves the activation to the dialog manager as well, which then sets the focus.
    case WM_ACTIVATE: hooks::SetKeyboardHook(dialog, LOWORD(wParam) != WA_INACTIVE); return FALSE;
    case kShowLiveObject: ShowItem(dialog, *state, state->objectItem, false, true); return TRUE;
    case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            if (IsEnabled(dialog, IDOK)) Paste(dialog, *state);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 2); return TRUE;
        case IDE_BROWSER_LIBRARIES:
            // Sent when the choice is made, not while the user moves through the open list.
            if (code == CBN_SELENDOK) {
                SelectLibrary(dialog, *state, nullptr, nullptr, true);
                BrowseItem item(state->frame);
                if (state->library) {
                    BrowseType* type = state->library->defaultType;
                    if (!type && state->frame->symbols.browseContexts[0] &&
                        state->frame->symbols.browseContexts[0]->firstLibrary)
                        type = state->frame->symbols.browseContexts[0]->firstLibrary->defaultType;
                    if (type)
                        item.InitForType(type);
                    else
                        item = TypeListItem(dialog, *state, 0);
                } else {
                    item = TypeListItem(dialog, *state, 0);
                }
                // A type the user picks is shown with its static members; Follow passes false,
                // since it arrives at an object.
                ShowItem(dialog, *state, item, true, true);
            }
            return TRUE;
        case IDE_BROWSER_TYPES:
            if (code == CBN_SELENDOK) {
                const BrowseItem item = TypeListItem(dialog, *state, Combo(dialog, IDE_BROWSER_TYPES).GetCurSel());
                ShowItem(dialog, *state, item, true, true);
                // Remembered in the library, so choosing the library again returns to this type.
                if (state->library && item.type) state->library->defaultType = item.type;
            }
            return TRUE;
        case IDE_BROWSER_MEMBERS:
            if (code == LBN_SELCHANGE)
                ShowMember(dialog, *state, -1, true);
            else if (code == LBN_DBLCLK && IsEnabled(dialog, IDE_BROWSER_FOLLOW))
                Follow(dialog, *state);
            return TRUE;
        case IDE_BROWSER_FOLLOW:
            if (IsEnabled(dialog, IDE_BROWSER_FOLLOW)) Follow(dialog, *state);
            return TRUE;
        case IDE_BROWSER_BACK:
            if (IsEnabled(dialog, IDE_BROWSER_BACK)) Back(dialog, *state);
            return TRUE;
        case IDE_BROWSER_MEMBER_HELP:
            // Source help leads into the sheet at the member's line, so the dialog has to close.
            // Help from a type library leaves it open.
            if (state->item.IsSourceType()) {
                if (Sheet* sheet = state->item.type->Context().sheet) {
                    sheet->ShowContextHelp(static_cast<int>(state->memberId));
                    EndDialog(dialog, 1);
                }
            } else {
                state->frame->ShowTypeLibHelp(state->helpTypeLib.Get(), state->helpFile.Text(), state->helpContext);
            }
            return TRUE;
        case IDE_BROWSER_HELP: state->frame->RunCommand(391, true); return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

} // namespace

// The object a text means in the selected stack frame, or null when remote, without a code unit or
// without a text. Init adopts the returned reference.
IDispatch* EditorFrame::EvaluateBrowseObject(const wchar_t* text)
{
    if (IsRemote() || !CodeUnit() || !text) return nullptr;
    if (debugger.selectedDepth < 0) panes::SyncSelectedDepth(*this);
    // The depth is passed as a negative number: 3 becomes -3, and anything below 1 becomes -1.
    const short depth = debugger.selectedDepth < 1 ? -1 : static_cast<short>(-debugger.selectedDepth);
    return CU_EvaluateObjectW(CodeUnit(), text, depth);
}

void EditorFrame::BrowseObjectCommand()
{
    // When dialogs are suppressed, the command does nothing at all.
    if (OA_IgnoreDialogsGet()) return;
    // The contexts are brought up to date before the dialog takes pointers into them.
    UpdateBrowseContexts();
    RefreshSourceContext();
    // The pane that has or last had the focus; the object and procedure lists stand for the code pane.
    const int paneId = focus.focusedPane >= IDE_CHILD_IMMEDIATE && focus.focusedPane <= IDE_CHILD_CODE
                           ? focus.focusedPane
                           : IDE_CHILD_CODE;
    const EditPane pane(Child(paneId));
    WString word = pane.GetWordAtCaret(0);
    // Inside a With block the object is put in front: ".Save" with the object "Doc" becomes
    // "Doc.Save", and a lone "." becomes just "Doc".
    if (!IsMacroActive() && word.FirstChar() == L'.') {
        if (word.Equals(L".")) word.Free();
        const WString with = GetWithObjectText();
        if (!with.IsEmpty()) word = with.Concat(word);
    }
    // On a blank line the pasted expression ends the line, and the next one starts with the same indentation.
    WString suffix;
    WString caretLine = pane.GetLine(pane.GetCaretLine());
    while (caretLine.LastChar() == L'\n' || caretLine.LastChar() == L'\r') caretLine.DropLastChar();
    WString trimmed = caretLine;
    trimmed.Trim();
    if (trimmed.IsEmpty()) suffix.InitConcat(L"\r\n", caretLine.Text());
    // Pasting goes to the code pane, so a word taken from another pane can only be browsed.
    const bool canPaste = paneId == IDE_CHILD_CODE && pane.Window() && !pane.IsReadOnly();
    BrowseDlgState state(*this, word.Text(), suffix.IsEmpty() ? nullptr : suffix.Text(), canPaste);
    HINSTANCE instance = OA_NlsGetInstance();
    // If the language module is absent or lacks this dialog, the template of the editor's own
    // module is used.
    if (!instance ||
        !FindResourceW(instance, MAKEINTRESOURCEW(IDE_DIALOG_BROWSER), reinterpret_cast<LPCWSTR>(RT_DIALOG)))
        instance = ThisModule();
    BeginModal();
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDE_DIALOG_BROWSER),
                    static_cast<HWND>(WindowRef(windows.window).GetActiveOwner()), BrowseDlgProc,
                    reinterpret_cast<LPARAM>(&state));
    EndModal();
    // Shown here because the dialog closed itself without a message.
    if (state.noTypes) ShowMessageBoxResource(IDE_STR_NO_TYPES, MB_OK | MB_ICONINFORMATION, nullptr);
}

} // namespace kvb::ide

INT_PTR __stdcall BrowseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handle allocates strings and lists, which can throw, and an exception must not unwind into
    // the system's dialog code.
    return kvb::Boundary(INT_PTR{FALSE}, [&] { return kvb::ide::Handle(dialog, message, wParam, lParam); });
}
