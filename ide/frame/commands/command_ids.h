// The editor's commands, listed once. Each command has an id, the text of its menu item, the key text shown after it,
// the code by which a host knows it, and its status-bar text (the first line) with its tooltip (after a line feed).
// The command table, the menus, the accelerator table and the string table are all made from this list; the resource
// script reads it too, so everything past the list is hidden from the resource compiler.
//
// An entry is   KVB_CMD_<Name>  id, menu text, key text, host code, status text
//   - the key text starts with a tab, or is empty for a command without a key;
//   - the host code is -1 for a command that the host is never asked about;
//   - an empty status text means the command has no string.
#pragma once

// clang-format off
#define KVB_CMD_New             300, "&New",             "\tCtrl+N",     0, "Create a new <macro>\nNew"
#define KVB_CMD_CodeModule      301, "Code &Module",     "",            47, "Create a new code module\nNew code module"
#define KVB_CMD_ObjectModule    302, "&Object Module",   "",            48, "Create a new object module\nNew object module"
#define KVB_CMD_ClassModule     303, "&Class Module",    "",            49, "Create a new class module\nNew class module"
#define KVB_CMD_Open            304, "&Open...",         "\tCtrl+O",     1, "Open a <macro>/module file\nOpen"
#define KVB_CMD_Close           305, "&Close",           "",            33, "Close the current sheet\nClose"
#define KVB_CMD_Save            306, "&Save",            "\tCtrl+S",     2, "Save the current <macro>/module\nSave"
#define KVB_CMD_SaveAs          307, "Save &As...",      "",             3, "Save the current <macro>/module under a new name\nSave as"
#define KVB_CMD_SaveAll         308, "Save Al&l",        "",            34, "Save every changed sheet\nSave all"
#define KVB_CMD_Print           309, "&Print",           "\tCtrl+P",     4, "Print the current <macro>/module\nPrint"
#define KVB_CMD_PrintSetup      310, "P&rint Setup...",  "",             5, "Choose the printer and its settings\nPrint setup"
#define KVB_CMD_Recent1         311, "",                 "",            77, "Open this recently used file again\nRecent file"
#define KVB_CMD_Recent2         312, "",                 "",            78, "Open this recently used file again\nRecent file"
#define KVB_CMD_Recent3         313, "",                 "",            79, "Open this recently used file again\nRecent file"
#define KVB_CMD_Recent4         314, "",                 "",            80, "Open this recently used file again\nRecent file"
#define KVB_CMD_Recent5         315, "",                 "",            81, "Open this recently used file again\nRecent file"
#define KVB_CMD_Recent6         316, "",                 "",            82, "Open this recently used file again\nRecent file"
#define KVB_CMD_Recent7         317, "",                 "",            83, "Open this recently used file again\nRecent file"
#define KVB_CMD_Recent8         318, "",                 "",            84, "Open this recently used file again\nRecent file"
#define KVB_CMD_Recent9         319, "",                 "",            85, "Open this recently used file again\nRecent file"
#define KVB_CMD_Exit            320, "E&xit",            "",            89, "Close <TITLE>\nExit"
#define KVB_CMD_Undo            321, "&Undo",            "\tCtrl+Z",    22, "Undo the last change\nUndo"
#define KVB_CMD_Redo            322, "&Redo",            "\tCtrl+Y",    63, "Redo the last change that was undone\nRedo"
#define KVB_CMD_Cut             323, "Cu&t",             "\tCtrl+X",    23, "Move the selection to the clipboard\nCut"
#define KVB_CMD_Copy            324, "&Copy",            "\tCtrl+C",    24, "Copy the selection to the clipboard\nCopy"
#define KVB_CMD_Paste           325, "&Paste",           "\tCtrl+V",    25, "Insert the clipboard's text\nPaste"
#define KVB_CMD_Delete          326, "De&lete",          "\tDel",       30, "Delete the selection\nDelete"
#define KVB_CMD_CutLine         327, "",                 "",            -1, ""
#define KVB_CMD_SelectAll       328, "&Select All",      "",            31, "Select the whole text\nSelect all"
#define KVB_CMD_Indent          329, "&Indent",          "\tTab",       51, "Indent the selected lines\nIndent"
#define KVB_CMD_Outdent         330, "&Outdent",         "\tShift+Tab", 52, "Outdent the selected lines\nOutdent"
#define KVB_CMD_TabAsSpaces     331, "Ta&b As Spaces",   "",            65, "Type blanks instead of tabs\nTab as spaces"
#define KVB_CMD_Find            332, "&Find...",         "\tCtrl+F",    26, "Find a text\nFind"
#define KVB_CMD_Replace         333, "R&eplace...",      "\tCtrl+R",    27, "Find a text and replace it\nReplace"
#define KVB_CMD_Again           334, "&Again",           "\tF3",        28, "Repeat the last find or replace\nAgain"
#define KVB_CMD_CompleteWord    335, "Complete &Word",   "\tCtrl+Space",75, "List the names that complete the word at the caret"
#define KVB_CMD_ParameterInfo   336, "Para&meter Info",  "\tCtrl+I",    76, "Show the parameters of the call at the caret"
#define KVB_CMD_UserDialog      337, "User&Dialog...",   "",            32, "Edit the UserDialog at the caret\nEdit UserDialog"
#define KVB_CMD_References      338, "Refere&nces...",   "",            64, "Choose the references of the <macro>/module\nReferences"
#define KVB_CMD_Properties      339, "Pr&operties",      "",            50, "Edit the properties of the module\nModule properties"
#define KVB_CMD_MacroPane       340, "&Macro",           "\tCtrl+A",    54, "Move to the code\nCode"
#define KVB_CMD_Immediate       341, "&Immediate",       "\tCtrl+E",    55, "Show the Immediate pane\nImmediate"
#define KVB_CMD_Watch           342, "&Watch",           "\tCtrl+W",    56, "Show the Watch pane\nWatch"
#define KVB_CMD_Stack           343, "&Stack",           "\tCtrl+T",    57, "Show the Stack pane\nStack"
#define KVB_CMD_Loaded          344, "&Loaded",          "\tCtrl+L",    58, "Show the Loaded pane\nLoaded"
#define KVB_CMD_Toolbar         345, "&Toolbar",         "",            59, "Show or hide the toolbar\nToolbar"
#define KVB_CMD_StatusBar       346, "Status &Bar",      "",            60, "Show or hide the status bar\nStatus bar"
#define KVB_CMD_EditButtons     347, "&Edit Buttons",    "",            61, "Show or hide the edit buttons of the toolbar\nEdit buttons"
#define KVB_CMD_AlwaysSplit     348, "&Always Split",    "",            62, "Keep the panes shown while no <macro> runs\nAlways split"
#define KVB_CMD_Font            349, "&Font...",         "",            29, "Choose the font of the code\nFont"
#define KVB_CMD_TabWidth1       350, "&1",               "",            66, "Tabs stop every character\nTab width 1"
#define KVB_CMD_TabWidth2       351, "&2",               "",            67, "Tabs stop every 2 characters\nTab width 2"
#define KVB_CMD_TabWidth3       352, "&3",               "",            68, "Tabs stop every 3 characters\nTab width 3"
#define KVB_CMD_TabWidth4       353, "&4",               "",            69, "Tabs stop every 4 characters\nTab width 4"
#define KVB_CMD_TabWidth5       354, "&5",               "",            70, "Tabs stop every 5 characters\nTab width 5"
#define KVB_CMD_TabWidth6       355, "&6",               "",            71, "Tabs stop every 6 characters\nTab width 6"
#define KVB_CMD_TabWidth7       356, "&7",               "",            72, "Tabs stop every 7 characters\nTab width 7"
#define KVB_CMD_TabWidth8       357, "&8",               "",            73, "Tabs stop every 8 characters\nTab width 8"
#define KVB_CMD_ListsNeither    358, "&Neither",         "",            -1, "Show neither the object nor the procedure list\nNo lists"
#define KVB_CMD_ListsProcOnly   359, "&Proc Only",       "",            -1, "Show the procedure list only\nProcedure list"
#define KVB_CMD_ListsBoth       360, "&Both",            "",            -1, "Show the object and the procedure list\nBoth lists"
#define KVB_CMD_Run             361, "&Run",             "\tF5",         6, "Run or resume the <macro>\nRun"
#define KVB_CMD_Pause           362, "&Pause",           "\tEsc",        7, "Pause the running <macro>\nPause"
#define KVB_CMD_End             363, "&End",             "",             8, "End the current <macro>/module (can't resume)\nEnd"
#define KVB_CMD_DesignMode      364, "&Design Mode",     "",            74, "Switch design mode on or off\nDesign mode"
#define KVB_CMD_StepInto        365, "Step &Into",       "\tF8",         9, "Run the next statement, stepping into calls\nStep into"
#define KVB_CMD_StepOver        366, "Step &Over",       "\tShift+F8",  10, "Run the next statement, stepping over calls\nStep over"
#define KVB_CMD_StepOut         367, "Step O&ut",        "\tCtrl+F8",   35, "Run to the end of the current procedure\nStep out"
#define KVB_CMD_StepToCursor    368, "Step &to Cursor",  "\tF7",        11, "Run to the line of the caret\nStep to cursor"
#define KVB_CMD_ToggleBreak     369, "Toggle &Break",    "\tF9",        12, "Set or clear a breakpoint on the line of the caret\nToggle breakpoint"
#define KVB_CMD_ClearAllBreaks  370, "&Clear All Breaks","\tShift+Ctrl+F9",53, "Clear every breakpoint\nClear all breakpoints"
#define KVB_CMD_QuickWatch      371, "&Quick Watch",     "\tShift+F9",  13, "Show the value of the expression at the caret\nQuick watch"
#define KVB_CMD_AddWatch        372, "&Add Watch",       "\tCtrl+F9",   14, "Watch the expression at the caret\nAdd watch"
#define KVB_CMD_Browse          373, "Br&owse",          "",            15, "Browse the objects and their members\nBrowse"
#define KVB_CMD_SetNext         374, "Set Ne&xt Statement","",          16, "Continue from the line of the caret\nSet next statement"
#define KVB_CMD_ShowNext        375, "Sho&w Next Statement","",         17, "Show the statement that runs next\nShow next statement"
#define KVB_CMD_OpenUses        376, "&Open Uses",       "",            36, "Open the modules named by the '#Uses lines\nOpen uses"
#define KVB_CMD_CloseAll        377, "Close &All",       "",            37, "Close every sheet\nClose all"
#define KVB_CMD_Sheet1          378, "",                 "",            38, "Make this sheet the current one\nSheet"
#define KVB_CMD_Sheet2          379, "",                 "",            39, "Make this sheet the current one\nSheet"
#define KVB_CMD_Sheet3          380, "",                 "",            40, "Make this sheet the current one\nSheet"
#define KVB_CMD_Sheet4          381, "",                 "",            41, "Make this sheet the current one\nSheet"
#define KVB_CMD_Sheet5          382, "",                 "",            42, "Make this sheet the current one\nSheet"
#define KVB_CMD_Sheet6          383, "",                 "",            43, "Make this sheet the current one\nSheet"
#define KVB_CMD_Sheet7          384, "",                 "",            44, "Make this sheet the current one\nSheet"
#define KVB_CMD_Sheet8          385, "",                 "",            45, "Make this sheet the current one\nSheet"
#define KVB_CMD_Sheet9          386, "",                 "",            46, "Make this sheet the current one\nSheet"
#define KVB_CMD_EditorHelp      387, "&Editor Help",     "",            18, "Help on the editor\nEditor help"
#define KVB_CMD_LanguageHelp    388, "&Language Help",   "\tShift+F1",  19, "Help on the language\nLanguage help"
#define KVB_CMD_TopicSearch     389, "&Topic Search",    "\tF1",        20, "Help on the word at the caret\nTopic search"
#define KVB_CMD_About           390, "&About",           "",            21, "Show the version and the copyright\nAbout"
#define KVB_CMD_HelpContents    391, "",                 "",            86, ""
#define KVB_CMD_HelpIndex       392, "",                 "",            87, ""
#define KVB_CMD_Help            393, "",                 "",            88, "Help"
#define KVB_CMD_Project         394, "&Project",         "",            90, ""
#define KVB_CMD_ViewProperties  395, "P&roperties",      "",            91, ""
#define KVB_CMD_MoreSheets      396, "&More...",         "",            92, ""

// Every row of the command table, in id order: 300 + the position.
#define KVB_COMMANDS(X) \
    X(New) X(CodeModule) X(ObjectModule) X(ClassModule) X(Open) X(Close) X(Save) X(SaveAs) X(SaveAll) X(Print) \
    X(PrintSetup) X(Recent1) X(Recent2) X(Recent3) X(Recent4) X(Recent5) X(Recent6) X(Recent7) X(Recent8) \
    X(Recent9) X(Exit) X(Undo) X(Redo) X(Cut) X(Copy) X(Paste) X(Delete) X(CutLine) X(SelectAll) X(Indent) \
    X(Outdent) X(TabAsSpaces) X(Find) X(Replace) X(Again) X(CompleteWord) X(ParameterInfo) X(UserDialog) \
    X(References) X(Properties) X(MacroPane) X(Immediate) X(Watch) X(Stack) X(Loaded) X(Toolbar) X(StatusBar) \
    X(EditButtons) X(AlwaysSplit) X(Font) X(TabWidth1) X(TabWidth2) X(TabWidth3) X(TabWidth4) X(TabWidth5) \
    X(TabWidth6) X(TabWidth7) X(TabWidth8) X(ListsNeither) X(ListsProcOnly) X(ListsBoth) X(Run) X(Pause) X(End) \
    X(DesignMode) X(StepInto) X(StepOver) X(StepOut) X(StepToCursor) X(ToggleBreak) X(ClearAllBreaks) \
    X(QuickWatch) X(AddWatch) X(Browse) X(SetNext) X(ShowNext) X(OpenUses) X(CloseAll) X(Sheet1) X(Sheet2) \
    X(Sheet3) X(Sheet4) X(Sheet5) X(Sheet6) X(Sheet7) X(Sheet8) X(Sheet9) X(EditorHelp) X(LanguageHelp) \
    X(TopicSearch) X(About) X(HelpContents) X(HelpIndex) X(Help) X(Project) X(ViewProperties) X(MoreSheets)

// The four actions outside the table, with their strings.
#define KVB_ACTION_InsertUses   296, "", "", 0x7FF7, "Insert a '#Uses line for a module file\nInsert uses"
#define KVB_ACTION_ContextMenu  297, "", "", 0x7FFC, "Show the menu of commands\nMenu"
#define KVB_ACTION_DataTip      298, "", "", 0x7FF9, "Show the value under the caret\nData tip"
#define KVB_ACTION_NewModule    299, "", "", 0x7FFE, "Create a new <macro>\nNew"
#define KVB_ACTIONS(X) X(InsertUses) X(ContextMenu) X(DataTip) X(NewModule)

// Accelerator table 98, for hosts that translate keys for the editor:  X(virtual key, modifiers, command). Letters
// and digits are written as their key codes, which the resource compiler reads.
#define KVB_ACCELERATORS(X) \
    X(0x31, KVB_CTRL, Sheet1) X(0x32, KVB_CTRL, Sheet2) X(0x33, KVB_CTRL, Sheet3) X(0x34, KVB_CTRL, Sheet4) \
    X(0x35, KVB_CTRL, Sheet5) X(0x36, KVB_CTRL, Sheet6) X(0x37, KVB_CTRL, Sheet7) X(0x38, KVB_CTRL, Sheet8) \
    X(0x39, KVB_CTRL, Sheet9) X(0x41, KVB_CTRL, MacroPane) X(0x43, KVB_CTRL, Copy) X(0x45, KVB_CTRL, Immediate) \
    X(0x46, KVB_CTRL, Find) X(0x49, KVB_CTRL, ParameterInfo) X(0x4C, KVB_CTRL, Loaded) X(0x52, KVB_CTRL, Replace) \
    X(0x54, KVB_CTRL, Stack) X(0x56, KVB_CTRL, Paste) X(0x57, KVB_CTRL, Watch) X(0x58, KVB_CTRL, Cut) \
    X(0x59, KVB_CTRL, Redo) X(0x5A, KVB_CTRL, Undo) X(VK_F3, KVB_PLAIN, Again) X(VK_F5, KVB_PLAIN, Run) \
    X(VK_ESCAPE, KVB_PLAIN, Pause) X(VK_F8, KVB_PLAIN, StepInto) X(VK_F8, KVB_SHIFT, StepOver) \
    X(VK_F8, KVB_CTRL, StepOut) X(VK_F7, KVB_PLAIN, StepToCursor) X(VK_F9, KVB_PLAIN, ToggleBreak) \
    X(VK_F9, KVB_SHIFT_CTRL, ClearAllBreaks) X(VK_F9, KVB_SHIFT, QuickWatch) X(VK_F9, KVB_CTRL, AddWatch) \
    X(VK_SPACE, KVB_CTRL, CompleteWord)
#ifdef RC_INVOKED
#define KVB_PLAIN
#define KVB_SHIFT , SHIFT
#define KVB_CTRL , CONTROL
#define KVB_SHIFT_CTRL , SHIFT, CONTROL
#else
#define KVB_PLAIN 0
#define KVB_SHIFT 1
#define KVB_CTRL 2
#define KVB_SHIFT_CTRL 3
#endif
// clang-format on

// Field access, usable in the resource script as well.
#define KVB_CMD_ID(entry) KVB_CMD_FIELD0(entry)
#define KVB_CMD_FIELD0(...) KVB_CMD_FIELD0_(__VA_ARGS__)
#define KVB_CMD_FIELD0_(id, text, keys, code, status) id

#ifndef RC_INVOKED

#include <cstdint>

namespace kvb::ide {

/// The id of every command, by name: `CommandId::Undo` is 321.
enum class CommandId : int {
#define KVB_ENUM_ENTRY(name) name = KVB_CMD_ID(KVB_CMD_##name),
#define KVB_ENUM_ACTION(name) name = KVB_CMD_ID(KVB_ACTION_##name),
    KVB_COMMANDS(KVB_ENUM_ENTRY) KVB_ACTIONS(KVB_ENUM_ACTION)
#undef KVB_ENUM_ACTION
#undef KVB_ENUM_ENTRY
};

constexpr int kFirstCommand = 300; ///< the first row of the command table
constexpr int kLastRunnable = 393; ///< rows after this one are never run
constexpr int kLastCommand = 396;  ///< the last row of the command table
constexpr int kCommandCount = kLastCommand - kFirstCommand + 1;
constexpr int kLastCommandBit = 427; ///< the enabled bits cover 300..427
constexpr int kHostCodeCount = 93;   ///< host codes 0..92 name commands of the table
constexpr int kNoHostCode = -1;

/// Host codes of actions outside the table.
enum class HostAction : int {
    GoToProcedure = 0x7FF6,
    InsertUses = 0x7FF7,
    DataTip = 0x7FF9,
    ActivateHost = 0x7FFB,
    ContextMenuAtCaret = 0x7FFC,
    ShowError = 0x7FFD,
    NewModuleMenu = 0x7FFE,
    ContextMenuAtPoint = 0x7FFF,
};

/// One row of the list, as the program sees it.
struct CommandInfo {
    int id;
    const wchar_t* menuText; ///< the item text without the key text
    const wchar_t* keyText;  ///< the key text after a tab, or empty
    int hostCode;            ///< kNoHostCode when the host is never asked
    const wchar_t* status;   ///< status text, line feed, tooltip; the string resource of the id holds the same
};

/// The rows of the command table in id order; `CommandRows()[id - kFirstCommand]` is the row of that id.
const CommandInfo* CommandRows();

/// The row of an id of the table, or null.
const CommandInfo* FindCommand(int id);

/// The host code of a command id, or kNoHostCode.
int HostCodeOfCommand(int id);

/// The command id that a host code 0..92 names, or -1.
int CommandOfHostCode(int code);

/// One entry of accelerator table 98.
struct AcceleratorInfo {
    std::uint16_t virtualKey;
    std::uint16_t modifiers; ///< KVB_SHIFT, KVB_CTRL or both
    int command;
};
const AcceleratorInfo* Accelerators(int* count);

constexpr int CommandIdValue(CommandId id) { return static_cast<int>(id); }

} // namespace kvb::ide

#endif // RC_INVOKED
