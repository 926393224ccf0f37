// The command list as data: rows by id, host codes both ways, accelerator table 98 and the frame's key tables.
#include <windows.h>

#include "ide/frame/commands/command_ids.h"
#include "ide/frame/commands/key_tables.h"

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
