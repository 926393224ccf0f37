// The command list as data: rows by id, host codes both ways, accelerator table 98 and the frame's key tables.
#include <windows.h>

#include "ide/frame/commands/command_ids.h"
#include "ide/frame/commands/key_tables.h"

#include <korvane/editor.h>

#include <array>

namespace kvb::ide {
namespace {

#define KVB_ROW(name) KVB_ROW_(KVB_CMD_##name)
#define KVB_ROW_(...) KVB_ROW_OF(__VA_ARGS__)
#define KVB_ROW_OF(id, text, keys, code, status) CommandInfo{id, L"" text, L"" keys, code, L"" status},
constexpr CommandInfo kRows[] = {KVB_COMMANDS(KVB_ROW)};
#undef KVB_ROW_OF
#undef KVB_ROW_
#undef KVB_ROW

static_assert(std::size(kRows) == kCommandCount, "every id from the first command to the last has a row");

constexpr bool RowsFollowTheirIds()
{
    for (int i = 0; i < kCommandCount; ++i)
        if (kRows[i].id != kFirstCommand + i) return false;
    return true;
}
static_assert(RowsFollowTheirIds(), "the rows are listed in id order without gaps");

constexpr std::array<int, kHostCodeCount> InvertHostCodes()
{
    std::array<int, kHostCodeCount> ids{};
    for (int& id : ids) id = -1;
    for (const CommandInfo& row : kRows)
        if (row.hostCode != kNoHostCode) ids[row.hostCode] = row.id;
    return ids;
}
constexpr std::array<int, kHostCodeCount> kIdOfHostCode = InvertHostCodes();

constexpr bool HostCodesAreOneToOne()
{
    int used = 0;
    for (const CommandInfo& row : kRows) {
        if (row.hostCode == kNoHostCode) continue;
        if (row.hostCode < 0 || row.hostCode >= kHostCodeCount || kIdOfHostCode[row.hostCode] != row.id) return false;
        ++used;
    }
    return used == kHostCodeCount;
}
static_assert(HostCodesAreOneToOne(), "each host code 0..92 names exactly one command");

// The host codes that hosts compile against are those of the list.
constexpr bool PublicCodesMatch()
{
    struct Pair {
        int code;
        CommandId id;
    };
    constexpr Pair pairs[] = {
        {JM_CMD_NEW, CommandId::New},
        {JM_CMD_OPEN, CommandId::Open},
        {JM_CMD_SAVE, CommandId::Save},
        {JM_CMD_SAVEAS, CommandId::SaveAs},
        {JM_CMD_PRINT, CommandId::Print},
        {JM_CMD_PRINTSETUP, CommandId::PrintSetup},
        {JM_CMD_RUN, CommandId::Run},
        {JM_CMD_PAUSE, CommandId::Pause},
        {JM_CMD_END, CommandId::End},
        {JM_CMD_STEPINTO, CommandId::StepInto},
        {JM_CMD_STEPOVER, CommandId::StepOver},
        {JM_CMD_STEPTOCURSOR, CommandId::StepToCursor},
        {JM_CMD_TOGGLEBREAK, CommandId::ToggleBreak},
        {JM_CMD_QUICKWATCH, CommandId::QuickWatch},
        {JM_CMD_ADDWATCH, CommandId::AddWatch},
        {JM_CMD_BROWSE, CommandId::Browse},
        {JM_CMD_SETNEXTSTATEMENT, CommandId::SetNext},
        {JM_CMD_SHOWNEXTSTATEMENT, CommandId::ShowNext},
        {JM_CMD_EDITORHELP, CommandId::EditorHelp},
        {JM_CMD_LANGUAGEHELP, CommandId::LanguageHelp},
        {JM_CMD_TOPICSEARCH, CommandId::TopicSearch},
        {JM_CMD_ABOUT, CommandId::About},
        {JM_CMD_UNDO, CommandId::Undo},
        {JM_CMD_CUT, CommandId::Cut},
        {JM_CMD_COPY, CommandId::Copy},
        {JM_CMD_PASTE, CommandId::Paste},
        {JM_CMD_FIND, CommandId::Find},
        {JM_CMD_REPLACE, CommandId::Replace},
        {JM_CMD_FINDAGAIN, CommandId::Again},
        {JM_CMD_FONT, CommandId::Font},
        {JM_CMD_DELETE, CommandId::Delete},
        {JM_CMD_SELECTALL, CommandId::SelectAll},
        {JM_CMD_USERDIALOG, CommandId::UserDialog},
        {JM_CMD_CLOSE, CommandId::Close},
        {JM_CMD_SAVEALL, CommandId::SaveAll},
        {JM_CMD_STEPOUT, CommandId::StepOut},
        {JM_CMD_OPENUSES, CommandId::OpenUses},
        {JM_CMD_CLOSEALL, CommandId::CloseAll},
        {JM_CMD_SHEET1, CommandId::Sheet1},
        {JM_CMD_NEWCODEMODULE, CommandId::CodeModule},
        {JM_CMD_NEWOBJECTMODULE, CommandId::ObjectModule},
        {JM_CMD_NEWCLASSMODULE, CommandId::ClassModule},
        {JM_CMD_PROPERTIES, CommandId::Properties},
        {JM_CMD_INDENT, CommandId::Indent},
        {JM_CMD_OUTDENT, CommandId::Outdent},
        {JM_CMD_CLEARALLBREAKS, CommandId::ClearAllBreaks},
        {JM_CMD_MACROPANE, CommandId::MacroPane},
        {JM_CMD_IMMEDIATEPANE, CommandId::Immediate},
        {JM_CMD_WATCHPANE, CommandId::Watch},
        {JM_CMD_STACKPANE, CommandId::Stack},
        {JM_CMD_LOADEDPANE, CommandId::Loaded},
        {JM_CMD_TOOLBAR, CommandId::Toolbar},
        {JM_CMD_STATUSBAR, CommandId::StatusBar},
        {JM_CMD_EDITBUTTONS, CommandId::EditButtons},
        {JM_CMD_ALWAYSSPLIT, CommandId::AlwaysSplit},
        {JM_CMD_REDO, CommandId::Redo},
        {JM_CMD_REFERENCES, CommandId::References},
        {JM_CMD_TABASSPACES, CommandId::TabAsSpaces},
        {JM_CMD_TABWIDTH1, CommandId::TabWidth1},
        {JM_CMD_DESIGNMODE, CommandId::DesignMode},
        {JM_CMD_COMPLETEWORD, CommandId::CompleteWord},
        {JM_CMD_PARAMETERINFO, CommandId::ParameterInfo},
        {JM_CMD_RECENTFILE1, CommandId::Recent1},
        {JM_CMD_HELPCONTENTS, CommandId::HelpContents},
        {JM_CMD_HELPINDEX, CommandId::HelpIndex},
        {JM_CMD_HELP, CommandId::Help},
        {JM_CMD_EXIT, CommandId::Exit},
        {JM_CMD_PROJECT, CommandId::Project},
        {JM_CMD_VIEWPROPERTIES, CommandId::ViewProperties},
        {JM_CMD_MORESHEETS, CommandId::MoreSheets},
    };
    for (const Pair& pair : pairs)
        if (kIdOfHostCode[pair.code] != static_cast<int>(pair.id)) return false;
    return JM_CMD_COUNT == kHostCodeCount;
}
static_assert(PublicCodesMatch(), "the public header's command codes follow the command list");
static_assert(JM_CMD_GOTOPROCEDURE == static_cast<int>(HostAction::GoToProcedure) &&
                  JM_CMD_INSERTUSES == static_cast<int>(HostAction::InsertUses) &&
                  JM_CMD_DATATIP == static_cast<int>(HostAction::DataTip) &&
                  JM_CMD_ACTIVATE == static_cast<int>(HostAction::ActivateHost) &&
                  JM_CMD_CONTEXTMENU == static_cast<int>(HostAction::ContextMenuAtCaret) &&
                  JM_CMD_SHOWERROR == static_cast<int>(HostAction::ShowError) &&
                  JM_CMD_NEWMODULEMENU == static_cast<int>(HostAction::NewModuleMenu) &&
                  JM_CMD_CONTEXTMENUATPOINT == static_cast<int>(HostAction::ContextMenuAtPoint),
              "the public header's codes of the extra actions are the list's");

#define KVB_ACCELERATOR_ROW(key, modifiers, name) AcceleratorInfo{key, modifiers, KVB_CMD_ID(KVB_CMD_##name)},
constexpr AcceleratorInfo kAccelerators[] = {KVB_ACCELERATORS(KVB_ACCELERATOR_ROW)};
#undef KVB_ACCELERATOR_ROW

constexpr std::uint16_t Ctrl(int key) { return static_cast<std::uint16_t>(key | kKeyCtrl); }
constexpr std::uint16_t Shift(int key) { return static_cast<std::uint16_t>(key | kKeyShift); }
constexpr std::uint16_t Alt(int key) { return static_cast<std::uint16_t>(key | kKeyAlt); }
constexpr std::uint16_t Id(CommandId id) { return static_cast<std::uint16_t>(id); }

constexpr KeyBinding kEditKeys[] = {
    {Id(CommandId::Undo), Alt(VK_BACK)},
    {Id(CommandId::Undo), Ctrl('Z')},
    {Id(CommandId::Redo), Ctrl('Y')},
    {Id(CommandId::Cut), Ctrl(VK_DELETE)},
    {Id(CommandId::Cut), Ctrl('X')},
    {Id(CommandId::Copy), Ctrl(VK_INSERT)},
    {Id(CommandId::Copy), Ctrl('C')},
    {Id(CommandId::Copy), Ctrl(VK_CANCEL)},
    {Id(CommandId::Paste), Shift(VK_INSERT)},
    {Id(CommandId::Paste), Ctrl('V')},
    {Id(CommandId::CutLine), Shift(Ctrl('Y'))},
    {Id(CommandId::CompleteWord), Ctrl(VK_SPACE)},
    {Id(CommandId::ParameterInfo), Ctrl('I')},
    {0, 0},
};
constexpr KeyBinding kFileKeys[] = {
    {Id(CommandId::New), Ctrl('N')},
    {Id(CommandId::Open), Ctrl('O')},
    {Id(CommandId::Save), Ctrl('S')},
    {Id(CommandId::Print), Ctrl('P')},
    {0, 0},
};
constexpr KeyBinding kFrameKeys[] = {
    {Id(CommandId::Find), Ctrl('F')},
    {Id(CommandId::Replace), Ctrl('R')},
    {Id(CommandId::Again), VK_F3},
    {Id(CommandId::MacroPane), Ctrl('A')},
    {Id(CommandId::Immediate), Ctrl('E')},
    {Id(CommandId::Watch), Ctrl('W')},
    {Id(CommandId::Stack), Ctrl('T')},
    {Id(CommandId::Loaded), Ctrl('L')},
    {Id(CommandId::Run), VK_F5},
    {Id(CommandId::StepInto), VK_F8},
    {Id(CommandId::StepOver), Shift(VK_F8)},
    {Id(CommandId::StepOut), Ctrl(VK_F8)},
    {Id(CommandId::StepToCursor), VK_F7},
    {Id(CommandId::ToggleBreak), VK_F9},
    {Id(CommandId::ClearAllBreaks), Shift(Ctrl(VK_F9))},
    {Id(CommandId::QuickWatch), Shift(VK_F9)},
    {Id(CommandId::AddWatch), Ctrl(VK_F9)},
    {Id(CommandId::Sheet1), Ctrl('1')},
    {Id(CommandId::Sheet2), Ctrl('2')},
    {Id(CommandId::Sheet3), Ctrl('3')},
    {Id(CommandId::Sheet4), Ctrl('4')},
    {Id(CommandId::Sheet5), Ctrl('5')},
    {Id(CommandId::Sheet6), Ctrl('6')},
    {Id(CommandId::Sheet7), Ctrl('7')},
    {Id(CommandId::Sheet8), Ctrl('8')},
    {Id(CommandId::Sheet9), Ctrl('9')},
    {0, 0},
};
constexpr KeyBinding kRunKeys[] = {{Id(CommandId::Pause), VK_ESCAPE}, {0, 0}};

} // namespace

const CommandInfo* CommandRows() { return kRows; }

const CommandInfo* FindCommand(int id)
{
    return id >= kFirstCommand && id <= kLastCommand ? &kRows[id - kFirstCommand] : nullptr;
}

int HostCodeOfCommand(int id)
{
    const CommandInfo* row = FindCommand(id);
    return row ? row->hostCode : kNoHostCode;
}

int CommandOfHostCode(int code) { return code >= 0 && code < kHostCodeCount ? kIdOfHostCode[code] : -1; }

const AcceleratorInfo* Accelerators(int* count)
{
    if (count) *count = static_cast<int>(std::size(kAccelerators));
    return kAccelerators;
}

const KeyBinding* KeyBindings(KeyTable table)
{
    switch (table) {
    case KeyTable::Edit: return kEditKeys;
    case KeyTable::File: return kFileKeys;
    case KeyTable::Frame: return kFrameKeys;
    case KeyTable::Run: return kRunKeys;
    }
    return kRunKeys + 1;
}

int FirstCommandKey(int id, bool withFileKeys, bool withRunKeys)
{
    for (KeyTable table : {KeyTable::Edit, KeyTable::File, KeyTable::Frame, KeyTable::Run}) {
        if ((table == KeyTable::File && !withFileKeys) || (table == KeyTable::Run && !withRunKeys)) continue;
        for (const KeyBinding* binding = KeyBindings(table); binding->key; ++binding)
            if (binding->command == id) return AcceleratorValue(binding->key);
    }
    return 0;
}

} // namespace kvb::ide
