// Completion in a real editor window, as a user types: the list opens after a dot or As, follows the typing, and
// puts the chosen name in once.
#include <doctest.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/ide/complete/completion_host.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace completion_host;

namespace {

// Plays the user's part with messages: Editor puts source text into the code pane and types the
// last characters, WaitForList pumps messages until the list opens, and Items reads its rows. A
// row is the text to insert, a blank and one letter, and that letter never reaches the code. The
// cases then compare the rows, or the line left in the pane after a choice. Where a list must stay
// closed, the case gives it time to appear before looking. Modules that use other modules or a
// type library are written to a scratch folder and opened from there.
constexpr wchar_t kChainGuid[] = L"{6A3C51E0-2B7D-4C8E-9F10-3D2E1A0B4C5D}";

/// The chain sample's file as Wine names it, registered while the test runs.
struct ChainLibrary {
    ChainLibrary()
    {
        // Wine shows the Unix file system as drive Z, so a path such as /a/b.tlb becomes
        // Z:\a\b.tlb once the slashes are turned.
        std::string unix = std::string("Z:") + KVB_CHAIN_LIBRARY;
        path.assign(unix.begin(), unix.end());
        std::replace(path.begin(), path.end(), L'/', L'\\');
        ITypeLib* library = nullptr;
        REQUIRE(SUCCEEDED(LoadTypeLib(path.c_str(), &library)));
        CHECK(SUCCEEDED(RegisterTypeLib(library, const_cast<wchar_t*>(path.c_str()), nullptr)));
        library->Release();
    }
    ~ChainLibrary()
    {
        GUID guid{};
        IIDFromString(kChainGuid, &guid);
        // Version 1.0 and language 0 must be those of the registered library, or its entry would
        // stay behind in the registry. The chain test's reference line names the same version.
        UnRegisterTypeLib(guid, 1, 0, 0, SYS_WIN32);
    }
    std::wstring path;
};

} // namespace

TEST_CASE("a dot after a variable of a source type lists its members sorted, and Tab puts one in once")
{
    // Module-level, local, parameter and element declarations of the same record type all reach its members.
    const std::wstring type = L"Type Point\r\n  px As Long\r\n  py As Long\r\n  Print As Long\r\nEnd Type\r\n";
    struct Case {
        const wchar_t* declarations;
        const wchar_t* expression;
    };
    // The text ends right behind the expression, so the typed dot completes it. An empty
    // expression leaves the dot alone on the line, where it stands for the object of the innermost
    // open With. In the last case one inner With is already closed and must not be taken for the
    // open one.
    for (const Case& c :
         {Case{L"Public p As Point\r\nSub Main()\r\n", L"p"}, Case{L"Private p As Point\r\nSub Main()\r\n", L"p"},
          Case{L"Sub Main()\r\n  Dim n As Long, p As Point\r\n", L"p"}, Case{L"Sub Main(ByVal p As Point)\r\n", L"p"},
          Case{L"Sub Main()\r\n  Static ps(3) As Point\r\n", L"ps(1)"},
          Case{L"Public p As Point\r\nSub Main()\r\n  With p\r\n", L""},
          Case{L"Type Shape\r\n  pt As Point\r\nEnd Type\r\nSub Main()\r\n  Dim s As Shape\r\n  With s\r\n"
               L"  With .pt\r\n  End With\r\n  With .pt\r\n",
               L""}}) {
        CAPTURE(std::wstring(c.declarations));
        Editor editor;
        REQUIRE(editor.window);
        const std::wstring text = type + c.declarations + L"  " + c.expression;
        editor.SetText(text);
        editor.Type(L".");
        HWND list = WaitForList();
        REQUIRE(list);
        CHECK(Items(list) == std::vector<std::wstring>{L"Print B", L"px B", L"py B"});
        // The list must not take the focus, as the keys that narrow it still go to the code pane.
        CHECK(GetFocus() != list);

        editor.Type(L"Pr");
        CHECK(SendMessageW(list, LB_GETCURSEL, 0, 0) == 0);
        editor.Type(L"\t");
        CHECK(OpenList() == nullptr);
        const int last = static_cast<int>(SendMessageW(editor.pane, EM_GETLINECOUNT, 0, 0)) - 1;
        // Tab replaces the typed start of the name, so the line ends in .Print and not in
        // .PrPrint.
        CHECK(editor.Line(last) == std::wstring(L"  ") + c.expression + L".Print");
    }
}

TEST_CASE("a double-click on an entry puts it in once and closes the list once")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Type Point\r\n  px As Long\r\n  py As Long\r\nEnd Type\r\nPublic p As Point\r\nSub Main()\r\n  p");
    editor.Type(L".");
    HWND list = WaitForList();
    REQUIRE(list);
    RECT item{};
    // The rows are px and py, so row 1 is py. The point lies at half the row's height, which keeps
    // it inside whatever the font.
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    const LPARAM point = MAKELPARAM(item.left + 30, (item.top + item.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(list, WM_LBUTTONUP, 0, point);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    Settle();
    CHECK(OpenList() == nullptr);
    CHECK(editor.Line(6) == L"  p.py");
}

TEST_CASE("As and a blank offer New and the type names, sorted and without duplicates")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Enum Colour\r\n  Red\r\nEnd Enum\r\nType Spot\r\n  a As Long\r\nEnd Type\r\n"
                   L"Type Dot\r\n  b As Long\r\nEnd Type\r\nSub Main()\r\n  Dim x As");
    editor.Type(L" ");
    HWND list = WaitForList();
    REQUIRE(list);
    const std::vector<std::wstring> items = Items(list);
    CHECK(std::find(items.begin(), items.end(), L"New G") != items.end());
    CHECK(std::find(items.begin(), items.end(), L"Colour F") != items.end());
    // The order ignores case. The comparison is strict, so two names that differ in case alone
    // pass as equal neighbours.
    CHECK(std::is_sorted(items.begin(), items.end(), [](const std::wstring& a, const std::wstring& b) {
        return lstrcmpiW(a.c_str(), b.c_str()) < 0;
    }));
    // Comparing neighbours is enough to find a duplicate, because the list has just been shown to
    // be sorted.
    CHECK(std::adjacent_find(items.begin(), items.end()) == items.end());

    // After New only creatable object types: no New line, no enum.
    SendMessageW(editor.pane, WM_KEYUP, VK_ESCAPE, 0);
    editor.Type(L"New ");
    list = WaitForList();
    REQUIRE(list);
    const std::vector<std::wstring> creatable = Items(list);
    CHECK(std::find(creatable.begin(), creatable.end(), L"New G") == creatable.end());
    CHECK(std::find(creatable.begin(), creatable.end(), L"Colour F") == creatable.end());
    CHECK(std::find(creatable.begin(), creatable.end(), L"Spot J") != creatable.end());
    for (const std::wstring& item : creatable) CHECK(item.back() != L'G');
}

TEST_CASE("a list of one name opens no window: the name replaces what was typed of it")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Type Note\r\n  Print As Long\r\nEnd Type\r\nSub Main()\r\n  Dim n As Note\r\n  n.Pr");
    constexpr UINT kRequestPopup = 0x492;
    // This message asks for completion without a typed character. Print is the one member that
    // begins with Pr, so the name goes in at once and n.Pr becomes n.Print.
    SendMessageW(editor.pane, kRequestPopup, 0, 0);
    Settle();
    CHECK(OpenList() == nullptr);
    CHECK(editor.Line(5) == L"  n.Print");
}

TEST_CASE("Exit and a blank inside a For inside a Sub offer All, For and Sub")
{
    Editor editor;
    REQUIRE(editor.window);
    // The Do is closed by its Loop before the caret, so it must not be offered; the For and the
    // Sub are still open.
    editor.SetText(L"Sub Main()\r\n  Do\r\n  Loop\r\n  For i = 1 To 2\r\n    Exit");
    editor.Type(L" ");
    HWND list = WaitForList();
    REQUIRE(list);
    CHECK(Items(list) == std::vector<std::wstring>{L"All G", L"For G", L"Sub G"});
}

TEST_CASE("a '# in a comment line of the declarations offers the directives, and HelpFile replaces what follows")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main()\r\n  \r\nEnd Sub\r\n");
    // An empty line goes in above Sub Main and the caret returns to it, so that the comment is
    // typed in the declarations and not in the procedure.
    SendMessageW(editor.pane, EM_SETSEL, 0, 0);
    SendMessageW(editor.pane, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r\n"));
    SendMessageW(editor.pane, EM_SETSEL, 0, 0);
    Settle();
    editor.Type(L"'#");
    HWND list = WaitForList();
    REQUIRE(list);
    const std::vector<std::wstring> items = Items(list);
    CHECK(items.size() >= 2);
    CHECK(items[0] == L"HelpFile \" P");
    CHECK(std::find(items.begin(), items.end(), L"Uses \" P") != items.end());
    // The quotation mark belongs to the inserted text and the letter P does not, which leaves the
    // directive ready for a file name.
    editor.Type(L"He\t");
    CHECK(OpenList() == nullptr);
    CHECK(editor.Line(0) == L"'#HelpFile \"");

    // Inside a procedure a comment's '# is only a comment.
    const int blank = editor.FindLine(L"  ");
    REQUIRE(blank > 0);
    editor.AppendToLine(blank, L"'");
    editor.Type(L"#");
    // A list that must not open cannot be waited for, so a request that was posted by mistake gets
    // 300 ms to show itself.
    Settle(300);
    CHECK(OpenList() == nullptr);
}

TEST_CASE("parameter information follows the arguments of a source function and offers a Boolean's values")
{
    Editor editor;
    REQUIRE(editor.window);
    const std::wstring module = L"Function Calc(a As Long, b As Boolean, c As String) As Long\r\nEnd Function\r\n"
                                L"Sub Main()\r\n  x = Calc";
    editor.SetText(module);
    editor.Type(L"(");
    Settle(300);
    CHECK(OpenTip() != nullptr);
    // The comma moves the caret on to b, the Boolean parameter, which is what brings up the list
    // of values.
    editor.Type(L"1,");
    HWND list = WaitForList();
    REQUIRE(list);
    CHECK(Items(list) == std::vector<std::wstring>{L"False E", L"True E"});
    editor.Type(L"T\t");
    CHECK(editor.Line(3) == L"  x = Calc(1,True");
    // Types the text, lets the window settle and tells whether the tip is still open. The calls
    // build on one another, as each goes on from the text the one before left.
    const auto tipAfter = [&](const wchar_t* typed) {
        editor.Type(typed);
        Settle(300);
        return OpenTip() != nullptr;
    };
    // A nested call's ')' keeps the tip; the call's own closes it.
    CHECK(tipAfter(L", Str(2)"));
    CHECK_FALSE(tipAfter(L")"));

    // Else ends the statement, and the tip with it.
    editor.SetText(L"Sub Paint(n As Long)\r\nEnd Sub\r\nSub Main()\r\n  If x Then Paint");
    CHECK(tipAfter(L" 1"));
    CHECK_FALSE(tipAfter(L" Else"));

    // A named argument is the parameter of its name, whatever its place and however it is passed.
    const std::wstring passed = L"Function Calc(ByVal a As Long, ByRef b As Boolean) As Long\r\nEnd Function\r\n"
                                L"Sub Main()\r\n  x = Calc";
    // The caret is in the first argument, whose parameter is a Long. The Boolean values can come
    // from the name b alone, here with and without ByVal and ByRef in the declaration.
    for (const std::wstring& named : {module, passed}) {
        CAPTURE(named == passed);
        editor.SetText(named);
        editor.Type(L"(b:=");
        list = WaitForList();
        REQUIRE(list);
        CHECK(Items(list) == std::vector<std::wstring>{L"False E", L"True E"});
    }

    // On a continued line the tip follows the caret to the next line and goes on counting.
    editor.SetText(module);
    editor.Type(L"(1, _");
    // Enter goes in as a key press and a character, the pair that a keyboard produces, since the
    // pane may act on either.
    SendMessageW(editor.pane, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(editor.pane, WM_CHAR, L'\r', 0);
    Settle(300);
    CHECK(OpenTip() != nullptr);
    editor.Type(L" ");
    list = WaitForList();
    REQUIRE(list);
    CHECK(Items(list) == std::vector<std::wstring>{L"False E", L"True E"});
}

TEST_CASE("a parameter of an enumeration offers its members after a comma, Or and +, and not after And")
{
    Editor editor;
    REQUIRE(editor.window);
    const std::wstring module = L"Enum Colour\r\n  Red\r\n  Green\r\nEnd Enum\r\n"
                                L"Sub Paint(n As Long, c As Colour)\r\nEnd Sub\r\nSub Main()\r\n  Paint";
    struct Case {
        const wchar_t* typed;
        bool offered;
    };
    for (const Case& c :
         {Case{L" 1,", true}, Case{L" 1, Red Or ", true}, Case{L" 1, Red + ", true}, Case{L" 1, Red And ", false}}) {
        CAPTURE(std::wstring(c.typed));
        editor.SetText(module);
        editor.Type(c.typed);
        Settle(300);
        // An expected list is waited for and may come late. The other case looks once, after the
        // pause above, instead of sitting out the full waiting time of three seconds.
        HWND list = c.offered ? WaitForList() : OpenList();
        if (!c.offered) {
            CHECK(list == nullptr);
            continue;
        }
        REQUIRE(list);
        CHECK(Items(list) == std::vector<std::wstring>{L"Green E", L"Red E"});
    }
}

TEST_CASE("Return in a function of the COM dialect offers the values of the function's own type")
{
    Editor editor;
    REQUIRE(editor.window);
    // The first line selects the dialect in which Return takes a value. The rows must come from As
    // Colour, not from the parameter, which is a Long.
    editor.SetText(L"'#Language \"KVB-COM\"\r\nEnum Colour\r\n  Red\r\n  Green\r\nEnd Enum\r\n"
                   L"Function Pick(n As Long) As Colour\r\n  Return");
    Settle(300);
    editor.Type(L" ");
    HWND list = WaitForList();
    REQUIRE(list);
    CHECK(Items(list) == std::vector<std::wstring>{L"Green E", L"Red E"});
}

TEST_CASE("expressions of any shape before the caret never open a list by mistake nor hang")
{
    Editor editor;
    REQUIRE(editor.window);
    std::wstring dots(1000, L'.');
    // The texts cover unclosed and surplus brackets, a dot inside a string, a comment, continued
    // lines and very long runs of dots or brackets. Each gets one more dot, and reaching the check
    // at all shows that reading back from the caret came to an end.
    for (const std::wstring& text : {L"Sub Main()\r\n  x = ((((a" + dots, std::wstring(L"Sub Main()\r\n  s = \"a.b"),
                                     std::wstring(L"Sub Main()\r\n  ' a comment q"), std::wstring(L"x = _\r\n  y"),
                                     std::wstring(L"Sub Main()\r\n  x = a)))).b)"),
                                     std::wstring(L"Sub Main()\r\n  x = \"a\" & (\"b\").c _\r\n  _\r\n  d"),
                                     L"Sub Main()\r\n  x = " + std::wstring(3000, L'(')}) {
        editor.SetText(text);
        editor.Type(L".");
        CHECK(OpenList() == nullptr);
    }

    // A member with 64 parameters: the tip counts all of them and still offers the last one's values.
    std::wstring parameters;
    // The loop makes p1 to p63, and last is the 64th parameter.
    for (int i = 1; i < 64; ++i) parameters += L"p" + std::to_wstring(i) + L" As Long, ";
    editor.SetText(L"Function Wide(" + parameters + L"last As Boolean)\r\nEnd Function\r\nSub Main()\r\n  Wide");
    editor.Type(L"(");
    Settle(300);
    CHECK(OpenTip() != nullptr);
    // These 62 commas go in as one piece, which saves the pause that Type makes after each key.
    // The comma typed next is the 63rd and puts the caret into the 64th argument.
    SendMessageW(editor.pane, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(std::wstring(62, L',').c_str()));
    editor.Type(L",");
    HWND list = WaitForList();
    REQUIRE(list);
    CHECK(Items(list) == std::vector<std::wstring>{L"False E", L"True E"});
}

TEST_CASE("an explicit request lists the global names: the module's own, a used module's public ones and the locals")
{
    ScratchFolder folder(L"kvb_globals");
    WriteFile(folder / L"Util.kvb", "Public Function Twice(a As Long) As Long\r\nEnd Function\r\n"
                                    "Private Function Secret() As Long\r\nEnd Function\r\n");
    const std::wstring main = folder / L"Main.kvb";
    WriteFile(main, "'#Uses \"Util.kvb\"\r\nPrivate total As Long\r\nSub Main()\r\n  Dim counter As Long\r\n  \r\n"
                    "End Sub\r\n");
    Editor editor;
    REQUIRE(editor.window);
    REQUIRE(editor.OpenBoth(folder / L"Util.kvb", main));
    const int line = editor.FindLine(L"  Dim counter");
    REQUIRE(line > 0);
    // Appending nothing just moves the caret to the blank line below the Dim. It has to be inside
    // Sub Main for the local counter to be in scope.
    editor.AppendToLine(line + 1, L"");
    constexpr UINT kRequestPopup = 0x492;
    SendMessageW(editor.pane, kRequestPopup, 0, 0);
    HWND list = WaitForList();
    REQUIRE(list);
    const std::vector<std::wstring> items = Items(list);
    const auto has = [&](const wchar_t* item) { return std::find(items.begin(), items.end(), item) != items.end(); };
    for (const wchar_t* offered : {L"Main A", L"total B", L"Twice A", L"counter B", L"True E"}) CHECK(has(offered));
    for (const wchar_t* absent : {L"Secret A", L"LSet A", L"RSet A"}) CHECK_FALSE(has(absent));
    CHECK(std::adjacent_find(items.begin(), items.end()) == items.end());
}

TEST_CASE("a dotted chain through an alias, a coclass and a default member offers the last type's members")
{
    CoInitialize(nullptr);
    {
        // The order of these objects matters, as they go in reverse: the editor window closes
        // first, then the folder is deleted, and the library is unregistered last. The block ends
        // all of them before CoUninitialize.
        ChainLibrary library;
        ScratchFolder folder(L"kvb_chain");
        WriteFile(folder / L"Counter.cls",
                  "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1\r\nEND\r\nAttribute VB_Name = \"Counter\"\r\n"
                  "Public Size As Long\r\nPrivate Hidden As Long\r\n"
                  "Public Function Total() As Long\r\nEnd Function\r\nPrivate Sub Reset()\r\nEnd Sub\r\n");
        const std::wstring main = folder / L"Main.kvb";
        // The GUID text has 38 characters, braces included, and is plain ASCII, so it can be
        // narrowed one character at a time.
        const std::string reference = "'#Reference " + std::string(kChainGuid, kChainGuid + 38) + "#1.0#0#" +
                                      std::string(library.path.begin(), library.path.end()) +
                                      "#Korvane chain sample#\r\n";
        WriteFile(main, reference + "'#Uses \"Counter.cls\"\r\nSub Main()\r\n  Dim m As ChainSample.MachineAlias\r\n"
                                    "  Dim c As New Counter\r\nEnd Sub\r\n");
        Editor editor;
        REQUIRE(editor.window);
        REQUIRE(editor.OpenBoth(folder / L"Counter.cls", main));
        const int line = editor.FindLine(L"  Dim c");
        REQUIRE(line > 0);
        struct Case {
            const wchar_t* expression;
            std::vector<std::wstring> items;
        };
        for (const Case& c : {
                 Case{L"m", {L"MainGear B", L"Spare B"}},
                 // The property returns the coclass, whose default member takes the argument.
                 Case{L"m.MainGear(1)", {L"Depth B", L"Sharpen A"}},
                 Case{L"m.MainGear.Next.Next", {L"Count B", L"Next B", L"Tooth C", L"Turn A"}},
                 // Another module's class shows its public members only.
                 Case{L"c", {L"Size B", L"Total A"}},
             }) {
            CAPTURE(std::wstring(c.expression));
            // Each expression gets a new line directly below the Dim of c. Earlier expressions
            // move down behind the caret, and the line number stays valid for the next round.
            editor.AppendToLine(line, std::wstring(L"\r\n  ") + c.expression);
            editor.Type(L".");
            HWND list = WaitForList();
            REQUIRE(list);
            CHECK(Items(list) == c.items);
        }
        // The type list offers the library, its types and the used module's class, each once.
        editor.AppendToLine(line, L"\r\n  Dim z As");
        editor.Type(L" ");
        HWND list = WaitForList();
        REQUIRE(list);
        const std::vector<std::wstring> items = Items(list);
        // Counting, rather than searching, also catches a name offered twice, for instance by both
        // the library and the module.
        for (const wchar_t* wanted : {L"ChainSample N", L"Counter H", L"Gear H", L"MachineAlias H"})
            CHECK(std::count(items.begin(), items.end(), wanted) == 1);
    }
    CoUninitialize();
}

// A measurement, not a check: run it with --no-skip and read the figures it prints.
TEST_CASE("the list of a type with 1,000 members opens and follows the typing quickly" * doctest::skip())
{
    Editor editor;
    REQUIRE(editor.window);
    std::wstring text = L"Type Big\r\n";
    // The names run from m1000 to m1999. With four digits throughout, sorting them as text keeps
    // the order of the numbers, so typing m15 must select m1500 in row 500.
    for (int i = 0; i < 1000; ++i) text += L"  m" + std::to_wstring(1000 + i) + L" As Long\r\n";
    text += L"End Type\r\nSub Main()\r\n  Dim b As Big\r\n  b";
    editor.SetText(text);
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    const auto elapsed = [&] {
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    };
    for (int round = 0; round < 3; ++round) {
        QueryPerformanceCounter(&start);
        // The key is sent directly, because Type would add its own pause to the measured time.
        SendMessageW(editor.pane, WM_CHAR, L'.', 0);
        test::PumpUntil([] { return OpenList() != nullptr; });
        const double open = elapsed();
        HWND list = OpenList();
        REQUIRE(list);
        CHECK(SendMessageW(list, LB_GETCOUNT, 0, 0) == 1000);
        double slowest = 0;
        for (wchar_t key : std::wstring(L"m15")) {
            QueryPerformanceCounter(&start);
            SendMessageW(editor.pane, WM_CHAR, key, 0);
            slowest = std::max(slowest, elapsed());
        }
        CHECK(SendMessageW(list, LB_GETCURSEL, 0, 0) == 500);
        std::printf("round %d: open %.2f ms, slowest re-filter %.3f ms\n", round, open, slowest);
        SendMessageW(editor.pane, WM_KEYUP, VK_ESCAPE, 0);
        // Four backspaces take back the dot and m15, so the next round starts from the same line.
        for (int i = 0; i < 4; ++i) {
            SendMessageW(editor.pane, WM_KEYDOWN, VK_BACK, 0);
            SendMessageW(editor.pane, WM_CHAR, L'\b', 0);
        }
        Settle();
        const int last = static_cast<int>(SendMessageW(editor.pane, EM_GETLINECOUNT, 0, 0)) - 1;
        REQUIRE(editor.Line(last) == L"  b");
    }
}

// For a look at the list: it stays open for a few seconds (run with --no-skip and take a screenshot meanwhile).
TEST_CASE("an open completion list stays on screen for a picture" * doctest::skip())
{
    Editor editor;
    REQUIRE(editor.window);
    // The editor window is shown without being activated, so it is brought to the front here for
    // the picture.
    SetForegroundWindow(editor.window);
    SetFocus(editor.pane);
    editor.SetText(
        L"Enum Colour\r\n  Red\r\n  Green\r\nEnd Enum\r\nType Point\r\n  px As Long\r\n  py As Long\r\n"
        L"End Type\r\nPublic Const Limit = 10\r\n\r\nFunction Area(p As Point) As Long\r\nEnd Function\r\n"
        L"Function Paint(n As Long, c As Colour, Optional fill As Boolean) As Long\r\nEnd Function\r\n"
        L"\r\nSub Main()\r\n  Dim origin As Point\r\n  Dim shade As Colour\r\n  shade = Colour.Red\r\n  Dim x As");
    editor.Type(L" ");
    REQUIRE(WaitForList());
    editor.Type(L"Po");
    Settle(4000);
    // The parameter tip with the list of the current argument's values.
    editor.Type(L"int\t");
    SendMessageW(editor.pane, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(editor.pane, WM_CHAR, L'\r', 0);
    editor.Type(L"x = Area(origin) + Paint(1, ");
    WaitForList();
    Settle(4000);
}
