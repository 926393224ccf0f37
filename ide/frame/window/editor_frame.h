// The object behind every editor window: its child windows, its sheets, its code unit, its link to the host, its
// fonts and settings, and the pending-update word through which the rest of the environment asks it to refresh.
//
// The frame belongs to the thread of its window and takes no locks. It is made at WM_NCCREATE and freed after
// WM_NCDESTROY, once the outermost of its handlers has returned, so that a frame that dies inside a handler (a reply,
// DoEvents or a modal loop) is never touched after it is freed.
//
// Its operations are spread over the environment's folders: each block of declarations below names the folder that
// defines it.
#pragma once

#include "base/com_ptr.h"
#include "base/flags.h"
#include "base/handles.h"
#include "base/platform.h"
#include "ide/editor/model/sheet_host.h"
#include "ide/editor/text/string_list.h"
#include "ide/editor/text/wstring.h"
#include "ide/frame/commands/key_tables.h"
#include "ide/frame/controls/control_host.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/edit_pane.h"
#include "ide/frame/window/pending_update.h"
#include "ide/frame/window/resource_ids.h"
#include <korvane/codeunit.h>
#include <korvane/editor.h>

#include <array>
#include <cstdint>

namespace kvb::ide {

class Sheet;
class IdentTable;
class BrowseContext;
class BrowseLibrary;
class BrowseType;
struct BrowseItem;
class WStringBuilder;
class FindState;
class ErrorOverride;

/// The settings in the low 16 bits of the frame window's style.
enum class FrameStyle : uint32_t {
    Toolbar = JM_STYLE_TOOLBAR,
    StatusBar = JM_STYLE_STATUSBAR,
    FileCommands = JM_STYLE_FILECOMMANDS,
    EditButtons = JM_STYLE_EDITBUTTONS,
    Split = JM_STYLE_SPLIT,
    SheetTabs = JM_STYLE_SHEETTABS,
    SaveKeepsFolder = JM_STYLE_SAVEKEEPSFOLDER,
    TitleText = JM_STYLE_TITLETEXT,
    OpenKeepsFolder = JM_STYLE_OPENKEEPSFOLDER,
    Debugger = JM_STYLE_DEBUGGER,
    ReadOnly = JM_STYLE_READONLY,
    Project = JM_STYLE_PROJECT,
    HostFont = JM_STYLE_HOSTFONT,
    LimitedKeys = JM_STYLE_LIMITEDKEYS,
    NoCodeUnit = JM_STYLE_NOCODEUNIT,
};
KVB_FLAG_OPERATORS(FrameStyle)
using FrameStyles = Flags<FrameStyle>;

/// The bits that may change after creation.
constexpr FrameStyles kChangeableStyles = FrameStyles::FromBits(JM_STYLE_CHANGEABLE);

/// The roles of the frame's twelve colours. A value with bit 31 set names a system colour by its low byte; 0xFFFFFF
/// in a highlight slot switches that highlight off, and in a keyword slot leaves the group unloaded.
enum class ColorSlot {
    Keyword = 0,      // keyword table 0
    OtherKeyword = 1, // keyword tables 1 to 3
    HostKeyword = 2,  // keyword table 4
    Comment = 3,
    ExecutionText = 4,  // text of the execution line
    StackLine = 5,      // background of the call-stack line
    BreakpointLine = 6, // background and mark of breakpoint lines
    Text = 7,
    Background = 8,
    SelectedText = 9,
    Selection = 10,
    StringLiteral = 11, // and bracketed names
};
constexpr int kColorSlots = 12;
constexpr COLORREF kNoHighlight = 0xFFFFFF;
constexpr COLORREF SystemColor(int index) { return 0x80000000u | static_cast<COLORREF>(index); }

/// The host's C callbacks, one per event, in the order of their slots; a null one means the host does not take the
/// event. Used only while the host has given no event object.
struct HostCallbacks {
    JM_AboutCallback about = nullptr;                           // slot 0
    JM_DebugPrintCallback debugPrint = nullptr;                 // 1
    JM_DoEventsCallback doEvents = nullptr;                     // 2
    JM_HelpCallback help = nullptr;                             // 3
    JM_NotifyCallback notify = nullptr;                         // 4
    JM_HostWindowCallback hostWindow = nullptr;                 // 5
    JM_StatusCallback status = nullptr;                         // 6
    JM_SheetCallback sheet = nullptr;                           // 7
    JM_CaptionCallback caption = nullptr;                       // 8
    JM_FileCallback file = nullptr;                             // 9
    JM_ReadMacroCallback readMacro = nullptr;                   // 10
    JM_WriteMacroCallback writeMacro = nullptr;                 // 11
    JM_CommandCallback command = nullptr;                       // 12
    JM_PropertiesCallback properties = nullptr;                 // 13
    JM_NewInstanceCallback newInstance = nullptr;               // 14
    JM_HeaderCallback header = nullptr;                         // 15
    JM_TraceCallback trace = nullptr;                           // 16
    JM_ModalOwnerCallback modalOwner = nullptr;                 // 17
    JM_DesignModeChangingCallback designModeChanging = nullptr; // 18
    JM_MapMacroNameCallback mapMacroName = nullptr;             // 19
    JM_MapTypeNameCallback mapTypeName = nullptr;               // 20
    JM_TypeLibHelpCallback typeLibHelp = nullptr;               // 21
    JM_DebuggerTextCallback debuggerText = nullptr;             // 22
};
constexpr int kHostCallbackSlots = 23;

// ---- The frame's state, by topic ----

/// The frame's own window, the children it talks to most, and what it lends out.
struct FrameWindows {
    HWND window = nullptr;
    HWND codePane = nullptr;    // IDE_CHILD_CODE
    HWND objectList = nullptr;  // IDE_CHILD_OBJECT_LIST
    HWND procList = nullptr;    // IDE_CHILD_PROC_LIST
    HWND tooltip = nullptr;     // for the toolbar and the sheet tabs; made at the first WM_NCPAINT
    HWND codeTooltip = nullptr; // for the code pane's data tips
    bool tooltipsPending = true;
    LocalMemory<void> textHandle; // the block last answered to EM_GETHANDLE
};

/// The open modules and the two pane sheets.
struct FrameSheets {
    Sheet* immediate = nullptr; // in no list
    Sheet* watch = nullptr;     // in no list
    Sheet* current = nullptr;
    Sheet* first = nullptr; // the code sheets, in tab order; each sheet links itself
    Sheet* last = nullptr;
    int presetSheet = 0; // a 1-based position the host chose for its next request; 0 none
};

/// Fonts, colours and pictures.
struct FrameLook {
    std::array<COLORREF, kColorSlots> colors{};
    HFONT font = nullptr; // answered to WM_GETFONT
    bool ownsFont = false;
    HFONT uiFont = nullptr; // lists, tabs, status bar and tooltips
    HFONT uiBoldFont = nullptr;
    HFONT codeFont = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HICON trayIcon = nullptr;
    bool hostSetBigIcon = false;
    bool hostSetSmallIcon = false;
    bool hostSetTrayIcon = false;
    HCURSOR splitCursor = nullptr;
    HBITMAP toolbarBitmap = nullptr;
    const uint16_t* toolbarButtons = nullptr; // the frame's button list, read up to its first 0
};

/// Where the children go.
struct FrameLayout {
    int projectPaneWidth = 0;  // kept free on the left in project mode
    int splitter = 0;          // the pane strip's bottom edge; below 1 means a third of the room
    int splitterDrag = 0;      // the bar's position during a drag; 0 when no drag is in progress
    int splitterDragPos = 0;   // where the drag started
    bool layoutPending = true; // a layout was skipped while the frame was hidden or minimized
};

/// The keyboard focus and the keys.
struct FrameFocus {
    int focusedPane = IDE_CHILD_CODE; // the child that has or last had the focus
    int focusNesting = 0;             // above 0 while the frame's own WM_SETFOCUS runs
    int acceleratorLevel = 2;         // 0 edit keys only, 1 also the frame keys, 2 also the file keys
    uint32_t lastKey = 0;             // a key code (see ProcessKey)
    bool swallowChar = false;         // the next WM_CHAR belongs to a key that ran a command
};

/// Settings the host and the commands change.
struct FrameSettings {
    bool readOnly = false;
    bool hideSelection = true;
    bool prettyListing = true;
    bool tabAsSpaces = false;
    int tabWidth = 4;
    int dialogMode = 0; // 0 no lists, 1 the procedure list, 2 both lists
    bool runModules = false;
    bool designModeVisible = false; // kept while no code unit is attached
    bool eventMode = false;         // kept while no code unit is attached
    int recentCount = 4;            // at most 9
    std::array<WString, 9> recentFiles;
    std::array<int, 4> newModuleCounters{1, 1, 1, 1};
    int titleState = IDE_STR_DESIGN;
    int trayMode = 4; // 4 bits
    int16_t errorLimit = 1;
    bool isUnicode = true; // texts handed out by memory handle are UTF-16
};

/// Texts the host sets and reads.
struct FrameTexts {
    WString title;            // "Korvane Basic"
    WString macroKindName;    // the word for a macro module
    WString objectModuleName; // and its extension and kind, for object modules
    WString objectModuleExt;
    WString objectKindName;
    WString hiddenCode;   // kept while no code unit is attached
    WString propertyName; // the host text property
    WString propertyValue;
    WString extensionName; // "App."
    WString queryText;
    WString filterNames;
    WString filterPatterns;
    WString openText;       // the folder the Open dialog starts in
    WString browseTypeName; // the type the object browser shows first
    WString renameFrom;     // the old name of a project rename in progress
};

/// The names the editor knows: keyword tables and browse contexts, built from the code unit and the sheets.
struct FrameSymbols {
    std::array<BrowseContext*, 3> browseContexts{};
    std::array<IdentTable*, 7> keywordTables{}; // the fourth is lent, not owned
    WString containerPrefix;                    // for which keyword table 2 was built
    int keywordLanguage = -1;
    WString hostKeywordText; // blocked keywords, '|', extra keywords
    WString importNamespaces;
    WString importAliases;
    WString localNamesText;
    BrowseContext* sheetSource = nullptr; // the current sheet's source types; the sheet owns them
    BrowseContext* sheetEngine = nullptr; // the current sheet's module as the engine sees it
    const Sheet* contextSheet = nullptr;  // the sheet the two above describe
    int scanLine = 0;                     // the line the caret's procedure was taken from
    bool procListStale = false;           // the code changed since the procedure list was filled
};

/// The debugger's side of the frame, and what it caches of a remote engine.
struct FrameDebugger {
    bool remote = false;
    bool synchronizedAtAttach = false;
    bool attachPending = false;
    bool readPending = false;
    int pendingStackLine = 0;
    int16_t selectedDepth = -1;
    bool traceFlag = false;
    // The remote engine's state, as its last replies told it.
    bool isActive = false;
    bool isIdle = true;
    bool isStopped = false;
    bool designMode = true;
    bool designModeVisible = false;
    bool eventMode = false;
    bool eventModeLoaded = false;
    bool hoverEvaluation = true;
    bool macroActive = false;
    bool macroLoaded = false;
    bool paused = false;
    bool running = false;
    int16_t remoteDepth = 0;
    bool replyHold = false;
    StringList heldReplies;
    StringMap captionCache;
    WString remoteOpenFolder;
    WString remoteErrorText;
    WString remoteReadText;
    WString remoteStackText;
    WString loadedMacros; // each name followed by CR
    WString runningMacros;
};

/// The program that embeds the editor.
struct FrameHost {
    ComPtr<IDispatch> events; // takes every event by dispatch id while set
    HostCallbacks callbacks;
    IDispatch* object = nullptr; // the host's application object; not counted
    uint16_t activation = 0;     // re-entrance of ActivateHost
    int16_t notifyCode = 0;      // the notification being told to the host
};

/// Printing.
struct FramePrinting {
    WString fileName;
    GlobalMemory devMode;
    GlobalMemory devNames;
};

class EditorFrame;

/// What the pane tab bar and the sheet tabs read from the frame.
class FrameControlHost final : public ControlHost {
public:
    explicit FrameControlHost(EditorFrame& frame) : frame_(frame) {}
    int CountPanes() override;
    int PaneIdAt(int position) override;
    int CountSheets() override;
    int CurrentSheetIndex() override;
    WString SheetCaptionAt(int position) override;
    LRESULT RunCommand(int commandId, bool askHost) override;
    void ShowCommandMessage(int commandId, bool beep) override;
    COLORREF BackgroundColor() override;
    COLORREF TextColor() override;
    HBRUSH CreateBackgroundBrush() override;
    HFONT UiFont() override;
    HFONT UiBoldFont() override;

private:
    EditorFrame& frame_;
};

class EditorFrame final : public SheetHost, Pinned {
public:
    // ---- Life (ide/frame/window) ----

    /// The frame of an editor window, or null when the window has none.
    static EditorFrame* FromWindow(HWND window);
    /// A new frame for a window that is being created; null when memory runs out.
    static EditorFrame* Create(HWND window) noexcept;
    /// Stores the frame in (or, with null, takes it out of) the window's extra bytes.
    static void Attach(HWND window, EditorFrame* frame);
    ~EditorFrame();

    /// Makes the frame's own code unit; false when the engine gave none.
    bool CreateCodeUnit();
    /// WM_CREATE: the sheets, the children and the first layout; false refuses the window.
    bool OnCreate(const CREATESTRUCTW& create);
    /// Forgets the code unit's names, takes the frame's callback off it and releases it.
    void DetachCodeUnit();
    /// Stops what runs and shuts the code unit down; true when both went well or there is no code unit.
    bool ShutdownCodeUnit();
    long CodeUnitSpecial(long kind, long value);
    bool HasLocalCodeUnit() const;
    bool IsChildFrame() const;
    HWND Window() const { return windows.window; }

    /// The message handler; only `ExtraWindowProc` calls it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- Style ----
    FrameStyles Style() const;
    bool HasStyle(FrameStyles styles) const { return Style().Has(styles); }
    /// Changes the bits of `mask` (within the changeable ones) to those of `bits`, and what follows from them.
    void SetStyleBits(uint32_t mask, uint32_t bits);

    // ---- Pending updates ----
    void RequestUpdate(PendingUpdates updates);
    /// Clears the bits; true when any of them was set.
    bool TakePendingBits(PendingUpdates updates);
    bool IsUpdatePending(PendingUpdates updates) const { return pending_.Has(updates); }
    void ProcessPendingUpdates();
    /// Serves exactly these bits now, and keeps the others pending.
    void ProcessNow(PendingUpdates updates);

    // ---- Layout and panes ----
    void Layout();
    void UpdatePaneVisibility();
    void EnsureFocusedPane();
    void ReturnFocusToCodePane();
    HWND GetFocusedChild() const;
    EditPane CodePane() const { return EditPane(windows.codePane); }
    EditPane Pane(int id) const;
    HWND Child(int id) const;
    void RepaintPanes();
    void PaintIntoDC(HDC dc);
    void SetComboDropHeight(int id, bool force);
    int GetStatusBarHeight() const;

    // ---- Commands ----
    bool IsCommandEnabled(int id) const;
    void EnableCommand(int id, bool on);

    // ---- Modal dialogs and messages ----
    void BeginModal();
    void EndModal();
    int ModalCount() const { return modalCount_; }
    int ShowMessageBox(const wchar_t* text, UINT style, const wchar_t* caption);
    int ShowMessageBoxResource(int stringId, UINT style, const wchar_t* caption);
    void ShowErrorReport(DWORD systemError, const wchar_t* text, const wchar_t* caption);
    /// A string of the string table with "<TITLE>", "<macro>" and "<Macro>" replaced.
    WString LoadString(int id, const wchar_t* fallback = nullptr) const;

    // ---- Fonts ----
    void SetFont(HFONT font, bool redraw, bool owned);

    // ---- Sheets ----
    void UnlinkSheet(Sheet* sheet);
    int CurrentSheetIndex() const;
    /// The sheet at a 1-based position of the list; null when there is none.
    Sheet* SheetAt(int position) const;
    int SheetCount() const;

    // ---- Window procedure helpers (ide/frame/window) ----
    /// A key code is the virtual key with kKeyShift, kKeyCtrl and kKeyAlt; `message` 0 only asks.
    bool ProcessKey(UINT message, uint32_t key);
    bool FindKeyCommand(UINT message, uint32_t key, KeyTable table, bool beep);
    /// The key code of a virtual key with the modifiers now down; also kept as the last key.
    uint32_t RecordModifiers(UINT virtualKey);
    void OnControlCommand(int id, int code);
    void BeginSplitterDrag(int x, int y);
    void TrackSplitter(int y, bool end);
    void DrawSplitterBar();
    bool HitSplitter(POINT screen) const;
    bool CloseAllForExit();
    /// Whether the current sheet's module is loaded or running in the engine.
    bool CurrentSheetHoldsMacro() const;

    // ---- Host messages (ide/frame/host) ----
    /// One of WM_USER+240..+539 that the host sends; false when the number has no handler. The window procedure
    /// serves the frame's own posted work (JMM_UPDATE, JMM_CLOSERETRY, JMM_CHANGED, JMM_SPLITTERDRAG) itself.
    bool OnHostMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void SetReadOnly(bool readOnly);
    void UpdateReadOnlyState(bool readOnly);
    /// The sheet a host message is about (see the preset sheet); null when there is none and no fallback. The preset
    /// serves one request; `keepPreset` leaves it for the next, as a text's length query does for its fetch.
    Sheet* GetTargetSheet(bool fallback, bool keepPreset = false);
    bool SetDesignMode(bool designMode);
    bool IsDesignMode() const;
    /// Takes the frame's callback off the attached code unit, releases it and attaches `unit` (null: none).
    void ReplaceCodeUnit(_CodeUnit* unit);

    // ---- Commands and menus (ide/frame/commands) ----
    /// True when the command ran or the host took it.
    bool RunCommand(int id, bool askHost);
    bool IsCommandChecked(int id) const;
    void UpdateCommandStates();
    void UpdateMenuStates(HMENU menu);
    void FillRecentFileMenu(HMENU menu, bool templateMode);
    void FillSheetMenu(HMENU menu, bool accelerators, bool templateMode);
    void RebuildMenuBar();
    /// Null `point`: at the caret.
    bool ShowContextMenu(const POINT* point, bool askHost);
    /// The status text of a command; id -1 clears the status.
    void ShowCommandMessage(int id, bool beep);
    /// The first line of a command's string, and the tooltip after it.
    WString GetCommandText(int id) const;
    WString GetCommandTip(int id) const;
    void IndentLines(bool indent);
    bool AskHostCommand(int code, bool ask);
    /// The first key bound to a command in the key tables, as the menus show it; 0 when it has none.
    uint32_t GetCommandKey(int id) const;

    // ---- Files and sheets (ide/frame/files) ----
    void SetTitle(const wchar_t* title);
    /// The part of the title that captions message boxes.
    WString GetTitleCaption() const;
    bool QuerySaveSheet(bool canCancel, bool skipHost, Sheet* sheet);
    bool CloseAllSheets(bool canCancel, bool skipHost);
    /// Whether every sheet could be closed without losing text.
    bool CanCloseAllSheets() const;
    Sheet* OpenMacroSheet(const wchar_t* name);
    bool ActivateSheetAt(int position);
    void NewModule(int kind, Sheet* sheet);

    // ---- The debugger, its panes and the host link (ide/frame/debugger) ----
    void Notify(int code);
    void HostNotify(int code);
    void ShowMessage(const wchar_t* text, bool important);
    /// Both hooks off, the host's event object released and its callbacks forgotten.
    void DetachHost();
    /// The IDE's keyboard hook for this frame, on or off.
    void SetKeyboardHook(bool on);
    /// The host's answer to a close request of a top-level frame: true minimizes the frame instead.
    bool AskHostToMinimize();
    void SelectPane(int id, bool focus);
    void RunImmediateLine();
    void RefreshStackPane();
    void RefreshWatchPane();
    void RequestLoadedModules();
    /// A new callback object of this frame, set on the code unit.
    void AttachCallBack();
    void ServeRemoteUpdates(PendingUpdates updates);
    void ClearExecutionLines();
    void OnFindReplace(FINDREPLACEW& request);
    void GoToOrCreateProcedure(const wchar_t* object, const wchar_t* procedure);
    /// What a subclassed EDIT pane does with a message its frame did not take.
    static LRESULT HandleSubclassedPaneMessage(HWND pane, UINT message, WPARAM wParam, LPARAM lParam);

    // ---- Names and lists (ide/frame/symbols) ----
    void ReloadKeywordTables();
    void ForgetBrowseState();
    void CollectImportsLines();
    void RebuildDeclarationTables(bool notifyHost);
    void BuildLocalNames(int mode);
    void RefillObjectList(int mode);
    void RefillProcedureList(int mode);
    void ShowCaretProcedure();
    void MoveReferenceLines();
    void LoadKeywordTables();
    void DropKeywordTables();
    void SetKeywordLanguage(int language);
    void CheckContainerKeywords(bool force);
    bool IsKeyword(const wchar_t* word);
    bool IsKeywordWord(const wchar_t* text, const wchar_t* word);
    bool IsLocalName(const wchar_t* word);
    void SetScanLine(int line);
    void UpdateBrowseContexts();
    void ResetBrowseState(bool allSheets);
    void DropModuleContext();
    void BuildModuleContext();
    BrowseType* CurrentSourceRootType();
    /// A generic name "T(Of A, B)" as the bridge names it: "T`2[[qualified A],[qualified B]]"; others unchanged.
    WString QualifyGenericName(const wchar_t* name, Sheet* sheet);
    /// A type name read in the scope of `scope` (the current sheet's when it is empty).
    BrowseItem LookupSymbol(const BrowseItem& scope, const wchar_t* name, Sheet* sheet);
    BrowseLibrary* FindLibraryByName(const BrowseItem* scope, const wchar_t* name, Sheet* sheet);
    BrowseItem FindGlobalSymbol(const BrowseItem* scope, const wchar_t* name, WString& prototype, BrowseItem& value,
                                Sheet* sheet);
    /// A name declared in the caret's procedure (or Me): its declaration and the type of its value.
    bool FindLocalSymbol(Sheet& sheet, const wchar_t* name, WString& prototype, BrowseItem& value);
    bool FindEngineGlobal(BrowseItem& item, const wchar_t* name, WString& prototype, BrowseItem& value);
    bool FindNetGlobal(BrowseItem& item, const wchar_t* name, WString& prototype, BrowseItem& value, bool anyMacro);
    bool ResolveDottedName(BrowseItem& owner, WString& prototype, BrowseItem& value, const wchar_t* expression);
    WString GetWithObjectText();
    BrowseLibrary* FindLibraryByGuid(REFGUID guid);
    BrowseType* FindTypeByIid(REFGUID iid);
    bool ShowSymbolHelp(const wchar_t* name);
    void MapResultType(const BrowseItem& owner, WString& prototype, BrowseItem& result);
    bool ShowTypeLibHelp(ITypeLib* library, const wchar_t* helpFile, DWORD helpContext);
    void AddNetNames(WStringBuilder& builder, long flags, const wchar_t* prefix, bool anyMacro, Sheet* sheet);
    WString ExpandImportAlias(const wchar_t* name);
    void AppendImportAliases(WStringBuilder& builder);
    void AppendGlobalNames(WStringBuilder& builder);
    void AppendTypeNames(WStringBuilder& builder, int mode);
    void AppendBuiltinTypeNames(WStringBuilder& builder);
    void AppendExitTargets(WStringBuilder& builder);
    WString GetObjectComboText(int index);
    WString GetProcedureComboText(int index);
    int AddObjectName(const wchar_t* text);
    int AddProcedureName(const wchar_t* text, int data);
    void SelectObjectText(const wchar_t* text, bool reset);
    void SelectProcedureText(const wchar_t* text, bool reset);
    void SyncListsToCaret(bool force);
    bool IsMacroActive();
    IDispatch* EvaluateBrowseObject(const wchar_t* text);
    void BrowseObjectCommand();
    /// Makes the current sheet's source context again from its last scan; call before a search, never inside one.
    void RefreshSourceContext();
    /// Frees the keyword tables the frame owns and its browse contexts (at destruction).
    void ReleaseSymbols();

    // ---- What the sheets ask (SheetHost) ----
    _CodeUnit* CodeUnit() const override { return codeUnit_.Get(); }
    bool IsRemote() const override { return debugger.remote; }
    bool IsReadingRemoteText() const override { return !debugger.remoteReadText.IsEmpty(); }
    bool IsReadOnly() const override;
    bool IsPrettyListing() const override { return settings.prettyListing; }
    int TabWidth() const override { return settings.tabWidth; }
    bool TabAsSpaces() const override { return settings.tabAsSpaces; }
    void RequestUpdate(std::uint32_t bits) override { RequestUpdate(PendingUpdates::FromBits(bits)); }
    void SendDebugCommand(const wchar_t* word, const wchar_t* name, int id, int first, int second) override;
    bool IsMacroSheet(Sheet& sheet) override;
    bool ToggleEngineBreakpoint(Sheet& sheet, int line) override;
    Sheet* CurrentSheet() const override { return sheets.current; }
    Sheet* FirstSheet() const override { return sheets.first; }
    Sheet* FindSheet(const wchar_t* name) const override;
    WString MapMacroName(const wchar_t* name, const wchar_t* relativeTo) override;
    void OnSheetUnlinked(Sheet& sheet) override;
    void ActivateSheet(Sheet& sheet) override;
    void FocusSheet(Sheet& sheet) override;
    bool OpenUsedModule(const wchar_t* name) override;
    WString ReadUsedModule(const wchar_t* name) override;
    void DropEngineTables(Sheet& sheet) override;
    void RebuildDeclaredNames() override;
    void OnSheetLanguage(Sheet& sheet, int language) override;
    const IdentTable* KeywordTable(int index) const override;
    WString GetModuleKindText(int kind, bool localized) override;
    const wchar_t* ObjectKindName() const override { return texts.objectKindName.Text(); }
    WString GetSheetCaption(Sheet& sheet) override;
    void ShowMessage(UINT stringId) override;
    void ShowErrorAtLine(Sheet& sheet, UINT stringId, int fileLine) override;
    void ShowHelpTopic(const wchar_t* helpFile, long topic) override;
    COLORREF Color(int slot) const override;

    // ---- State, by topic ----
    FrameWindows windows;
    FrameSheets sheets;
    FrameLook look;
    FrameLayout layout;
    FrameFocus focus;
    FrameSettings settings;
    FrameTexts texts;
    FrameSymbols symbols;
    FrameDebugger debugger;
    FrameHost host;
    FramePrinting printing;
    FindState* findState = nullptr;
    ErrorOverride* errorOverride = nullptr;

    // ---- Kept by the window procedure ----
    /// Counts the handlers of this frame that are running, so that a frame destroyed inside one is freed only
    /// when the outermost returns.
    int entered = 0;
    bool destroyed = false;

private:
    explicit EditorFrame(HWND window);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnInputFromChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void OnListCommand(int id, int code);
    void GoToChosenProcedure();
    LRESULT OnClose(WPARAM force);
    void RetryClose(WPARAM force);
    void OnDestroy();
    bool HostForbidsMessageBoxes() const;
    void ReportFailedShutdown();
    void OnFirstPaint();
    void MakeTooltips();
    void OnDropFiles(HDROP drop);
    LRESULT OnCommandMessage(int id, LPARAM request);
    LRESULT OnTextMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    void OnCancelMode();
    bool SplitterDragging() const;
    void EndSplitterDrag();
    void OfferToEndExecution();
    bool CreateChildren();
    void ServeUpdate(PendingUpdate update);
    void ShowLineIndicator();
    void CreateInterfaceFonts(const wchar_t* fontText, BYTE charSet);
    void ApplyStyleBits(uint32_t mask, uint32_t bits, bool creating);
    void DestroySheet(Sheet* sheet);
    HLOCAL MakeTextHandle();
    void PaintChildInto(HDC dc, HWND child);

    FrameControlHost controlHost_{*this};
    ToolbarSpec toolbarSpec_;
    ComPtr<_CodeUnit> codeUnit_;
    PendingUpdates pending_;
    std::array<uint32_t, 4> commandBits_{~0u, ~0u, ~0u, ~0u}; // commands 300..427
    int modalCount_ = 0;
};

} // namespace kvb::ide
