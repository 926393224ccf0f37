// One module open in an editor window, or one of the two debugger panes that are edited like code: its text model,
// its undo and redo chains, what it learnt from the module's header and directives, and its declared names.
#pragma once

#include "base/com_ptr.h"
#include "base/platform.h"
#include "ide/dialogs/browse_model/browse_model.h"
#include "ide/editor/model/edit_view.h"
#include "ide/editor/scanner/declaration_record.h"
#include "ide/editor/text/list_refs.h"
#include "ide/editor/text/string_builder.h"
#include "ide/editor/text/wstring.h"
#include <korvane/codeunit.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kvb::ide {

class IdentTable;
class SheetHost;
class ViewWindow;

enum class SheetKind : int { kCode = 0, kImmediate = 1, kWatch = 2 };

/// What a module's file header makes of it.
enum class ModuleKind : int { kMacro = 0, kModule = 1, kObject = 2, kClass = 3 };

/// The instancing values of class and object modules.
enum class Instancing : int {
    kPrivate = 0,
    kPublicNotCreatable = 1,
    kSingleUse = 2,
    kGlobalSingleUse = 3,
    kMultiUse = 4,
    kGlobalMultiUse = 5,
};

/// Whether the host has been handed the module's properties (its header from the VERSION line on): not yet (or taken
/// back), offered and declined, or taken, after which the host counts as having parsed them.
enum class PropertiesState : int { kNotGiven = 1, kDeclined = 2, kHostParsed = 3 };

/// Chosen by the index argument of the undo operations.
enum class UndoChain : int { kRedo = 0, kUndo = 1 };

/// One step of an edit: the lines it replaced. Records form a chain, newest first.
struct UndoRecord {
    /// The replaced lines, with CR LF after each; textLength units (the lines may hold NULs).
    WString text;
    int textLength = 0;
    int firstLine = 0;
    int lastLine = 0;
    /// The number of lines of the whole text when the record was made.
    int lineCount = 0;
    int caretLine = 1;
    int caretColumn = 0;
    /// What the sheet's modified flag becomes when the record is applied.
    bool modifiedAfter = false;
    /// Undone together with the record below it.
    bool joined = false;
    UndoRecord* next = nullptr;

    /// A chain holds at most this many records.
    static constexpr int kChainLimit = 20;

    /// Pushes a record, first dropping the oldest when the chain is full; empties the chain when memory runs out.
    static void Push(UndoRecord*& chain, WString text, int textLength, int first, int last, int lineCount,
                     int caretLine, int caretColumn, bool modified, bool joined);
    static void FreeChain(UndoRecord*& chain);
    static int Count(const UndoRecord* chain);
};

/// A WithEvents variable of the module header.
struct WithEventsRecord {
    /// The variable's name and '_': the prefix of its event procedures.
    WString handlerPrefix;
    /// The declared type, dotted parts joined with '.'.
    WString typeName;
    bool seen = false;
    /// To be made again: its type is declared in the module's source.
    bool stale = false;
    /// Made by the engine for the variable; null when the type has no events the engine knows.
    ComPtr<_Handlers> handlers;
};

/// A '#Uses directive: its line in the view and the module it names.
struct UsesEntry {
    int line = 0;
    WString moduleName;
};

class Sheet : Pinned {
public:
    /// A code sheet joins the end of the list whose ends are *first and *last; panes pass no list.
    Sheet(SheetHost& host, SheetKind kind, Sheet** first = nullptr, Sheet** last = nullptr);
    ~Sheet();

    // ---- Identity ----

    SheetHost& Host() const { return host_; }
    SheetKind Kind() const { return sheetKind_; }
    bool IsCodeSheet() const { return sheetKind_ == SheetKind::kCode; }
    EditView* View() const { return view_.get(); }
    ViewWindow* Window() const { return window_; }
    /// The window that shows the sheet, or null; the text area sets it when it shows the sheet.
    void SetWindow(ViewWindow* window) { window_ = window; }
    Sheet* Prev() const { return prev_; }
    Sheet* Next() const { return next_; }

    const WString& MacroName() const { return macroName_; }
    ModuleKind GetModuleKind() const { return moduleKind_; }
    bool IsFormFile() const { return isFormFile_; }
    const WString& ObjectTypeName() const { return objectTypeName_; }
    const WString& HeaderText() const { return headerText_; }
    int HeaderLineCount() const { return headerLineCount_; }
    const WString& ReferenceText() const { return referenceText_; }
    int ReferenceLineCount() const { return referenceLineCount_; }
    int VersionLineOffset() const { return versionLineOffset_; }
    int MultiUseLine() const { return multiUseLine_; }
    int AttributeLine() const { return attributeLine_; }
    const WString& HelpFile() const { return helpFile_; }
    /// The line of a view line in the module's file: the header and '#Reference lines come first.
    int FileLineOf(int viewLine) const { return headerLineCount_ + referenceLineCount_ + viewLine; }

    bool IsCurrent() const;
    /// A host module: the name does not start with '*' and contains '>'.
    bool HasHostName() const;
    bool UsesModule(const wchar_t* name);
    WString GetKindText(bool localized);
    /// The language of the '#Language directive or the header, else the code unit's default.
    int GetLanguage() const;
    /// The language field itself: -1 while unknown.
    int LanguageField() const { return language_; }

    // ---- Text ----

    WString GetText(int* count = nullptr) const;
    int GetTextLength() const;
    void SetText(const wchar_t* text, int count = kNone);
    /// Splits a module's file text into header, '#Reference block and code, and shows the code: the sheet then holds
    /// the module as opened, unmodified and with empty undo chains.
    void LoadFileText(const wchar_t* name, const wchar_t* text, int count = kNone);
    /// What saving writes: header, '#Reference block and code; an empty text is CR LF.
    WString ComposeFileText(int* count = nullptr) const;
    /// After a successful save under a name: the sheet takes the name and is marked saved.
    void MarkSaved(const wchar_t* name);
    void Reload(bool rename, const wchar_t* newName, const wchar_t* text, int count = kNone);
    /// Answers whether the caret was reset.
    bool Rename(bool notify, const wchar_t* newName, bool resetCaret);
    void GoToLine(int line, int column, int scrollMode);
    void SetTabWidth(bool asSpaces, int width);
    void ClearExecutionLine();
    void ClearStackLine();
    void CommitEditedLine();

    // ---- Modified state ----

    bool IsModified() const { return modified_; }
    /// Clearing marks the sheet saved: an undo or redo afterwards makes it modified again.
    void SetModified(bool modified);
    /// Sets the flag alone, as an edit or an undo does.
    void SetModifiedFlag(bool modified) { modified_ = modified; }
    void ReportChanged();
    bool IsDisposable() const { return disposable_; }
    void MarkDisposable() { disposable_ = true; }
    void ClearDisposable() { disposable_ = false; }
    bool IsMacroLoaded() const { return macroLoaded_; }
    /// The module's '#Reference lines are in the code unit as its extensions.
    bool ReferencesApplied() const { return referencesApplied_; }
    void SetReferencesApplied(bool applied) { referencesApplied_ = applied; }
    void SetMacroLoaded(bool loaded) { macroLoaded_ = loaded; }
    PropertiesState GetPropertiesState() const { return propertiesState_; }
    void SetPropertiesState(PropertiesState state) { propertiesState_ = state; }
    /// What the host is handed as the module's properties: the header from its VERSION line on.
    WString PropertiesText() const { return headerText_.Mid(versionLineOffset_); }
    /// A form file asks the host once for the header to use.
    bool HeaderAskedOfHost() const { return headerAskedOfHost_; }
    void SetHeaderAskedOfHost(bool asked) { headerAskedOfHost_ = asked; }
    /// Puts another header in place of the one from the VERSION line on (the '#Uses lines before it stay), read
    /// as a file header is; lines after the header's end are not taken.
    void ReplaceFileHeader(const wchar_t* header);

    // ---- Undo and redo ----

    void RecordUndo(int firstLine, int lastLine, int lineCount, bool newStep, bool join);
    void Undo(UndoChain which);
    bool CanUndo(UndoChain which) const { return Chain(which) != nullptr; }
    int CountUndoSteps(UndoChain which) const;
    void ClearUndo();
    void DropLastUndo();
    bool IsUndoing() const { return undoDepth_ != 0; }

    // ---- Breakpoints ----

    void SetBreakpointMark(int line, int state);
    void RefreshMacroState();
    bool RevalidateBreakpoints();
    bool HasBreakpoint(int line);
    bool CopyBreakpointLines(SAFEARRAY* array, VARTYPE elementType);

    // ---- Header and directives ----

    /// Reads the file header and the '#Reference block; answers where the code begins.
    const wchar_t* ReadReferenceBlock(const wchar_t* fileText, int count = kNone);
    /// A line that the '#Reference block takes: "'#Reference " in any case at its very start.
    static bool IsReferenceBlockLine(const wchar_t* text, int length);
    const wchar_t* ReadFileHeader(const wchar_t* fileText, const wchar_t* end);
    bool ReadAttributeLines(const wchar_t* text, const wchar_t* end);
    void ReadDirectives();
    /// One '#HelpFile, '#Language or '#Uses line of the view.
    void ReadDirectiveLine(const wchar_t* text, int length, int line);
    void DropDirectives();
    void AddUses(int line, const wchar_t* name);
    int UsesCount() const { return usesCount_; }
    const std::vector<UsesEntry>& UsesEntries() const { return uses_; }
    /// The module's VB_Name; with a new name, writes it into the header.
    WString ModuleName(const wchar_t* newName = nullptr);
    /// The instancing (0 to 5) of a class or object module; 0 for the others.
    int GetInstancing();
    void SetInstancing(int value);
    void OpenUsedModules();
    void ResolveUses();
    void AddUsedSheet(Sheet& other);
    bool Uses(const Sheet& other) const;
    void DropUses();
    int UsedSheetCount() const { return usedSheetCount_; }
    void ShowContextHelp(int line);

    // ---- WithEvents records ----

    void VerifyWithEvents();
    bool AddWithEvents(const wchar_t* prefix, const wchar_t* typeName);
    void RemoveWithEvents(int index);
    void DropWithEvents();
    /// Adds to the frame's object list, once each, the variables whose events have no handlers yet.
    void AddWithEventsNames(ComboBoxRef objectList) const;
    const std::vector<WithEventsRecord>& WithEventsRecords() const { return withEvents_; }

    // ---- Declarations ----

    void ScanDeclarations();
    void DropDeclarations();
    bool HasDeclarations() const { return privateNames_ != nullptr; }
    const IdentTable* PrivateNames() const { return privateNames_.get(); }
    const IdentTable* PublicNames() const { return publicNames_.get(); }
    const IdentTable* MacroKeywords() const { return macroKeywords_.get(); }
    IdentTable* MacroKeywords() { return macroKeywords_.get(); }
    /// Replaces the table of the names the engine reports for the compiled macro (the sheet owns it).
    void SetIdentTable(IdentTable* table);
    /// The sheet's own two tables and the public names of every used sheet; null before ResolveUses.
    IdentTable* const* GetLookupTables(int* count);
    void BatchUpdate(bool begin);
    /// The types the scanner found in the source, the module's own type last in the root library.
    BrowseContext& SourceContext() { return *sourceContext_; }
    /// The module as the engine sees it: its references' libraries and the types it compiled.
    BrowseContext& EngineContext() { return *engineContext_; }
    /// The module's own type: the last type the scanner added; null before a scan.
    BrowseType* OwnSourceType() const { return sourceContext_->LastRootType(); }
    void AddSourceType(const DeclarationRecord& record);
    /// The default type code of a name's first character (0 none): the Def statements fill these.
    std::uint16_t DefType(wchar_t first) const;
    void SetDefType(wchar_t letter, std::uint16_t type);
    /// The type text of a name without "As": its suffix character's, else its Def statement's, else the dialect's.
    const wchar_t* TypeSuffixText(wchar_t first, wchar_t suffix) const;
    // ---- Lookup through the two contexts and the used sheets ----
    // A find asks the source types first, the engine's view second and then, unless nested, every used sheet,
    // where only public names count. An empty scope lets the current sheet's own type decide what is visible.

    BrowseItem FindType(const BrowseItem& scope, const wchar_t* name, bool nested);
    /// `item` becomes the type of the name's value and `owner`, when given, the type that declares the name.
    bool FindGlobalName(const BrowseItem& scope, const wchar_t* name, WString& prototype, BrowseItem& item,
                        bool skipHidden, bool nested, BrowseItem* owner = nullptr);
    /// The used sheets only: a name that another module declares publicly (their private names never answer).
    bool FindGlobalNameInUses(const BrowseItem& scope, const wchar_t* name, WString& prototype, BrowseItem& item,
                              BrowseItem* owner = nullptr);
    BrowseType* FindTypeByIid(REFGUID iid) const;
    BrowseLibrary* FindLibraryByGuid(REFGUID guid) const;
    /// Lists take the engine's view first and the source second, then (unless nested) the used sheets.
    void AppendGlobalList(WStringBuilder& out, int mode, bool nested);
    void AppendEventLines(WStringBuilder& out) const;
    void AppendRootMethods(WStringBuilder& out) const;
    /// The engine's view of the module is read again (its references changed), then the source is scanned again.
    void ReloadReferences();

    /// Completion lines of the types the sheet knows: those of its two contexts, then for a class or object module
    /// its own name and with mode 0 the types its header declares (the private ones only when not nested), each
    /// unless the contexts listed it already; then, unless nested, those of the used sheets.
    void AppendTypeList(WStringBuilder& out, int mode, bool nested);
    /// The contexts whose types a list of every library shows for the module: its two own, then, unless nested, those
    /// of the sheets it uses, scanned first.
    std::vector<BrowseContext*> TypeListContexts(bool nested);
    /// How a local name of the procedure that starts at `procedureLine` is declared: on the caret's statement or
    /// by ReDim first, else by a parameter or a declaring statement of the procedure; empty when it is not. The
    /// frame knows the procedure and its local names and looks up the declared type. A final '*' (an element) is
    /// ignored here: the frame takes the element's type from the declared one.
    WString FindLocalDeclaration(const wchar_t* name, int procedureLine);
    /// "Me As " and the module's own type name ("Object" for a code module).
    WString DescribeMe();
    /// The prototype of an event the module declares, or empty.
    WString FindEventText(const wchar_t* name);
    bool IsScanning() const { return scanning_; }
    /// The line at which the module header ends, as the view found it; 0 when unknown.
    int HeaderEndLine() const { return headerEndLine_; }
    void SetHeaderEndLine(int line) { headerEndLine_ = line; }

private:
    const UndoRecord* Chain(UndoChain which) const { return which == UndoChain::kUndo ? undoChain_ : redoChain_; }
    void ClearHeader();
    void PostChange();
    void DropAllUsedSheetLists();
    /// The header line "Attribute <name> = ...", as offsets into the header text.
    bool FindAttribute(const wchar_t* name, int* start, int* end);
    WString AttributeValue(int start, int end);
    /// The MultiUse line of the header's BEGIN block.
    bool FindMultiUse(int* start, int* end);
    void ReplaceHeaderLine(int start, int end, const wchar_t* line);
    void AppendHeaderLine(const wchar_t* line);
    void InsertMultiUseLine();
    /// Counts the header's lines again after an edit of it.
    void RecountHeader();

    SheetHost& host_;
    Sheet** listFirst_ = nullptr;
    Sheet** listLast_ = nullptr;

    bool isFormFile_ = false;
    ViewWindow* window_ = nullptr;
    WString macroName_;
    ModuleKind moduleKind_ = ModuleKind::kMacro;
    SheetKind sheetKind_ = SheetKind::kCode;
    WString objectTypeName_;
    WString headerText_;
    int headerLineCount_ = 0;
    WString referenceText_;
    int referenceLineCount_ = 0;
    int versionLineOffset_ = 0;
    int multiUseLine_ = 1;
    int attributeLine_ = 0;
    bool nameCached_ = false;
    WString moduleName_;
    WString helpFile_;
    UndoRecord* redoChain_ = nullptr;
    UndoRecord* undoChain_ = nullptr;
    int undoDepth_ = 0;
    bool modified_ = false;
    bool macroLoaded_ = false;
    bool referencesApplied_ = false;
    PropertiesState propertiesState_ = PropertiesState::kNotGiven;
    bool headerAskedOfHost_ = false;
    bool disposable_ = false;
    WString savedText_;
    std::unique_ptr<EditView> view_;
    std::uint16_t defTypes_[256] = {};
    void AppendGlobalLines(WStringBuilder& out, int mode, bool nested, const BrowseType* filter);
    const BrowseType* SourceTypeNamed(const wchar_t* name) const;
    Sheet* UnopenedUsedSheet(const WString& name);
    /// The visibility filter for an empty scope: the current sheet's own type.
    const BrowseType* ScopeFilter(const BrowseItem& scope) const;

    std::unique_ptr<BrowseContext> engineContext_;
    std::unique_ptr<BrowseContext> sourceContext_;
    std::unique_ptr<IdentTable> macroKeywords_;
    std::unique_ptr<IdentTable> privateNames_;
    std::unique_ptr<IdentTable> publicNames_;
    int headerEndLine_ = 0;
    int batchDepth_ = 0;
    std::vector<WithEventsRecord> withEvents_;
    int language_ = -1;
    /// The language an Attribute line of the header names; the directives start from it.
    int headerLanguage_ = -1;
    bool readingDirectives_ = false;
    bool scanning_ = false;
    /// -1 while the directives are still to be read.
    int usesCount_ = -1;
    std::vector<UsesEntry> uses_;
    /// -1 not computed, -2 being computed, else the number of used sheets.
    int usedSheetCount_ = -1;
    std::vector<Sheet*> usedSheets_;
    /// Used modules that no sheet shows, read for their declarations only; they go with the list of used sheets.
    std::vector<std::unique_ptr<Sheet>> unopenedUses_;
    std::vector<IdentTable*> lookupTables_;
    Sheet* prev_ = nullptr;
    Sheet* next_ = nullptr;
};

} // namespace kvb::ide
