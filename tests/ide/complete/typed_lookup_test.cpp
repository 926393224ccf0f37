// What typing into the code pane looks up: the parameter of a named argument, the end of a call, the object of a With
// block, and the module's names that re-case what is typed or put in.
#include <doctest.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/ide/complete/completion_host.h"
#include "tests/ide/complete/user_input.h"

#include <string>
#include <vector>

using namespace completion_host;
using user_input::Type;

namespace {

/// Waits a little for a tip that typing may ask for: the request travels as a posted command.
bool TipOpensAfter(const wchar_t* typed)
{
    Type(typed);
    Settle(300);
    return OpenTip() != nullptr;
}

/// What the completion list offers after the keys, or nothing when no list opens.
std::vector<std::wstring> OfferedAfter(const wchar_t* typed)
{
    Type(typed);
    const HWND list = WaitForList();
    return list ? Items(list) : std::vector<std::wstring>{};
}

} // namespace

TEST_CASE("a named argument of a call without parentheses marks its parameter")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Paint(a As Long, c As String, b As Boolean)\r\nEnd Sub\r\nSub Main()\r\n  Paint");
    REQUIRE(user_input::FocusCodePane(editor));
    // The tip of a Sub's prototype has no parentheses: "b:=" in the place of c must still name b, whose values are
    // offered; c, the parameter of that place, offers none.
    CHECK(TipOpensAfter(L" 1, "));
    CHECK_FALSE(OpenList());
    CHECK(OfferedAfter(L"b:=") == std::vector<std::wstring>{L"False E", L"True E"});
}

TEST_CASE("the ')' that closes a call statement closes its tip; a nested call's ')' does not")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Function Calc(a As Long, b As Boolean) As Long\r\nEnd Function\r\nSub Main()\r\n  ");
    REQUIRE(user_input::FocusCodePane(editor));
    CHECK(TipOpensAfter(L"Calc("));
    CHECK(TipOpensAfter(L"Len(\"ab\")"));
    CHECK_FALSE(TipOpensAfter(L")"));
}

TEST_CASE("a With block ends with its procedure: a dot in the next procedure offers nothing of it")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Type Point\r\n  Across As Long\r\n  Down As Long\r\nEnd Type\r\nDim spot As Point\r\n"
                   L"Private Sub First()\r\n  With spot\r\nEnd Sub\r\nPrivate Sub Second()\r\n  ");
    REQUIRE(user_input::FocusCodePane(editor));
    CHECK(OfferedAfter(L".").empty());

    // Inside its own procedure the block still gives its members.
    editor.SetText(L"Type Point\r\n  Across As Long\r\n  Down As Long\r\nEnd Type\r\nDim spot As Point\r\n"
                   L"Private Sub First()\r\n  With spot\r\n    ");
    CHECK(OfferedAfter(L".") == std::vector<std::wstring>{L"Across B", L"Down B"});
}

TEST_CASE("names declared Private without a type re-case what is typed")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Private zName$\r\nPrivate countAll\r\nSub Main()\r\n  ");
    REQUIRE(user_input::FocusCodePane(editor));
    Type(L"zname = countall\n");
    CHECK(Narrow(editor.Line(3)) == "  zName = countAll");
}

TEST_CASE("text put in whole takes the spelling of the module's declarations at once")
{
    const std::wstring text = L"Sub Main()\r\n  MYVALUE = 1\r\nEnd Sub\r\nDim myValue\r\n";
    SUBCASE("by the window text")
    {
        Editor editor;
        REQUIRE(editor.window);
        SendMessageW(editor.pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        Settle();
        CHECK(Narrow(editor.Line(1)) == "  myValue = 1");
    }
    SUBCASE("by the host's message")
    {
        Editor editor;
        REQUIRE(editor.window);
        SendMessageW(editor.window, JMM_TEXTPUT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        Settle();
        CHECK(Narrow(editor.Line(1)) == "  myValue = 1");
    }
    SUBCASE("by a paste")
    {
        // The text is copied after the editor has opened, as from another program: Paste must take it.
        REQUIRE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        Editor editor;
        REQUIRE(editor.window);
        editor.SetText(L"");
        REQUIRE(user_input::FocusCodePane(editor));
        REQUIRE(OpenClipboard(editor.window));
        EmptyClipboard();
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
        user_input::Send({user_input::Key(VK_CONTROL, false), user_input::Key('V', false), user_input::Key('V', true),
                          user_input::Key(VK_CONTROL, true)});
        // The keys travel through the X server: on a loaded machine they can take longer than any fixed pause.
        const DWORD until = GetTickCount() + 5000;
        test::PumpUntil([&] { return !editor.Line(1).empty() || GetTickCount() > until; });
        Settle();
        CHECK(Narrow(editor.Line(1)) == "  myValue = 1");
    }
}

TEST_CASE("a class of a module that a '#Uses line names offers its members without opening that module")
{
    ScratchFolder folder(L"kvb_unopened");
    WriteFile(folder / L"Counter.cls", "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1\r\nEND\r\n"
                                       "Attribute VB_Name = \"Counter\"\r\nPublic Size As Long\r\n"
                                       "Public Function Total() As Long\r\nEnd Function\r\n");
    const std::wstring main = folder / L"Main.kvb";
    WriteFile(main, "'#Uses \"Counter.cls\"\r\nSub Main()\r\n  Dim c As New Counter\r\n  \r\nEnd Sub\r\n");
    Editor editor;
    REQUIRE(editor.window);
    constexpr int kSheetTabs = 0x20; // one sheet per module, so that an opened module would show
    SendMessageW(editor.window, JMM_STYLEBITSPUT, kSheetTabs, kSheetTabs);
    REQUIRE(editor.Open(main));
    REQUIRE(SendMessageW(editor.window, JMM_SHEETCOUNT, 0, 0) == 1);
    const int line = editor.FindLine(L"  Dim c");
    REQUIRE(line >= 0);
    editor.AppendToLine(line + 1, L"c");
    REQUIRE(user_input::FocusCodePane(editor));
    CHECK(OfferedAfter(L".") == std::vector<std::wstring>{L"Size B", L"Total A"});
    // The module stays unopened.
    CHECK(SendMessageW(editor.window, JMM_SHEETCOUNT, 0, 0) == 1);
}
