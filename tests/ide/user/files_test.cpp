// Module files saved through the editor's own commands, as the user saves them.
#include <doctest.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/ide/user/user_input.h"

#include <korvane/automation.h>

using namespace user;

// Opens a read-only module file, edits it and presses Ctrl+S, then checks the message shown and
// that the edit is still in the editor.
TEST_CASE("a module that cannot be saved says why")
{
    ScratchFolder folder(L"kvb_user_files");
    const std::wstring path = folder / L"Kept.kvb";
    WriteBytes(path, "Sub Main\r\n\tx = 1\r\nEnd Sub\r\n");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    Editor editor(JM_STYLE_FILECOMMANDS | JM_STYLE_SHEETTABS | JM_STYLE_SPLIT);
    REQUIRE(editor.window);
    REQUIRE(SendMessageW(editor.window, JMM_MACROFILE, 1, reinterpret_cast<LPARAM>(path.c_str())) == 0);
    SetFocus(editor.pane);
    editor.Caret(2, 6);
    Type(L"0");

    OA_IgnoreDialogsSet(FALSE);
    std::wstring said;
    {
        // Set up before the keys, since the message box runs its own loop, in which the script's
        // timer reads the text and presses Enter.
        Script script({[&] {
            const HWND box = ShownDialog(0xFFFF);
            if (!box) return false;
            said = WindowText(GetDlgItem(box, 0xFFFF));
            Press(VK_RETURN);
            return true;
        }});
        Press('S', true);
        test::PumpUntil([&] { return script.Done() && !ShownDialog(); });
    }
    OA_IgnoreDialogsSet(TRUE);
    CHECK(Shown(said) == "Macro/module was not saved.\\r\\n'" + Shown(path) + "' is read-only.");
    CHECK(Shown(editor.Text()) == "Sub Main\\r\\n\\tx = 10\\r\\nEnd Sub\\r\\n");
    // Windows refuses to delete a read-only file, so the attribute is cleared before the folder
    // object goes.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}
