// Menu preparation and the menu description.
#include <windows.h>

#include "ide/frame/commands/menus.h"

#include "ide/frame/commands/command_ids.h"

#include <vector>

namespace kvb::ide {
namespace {

using C = CommandId;
constexpr std::int16_t Button(C id) { return static_cast<std::int16_t>(id); }
constexpr std::int16_t kSeparator = -1, kShownEnd = 0, kListEnd = -2;

constexpr std::int16_t kToolbarButtons[] = {
    Button(C::ContextMenu), Button(C::NewModule), Button(C::Open), Button(C::Save), Button(C::SaveAll),
    Button(C::Print), kSeparator, Button(C::Cut), Button(C::Copy), Button(C::Paste), kSeparator, Button(C::Undo),
    Button(C::Redo), kSeparator, Button(C::Browse), kSeparator, Button(C::Run), Button(C::Pause), Button(C::End),
    static_cast<std::int16_t>(-Button(C::DesignMode)), kSeparator, Button(C::ToggleBreak), Button(C::QuickWatch),
    kSeparator, Button(C::ShowNext), Button(C::StepInto), Button(C::StepOver), Button(C::StepOut), kSeparator,
    Button(C::UserDialog), Button(C::Properties), kShownEnd,
    // Never shown, but with cells of their own that hosts are told about.
    Button(C::Find), Button(C::Replace), Button(C::Indent), Button(C::Outdent), Button(C::CompleteWord),
    Button(C::ParameterInfo), Button(C::References), Button(C::LanguageHelp), Button(C::TopicSearch), kListEnd};

struct ItemFacts {
    bool separator = false;
    HMENU popup = nullptr;
    int id = 0;
};

ItemFacts ItemAt(HMENU menu, int position)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    ItemFacts facts;
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) return facts;
    facts.separator = (info.fType & MFT_SEPARATOR) != 0;
    facts.popup = info.hSubMenu;
    facts.id = info.hSubMenu ? -1 : static_cast<int>(static_cast<std::int16_t>(info.wID));
    return facts;
}

std::wstring ItemText(HMENU menu, int position)
{
    wchar_t text[64] = {};
    GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    return text;
}

void AppendNumber(std::wstring& text, int value) { text += std::to_wstring(value); }

} // namespace

const std::int16_t* ToolbarButtons() { return kToolbarButtons; }

int GetToolbarButtonIndex(int id)
{
    int index = 0;
    for (const std::int16_t* button = kToolbarButtons; *button != kListEnd; ++button) {
        if (*button == kShownEnd || *button == kSeparator) continue;
        if (*button == id || *button == -id) return index;
        ++index;
    }
    return -1;
}

void RemoveMenuGroup(int id, HMENU menu)
{
    const int count = GetMenuItemCount(menu);
    int at = -1;
    for (int position = 0; position < count && at < 0; ++position)
        if (ItemFacts item = ItemAt(menu, position); !item.popup && !item.separator && item.id == id) at = position;
    if (at < 0) return;
    int first = at;
    while (first > 0 && !ItemAt(menu, first - 1).separator) --first;
    int end = at + 1;
    while (end < count && !ItemAt(menu, end).separator) ++end;
    if (first > 0)
        --first; // the separator before the group
    else if (end < count)
        ++end; // the first group takes its closing separator
    for (int position = end - 1; position >= first; --position) DeleteMenu(menu, position, MF_BYPOSITION);
}

void DeleteCommandItem(HMENU menu, int id) { DeleteMenu(menu, static_cast<UINT>(id), MF_BYCOMMAND); }

void FillRecentFileMenu(HMENU menu, const std::wstring* captions, int count, bool forDescription)
{
    if (GetMenuItemCount(menu) <= 4) return;
    const int firstId = static_cast<int>(C::Recent1), lastId = static_cast<int>(C::Recent9);
    int insertAt = -1;
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
        ItemFacts item = ItemAt(menu, position);
        if (item.popup || item.separator || item.id < firstId || item.id > lastId) continue;
        DeleteMenu(menu, position, MF_BYPOSITION);
        insertAt = position;
    }
    if (insertAt > 0 && ItemAt(menu, insertAt - 1).separator) {
        DeleteMenu(menu, insertAt - 1, MF_BYPOSITION);
        --insertAt;
    }
    const int items = GetMenuItemCount(menu);
    if (insertAt < 0) {
        insertAt = items;
        if (items >= 2 && ItemAt(menu, items - 1).id == static_cast<int>(C::Exit) && ItemAt(menu, items - 2).separator)
            insertAt = items - 2;
    }
    if (forDescription) count = 9;
    if (count > 9) count = 9;
    int inserted = 0;
    for (int slot = 0; slot < count; ++slot) {
        if (!forDescription && captions[slot].empty()) continue;
        if (inserted == 0) InsertMenuW(menu, insertAt, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        std::wstring text = L"&";
        AppendNumber(text, inserted + 1);
        text += L' ';
        if (!forDescription) text += captions[slot];
        InsertMenuW(menu, insertAt + 1 + inserted++, MF_BYPOSITION | MF_STRING, firstId + slot, text.c_str());
    }
}

void FillSheetMenu(HMENU menu, const SheetMenuEntry* sheets, int count, bool withKeys, bool forDescription)
{
    for (int position = GetMenuItemCount(menu) - 1; position >= 5; --position)
        DeleteMenu(menu, position, MF_BYPOSITION);
    if (forDescription) count = 9;
    if (count > 9) count = 9;
    for (int k = 1; k <= count; ++k) {
        std::wstring text = L"&";
        AppendNumber(text, k);
        text += L' ';
        UINT flags = MF_STRING;
        if (!forDescription) {
            text += sheets[k - 1].caption;
            if (sheets[k - 1].modified) text += L" *";
            if (sheets[k - 1].current) flags |= MF_CHECKED;
        }
        if (withKeys) {
            text += L"\tCtrl+";
            AppendNumber(text, k);
        }
        AppendMenuW(menu, flags, static_cast<int>(C::CloseAll) + k, text.c_str());
    }
}

std::wstring ShiftLines(std::wstring_view text, bool indent, int tabWidth, bool tabAsSpaces)
{
    const std::wstring unit = tabAsSpaces ? std::wstring(tabWidth, L' ') : std::wstring(L"\t");
    std::wstring lines(text);
    std::vector<size_t> starts{0};
    for (size_t at = lines.find(L'\n'); at != std::wstring::npos && at + 1 < lines.size();
         at = lines.find(L'\n', at + 1))
        starts.push_back(at + 1);
    // From the last line to the first, so that the starts found above stay valid.
    for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        if (indent) {
            lines.insert(*start, unit);
            continue;
        }
        size_t end = *start;
        while (end < lines.size() && lines[end] == L' ' && static_cast<int>(end - *start) < tabWidth) ++end;
        if (static_cast<int>(end - *start) < tabWidth && end < lines.size() && lines[end] == L'\t') ++end;
        lines.erase(*start, end - *start);
    }
    return lines;
}

std::wstring DescribeMenu(HMENU menu, const MenuFacts& facts)
{
    std::wstring text;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        ItemFacts item = ItemAt(menu, position);
        std::wstring entry;
        if (item.popup) {
            entry = L"-1,0:" + ItemText(menu, position) + L"{" + DescribeMenu(item.popup, facts) + L"}";
        } else if (item.separator) {
            entry = L"-1,0:-";
        } else {
            if (item.id > kLastRunnable && !facts.projectMode) continue;
            AppendNumber(entry, item.id >= kFirstCommand && item.id <= kLastRunnable ? HostCodeOfCommand(item.id) : -1);
            entry += L',';
            AppendNumber(entry, facts.commandKey(item.id));
            if (int cell = GetToolbarButtonIndex(item.id); cell >= 0) {
                entry += L',';
                AppendNumber(entry, cell);
            }
            entry += L':' + ItemText(menu, position) + L'\n' + facts.commandText(item.id);
        }
        if (!text.empty() && text.back() != L'|') text += L'|';
        text += entry;
    }
    return text;
}

} // namespace kvb::ide
