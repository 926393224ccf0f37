// Lines typed key by key as the user types them: what the editor offers or puts in on its own while they are typed
// must never leave a word twice, or take a key that the user meant for the text.
#include <doctest.h>

#include "tests/ide/user/user_input.h"

using namespace user;

TEST_CASE("after RaiseEvent the class's events are offered as a list, and the name typed in full stays once")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1 'True\r\nEND\r\nAttribute VB_Name = \"Counter\"\r\n"
                   L"Public Event Reached(ByVal count As Long)\r\n\r\nSub Check(ByVal count As Long)\r\n\t\r\n"
                   L"End Sub\r\n");
    editor.Caret(4, 1);
    Type(L"RaiseEvent ");
    const HWND list = WaitForList();
    CHECK(list != nullptr);
    CHECK(Shown(editor.LineText(4)) == "\\tRaiseEvent ");
    if (list) {
        CHECK(SendMessageW(list, LB_GETCOUNT, 0, 0) == 1);
        Picture(editor, "raise_event_list");
    }
    Type(L"Reached(count)");
    CHECK(Shown(editor.LineText(4)) == "\\tRaiseEvent Reached(count)");

    // Chosen from the list, the name goes in as the list's other names do.
    editor.Caret(4, 1);
    Press(VK_END, false, true);
    Type(L"RaiseEvent ");
    REQUIRE(WaitForList());
    Press(VK_DOWN);
    Press(VK_TAB);
    Settle();
    Type(L"(1)");
    CHECK(Shown(editor.LineText(4)) == "\\tRaiseEvent Reached(1)");
}

TEST_CASE("the Case that Enter puts after Select Case gives way to a Case typed by hand")
{
    Editor editor;
    REQUIRE(editor.window);
    const struct {
        const wchar_t* typed;
        const char* line; ///< the line below Select Case
    } cases[] = {
        {L"Case 1", "\\tCase 1"},
        {L"case Else", "\\tcase Else"},
        {L"1", "\\tCase 1"},
        // A word that only begins like Case is the Case's expression.
        {L"Cases", "\\tCase Cases"},
        {L"Case Is > 2", "\\tCase Is > 2"},
    };
    for (const auto& c : cases) {
        const std::string line = c.line;
        CAPTURE(line);
        editor.SetText(L"Sub Main\r\n\t\r\nEnd Sub\r\n");
        editor.Caret(2, 1);
        Type(L"Select Case k\n");
        Type(c.typed);
        CHECK(Shown(editor.LineText(3)) == line);
        CHECK(Shown(editor.LineText(4)) == "\\tEnd Select");
    }
}

TEST_CASE("a '#Uses line typed by hand stays as typed, and its Enter makes a new line")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"\r\nSub Main\r\n\tDim c As New Counter\r\nEnd Sub\r\n");
    editor.Caret(1, 0);
    // Whatever dialog a key might open is cancelled, so that a failing test ends.
    Script script({});
    Type(L"'#Uses \"Counter.cls\"\nDim x\n");
    Settle();
    CHECK(!ShownDialog());
    CHECK(Shown(editor.Text()) ==
          "'#Uses \"Counter.cls\"\\r\\nDim x\\r\\n\\r\\nSub Main\\r\\n\\tDim c As New Counter\\r\\nEnd Sub\\r\\n");
}

TEST_CASE("the parameter tip of a call after a named argument keeps the prototype's blanks")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Foo(a As Long, b As String)\r\nEnd Sub\r\n\r\nSub Main\r\n\t\r\nEnd Sub\r\n");
    editor.Caret(5, 1);
    const auto tipWidth = [] {
        HWND tip = nullptr;
        ForEachThreadWindow([&](HWND window) {
            if (ClassOf(window) != L"KorvaneAutoParm.9" || !IsWindowVisible(window)) return true;
            tip = window;
            return false;
        });
        RECT r{};
        if (tip) GetWindowRect(tip, &r);
        return r.right - r.left;
    };
    Type(L"Foo ");
    const int first = tipWidth(); // "a As Long" in bold
    Type(L"b:=\"x\", 2");
    Settle();
    // No parameter is current: only the name is bold, a shorter run than the first parameter, and the blanks are
    // the same, so the tip is no wider.
    const int none = tipWidth();
    REQUIRE(first > 0);
    CHECK(none > 0);
    CHECK(none <= first);
    Picture(editor, "parameter_tip");
}
