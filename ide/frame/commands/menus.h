// Menu work that needs no frame: removing a group of items, filling in the recent files and the sheets, describing a
// menu for hosts as text, and finding a command's cell on the toolbar.
#pragma once

#include <windows.h>

#include "base/function_ref.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kvb::ide {

/// The frame's toolbar buttons: command ids, -1 a separator, 0 the end of what the toolbar shows (nine more commands
/// follow with cells of their own), -2 the end of the list; -364 is the two-state design-mode button.
const std::int16_t* ToolbarButtons();

/// The 0-based cell of a command's button in the toolbar picture, or -1.
int GetToolbarButtonIndex(int id);

/// Deletes the group of items that holds `id`: from the separator before it (or the menu's start) up to the next
/// separator; the first group takes its closing separator along. Nothing happens when no item has the id.
void RemoveMenuGroup(int id, HMENU menu);

/// Deletes the item with that command id, if the menu has one.
void DeleteCommandItem(HMENU menu, int id);

/// Puts the recent-file entries into a File menu: `captions` holds the nine slots, newest first; `count` of them are
/// shown. With `forDescription` all nine appear as bare numbered items.
void FillRecentFileMenu(HMENU menu, const std::wstring* captions, int count, bool forDescription);

/// One sheet of the Sheet menu.
struct SheetMenuEntry {
    std::wstring caption;
    bool modified = false;
    bool current = false;
};
/// Replaces the items from position 5 on by the sheets (at most nine); with `forDescription` nine bare items.
void FillSheetMenu(HMENU menu, const SheetMenuEntry* sheets, int count, bool withKeys, bool forDescription);

/// Indents or outdents every line of a text by one unit: tab-width blanks with tabs as spaces, else one tab.
/// Outdenting removes up to tab-width leading blanks and then, when fewer went, one tab after them.
std::wstring ShiftLines(std::wstring_view text, bool indent, int tabWidth, bool tabAsSpaces);

/// What the menu description reads about commands.
struct MenuFacts {
    FunctionRef<int(int)> commandKey;           ///< the accelerator value of a command, 0 without a key
    FunctionRef<std::wstring(int)> commandText; ///< the string of a command, placeholders replaced
    bool projectMode = false;
};
/// The "*menus*" form of a menu: one entry per item joined by '|'; a popup's entries follow its text in braces.
std::wstring DescribeMenu(HMENU menu, const MenuFacts& facts);

} // namespace kvb::ide
