// '#Uses lines in a real editor window: the line the command writes for a picked module, and what it does to the
// code unit when the module runs.
#include <windows.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/ide/debugger/debugger_fixture.h"
#include "tests/ide/references/module_file.h"

#include <doctest.h>
#include <korvane/automation.h>
#include <korvane/codeunit.h>

#include <string>

using namespace debugging;

namespace {

constexpr int kInsertUsesCommand = 296;

std::wstring chosenFile;
BOOL __stdcall ChooseFile(HWND, BOOL open, LPWSTR fileName)
{
    if (!open) return FALSE;
    lstrcpyW(fileName, chosenFile.c_str());
    return TRUE;
}

/// The sheet's module runs to its Stop; answers whether the used module is then loaded in the code unit, and
/// leaves the run ended.
struct Run {
    bool paused = false;
    bool usedLoaded = false;
    long error = 0;         // the engine's number of an error that ended the run
    std::wstring immediate; // what this run printed
};

Run RunToStop(const Editor& editor, const std::wstring& usedModule)
{
    Run run;
    const size_t printed = editor.PaneText(kImmediate).size();
    editor.Command(JM_CMD_RUN);
    run.paused = editor.WaitUntil([&] { return editor.Paused() || !editor.Running(); }) && editor.Paused();
    _CodeUnit* unit = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
    if (unit) {
        run.usedLoaded = CU_IsMacroW(unit, usedModule.c_str()) != 0;
        run.error = CU_ErrorNumber(unit);
        unit->Release();
    }
    run.immediate = editor.PaneText(kImmediate).substr(printed);
    if (editor.Paused()) editor.Command(JM_CMD_END);
    editor.WaitUntil([&] { return !editor.Running(); });
    return run;
}

} // namespace

TEST_CASE("A '#Uses line, picked or typed, loads the used module into the code unit when the module runs; without "
          "it the module is not loaded; a module that uses itself or is used back is refused")
{
    Editor editor;
    REQUIRE(editor.window);
    ScratchFolder folder(L"kvb_uses");
    CreateDirectoryW((folder / L"lib").c_str(), nullptr);
    const std::wstring used = folder / L"lib\\Used.kvb";
    const std::wstring main = folder / L"Main.kvb";
    test_refs::WriteModuleFile(used, L"Public Function Twice(x)\r\n\tTwice = 2 * x\r\nEnd Function\r\n");
    const std::wstring code = L"Sub Main\r\n\tDebug.Print Twice(2)\r\n\tStop\r\nEnd Sub\r\n";
    test_refs::WriteModuleFile(main, L"\r\n" + code);
    REQUIRE(editor.S(JMM_MACROFILE, 1, main.c_str()) == 0);
    editor.S(JMM_FILECALLBACK, 0, reinterpret_cast<LPARAM>(ChooseFile));

    // Picked with the open dialog: the path is written relative to the sheet, and the caret line is replaced.
    chosenFile = used;
    OA_IgnoreDialogsSet(FALSE);
    editor.S(WM_COMMAND, kInsertUsesCommand, LPARAM{0});
    OA_IgnoreDialogsSet(TRUE);
    const std::wstring withUses = L"'#Uses \"lib\\Used.kvb\"\r\n" + code;
    REQUIRE(Narrow(FileText(editor)) == Narrow(withUses));
    Run run = RunToStop(editor, used);
    CHECK(run.paused);
    CHECK(run.error == 0);
    CHECK(run.usedLoaded);
    CHECK(Narrow(run.immediate) == " 4\\r\\n");

    // Undone in one step, the line is gone, and so is the used module.
    editor.S(WM_UNDO);
    REQUIRE(Narrow(FileText(editor)) == Narrow(L"\r\n" + code));
    run = RunToStop(editor, used);
    CHECK_FALSE(run.usedLoaded);
    CHECK(run.immediate.find(L" 4") == std::wstring::npos);

    // Typed by hand.
    editor.S(JMM_SELSTARTPUT);
    editor.S(JMM_SELTEXTPUT, 0, L"'#Uses \"lib\\Used.kvb\"");
    Settle();
    REQUIRE(Narrow(FileText(editor)) == Narrow(withUses));
    run = RunToStop(editor, used);
    CHECK(run.usedLoaded);
    CHECK(Narrow(run.immediate) == " 4\\r\\n");

    // A module that uses itself, or a module that uses it back, gets the engine's numbered error.
    editor.S(JMM_SELSTARTPUT);
    editor.S(JMM_SELTEXTPUT, 0, L"'#Uses \"Main.kvb\"\r\n");
    Settle();
    run = RunToStop(editor, used);
    CHECK_FALSE(run.paused);
    CHECK(run.error == 10009);
    editor.S(WM_UNDO);
    REQUIRE(Narrow(FileText(editor)) == Narrow(withUses));
    test_refs::WriteModuleFile(
        used, L"'#Uses \"..\\Main.kvb\"\r\nPublic Function Twice(x)\r\n\tTwice = 2 * x\r\nEnd Function\r\n");
    run = RunToStop(editor, used);
    CHECK_FALSE(run.paused);
    CHECK(run.error == 10009);
}
