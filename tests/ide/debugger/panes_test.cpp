// The Immediate and Watch panes beyond plain values: Quick Watch, Trace, query lines, debug output with NUL
// characters, watches that fail or never return; event-handler code the engine asks for; a host's own errors.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"
#include "tests/support/screen_shot.h"
#include "tests/support/scripted_object.h"

#include <map>

using namespace debugging;

namespace {

const wchar_t kNested[] = L"Sub Main\r\n\tDim x\r\n\tx = 7\r\n\tDebug.Print Inner(3)\r\n"
                          L"\tDebug.Print \"a\" & Chr(0) & \"b\"\r\nEnd Sub\r\n"
                          L"Function Inner(x)\r\n\tInner = x * 2\r\nEnd Function\r\n"
                          L"Function Forever()\r\n\tDo\r\n\t\tDoEvents\r\n\tLoop\r\nEnd Function\r\n";
constexpr int kInnerLine = 8;

/// Pauses the nested macro inside Inner.
void PauseInInner(const Editor& editor)
{
    editor.SetText(kNested);
    editor.SetCaret(kCode, kInnerLine);
    editor.Command(JM_CMD_TOGGLEBREAK);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return editor.Paused(); }));
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

/// The text of the message box a timer closed, and how many it closed.
std::wstring boxText;
int boxes = 0;

BOOL CALLBACK CloseBox(HWND window, LPARAM)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    HWND text = GetDlgItem(window, 0xFFFF);
    if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(window) || !text) return TRUE;
    boxText = WindowText(text);
    ++boxes;
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return FALSE;
}

void CALLBACK WatchForBox(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), CloseBox, 0); }

/// Closes the message boxes shown while it lives, remembering the last one's text.
struct BoxCloser {
    BoxCloser()
    {
        boxText.clear();
        boxes = 0;
        OA_IgnoreDialogsSet(FALSE);
        timer = SetTimer(nullptr, 0, 200, WatchForBox);
    }
    ~BoxCloser()
    {
        KillTimer(nullptr, timer);
        OA_IgnoreDialogsSet(TRUE);
    }
    UINT_PTR timer;
};

int caretLine(const Editor& editor)
{
    return static_cast<int>(SendMessageW(editor.Pane(kCode), EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)) + 1;
}

} // namespace

TEST_CASE("Quick Watch, Trace and query lines answer in the Immediate pane, and debug output keeps its NUL")
{
    Editor editor;
    REQUIRE(editor.window);
    PauseInInner(editor);
    const HWND immediate = editor.Pane(kImmediate);

    // The expression that ends at the caret: "x" of "Inner = x".
    editor.SetCaret(kCode, kInnerLine, 10);
    editor.Command(JM_CMD_QUICKWATCH);
    Settle();
    CHECK(Contains(editor.PaneText(kImmediate), L"x -> 3&\r\n"));

    // A "$" command runs the editor's query, also behind "Call".
    EnterLine(immediate, L"Call $GetEditorInfo");
    Settle();
    CHECK(Contains(editor.PaneText(kImmediate), L"Macro"));

    EnterLine(immediate, L"Trace");
    Settle();
    CHECK(Contains(editor.PaneText(kImmediate), L"TRACE ON\r\n"));
    ClickLine(editor.Pane(kStack), 1);
    Settle();
    CHECK(Contains(editor.PaneText(kImmediate), L"HighlightStackLine(1) iDepth=1\r\n GetStackDepth()=2\r\n"));

    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
    const std::wstring text = editor.PaneText(kImmediate);
    CHECK(Contains(text, L"a\x01"
                         L"b\r\n"));
    CHECK(Contains(text, L"TRACE OFF\r\n"));
}

namespace {
HWND watched = nullptr;
LRESULT runningWhileLooping = -1;
void CALLBACK CloseWatched(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    runningWhileLooping = SendMessageW(watched, JMM_RUNNING, 0, 0);
    DestroyWindow(watched);
}
} // namespace

TEST_CASE("a watch that raises an error shows it, and one that never returns leaves the window to its user")
{
    Editor editor;
    REQUIRE(editor.window);
    PauseInInner(editor);
    EnterLine(editor.Pane(kWatch), L"x / 0");
    Settle();
    CHECK(Narrow(editor.PaneText(kWatch)).find("2: x / 0 -> (") == 0);

    // The watch runs a loop whose DoEvents serves the window: the host's messages are answered, and closing the
    // window ends the evaluation and the paused macro with it.
    watched = editor.window;
    runningWhileLooping = -1;
    SetTimer(nullptr, 0, 500, CloseWatched);
    EnterLine(editor.Pane(kWatch), L"Forever()");
    test::PumpUntil([&] { return !IsWindow(editor.window); });
    CHECK(runningWhileLooping == 1);
    CHECK_FALSE(IsWindow(editor.window));
}

TEST_CASE("event-handler code is found where it stands and made where it is missing")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1\r\nEND\r\nAttribute VB_Name = \"Thing\"\r\n"
                   L"Sub Foo\r\n\tDebug.Print 1\r\nEnd Sub\r\n");
    const int hidden = static_cast<int>(editor.S(JMM_HIDDENLINES));

    // The class's own events need no engine; the new handler is typed at the end, one empty line away.
    editor.S(JMM_EDITEVENTCODE, 0, L"|Class_Initialize");
    Settle();
    const std::wstring text = FileText(editor);
    CHECK(Contains(text, L"End Sub\r\n\r\nPrivate Sub Class_Initialize()\r\n\t\r\nEnd Sub\r\n"));
    const int body = caretLine(editor);

    // Asked again, it is found, not made twice; an existing procedure gets the caret on its first line.
    editor.S(JMM_EDITEVENTCODE, 0, L"|Class_Initialize");
    Settle();
    CHECK(FileText(editor) == text);
    CHECK(caretLine(editor) == body);
    editor.S(JMM_EDITEVENTCODE, 0, L"|Foo");
    Settle();
    CHECK(caretLine(editor) == 7 - hidden);
}

TEST_CASE("a host's error records and error objects are shown in a box, or not at all when aborted")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\n\tDebug.Print 1\r\n\tDebug.Print 2\r\nEnd Sub\r\n");
    wchar_t macro[64] = {};
    editor.S(JMM_MACRONAME, 64, reinterpret_cast<LPARAM>(macro));
    {
        BoxCloser closer;
        CHECK(editor.S(JMM_SHOWERROR, 0, LPARAM{0}) == 0);
        CHECK(Narrow(boxText) == "Error condition reported, but no error information provided.");

        JM_ERRORRECORD record{};
        record.code = 0x20005;
        CHECK(editor.S(JMM_SHOWERROR, 0, reinterpret_cast<LPARAM>(&record)) == 1);
        CHECK(Narrow(boxText) == "(5) Error code = 131077");
        record.scode = static_cast<long>(0x80004005);
        CHECK(editor.S(JMM_SHOWERROR, 0, reinterpret_cast<LPARAM>(&record)) == 1);
        CHECK(Narrow(boxText) == "(5) ActiveX error code = 0x80004005");

        // A location line after the description opens that module's line and shows the rest in the status bar.
        const std::wstring located = std::wstring(L"Host trouble\r\n[") + macro + L"|Main#  3]  Debug.Print 2";
        record.description = located.c_str();
        CHECK(editor.S(JMM_SHOWERROR, 0, reinterpret_cast<LPARAM>(&record)) == 1);
        CHECK(Narrow(editor.PaneText(kStatusBar)) == "Host trouble");
        CHECK(caretLine(editor) == 3);

        record.scode = static_cast<long>(0x80004004); // aborted: nothing to show
        const int shown = boxes;
        CHECK(editor.S(JMM_SHOWERROR, 0, reinterpret_cast<LPARAM>(&record)) == 1);
        Settle(400);
        CHECK(boxes == shown);

        auto error = kvb::MakeCom<test::ScriptedObject>();
        error->Define(L"Description",
                      [](test::ScriptedObject::Call& call) { call.result = test::Variant(L"From an object"); });
        error->Define(L"wCode", [](test::ScriptedObject::Call& call) { call.result = test::Variant(70000L); });
        CHECK(editor.S(JMM_SHOWERROR, 1, reinterpret_cast<LPARAM>(error.Get())) == 1);
        CHECK(Narrow(boxText) == "(4464) From an object");
    }
}

// ---- The pane tabs, clicked with the real pointer ----

namespace {

constexpr int kTabBar = 101;

void ClickScreen(POINT point)
{
    INPUT mouse[3] = {};
    const DWORD flags[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 3; ++i) {
        mouse[i].type = INPUT_MOUSE;
        mouse[i].mi.dx = MulDiv(point.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
        mouse[i].mi.dy = MulDiv(point.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
        mouse[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    SendInput(3, mouse, sizeof(INPUT));
    Settle(120);
}

/// The debug pane in front: the first of them below the code pane.
int FrontPane(const Editor& editor)
{
    for (HWND window = GetWindow(editor.Pane(kCode), GW_HWNDNEXT); window; window = GetWindow(window, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(window);
        if (id >= kImmediate && id <= kLoaded) return id;
    }
    return 0;
}

/// Points along the tab bar, at the height where every tab is widest.
std::vector<POINT> TabBarPoints(const Editor& editor)
{
    RECT bar{};
    GetWindowRect(editor.Pane(kTabBar), &bar);
    std::vector<POINT> points;
    for (LONG x = bar.left + 2; x < bar.right - 2; x += 4) points.push_back({x, bar.bottom - 5});
    return points;
}

} // namespace

TEST_CASE("the Stack tab stays when the Loaded pane was in front and is no longer available")
{
    Editor editor(JM_STYLE_SPLIT | JM_STYLE_STATUSBAR | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    SetForegroundWindow(editor.window);
    PauseInInner(editor);

    // Where each tab is, found by clicking along the bar as a user would.
    std::vector<std::pair<POINT, int>> fronts;
    for (POINT point : TabBarPoints(editor)) {
        ClickScreen(point);
        fronts.emplace_back(point, FrontPane(editor));
    }
    // Each tab starts where its pane first came to the front, clear of the tab on its left, which was in front then;
    // its middle lies halfway to where the next one starts.
    std::map<int, std::vector<POINT>> runs;
    for (const auto& [point, front] : fronts) runs[front].push_back(point);
    const int order[] = {kImmediate, kWatch, kStack, kLoaded};
    std::map<int, POINT> tabs;
    for (int i = 0; i < 4; ++i) {
        REQUIRE(runs.count(order[i]));
        const POINT from = runs[order[i]].front();
        const POINT to = i < 3 && runs.count(order[i + 1]) ? runs[order[i + 1]].front() : runs[order[i]].back();
        tabs[order[i]] = {(from.x + to.x) / 2, from.y};
    }
    ClickScreen(tabs[kLoaded]);
    REQUIRE(FrontPane(editor) == kLoaded);

    // Without file commands the Loaded pane goes; the three others keep their tabs.
    editor.S(JMM_STYLEBITSPUT, JM_STYLE_FILECOMMANDS, LPARAM{0});
    Settle();
    CHECK_FALSE(IsWindowVisible(editor.Pane(kLoaded)));
    CHECK(FrontPane(editor) == kImmediate);
    test::SaveScreenShot(editor.window, "stack_tab");
    for (int pane : {kStack, kWatch, kImmediate}) {
        CAPTURE(pane);
        ClickScreen(tabs[pane]);
        CHECK(FrontPane(editor) == pane);
    }
    ClickScreen(tabs[kLoaded]); // nothing there now
    CHECK(FrontPane(editor) != kLoaded);

    editor.Command(JM_CMD_END);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running(); }));
}

TEST_CASE("a compile error for an undeclared name names it")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Option Explicit\r\nSub Main\r\n\tDim total\r\n\ttotal = tally + 1\r\nEnd Sub\r\n");
    editor.Command(JM_CMD_RUN);
    const auto named = [&] { return Contains(editor.PaneText(kStatusBar), L"'tally'"); };
    CHECK(editor.WaitUntil(named));
    CAPTURE(Narrow(editor.PaneText(kStatusBar)));
    CHECK(caretLine(editor) == 4);
}
