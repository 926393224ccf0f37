// The editor window as a host sees it: opened with JM_CreateOverlappedWindow, shown, laid out and closed.
#include <doctest.h>

#include "ide/frame/controls/status_protocol.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "tests/support/host.h"

#include <korvane/codeunit.h>
#include <korvane/editor.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
              kStatusBar = 107, kSheetTabs = 108, kObjectList = 109, kProcList = 110;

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

struct TooltipSearch {
    HWND owner;
    int count;
};

BOOL CALLBACK CountTooltip(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<TooltipSearch*>(parameter);
    if (GetWindow(window, GW_OWNER) == search.owner && ClassOf(window) == L"tooltips_class32") ++search.count;
    return TRUE;
}

int CountOwnedTooltips(HWND owner)
{
    TooltipSearch search{owner, 0};
    EnumThreadWindows(GetCurrentThreadId(), CountTooltip, reinterpret_cast<LPARAM>(&search));
    return search.count;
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
    } controls[] = {{kToolbar, L"KorvaneToolbar.9"},       {kPaneTabs, L"KorvaneTabbar.9"},
                    {kImmediate, L"KorvaneTextArea.9"},    {kWatch, L"KorvaneTextArea.9"},
                    {kCode, L"KorvaneTextArea.9"},         {kStatusBar, L"KorvaneStatusbar.9"},
                    {kSheetTabs, L"KorvaneSheetTabs.9"},   {kObjectList, L"KorvaneFancyCombobox.9"},
                    {kProcList, L"KorvaneFancyCombobox.9"}};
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
    // Once painted, the frame has given the toolbar its tooltips, whose texts it answers through the command
    // message: the part of the command's string after its first line.
    wchar_t tip[80] = {};
    const UINT command = RegisterWindowMessageW(L"KorvaneToolbar.9");
    CHECK(SendMessageW(frame, command, 300, reinterpret_cast<LPARAM>(tip)) == 0);
    CHECK(std::wstring(tip) == L"New");
    CHECK(CountOwnedTooltips(frame) == 2); // one for the toolbar and the sheet tabs, one for the code pane

    // No macro runs: the debug panes stay hidden.
    for (int id : {kWatch, kStack, kLoaded}) CHECK_FALSE(IsWindowVisible(GetDlgItem(frame, id)));

    // A narrow window wraps the toolbar's groups onto more rows.
    SetWindowPos(frame, nullptr, 0, 0, 180, 400, SWP_NOMOVE | SWP_NOZORDER);
    Settle();
    const int narrowHeight = static_cast<int>(SendMessageW(toolbar, kvb::ide::TBM_GETNEEDEDHEIGHT, 0, 0));
    CHECK(narrowHeight > toolbarHeight);
    GetClientRect(frame, &client);
    CHECK(ChildRect(frame, kToolbar) == RECT{0, 0, client.right, narrowHeight - 1});

    // Closed by the user, an editor with nothing to save destroys itself.
    SendMessageW(frame, WM_CLOSE, 0, 0);
    CHECK_FALSE(IsWindow(frame));
}

namespace {

/// An event object that only counts its references.
class CountedEvents final : public IDispatch {
public:
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_IDispatch) return *out = nullptr, E_NOINTERFACE;
        AddRef();
        return *out = this, S_OK;
    }
    ULONG __stdcall AddRef() override { return ++references; }
    ULONG __stdcall Release() override { return --references; }
    HRESULT __stdcall GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    HRESULT __stdcall GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT __stdcall GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT __stdcall Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    ULONG references = 1;
};

} // namespace

TEST_CASE("an editor destroyed without being closed lets go of the host's event object")
{
    CountedEvents events;
    HWND frame = JM_CreateOverlappedWindow(0, 0, 400, 300);
    REQUIRE(frame);
    SendMessageW(frame, JMM_EVENTSPUT, 0, reinterpret_cast<LPARAM>(static_cast<IDispatch*>(&events)));
    CHECK(events.references == 2);
    DestroyWindow(frame);
    CHECK(events.references == 1);
}

namespace {

void __stdcall DestroyEditor(HWND editor) { DestroyWindow(editor); }

} // namespace

TEST_CASE("a code unit that outlives its editor goes on running and reports to nobody")
{
    HWND frame = JM_CreateOverlappedWindow(0, 0, 400, 300);
    REQUIRE(frame);
    auto* unit = reinterpret_cast<_CodeUnit*>(SendMessageW(frame, JMM_CODEUNIT, 0, 0)); // a reference of ours
    REQUIRE(unit);
    // The macro lets the host's events through, in which the host closes the editor; then it prints and pauses,
    // which the editor's callback object would tell its editor.
    SendMessageW(frame, JMM_DOEVENTSCALLBACK, 0, reinterpret_cast<LPARAM>(&DestroyEditor));
    CHECK(CU_RunThisW(unit,
                      L"Sub Main\r\nDoEvents\r\nDebug.Print \"after\"\r\nStop\r\nDebug.Print \"end\"\r\nEnd Sub\r\n"));
    CHECK_FALSE(IsWindow(frame));
    unit->Release();
}

TEST_CASE("letters typed into the code pane pass the frame's keys and reach the text")
{
    Editor editor(JM_CreateOverlappedWindow(40, 40, 600, 400));
    const HWND frame = editor.window;
    REQUIRE(frame);
    ShowWindow(frame, SW_SHOW);
    SetForegroundWindow(frame);
    Settle();
    const HWND code = GetDlgItem(frame, kCode);
    REQUIRE(code);
    SetWindowTextW(code, L"");
    SetFocus(code);
    REQUIRE(GetFocus() == code);

    // "t", "v", "w" and "x" share their codes with F5, F7, F8 and F9, which the frame's key tables bind.
    for (wchar_t letter : std::wstring(L"TVWX")) {
        INPUT keys[2] = {};
        for (INPUT& key : keys) {
            key.type = INPUT_KEYBOARD;
            key.ki.wVk = letter;
        }
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
        Settle();
    }
    wchar_t text[16] = {};
    GetWindowTextW(code, text, 16);
    CHECK(std::wstring(text).substr(0, 4) == L"tvwx");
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

namespace {

std::vector<std::pair<int, int>> parentCommands; // (control id, notification)

std::vector<WPARAM> parentSysCommands;

LRESULT CALLBACK RecordingParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) parentCommands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (message == WM_SYSCOMMAND) {
        parentSysCommands.push_back(wParam);
        return 0;
    }
    if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH));
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeParent()
{
    WNDCLASSW parentClass{};
    parentClass.lpfnWndProc = RecordingParent;
    parentClass.hInstance = GetModuleHandleW(nullptr);
    parentClass.lpszClassName = L"EditorTestParent";
    RegisterClassW(&parentClass);
    return CreateWindowExW(0, L"EditorTestParent", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

} // namespace

TEST_CASE("an editor without a code unit draws a picture of itself into a device context")
{
    Editor editor(CreateWindowExW(0, KVB_EDITOR_CLASS, L"Design",
                                  WS_OVERLAPPEDWINDOW | JM_STYLE_NOCODEUNIT | JM_STYLE_TOOLBAR | JM_STYLE_STATUSBAR, 0,
                                  0, 500, 360, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    const HWND frame = editor.window;
    REQUIRE(frame);
    ShowWindow(frame, SW_SHOWNA);
    Settle();
    const HWND code = GetDlgItem(frame, kCode);
    REQUIRE(code);
    SetWindowTextW(code, L"MMMMMMMM\r\nMMMMMMMM\r\n");

    RECT client;
    GetClientRect(frame, &client);
    HDC screen = GetDC(frame);
    HDC picture = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(frame, screen);
    const HGDIOBJ old = SelectObject(picture, bitmap);
    constexpr COLORREF kUnpainted = RGB(255, 0, 255);
    HBRUSH unpainted = CreateSolidBrush(kUnpainted);
    FillRect(picture, &client, unpainted);
    DeleteObject(unpainted);
    SendMessageW(frame, WM_PRINT, reinterpret_cast<WPARAM>(picture), PRF_CLIENT);

    // The code pane's place is filled with the window colour, and its first line is written at its top left.
    const RECT place = ChildRect(frame, kCode);
    CHECK(GetPixel(picture, place.right - 5, place.bottom - 5) == GetSysColor(COLOR_WINDOW));
    int inked = 0;
    for (int x = place.left; x < place.left + 40; ++x)
        for (int y = place.top; y < place.top + 8; ++y)
            if (GetPixel(picture, x, y) == GetSysColor(COLOR_WINDOWTEXT)) ++inked;
    CHECK(inked > 0);
    SelectObject(picture, old);
    DeleteObject(bitmap);
    DeleteDC(picture);
}

TEST_CASE("a child editor passes for an EDIT control whose text is the current sheet's")
{
    HWND parent = MakeParent();
    REQUIRE(parent);
    parentCommands.clear();
    Editor editor(CreateWindowExW(0, KVB_EDITOR_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent,
                                  reinterpret_cast<HMENU>(7), nullptr, nullptr));
    const HWND frame = editor.window;
    REQUIRE(frame);
    Settle();
    // Once it exists the editor tells its parent that its text changed, as an EDIT control would.
    CHECK(std::count(parentCommands.begin(), parentCommands.end(), std::pair(7, EN_CHANGE)) >= 1);

    const wchar_t text[] = L"Sub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n";
    CHECK(SendMessageW(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) == 0);
    const int length = static_cast<int>(wcslen(text));
    CHECK(GetWindowTextLengthW(frame) == length);
    wchar_t buffer[64];
    CHECK(SendMessageW(frame, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer)) == length);
    CHECK(std::wstring(buffer) == text);

    // A buffer of one unit takes only the terminator; none at all takes nothing.
    buffer[0] = L'x';
    CHECK(SendMessageW(frame, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)) == 0);
    CHECK(buffer[0] == 0);
    CHECK(SendMessageW(frame, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)) == 0);
    CHECK(SendMessageW(frame, WM_GETTEXT, 64, 0) == 0);

    // EDIT messages that the frame does not answer itself reach the code pane; undo follows the current sheet.
    // An edit marks the text modified and tells the parent, as an EDIT control does.
    SendMessageW(frame, EM_SETMODIFY, FALSE, 0);
    Settle();
    parentCommands.clear();
    SendMessageW(frame, EM_SETSEL, 0, 0);
    SendMessageW(frame, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"' note\r\n"));
    Settle();
    CHECK(std::count(parentCommands.begin(), parentCommands.end(), std::pair(7, EN_CHANGE)) >= 1);
    CHECK(SendMessageW(frame, EM_GETMODIFY, 0, 0) == TRUE);
    CHECK(GetWindowTextLengthW(frame) == length + 8);
    CHECK(SendMessageW(frame, EM_CANUNDO, 0, 0) == TRUE);
    SendMessageW(frame, EM_UNDO, 0, 0);
    CHECK(GetWindowTextLengthW(frame) == length);
    CHECK(SendMessageW(frame, EM_GETMODIFY, 0, 0) == FALSE); // back to the text as it was
    SendMessageW(frame, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"x"));
    SendMessageW(frame, WM_UNDO, 0, 0);
    CHECK(GetWindowTextLengthW(frame) == length);

    for (int modified : {0, 1, 0}) {
        CAPTURE(modified);
        SendMessageW(frame, EM_SETMODIFY, modified, 0);
        CHECK(SendMessageW(frame, EM_GETMODIFY, 0, 0) == modified);
    }

    // Colours come from the parent, and Alt opens the host's menu, not the editor's.
    CHECK(SendMessageW(frame, WM_CTLCOLORSTATIC, 0, 0) == reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH)));
    parentSysCommands.clear();
    SendMessageW(frame, WM_SYSCOMMAND, SC_KEYMENU, 0);
    Settle();
    CHECK(parentSysCommands == std::vector<WPARAM>{SC_KEYMENU});
    DestroyWindow(parent);
}

TEST_CASE("an EDIT control that a host subclasses with EditWindowProc offers its keys to the editor first")
{
    Editor editor(JM_CreateOverlappedWindow(0, 0, 500, 400));
    REQUIRE(editor.window);
    const auto procedure = reinterpret_cast<WNDPROC>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kvb9_32w.dll"), "_EditWindowProc@16")));
    REQUIRE(bool(procedure));
    HWND edit = CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD | ES_MULTILINE, 0, 0, 100, 50, editor.window,
                                reinterpret_cast<HMENU>(200), nullptr, nullptr);
    REQUIRE(edit);
    SetWindowLongW(edit, GWL_WNDPROC, reinterpret_cast<LONG>(procedure));
    Settle();

    // F5 is the editor's: it posts itself the command to run, and the control never sees the key.
    SendMessageW(edit, WM_KEYDOWN, VK_F5, 0);
    MSG posted;
    const UINT command = RegisterWindowMessageW(L"KorvaneToolbar.9");
    REQUIRE(PeekMessageW(&posted, editor.window, command, command, PM_REMOVE));
    CHECK(posted.wParam == 361);
    CHECK(posted.lParam == -1);

    // A plain letter is the control's own, although its character has the number of F9's key.
    SendMessageW(edit, WM_KEYDOWN, 'X', 0);
    SendMessageW(edit, WM_CHAR, L'x', 0);
    CHECK(GetWindowTextLengthW(edit) == 1);
}

namespace {

/// A drop of files, as the shell hands it to the window under the mouse.
HDROP DropOf(const std::vector<std::wstring>& files)
{
    std::wstring list;
    for (const std::wstring& file : files) list += file + L'\0';
    list += L'\0';
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(drop + 1));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

std::wstring ScratchFile(const wchar_t* name, const char* text)
{
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetFullPathNameW((std::wstring(folder) + name).c_str(), MAX_PATH, path, nullptr);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
    return path;
}

} // namespace

TEST_CASE("files dropped on the editor open as sheets, but several only where there are sheet tabs")
{
    const std::vector<std::wstring> files = {ScratchFile(L"dropped_one.kvb", "Sub Main\r\nEnd Sub\r\n"),
                                             ScratchFile(L"dropped_two.kvb", "Sub Other\r\nEnd Sub\r\n")};
    Editor editor(JM_CreateOverlappedWindow(0, 0, 600, 400));
    const HWND frame = editor.window;
    REQUIRE(frame);
    const auto isOpen = [&](const std::wstring& file) {
        return SendMessageW(frame, JMM_SHEETINDEX, 0, reinterpret_cast<LPARAM>(file.c_str())) > 0;
    };

    SendMessageW(frame, JMM_STYLEBITSPUT, JM_STYLE_FILECOMMANDS, JM_STYLE_FILECOMMANDS);
    SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(files)), 0);
    CHECK_FALSE(isOpen(files[0]));
    CHECK_FALSE(isOpen(files[1]));

    SendMessageW(frame, JMM_STYLEBITSPUT, JM_STYLE_SHEETTABS, JM_STYLE_SHEETTABS);
    SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(files)), 0);
    CHECK(isOpen(files[0]));
    CHECK(isOpen(files[1]));
    for (const std::wstring& file : files) DeleteFileW(file.c_str());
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
