// The command list, the menus made from it and the rules for enabled commands, without a frame.
#include <windows.h>

#include "ide/frame/commands/command_ids.h"
#include "ide/frame/commands/command_states.h"
#include "ide/frame/commands/key_tables.h"
#include "ide/frame/commands/menus.h"

#include "base/handles.h"

#include <doctest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kvb;
using namespace kvb::ide;

namespace {

// Runs the command tables and the functions built on them directly, on menus loaded from the test
// program's own resources or put together in memory. The cases that edit a menu compare plain
// lists of numbers: MenuOf builds a popup from one, the function under test changes it, and
// ItemIds reads the result back. Run, enabled and checked states are computed from structs filled
// in by hand, where a field that is not named keeps its default.
std::wstring LoadText(int id)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW copies nothing and stores a pointer to the resource's
    // own text instead. That text need not end in a zero, so the string is built from the returned
    // length.
    int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 ? std::wstring(text, length) : std::wstring();
}

// Reads one level of a menu: a popup gives -2, a separator -1 and a command its id.
std::vector<int> ItemIds(HMENU menu)
{
    std::vector<int> ids;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        MENUITEMINFOW info{sizeof info, MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU};
        GetMenuItemInfoW(menu, position, TRUE, &info);
        ids.push_back(info.hSubMenu ? -2 : (info.fType & MFT_SEPARATOR) ? -1 : static_cast<int>(info.wID));
    }
    return ids;
}

HMENU MenuOf(std::initializer_list<int> ids)
{
    HMENU menu = CreatePopupMenu();
    for (int id : ids)
        if (id < 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING, id, L"item");
    return menu;
}

} // namespace

// An item is written as host code, key and, if it has one, toolbar cell, then a colon, its texts
// and a closing bar. So 22,262152,9 is host code 22 with key 262152 in cell 9, while -1,0 means
// neither code nor key. A popup's items follow its text in braces.
TEST_CASE("The menu description shows each command's host code, first key, toolbar cell, item text and string")
{
    MenuHandle bar(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)));
    REQUIRE(bar);
    auto key = [](int id) { return FirstCommandKey(id, false, false); };
    auto text = [](int id) { return LoadText(id); };
    std::wstring edit = DescribeMenu(GetSubMenu(bar.Get(), 1), MenuFacts{key, text, false});
    CHECK(edit.find(L"22,262152,9:&Undo\tCtrl+Z\nUndo the last change\nUndo|63,131161,10:&Redo") == 0);
    CHECK(edit.find(L"|-1,0:-|") != std::wstring::npos);

    // The View menu's first two commands are never run, and are left out outside project mode.
    HMENU view = GetSubMenu(bar.Get(), 2);
    CHECK(DescribeMenu(view, MenuFacts{key, text, false}).find(L"P&roperties") == std::wstring::npos);
    CHECK(DescribeMenu(view, MenuFacts{key, text, true}).find(L"-1,0:&Project\n|") == 0);
    CHECK(DescribeMenu(view, MenuFacts{key, text, false}).find(L"-1,0:Tab &Width{66,0:&1\nTabs stop every character") !=
          std::wstring::npos);
}

TEST_CASE("Every host code names one command and back")
{
    // The round trip also proves that no two codes share a command, since one of the two would
    // come back as the other.
    for (int code = 0; code < kHostCodeCount; ++code) CHECK(HostCodeOfCommand(CommandOfHostCode(code)) == code);
    CHECK(CommandOfHostCode(6) == 361);
    CHECK(CommandOfHostCode(-1) == -1);
    CHECK(CommandOfHostCode(93) == -1);
    CHECK(HostCodeOfCommand(327) == kNoHostCode);
    CHECK(HostCodeOfCommand(299) == kNoHostCode);
}

TEST_CASE("Toolbar cells count every button, also those behind the end of the shown ones")
{
    CHECK(GetToolbarButtonIndex(297) == 0);
    CHECK(GetToolbarButtonIndex(321) == 9);
    CHECK(GetToolbarButtonIndex(364) == 15); // stored as -364
    CHECK(GetToolbarButtonIndex(339) == 23);
    CHECK(GetToolbarButtonIndex(332) == 24);
    CHECK(GetToolbarButtonIndex(389) == 32);
    CHECK(GetToolbarButtonIndex(390) == -1);
}

TEST_CASE("Accelerator table 98 and the menus agree with the list")
{
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(98));
    REQUIRE(table);
    ACCEL entries[64];
    int count = CopyAcceleratorTableW(table, entries, 64);
    int listed = 0;
    Accelerators(&listed);
    CHECK(count == listed);
    bool f5Runs = false;
    // The flags are masked to virtual key, Shift and Ctrl and must leave the first alone, so F5
    // counts and Shift+F5 does not.
    for (int i = 0; i < count; ++i)
        f5Runs |= entries[i].key == VK_F5 && entries[i].cmd == 361 &&
                  (entries[i].fVirt & (FVIRTKEY | FSHIFT | FCONTROL)) == FVIRTKEY;
    CHECK(f5Runs);
    DestroyAcceleratorTable(table);

    MenuHandle hostMenu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(97)));
    wchar_t text[64];
    GetMenuStringW(GetSubMenu(hostMenu.Get(), 0), 0, text, 64, MF_BYPOSITION);
    CHECK(std::wstring(text) == L"&New"); // the host's menu shows no file keys
    GetMenuStringW(GetSubMenu(hostMenu.Get(), 1), 0, text, 64, MF_BYPOSITION);
    CHECK(std::wstring(text) == L"&Undo\tCtrl+Z");
    CHECK(ItemIds(hostMenu.Get()) == std::vector<int>{-2, -2, -2, -1, -2, -2, -2, -1, -2});
}

TEST_CASE("Removing a group takes the separator before it, or the one after it for the first group")
{
    struct Case {
        // The cases are aggregates, so the arrays behind these lists live as long as the cases do.
        // A constructor taking the list would end that.
        std::initializer_list<int> items;
        int id;
        std::vector<int> left;
    } cases[] = {
        {{376, -1, 305, 377, -1, 396, -1}, 396, {376, -1, 305, 377, -1}},
        {{361, 362, 363, -1, 364}, 364, {361, 362, 363}},
        {{335, 336, -1, 337}, 336, {337}},
        {{321, -1, 323}, 999, {321, -1, 323}},
    };
    // Removing 336 from {335, 336, -1, 337} takes the whole run up to the separator, 335 included;
    // with no separator before it, the one after goes too and {337} is left. Removing 396 takes
    // the separator before it and leaves the last one standing. An id that is not in the menu
    // changes nothing.
    for (const Case& c : cases) {
        MenuHandle menu(MenuOf(c.items));
        RemoveMenuGroup(c.id, menu.Get());
        CHECK(ItemIds(menu.Get()) == c.left);
    }
}

TEST_CASE("Recent files go before the separator of Exit; the sheets follow position 5")
{
    MenuHandle file(MenuOf({300, 304, 305, -1, 306, -1, 320}));
    std::wstring captions[9] = {L"a.kvb", L"", L"c.kvb"};
    // The id follows the slot, the digit the shown order: slots 0 and 2 become 311 and 313, while
    // the empty slot 1 takes up neither a line nor a digit. Slot 3, the last of the four asked
    // for, is empty as well.
    FillRecentFileMenu(file.Get(), captions, 4, false);
    CHECK(ItemIds(file.Get()) == std::vector<int>{300, 304, 305, -1, 306, -1, 311, 313, -1, 320});
    wchar_t text[64];
    GetMenuStringW(file.Get(), 7, text, 64, MF_BYPOSITION);
    CHECK(std::wstring(text) == L"&2 c.kvb");           // the digit counts the shown entries
    FillRecentFileMenu(file.Get(), captions, 1, false); // filling again replaces the entries
    CHECK(ItemIds(file.Get()) == std::vector<int>{300, 304, 305, -1, 306, -1, 311, -1, 320});

    MenuHandle sheet(MenuOf({376, -1, 305, 377, -1, 396, -1}));
    SheetMenuEntry sheets[] = {{L"Foo", false, false}, {L"Bar", true, true}};
    // What stands from position 5 on gives way to one entry for each sheet, with ids counted from
    // 378, so the second sheet is 379 at position 6.
    FillSheetMenu(sheet.Get(), sheets, 2, true, false);
    CHECK(ItemIds(sheet.Get()) == std::vector<int>{376, -1, 305, 377, -1, 378, 379});
    GetMenuStringW(sheet.Get(), 6, text, 64, MF_BYPOSITION);
    CHECK(std::wstring(text) == L"&2 Bar *\tCtrl+2");
    CHECK((GetMenuState(sheet.Get(), 379, MF_BYCOMMAND) & MF_CHECKED) != 0);
}

TEST_CASE("Run control follows the run state")
{
    struct Case {
        const char* name;
        RunState state;
        // In the rows below, run, step and stepTo are allowed or refused together, and end is
        // allowed exactly when a macro is loaded.
        bool run, step, stepTo, pause, end;
    } cases[] = {
        {"idle macro sheet", {}, true, true, true, true, false},
        {"idle code module without RunModules", {.sheetIsMacro = false}, false, false, false, true, false},
        {"idle in design mode", {.designMode = true}, true, true, true, false, false},
        {"running",
         {.macroLoaded = true, .designMode = true, .active = true, .idle = false},
         false,
         false,
         false,
         true,
         true},
        {"stopped",
         {.macroLoaded = true, .stopped = true, .designMode = true, .idle = false},
         true,
         true,
         true,
         false,
         true},
        {"event mode, loaded",
         {.macroLoaded = true, .eventMode = true, .eventModeLoaded = true},
         false,
         false,
         false,
         true,
         true},
        {"hidden ** macro, stopped",
         {.macroLoaded = true, .stopped = true, .starStarName = true},
         true,
         true,
         true,
         false,
         true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        RunControl r = ComputeRunControl(c.state);
        CHECK(r.run == c.run);
        CHECK(r.step == c.step);
        CHECK(r.stepTo == c.stepTo);
        CHECK(r.pause == c.pause);
        CHECK(r.end == c.end);
    }
}

TEST_CASE("Edit commands follow the focused pane; the project sheet and a read-only frame disable them")
{
    auto states = [](const FocusState& focus, const FrameState& frame) {
        std::vector<int> on;
        RunState state;
        // The callback keeps the enabled commands, so an id that is not in the result was reported
        // as disabled or not at all. The run state is the default one: idle, with no macro loaded.
        ComputeEnabledCommands(ComputeRunControl(state), state, focus, frame, [&](int id, bool enabled) {
            if (enabled) on.push_back(id);
        });
        return on;
    };
    auto has = [](const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    FocusState code{.focusedPane = 106, .hasText = true, .hasSelection = true, .canUndo = true};
    std::vector<int> on = states(code, {.style = 0x4});
    for (int id : {300, 304, 321, 323, 329, 332, 335, 361, 389}) CHECK(has(on, id));
    CHECK_FALSE(has(on, 306)); // nothing to save
    CHECK_FALSE(has(on, 342)); // no macro loaded

    // The sheet counts as modified here, so 306 cannot be off merely because there is nothing to
    // save.
    on = states(code, {.frameReadOnly = true, .style = 0x4, .sheetModified = true});
    CHECK_FALSE(has(on, 300));
    CHECK_FALSE(has(on, 306));

    FocusState project = code;
    project.projectSheet = true;
    on = states(project, {.style = 0x1004});
    for (int id : {321, 324, 332, 335, 389}) CHECK_FALSE(has(on, id));

    FocusState immediate{.focusedPane = 102, .hasText = true};
    on = states(immediate, {});
    CHECK(has(on, 335));
    CHECK_FALSE(has(on, 332)); // find works in the code only
}

TEST_CASE("Checked states")
{
    // The current sheet counts from 1 and the sheet commands start at 378, so sheet 3 checks 380
    // and leaves 378 clear.
    CheckState state{
        .tabAsSpaces = true, .frontPane = 104, .style = 0x11, .tabWidth = 4, .dialogMode = 2, .currentSheet = 3};
    for (int id : {331, 340, 343, 345, 348, 353, 360, 380}) CHECK(IsCommandCheckedFor(id, state));
    for (int id : {341, 346, 347, 352, 358, 364, 378, 394, 300}) CHECK_FALSE(IsCommandCheckedFor(id, state));
}

TEST_CASE("Indenting and outdenting lines")
{
    // Each line loses one level. Two blanks and a tab reach column 4, exactly one level, so all of
    // it goes; the second line loses four of its six blanks.
    CHECK(ShiftLines(L"  \tx\r\n      x\r\n", false, 4, false) == L"x\r\n  x\r\n");
    CHECK(ShiftLines(L"a\r\nb", true, 4, false) == L"\ta\r\n\tb");
    // The last flag asks for blanks instead of a tab. The final line end starts no further line,
    // so nothing is added after it.
    CHECK(ShiftLines(L"a\r\n", true, 2, true) == L"  a\r\n");
    CHECK(ShiftLines(L"x\r\n", false, 4, false) == L"x\r\n");
}

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_CASE("The remote Open dialog's template has its folder line, Up button, list and name, and its picture")
{
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(150), nullptr, PlainDialog, 0);
    REQUIRE(dialog);
    for (int id : {200, 201, 202, 203, IDOK, IDCANCEL}) CHECK(GetDlgItem(dialog, id) != nullptr);
    DestroyWindow(dialog);
    GdiObject<HBITMAP> up(
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(126), IMAGE_BITMAP, 0, 0, 0)));
    CHECK(up);
}
