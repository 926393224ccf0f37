// The frame's answers to questions about names: the keyword tables, its browse contexts and the current sheet's,
// lookups of type names, global names and dotted expressions, the managed bridge's names, and the name lists that
// completion offers.
#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/editor/model/edit_view.h"
#include "ide/editor/model/sheet.h"
#include "ide/editor/text/ident_table.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/special_kinds.h"
#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <new>

namespace kvb::ide {
namespace {

constexpr COLORREF kGroupOff = 0xFFFFFF;
constexpr int kOwnedTables[] = {0, 1, 2, 4};
constexpr int kDottedPartLimit = 256; // "a.b.c..." longer than this is not a chain anyone types

/// The word list of one keyword group of the engine's answer (groups end with CR LF).
WString KeywordGroup(const WString& answer, int group)
{
    int start = 0;
    for (int g = 0; g < group; ++g) {
        const int end = answer.Find(L"\r\n", start);
        if (end < 0) return {};
        start = end + 2;
    }
    const int end = answer.Find(L"\r\n", start);
    return answer.Mid(start, end < 0 ? kNone : end - start);
}

IdentTable* MakeTable(const wchar_t* words)
{
    WString text(words);
    if (!text.IsEmpty() && text.LastChar() != L' ') text.Append(L" ");
    return new (std::nothrow) IdentTable(text.Text());
}

void FreeTable(IdentTable*& table)
{
    delete table;
    table = nullptr;
}

/// Removes the first line `line` (with the CR LF around it) from a list text.
void RemoveLine(WStringBuilder& builder, const wchar_t* line)
{
    WString text(builder.Text());
    WString needle;
    needle.InitConcat3(L"\r\n", line, L"\r\n");
    WString framed;
    framed.InitConcat(L"\r\n", text.Text());
    const int at = framed.Find(needle.Text());
    if (at < 0) return;
    framed.Delete(at, needle.Length() - 2);
    builder.Clear();
    builder.Add(framed.Text() + 2);
}

} // namespace

// ---- Keyword tables ----

void EditorFrame::LoadKeywordTables()
{
    _CodeUnit* unit = CodeUnit();
    if (!unit) return;
    auto& tables = symbols.keywordTables;
    Sheet* sheet = CurrentSheet();
    if (!tables[0]) {
        const WString& host = symbols.hostKeywordText;
        WString extra1, extra2;
        const int bar1 = host.FindChar(L'|');
        if (bar1 >= 0) {
            const int bar2 = host.FindChar(L'|', bar1 + 1);
            extra1 = host.Mid(bar1 + 1, bar2 < 0 ? kNone : bar2 - bar1 - 1);
            if (bar2 >= 0) extra2 = host.Mid(bar2 + 1);
        }
        CU_Special(unit, kSpecialKeywords, Color(1) != kGroupOff);
        const long previous = CU_Special(unit, kSpecialLanguage, sheet ? sheet->GetLanguage() : 0);
        const WString answer = TakeBstr(CU_KeywordsW(unit));
        CU_Special(unit, kSpecialLanguage, previous);
        const WString* extras[3] = {nullptr, &extra1, &extra2};
        const int slots[3] = {0, 1, 4};
        for (int group = 0; group < 3; ++group) {
            WString words;
            if (Color(group) != kGroupOff) {
                words = KeywordGroup(answer, group);
                if (extras[group] && !extras[group]->IsEmpty()) {
                    words.Append(L" ");
                    words.Append(*extras[group]);
                    words.Append(L" ");
                }
            }
            FreeTable(tables[slots[group]]);
            tables[slots[group]] = MakeTable(words.Text());
        }
        symbols.keywordLanguage = sheet ? sheet->GetLanguage() : 0;
        RequestUpdate(PendingUpdate::RepaintPanes);
    }
    if (!tables[3] && sheet) {
        IdentTable* table = Color(1) == kGroupOff
                                ? MakeTable(nullptr)
                                : MakeTable(TakeBstr(CU_MacroKeywordsW(unit, sheet->MacroName().Text())).Text());
        sheet->SetIdentTable(table);
        tables[3] = table;
        RequestUpdate(PendingUpdate::RepaintPanes);
        CheckContainerKeywords(false);
    }
    if (!tables[2]) {
        WString prefix;
        if (sheet && Color(1) != kGroupOff) {
            const WString& macro = sheet->MacroName();
            const int gt = macro.FindChar(L'>');
            if (gt >= 0 && macro.FirstChar() != L'*') prefix = macro.Left(gt + 1);
        }
        symbols.containerPrefix = prefix;
        tables[2] = MakeTable(prefix.IsEmpty() ? nullptr : TakeBstr(CU_MacroKeywordsW(unit, prefix.Text())).Text());
        RequestUpdate(PendingUpdate::RepaintPanes);
    }
}

void EditorFrame::ReloadKeywordTables() { LoadKeywordTables(); }

void EditorFrame::DropKeywordTables()
{
    for (int index : kOwnedTables) FreeTable(symbols.keywordTables[index]);
    RequestUpdate(PendingUpdate::KeywordTables);
}

void EditorFrame::SetKeywordLanguage(int language)
{
    if (language == symbols.keywordLanguage) return;
    symbols.keywordLanguage = language;
    DropKeywordTables();
}

void EditorFrame::OnSheetLanguage(Sheet& sheet, int language)
{
    if (&sheet == CurrentSheet() && language >= 0) SetKeywordLanguage(language);
}

void EditorFrame::CheckContainerKeywords(bool force)
{
    WString prefix;
    if (Sheet* sheet = CurrentSheet()) {
        const WString& macro = sheet->MacroName();
        const int gt = macro.FindChar(L'>');
        if (gt >= 0 && macro.FirstChar() != L'*') prefix = macro.Left(gt + 1);
    }
    if (!force && prefix.Equals(symbols.containerPrefix.Text())) return;
    symbols.containerPrefix.Free();
    FreeTable(symbols.keywordTables[2]);
    RequestUpdate(PendingUpdate::KeywordTables);
}

bool EditorFrame::IsKeyword(const wchar_t* word)
{
    if (!word || !*word) return false;
    LoadKeywordTables();
    const int language = GetCurrentLanguage();
    if (language != 2 && (EqualsNoCase(word, L"LSet") || EqualsNoCase(word, L"RSet"))) return false;
    if (language == 2 && EqualsNoCase(word, L"Date")) return false;
    for (int index : {0, 1, 4})
        if (const IdentTable* table = symbols.keywordTables[index]; table && table->Lookup(word)) return true;
    return false;
}

bool EditorFrame::IsKeywordWord(const wchar_t* text, const wchar_t* word)
{
    return text && EqualsNoCase(text, word) && IsKeyword(word);
}

bool EditorFrame::IsLocalName(const wchar_t* word)
{
    BuildLocalNames(1);
    const IdentTable* table = symbols.keywordTables[6];
    return table && word && table->Lookup(word);
}

// ---- Names local to the caret's procedure ----

namespace {

/// Adds a declared name, followed by a blank; bracketed names are left out.
void AddLocalName(WStringBuilder& names, const WString& name)
{
    if (name.IsEmpty() || name.FirstChar() == L'[' || !name.IsIdentCharAt(0)) return;
    names.Add(name.Text());
    names.AddChar(L' ');
}

/// Reads the comma-separated declarators from the scanner's word on: each one's name, its array group and type
/// skipped. `one` stops after the first (Const takes one name).
void AddDeclaratorNames(WStringBuilder& names, LineScanner& scanner, bool parameters, bool one)
{
    while (scanner.HasWord() && !scanner.AtComment()) {
        if (parameters) {
            if (!scanner.Accept(L"ParamArray") && scanner.Accept(L"Optional")) {
                if (!scanner.Accept(L"ByVal")) scanner.Accept(L"ByRef");
            } else if (!scanner.Accept(L"ByVal")) {
                scanner.Accept(L"ByRef");
            }
            if (scanner.Word().Equals(L")")) return;
        }
        AddLocalName(names, scanner.TakeWord());
        if (one) return;
        while (scanner.HasWord() && !scanner.Word().Equals(L",") && !(parameters && scanner.Word().Equals(L")"))) {
            if (scanner.Word().Equals(L"(")) scanner.SkipGroup();
            scanner.Advance();
        }
        if (!scanner.Accept(L",")) return;
    }
}

struct LocalNamesWalk {
    WStringBuilder names;
    int headerLine = 0;
};

bool CollectLocalNameLine(LineWalk& walk)
{
    auto& collected = *static_cast<LocalNamesWalk*>(walk.context);
    LineScanner scanner(walk.text, walk.length, ScanMode::kCutComments);
    constexpr LineKind kProcedureHeader = line_kind::kOpensBlock | line_kind::kProcedureLevel;
    if (walk.firstLine <= collected.headerLine && collected.headerLine <= walk.lastLine &&
        (walk.kind & kProcedureHeader) == kProcedureHeader) {
        while (scanner.HasWord() && !scanner.Word().Equals(L"(")) scanner.Advance();
        if (scanner.Accept(L"(")) AddDeclaratorNames(collected.names, scanner, true, false);
        return true;
    }
    if (scanner.Accept(L"Const")) {
        AddDeclaratorNames(collected.names, scanner, false, true);
    } else if (scanner.Accept(L"For")) {
        scanner.Accept(L"Each");
        AddDeclaratorNames(collected.names, scanner, false, false);
    } else if (scanner.Accept(L"ReDim")) {
        scanner.Accept(L"Preserve");
        AddDeclaratorNames(collected.names, scanner, false, false);
    } else if (scanner.Accept(L"Catch") || scanner.Accept(L"Dim") || scanner.Accept(L"Static") ||
               scanner.Accept(L"Using")) {
        AddDeclaratorNames(collected.names, scanner, false, false);
    }
    return true;
}

} // namespace

void EditorFrame::BuildLocalNames(int refreshProcedure)
{
    static thread_local bool building = false;
    if (building) return; // finding the procedure again calls back here
    building = true;
    if (refreshProcedure) SyncListsToCaret(false);
    building = false;
    Sheet* sheet = CurrentSheet();
    EditView* view = sheet ? sheet->View() : nullptr;
    LocalNamesWalk collected;
    if (view && symbols.scanLine > 0) {
        collected.headerLine = symbols.scanLine;
        LineWalk walk;
        walk.Init(&collected, CollectLocalNameLine, line_kind::kDeclaring | line_kind::kTyped);
        view->WalkLines(walk, symbols.scanLine);
    }
    if (symbols.keywordTables[6] && symbols.localNamesText.Equals(collected.names.Text())) return;
    symbols.localNamesText.Assign(collected.names.Text());
    delete symbols.keywordTables[6];
    symbols.keywordTables[6] = new (std::nothrow) IdentTable(symbols.localNamesText.Text());
    if (view) view->PrettyListVisibleLines();
    RequestUpdate(PendingUpdate::CaretProcedure);
}

// ---- Contexts ----

void EditorFrame::RefreshSourceContext()
{
    // The current sheet owns both contexts of its module; the frame only points at them.
    Sheet* sheet = CurrentSheet();
    symbols.contextSheet = sheet;
    symbols.sheetSource = sheet ? &sheet->SourceContext() : nullptr;
    symbols.sheetEngine = sheet ? &sheet->EngineContext() : nullptr;
    if (sheet) sheet->ScanDeclarations();
}

void EditorFrame::UpdateBrowseContexts()
{
    if (!IsRemote() && CodeUnit()) CU_LoadHiddenCode(CodeUnit());
    auto& contexts = symbols.browseContexts;
    for (int i = 0; i < 3; ++i) {
        if (!contexts[i]) contexts[i] = new (std::nothrow) BrowseContext(this, nullptr, nullptr);
        if (!contexts[i]) return;
    }
    if (!contexts[2]->IsLoaded()) contexts[2]->AddRootLibrary();
    BuildModuleContext();
    contexts[0]->Load(false);
    WString prefix;
    if (Sheet* sheet = CurrentSheet()) {
        const WString& macro = sheet->MacroName();
        const int gt = macro.FindChar(L'>');
        if (gt >= 0 && macro.FirstChar() != L'*') prefix = macro.Left(gt + 1);
    }
    contexts[1]->SetName(prefix.Text());
    contexts[1]->Load(true);
    RefreshSourceContext();
    if (symbols.sheetEngine && !symbols.sheetEngine->IsLoaded()) symbols.sheetEngine->Load(false);
}

void EditorFrame::ResetBrowseState(bool allSheets)
{
    for (int i = 0; i < 2; ++i)
        if (BrowseContext* context = symbols.browseContexts[i]) context->Clear();
    DropModuleContext();
    if (symbols.sheetEngine) symbols.sheetEngine->Clear();
    DropKeywordTables();
    if (allSheets) {
        for (Sheet* sheet = sheets.first; sheet; sheet = sheet->Next()) sheet->SetIdentTable(nullptr);
        symbols.keywordTables[3] = nullptr;
        symbols.containerPrefix.Free();
        FreeTable(symbols.keywordTables[2]);
    }
    RequestUpdate(PendingUpdate::RepaintPanes);
}

void EditorFrame::ForgetBrowseState() { ResetBrowseState(true); }

void EditorFrame::ReleaseSymbols()
{
    for (BrowseContext*& context : symbols.browseContexts) {
        delete context;
        context = nullptr;
    }
    symbols.sheetSource = nullptr;
    symbols.sheetEngine = nullptr;
    symbols.contextSheet = nullptr;
    for (int index : kOwnedTables) FreeTable(symbols.keywordTables[index]);
    FreeTable(symbols.keywordTables[5]);
    FreeTable(symbols.keywordTables[6]);
    symbols.keywordTables[3] = nullptr; // the current sheet's own
}

void EditorFrame::DropModuleContext()
{
    if (!symbols.keywordTables[5]) return;
    if (BrowseContext* context = symbols.browseContexts[2]) {
        context->Clear();
        context->AddRootLibrary();
    }
    FreeTable(symbols.keywordTables[5]);
}

namespace {

/// The running module's own type, and the other types of its library, as one unnamed library of the context.
void AddRunningModuleTypes(EditorFrame& frame, BrowseContext& context, const wchar_t* macro)
{
    _CodeUnit* unit = frame.CodeUnit();
    const ComPtr<IUnknown> object = ComPtr<IUnknown>::Adopt(CU_ExtensionTypeExW(unit, macro, -1));
    const ComPtr<ITypeInfo> type = object ? Query<ITypeInfo>(object.Get()) : ComPtr<ITypeInfo>();
    if (!type) return;
    const ComPtr<ITypeLib> library = ComPtr<ITypeLib>::Adopt(OA_GetTypeLib(type.Get(), nullptr));
    BrowseLibrary* added = context.AddLibrary(nullptr, library.Get());
    if (!added) return;
    WString name = TakeBstr(CU_ExtensionTypeNameExW(unit, macro, -1));
    bool predeclared = false;
    if (!name.IsEmpty()) {
        TYPEATTR* attributes = nullptr;
        if (SUCCEEDED(type->GetTypeAttr(&attributes)) && attributes) {
            predeclared = (attributes->wTypeFlags & TYPEFLAG_FPREDECLID) != 0;
            type->ReleaseTypeAttr(attributes);
        }
    } else {
        name.InitConcat3(L"(", files::GetMacroCaption(frame, macro).Text(), L")");
    }
    if (predeclared) {
        added->AddType(name.Text(), nullptr, type.Get(), true, false);
        name.Append(L".");
    }
    added->AddType(name.Text(), nullptr, type.Get(), true, false);
    if (!library) return;
    const UINT count = library->GetTypeInfoCount();
    for (UINT index = 0; index < count; ++index) {
        ComPtr<ITypeInfo> other;
        TYPEKIND kind = TKIND_MAX;
        if (FAILED(library->GetTypeInfoType(index, &kind)) || kind == TKIND_DISPATCH) continue;
        if (FAILED(library->GetTypeInfo(index, other.Put())) || !other || other.Get() == type.Get()) continue;
        const WString otherName = TakeBstr(OA_GetDispatchNameW(other.Get(), MEMBERID_NIL));
        if (!otherName.IsEmpty()) added->AddType(otherName.Text(), nullptr, other.Get(), true, false);
    }
}

} // namespace

void EditorFrame::BuildModuleContext()
{
    if (symbols.keywordTables[5]) return;
    // The modules the debugger reported as running, each as its quoted name and CR.
    WString words;
    BrowseContext* context = symbols.browseContexts[2];
    if (context && CodeUnit() && !IsRemote()) {
        const WString& running = debugger.runningMacros;
        for (int open = running.Find(L"\""); open >= 0;) {
            const int close = running.Find(L"\"", open + 1);
            if (close < 0) break;
            const WString macro = running.Mid(open + 1, close - open - 1);
            open = running.Find(L"\"", close + 1);
            WString prefix;
            prefix.InitConcat(macro.Text(), L">");
            const WString keywords = TakeBstr(CU_MacroKeywordsW(CodeUnit(), prefix.Text()));
            if (keywords.IsEmpty()) continue;
            AddRunningModuleTypes(*this, *context, macro.Text());
            words.Append(keywords.Text());
            if (words.LastChar() != L' ') words.Append(L" ");
        }
        context->MergeDuplicates();
    }
    symbols.keywordTables[5] = MakeTable(words.Text());
    RequestUpdate(PendingUpdate::RepaintPanes);
}

BrowseType* EditorFrame::CurrentSourceRootType()
{
    return symbols.sheetSource ? symbols.sheetSource->LastRootType() : nullptr;
}

// ---- Lookups ----

WString EditorFrame::QualifyGenericName(const wchar_t* name, Sheet* sheet)
{
    const WString text(name);
    const int of = text.Find(L"(Of ");
    if (of < 0) return text;
    const int open = of;
    const int close = text.FindMatchingParen(open);
    if (close < 0) return text;
    // The arguments, split at the commas of the outer list; each is asked of the bridge for its qualified name.
    WStringBuilder qualified;
    int count = 0;
    int depth = 0;
    int start = of + 4;
    WStringBuilder arguments;
    for (int at = start; at <= close; ++at) {
        const wchar_t unit = text.CharAt(at);
        if (unit == L'(')
            ++depth;
        else if (unit == L')' && depth > 0 && at < close)
            --depth;
        else if ((unit == L',' && depth == 0) || at == close) {
            WString argument = text.Mid(start, at - start);
            argument.Trim();
            WStringBuilder answer;
            AddNetNames(answer, JM_FLAG_TYPENAME | JM_FLAG_QUALIFIEDNAME, argument.Text(), false, sheet);
            BrowseItem found(this);
            WString first(answer.Text());
            const int crlf = first.Find(L"\r\n");
            if (crlf >= 0) first.Truncate(crlf);
            found.InitFromCompletionText(first.Text());
            if (count++) arguments.AddChar(L',');
            arguments.AddChar(L'[');
            arguments.Add(found.name.IsEmpty() ? argument.Text() : found.name.Text());
            arguments.AddChar(L']');
            start = at + 1;
        }
    }
    qualified.AddText(text.Text(), of);
    qualified.AddChar(L'`');
    qualified.AddNumber(count, 10, 0);
    qualified.AddChar(L'[');
    qualified.AddBuilder(arguments);
    qualified.AddChar(L']');
    return qualified.TakeString();
}

BrowseItem EditorFrame::LookupSymbol(const BrowseItem& scope, const wchar_t* typeName, Sheet* sheet)
{
    BrowseItem item(this);
    if (!typeName || !*typeName) return item;
    const WString generic = QualifyGenericName(typeName, sheet);
    const wchar_t* name = generic.Text();
    UpdateBrowseContexts();
    const BrowseType* filter = scope.type ? scope.type : CurrentSourceRootType();
    auto& contexts = symbols.browseContexts;
    if (!contexts[0]) return item;
    if (CodeUnit() && CU_Special(CodeUnit(), kSpecialGlobalsFirst, 0)) {
        item = contexts[0]->FindType(nullptr, name, false);
        if (!item.IsEmpty() && !item.IsInstanceBound()) return item;
    }
    // The module's own source, the engine's view of it and the public types of the modules it is linked to.
    if (Sheet* asked = sheet ? sheet : CurrentSheet()) {
        item = asked->FindType(scope, name, false);
        if (!item.IsEmpty()) return item;
    }
    for (int i : {2, 1}) {
        item = contexts[i]->FindType(filter, name, false);
        if (!item.IsEmpty()) return item;
    }
    item = contexts[0]->FindType(nullptr, name, false);
    if (!item.IsEmpty()) return item;
    WStringBuilder answer;
    AddNetNames(answer, JM_FLAG_TYPENAME, name, false, sheet);
    if (answer.Length()) {
        WString first(answer.Text());
        const int crlf = first.Find(L"\r\n");
        if (crlf >= 0) first.Truncate(crlf);
        item.InitFromCompletionText(first.Text());
    }
    return item;
}

BrowseLibrary* EditorFrame::FindLibraryByName(const BrowseItem* scope, const wchar_t* name, Sheet* sheet)
{
    (void)sheet;
    if (!name || !*name) return nullptr;
    UpdateBrowseContexts();
    auto& contexts = symbols.browseContexts;
    if (!contexts[0]) return nullptr;
    const BrowseType* filter = scope && scope->type ? scope->type : CurrentSourceRootType();
    if (CodeUnit() && CU_Special(CodeUnit(), kSpecialGlobalsFirst, 0))
        if (BrowseLibrary* found = contexts[0]->FindLibrary(nullptr, name)) return found;
    for (BrowseContext* context : {symbols.sheetEngine, contexts[2], contexts[1]})
        if (context && context->IsLoaded())
            if (BrowseLibrary* found = context->FindLibrary(filter, name)) return found;
    return contexts[0]->FindLibrary(nullptr, name);
}

BrowseItem EditorFrame::FindGlobalSymbol(const BrowseItem* scope, const wchar_t* name, WString& prototype,
                                         BrowseItem& value, Sheet* sheet)
{
    BrowseItem item(this);
    prototype.Free();
    value.InitForFrame(this);
    if (!name || !*name) return item;
    UpdateBrowseContexts();
    const BrowseItem none(this);
    const BrowseItem& scopeItem = scope ? *scope : none;
    const BrowseType* filter = scopeItem.type ? scopeItem.type : CurrentSourceRootType();
    Sheet* asked = sheet ? sheet : CurrentSheet();
    const auto found = [&] { return !prototype.IsEmpty(); };
    if (asked && asked == CurrentSheet()) {
        if (FindLocalSymbol(*asked, name, prototype, value)) return value;
        if (asked->FindGlobalNameInUses(scopeItem, name, prototype, value, &item) && found()) return item;
        if (FindNetGlobal(item, name, prototype, value, false) && found()) return item;
    }
    // The module's own private names count in its own sheet; a used sheet offers only its public ones.
    if (asked && asked->FindGlobalName(scopeItem, name, prototype, value, false, false, &item) && found()) return item;
    const bool globalsFirst = CodeUnit() && CU_Special(CodeUnit(), kSpecialGlobalsFirst, 0);
    if (globalsFirst && FindEngineGlobal(item, name, prototype, value)) return item;
    for (int i : {2, 1}) {
        BrowseContext* context = symbols.browseContexts[i];
        if (context && context->FindGlobalName(filter, name, prototype, value, true, &item) && found()) return item;
    }
    if (FindEngineGlobal(item, name, prototype, value)) return item;
    FindNetGlobal(item, name, prototype, value, true);
    return item;
}

bool EditorFrame::FindLocalSymbol(Sheet& sheet, const wchar_t* name, WString& prototype, BrowseItem& value)
{
    WString plain(name);
    const bool element = plain.LastChar() == L'*';
    if (element) plain.DropLastChar();
    if (plain.IsEmpty()) return false;
    if (!IsLocalName(plain.Text())) {
        if (!EqualsNoCase(plain.Text(), L"Me")) return false;
        prototype = sheet.DescribeMe();
        if (BrowseType* own = sheet.OwnSourceType()) value.InitForType(own);
        return !prototype.IsEmpty();
    }
    prototype = sheet.FindLocalDeclaration(plain.Text(), symbols.scanLine);
    if (prototype.IsEmpty()) return false;
    const int as = prototype.FindOutsideQuotes(L" As ");
    if (as < 0) return true;
    // An array's own value has no members; one of its elements has those of the declared type.
    const bool isArray = prototype.CharAt(MemberNameLength(prototype.Text())) == L'(';
    if (isArray && !element) return true;
    const WString type = prototype.Mid(as + 4, TypeNameEnd(prototype, as + 4) - as - 4);
    value = LookupSymbol(BrowseItem(this), type.Text(), &sheet);
    if (element && !isArray && !value.IsEmpty()) {
        BrowseItem elementType(this);
        value.FindMember(L"*", elementType, nullptr, true, 0);
        value = elementType;
    }
    return true;
}

bool EditorFrame::FindEngineGlobal(BrowseItem& item, const wchar_t* name, WString& prototype, BrowseItem& value)
{
    BrowseContext* context = symbols.browseContexts[0];
    return context && context->FindGlobalName(nullptr, name, prototype, value, true, &item) && !prototype.IsEmpty();
}

bool EditorFrame::FindNetGlobal(BrowseItem& item, const wchar_t* name, WString& prototype, BrowseItem& value,
                                bool anyMacro)
{
    WStringBuilder answer;
    AddNetNames(answer, JM_FLAG_GLOBALLOOKUP, name, anyMacro, nullptr);
    if (!answer.Length()) return false;
    WString first(answer.Text());
    const int crlf = first.Find(L"\r\n");
    if (crlf >= 0) first.Truncate(crlf);
    item.InitFromCompletionText(first.Text());
    if (item.IsGlobalScope()) {
        if (item.FindMember(name, value, &prototype, true, 0)) return true;
        prototype.Free();
        value.Clear();
        return false;
    }
    prototype.InitConcat3(name, L" As ", item.name.Text());
    value = LookupSymbol(item, item.name.Text(), nullptr);
    return true;
}

bool EditorFrame::ResolveDottedName(BrowseItem& owner, WString& prototype, BrowseItem& value, const wchar_t* expression)
{
    owner.InitForFrame(this);
    prototype.Free();
    value.InitForFrame(this);
    if (!expression || !*expression) return false;
    WString text(expression);
    if (text.FirstChar() == L'.') {
        const WString with = GetWithObjectText();
        if (with.IsEmpty()) return false;
        if (text.Equals(L"."))
            text = with;
        else
            text = with.Concat(text);
    }
    int at = text.FindChar(L'.');
    WString part = at < 0 ? text : text.Left(at);
    int rest = at < 0 ? text.Length() : at + 1;
    const auto nextPart = [&]() {
        const int dot = text.FindChar(L'.', rest);
        WString next = text.Mid(rest, dot < 0 ? kNone : dot - rest);
        rest = dot < 0 ? text.Length() : dot + 1;
        return next;
    };
    const bool hasRest = [&] { return at >= 0; }();
    int mode = kMethodsOnly;
    if (BrowseLibrary* library = FindLibraryByName(nullptr, part.Text(), nullptr)) {
        if (!hasRest) return false;
        const WString member = nextPart();
        if (!library->FindGlobalName(nullptr, member.Text(), prototype, value, true, &owner)) return false;
    } else {
        owner = FindGlobalSymbol(nullptr, part.Text(), prototype, value, nullptr);
    }
    if (prototype.IsEmpty()) {
        if (!hasRest) {
            owner = LookupSymbol(BrowseItem(this), part.Text(), nullptr);
            return !owner.IsEmpty();
        }
        if (GetCurrentLanguage() != 2) return false;
        value = LookupSymbol(BrowseItem(this), part.Text(), nullptr);
        while (value.IsEmpty()) {
            if (rest >= text.Length()) return false;
            part.Append(L".");
            part.Append(nextPart());
            value = LookupSymbol(BrowseItem(this), part.Text(), nullptr);
        }
        mode = 2;
    }
    for (int parts = 0; rest < text.Length() || (rest == text.Length() && text.LastChar() == L'.'); ++parts) {
        if (parts > kDottedPartLimit) return false;
        owner = value;
        if (owner.IsEmpty()) return false;
        const WString member = nextPart();
        const bool last = rest >= text.Length();
        BrowseItem next(this);
        // A type's private members answer only in its own sheet, as its member list shows them; a name the bridge
        // knows is asked in the lookup's mode.
        const int fifth = owner.type ? !owner.type->BelongsToCurrentSheet() : mode;
        if (!owner.FindMember(member.Text(), next, &prototype, last, fifth)) {
            owner.Clear();
            return false;
        }
        value = next;
        mode = kMethodsOnly;
        if (last) break;
    }
    return true;
}

WString EditorFrame::GetWithObjectText()
{
    Sheet* sheet = CurrentSheet();
    EditView* view = sheet ? sheet->View() : nullptr;
    if (!view) return {};
    // A With block belongs to its procedure: the walk goes no higher than the caret's procedure begins.
    BuildLocalNames(1);
    if (symbols.scanLine <= 0) return {};
    WString result;
    int depth = 0;
    int first = 0, last = 0;
    view->LogicalLineRange(view->CaretLine(), &first, &last);
    for (int line = first - 1; line >= symbols.scanLine; --line) {
        int lineFirst = 0, lineLast = 0;
        view->LogicalLineRange(line, &lineFirst, &lineLast);
        WString text = view->LogicalLineText(lineFirst);
        line = lineFirst;
        text.CutComment();
        text.Trim();
        if (text.IsEmpty()) continue;
        if (EqualsNoCase(text.Left(8).Text(), L"End With")) {
            ++depth;
            continue;
        }
        if (!EqualsNoCase(text.Left(5).Text(), L"With ")) continue;
        if (depth > 0) {
            --depth;
            continue;
        }
        WString expression = text.Mid(5);
        expression.Trim();
        expression = expression.MemberPath();
        result = expression.Concat(result);
        if (expression.FirstChar() != L'.') break;
    }
    return result;
}

BrowseLibrary* EditorFrame::FindLibraryByGuid(REFGUID guid)
{
    for (BrowseContext* context : {symbols.sheetSource, symbols.sheetEngine, symbols.browseContexts[2],
                                   symbols.browseContexts[1], symbols.browseContexts[0]})
        if (context)
            if (BrowseLibrary* found = context->FindLibraryByGuid(guid); found && found->typeLib) return found;
    return nullptr;
}

BrowseType* EditorFrame::FindTypeByIid(REFGUID iid)
{
    for (BrowseContext* context : {symbols.sheetSource, symbols.sheetEngine, symbols.browseContexts[2],
                                   symbols.browseContexts[1], symbols.browseContexts[0]})
        if (context)
            if (BrowseType* found = context->FindTypeByIid(iid)) return found;
    return nullptr;
}

void EditorFrame::MapResultType(const BrowseItem& owner, WString& prototype, BrowseItem& result)
{
    if (owner.IsEmpty() || prototype.FindChar(L' ') < 0) return;
    const int blank = prototype.FindLastChar(L' ');
    WString typeText = prototype.Mid(blank + 1);
    if (!result.IsEmpty())
        typeText = result.GetQualifiedName();
    else if (!EqualsNoCase(typeText.Text(), L"Object"))
        return;
    const int nameEnd = prototype.FindAnyOf(L" (");
    const WString member = prototype.Left(nameEnd < 0 ? prototype.Length() : nameEnd);
    const WString ownerName = owner.GetQualifiedName();
    WString mapped = typeText;
    if (host.events) {
        OA_ArgBlock args;
        OA_ArgStart(3, &args);
        OA_ArgAddStringW(&args, ownerName.Text());
        OA_ArgAddStringW(&args, member.Text());
        OA_ArgAddStringW(&args, typeText.Text());
        mapped = TakeBstr(OA_InvokeBSTRW(host.events.Get(), 1, &args, nullptr));
    } else if (host.callbacks.mapTypeName) {
        wchar_t buffer[4096];
        CopyTextN(buffer, typeText.Text(), 4096);
        host.callbacks.mapTypeName(windows.window, ownerName.Text(), member.Text(), buffer);
        mapped.Assign(buffer);
    }
    if (mapped.Equals(typeText.Text())) return;
    BrowseItem found = LookupSymbol(owner, mapped.Text(), nullptr);
    if (found.IsEmpty()) return;
    result = found;
    prototype.Truncate(blank + 1);
    prototype.Append(mapped);
}

bool EditorFrame::ShowSymbolHelp(const wchar_t* name)
{
    if (BrowseLibrary* library = FindLibraryByName(nullptr, name, nullptr)) return library->ShowHelp();
    BrowseItem owner(this), value(this);
    WString prototype;
    if (!ResolveDottedName(owner, prototype, value, name) || owner.IsEmpty() || !owner.type) return false;
    const int end = prototype.FindAnyOf(L" (");
    return owner.type->ShowHelp(prototype.Left(end < 0 ? prototype.Length() : end).Text());
}

// ---- The managed bridge ----

void EditorFrame::AddNetNames(WStringBuilder& builder, long flags, const wchar_t* prefix, bool anyMacro, Sheet* sheet)
{
    if (!sheet) sheet = CurrentSheet();
    if (!CodeUnit() || !sheet || sheet->GetLanguage() != 2) return;
    const bool current = sheet == CurrentSheet();
    WString expanded;
    if (prefix && current) {
        expanded = ExpandImportAlias(prefix);
        prefix = expanded.Text();
    }
    const WString answer = TakeBstr(CU_MacroNetNamesW(CodeUnit(), anyMacro ? L"" : sheet->MacroName().Text(), flags,
                                                      prefix, current ? symbols.importNamespaces.Text() : L""));
    builder.Add(answer.Text());
    if (!prefix && (flags & JM_FLAG_MODEMASK) == JM_FLAG_TYPES && current) AppendImportAliases(builder);
}

WString EditorFrame::ExpandImportAlias(const wchar_t* name)
{
    const WString text(name);
    for (const wchar_t* line = symbols.importAliases.Text(); *line;) {
        const wchar_t* end = wcschr(line, L'\r');
        const WString entry(line, end ? static_cast<int>(end - line) : TextLength(line));
        const int eq = entry.FindChar(L'=');
        if (eq > 0) {
            const WString alias = entry.Left(eq);
            if (alias.ComparePrefixNoCase(text.Text()) == 0 &&
                (text.Length() == alias.Length() || text.CharAt(alias.Length()) == L'.'))
                return entry.Mid(eq + 1).Concat(text.Mid(alias.Length()));
        }
        if (!end) break;
        line = end + 2;
    }
    return text;
}

void EditorFrame::AppendImportAliases(WStringBuilder& builder)
{
    for (const wchar_t* line = symbols.importAliases.Text(); *line;) {
        const wchar_t* eq = wcschr(line, L'=');
        if (!eq) break;
        builder.AddText(line, static_cast<int>(eq - line));
        builder.Add(JM_MODULE);
        builder.Add(L"\r\n");
        const wchar_t* end = wcschr(eq, L'\n');
        if (!end) break;
        line = end + 1;
    }
}

// ---- Completion lists ----

void EditorFrame::AppendGlobalNames(WStringBuilder& builder)
{
    UpdateBrowseContexts();
    auto& contexts = symbols.browseContexts;
    for (int i : {0, 1})
        if (contexts[i]) contexts[i]->AppendGlobalList(builder, 0, nullptr);
    if (contexts[2]) contexts[2]->AppendGlobalList(builder, 1, CurrentSourceRootType());
    if (Sheet* sheet = CurrentSheet()) sheet->AppendGlobalList(builder, 0, false);
    if (GetCurrentLanguage() != 2) {
        RemoveLine(builder, L"LSet A");
        RemoveLine(builder, L"RSet A");
    } else {
        AppendBuiltinTypeNames(builder);
        for (long flags : {long{JM_FLAG_TYPES}, long{JM_FLAG_GLOBALS}, long{JM_FLAG_MEMBERS}})
            AddNetNames(builder, flags, nullptr, false, nullptr);
        AppendImportAliases(builder);
        RemoveLine(builder, L"Date A");
    }
    if (const IdentTable* locals = symbols.keywordTables[6]) locals->AppendWords(builder, L" B\r\n");
}

void EditorFrame::AppendTypeNames(WStringBuilder& builder, int mode)
{
    UpdateBrowseContexts();
    auto& contexts = symbols.browseContexts;
    for (int i : {0, 1})
        if (contexts[i]) contexts[i]->AppendTypeList(builder, mode, false, nullptr);
    if (contexts[2]) contexts[2]->AppendTypeList(builder, mode, true, CurrentSourceRootType());
    if (Sheet* sheet = CurrentSheet()) sheet->AppendTypeList(builder, mode, false);
    if (mode == 0) AppendBuiltinTypeNames(builder);
    if (GetCurrentLanguage() == 2)
        AddNetNames(builder, mode == 2 ? JM_FLAG_TYPES | JM_FLAG_CREATEABLE : JM_FLAG_TYPES, nullptr, false, nullptr);
}

void EditorFrame::AppendBuiltinTypeNames(WStringBuilder& builder)
{
    static constexpr const wchar_t* kNames[] = {L"Boolean", L"Byte",   L"Char",    L"Currency", L"Date",   L"Decimal",
                                                L"Double",  L"Huge_",  L"Integer", L"Long",     L"Object", L"PortInt",
                                                L"SByte",   L"Single", L"Short",   L"String",   L"UHuge_", L"UInteger",
                                                L"ULong",   L"UShort", L"Variant"};
    for (const wchar_t* name : kNames) {
        if (!IsKeyword(name)) continue;
        builder.Add(name);
        builder.Add(JM_BUILTINTYPE);
        builder.Add(L"\r\n");
    }
}

void EditorFrame::AppendExitTargets(WStringBuilder& builder)
{
    Sheet* sheet = CurrentSheet();
    EditView* view = sheet ? sheet->View() : nullptr;
    if (!view) return;
    using namespace line_kind;
    struct Block {
        LineKind kind;
        const wchar_t* word;
    };
    static constexpr Block kTargets[] = {{kDoLoop, L"Do"},   {kForNext, L"For"}, {kWhile, L"While"},
                                         {143, L"Function"}, {144, L"Property"}, {146, L"Sub"}};
    WStringBuilder found;
    int depth = 0;
    bool inProcedure = false;
    for (int line = view->CaretLine() - 1; line >= 1; --line) {
        const WString text = view->LogicalLineText(line);
        const LineKind kind = ClassifyLine(text.Text());
        if (kind & kClosesBlock) {
            if ((kind & kProcedureLevel) && !(kind & kOpensBlock)) break; // the End of an earlier procedure
            if (!(kind & kOpensBlock)) ++depth;
            continue;
        }
        if (!(kind & kOpensBlock)) continue;
        if (depth > 0) {
            --depth;
            continue;
        }
        for (const Block& block : kTargets) {
            if ((kind & kStatementMask) != block.kind) continue;
            found.Add(block.word);
            found.Add(JM_BUILTINTYPE);
            found.Add(L"\r\n");
        }
        if (kind & kProcedureLevel) {
            inProcedure = true;
            break;
        }
    }
    if (!inProcedure) return;
    builder.Add(L"All");
    builder.Add(JM_BUILTINTYPE);
    builder.Add(L"\r\n");
    builder.AddBuilder(found);
}

// ---- The object and procedure lists, as completion reads them ----

namespace {

/// The text of a list's entry (the selected one for a negative index); empty for none and for `special`.
WString ComboEntryText(HWND list, int index, const WString& special)
{
    if (!list) return {};
    if (index < 0) index = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    if (index < 0) return {};
    const int length = static_cast<int>(SendMessageW(list, CB_GETLBTEXTLEN, index, 0));
    if (length <= 0) return {};
    WString text;
    text.Fill(L' ', length);
    SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(const_cast<wchar_t*>(text.Text())));
    if (text.Equals(special.Text())) return {};
    return text;
}

} // namespace

WString EditorFrame::GetObjectComboText(int index)
{
    return ComboEntryText(windows.objectList, index, LoadString(IDE_STR_GENERAL));
}

WString EditorFrame::GetProcedureComboText(int index)
{
    return ComboEntryText(windows.procList, index, LoadString(IDE_STR_DECLARATIONS));
}

} // namespace kvb::ide
