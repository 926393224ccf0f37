// The editor window as a host sees it: opened with JM_CreateOverlappedWindow, shown, laid out and closed.
#include <doctest.h>

#include "ide/frame/controls/status_protocol.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "tests/support/host.h"

#include <korvane/editor.h>

#include <string>

// Rectangles compare and print whole.
bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

doctest::String toString(const RECT& r)
{
    char text[64];
    wsprintfA(text, "{%ld, %ld, %ld, %ld}", r.left, r.top, r.right, r.bottom);
    return text;
}

namespace {

constexpr int kToolbar = 100, kPaneTabs = 101, kImmediate = 102, kWatch = 103, kStack = 104, kLoaded = 105, kCode = 106,
              kStatusBar = 107, kSheetTabs = 108;

bool ClassRegistered(const wchar_t* name)
{
    WNDCLASSW found;
    return GetClassInfoW(GetModuleHandleW(L"kvb9_32w.dll"), name, &found) != 0;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

RECT ChildRect(HWND frame, int id)
{
    RECT rect{};
    GetWindowRect(GetDlgItem(frame, id), &rect);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

/// Lets the frame serve what it posted to itself: layout waits for the window to be shown and painted.
void Settle()
{
    const DWORD until = GetTickCount() + 300;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

struct Editor {
    explicit Editor(HWND window) : window(window) {}
    ~Editor()
    {
        if (IsWindow(window)) DestroyWindow(window);
    }
    HWND window;
};

} // namespace

TEST_CASE("a host opens an editor window, hidden, with its children, and lays them out when shown")
{
    Editor editor(JM_CreateOverlappedWindow(20, 20, 900, 640));
    const HWND frame = editor.window;
    REQUIRE(frame);
    CHECK(ClassOf(frame) == KVB_EDITOR_CLASS);
    CHECK_FALSE(IsWindowVisible(frame));
    CHECK((GetWindowLongW(frame, GWL_STYLE) & ~WS_CLIPCHILDREN & ~WS_CLIPSIBLINGS) == JM_OVERLAPPED_STYLE);
    CHECK(GetMenu(frame) != nullptr);
    // Without JM_SetLibInfo the window has the library's own icons.
    CHECK(SendMessageW(frame, WM_GETICON, ICON_BIG, 0) != 0);
    CHECK(SendMessageW(frame, WM_GETICON, ICON_SMALL, 0) != 0);

    // The read-only panes are EDIT controls; the others are the environment's own controls.
    for (int id : {kStack, kLoaded}) {
        CAPTURE(id);
        REQUIRE(GetDlgItem(frame, id));
        CHECK(ClassOf(GetDlgItem(frame, id)) == L"Edit");
        CHECK((GetWindowLongW(GetDlgItem(frame, id), GWL_STYLE) & ES_READONLY) != 0);
    }
    const struct {
        int id;
        const wchar_t* className;
    } controls[] = {{kToolbar, L"KorvaneToolbar.9"},    {kPaneTabs, L"KorvaneTabbar.9"},
                    {kImmediate, L"KorvaneTextArea.9"}, {kWatch, L"KorvaneTextArea.9"},
                    {kCode, L"KorvaneTextArea.9"},      {kStatusBar, L"KorvaneStatusbar.9"},
                    {kSheetTabs, L"KorvaneSheetTabs.9"}};
    for (const auto& control : controls) {
        CAPTURE(control.id);
        if (ClassRegistered(control.className)) CHECK(ClassOf(GetDlgItem(frame, control.id)) == control.className);
    }

    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    Settle();
    CHECK(IsWindowVisible(frame));
    RECT client;
    GetClientRect(frame, &client);
    // The bars take the heights they ask for: the toolbar at the top, the status bar at the bottom, each a little
    // wider than the window so that their side edges do not show.
    const HWND toolbar = GetDlgItem(frame, kToolbar);
    const HWND statusBar = GetDlgItem(frame, kStatusBar);
    REQUIRE(toolbar);
    REQUIRE(statusBar);
    const int toolbarHeight = static_cast<int>(SendMessageW(toolbar, kvb::ide::TBM_GETNEEDEDHEIGHT, 0, 0));
    const int statusHeight = static_cast<int>(SendMessageW(statusBar, kvb::ide::SBM_GETNEEDEDHEIGHT, 0, 0)) - 2;
    CHECK(ChildRect(frame, kToolbar) == RECT{0, 0, client.right, toolbarHeight - 1});
    CHECK(ChildRect(frame, kStatusBar) == RECT{-2, client.bottom - statusHeight, client.right + 2, client.bottom + 2});
    if (ClassRegistered(L"KorvaneTextArea.9")) {
        // The code pane takes the width and what the toolbar and the status bar leave of the height.
        const RECT code = ChildRect(frame, kCode);
        CHECK(code.left <= 0);
        CHECK(code.right >= client.right);
        CHECK(code.bottom - code.top > client.bottom / 2);
        if (ClassRegistered(L"KorvaneToolbar.9")) CHECK(code.top >= ChildRect(frame, kToolbar).bottom - 1);
        if (ClassRegistered(L"KorvaneStatusbar.9")) CHECK(code.bottom <= ChildRect(frame, kStatusBar).top + 2);
    }
    // No macro runs: the debug panes stay hidden.
    for (int id : {kWatch, kStack, kLoaded}) CHECK_FALSE(IsWindowVisible(GetDlgItem(frame, id)));

    // A narrow window wraps the toolbar's groups onto more rows.
    SetWindowPos(frame, nullptr, 0, 0, 180, 400, SWP_NOMOVE | SWP_NOZORDER);
    Settle();
    const int narrowHeight = static_cast<int>(SendMessageW(toolbar, kvb::ide::TBM_GETNEEDEDHEIGHT, 0, 0));
    CHECK(narrowHeight > toolbarHeight);
    GetClientRect(frame, &client);
    CHECK(ChildRect(frame, kToolbar) == RECT{0, 0, client.right, narrowHeight - 1});

    DestroyWindow(frame);
    CHECK_FALSE(IsWindow(frame));
}

TEST_CASE("an editor without its own code unit opens, and the language stays while an editor is open")
{
    Editor editor(CreateWindowExW(0, KVB_EDITOR_CLASS, L"Design", WS_OVERLAPPEDWINDOW | JM_STYLE_NOCODEUNIT, 0, 0, 400,
                                  300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    REQUIRE(editor.window);
    CHECK(KV_NlsSetLangID(0x407) == FALSE);
    DestroyWindow(editor.window);
    CHECK(KV_NlsSetLangID(0x409) == TRUE);
}

TEST_CASE("a child editor closes without destroying itself, and its host destroys it")
{
    HWND parent =
        CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(parent);
    Editor editor(CreateWindowExW(0, KVB_EDITOR_CLASS, nullptr, WS_CHILD | WS_VISIBLE | JM_STYLE_STATUSBAR, 0, 0, 400,
                                  300, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr));
    REQUIRE(editor.window);
    SendMessageW(editor.window, WM_CLOSE, 0, 0);
    CHECK(IsWindow(editor.window));
    DestroyWindow(parent);
    CHECK_FALSE(IsWindow(editor.window));
}
