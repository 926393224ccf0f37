// The editor's commands, files and host messages as a host sees them: through JM_CreateOverlappedWindow and the
// editor's messages.
#include <doctest.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/support/host.h"
#include "tests/support/screen_shot.h"

#include <korvane/editor.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kCodePane = 106;

/// Lets the frame serve what it posted to itself.
void Settle()
{
    // The full 200 ms pass each time, whether or not messages are left, so work that is posted
    // late within that time is served too.
    const DWORD until = GetTickCount() + 200;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

// Owns the frame's window for one test and sends it the host messages. The creating call takes
// just a place and a size, so style bits are put in afterwards by message.
struct Editor {
    explicit Editor(DWORD styleBits = 0) : window(JM_CreateOverlappedWindow(20, 20, 800, 600))
    {
        if (window && styleBits) S(JMM_STYLEBITSPUT, styleBits, styleBits);
        Settle();
    }
    /// Takes a window the test made itself.
    struct Made {
        // A type of its own for a window handle, so that the constructor for ready-made windows is
        // chosen explicitly.
        HWND window;
    };
    explicit Editor(Made made) : window(made.window) {}
    ~Editor()
    {
        // A test may have closed the window already, so it is destroyed only if it still exists.
        if (IsWindow(window)) DestroyWindow(window);
    }
    LRESULT S(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessageW(window, message, wParam, lParam);
    }
    // With this overload beside the LPARAM one, a bare 0 as third argument would fit a number and
    // a null pointer equally well and not compile. Calls therefore write LPARAM{0}.
    LRESULT S(UINT message, WPARAM wParam, const wchar_t* text) const
    {
        return S(message, wParam, reinterpret_cast<LPARAM>(text));
    }
    LRESULT S(UINT message, WPARAM wParam, const std::wstring& text) const { return S(message, wParam, text.c_str()); }
    /// A text result: the length first, then the text in a buffer of that length and its terminator.
    std::wstring Text(UINT message) const
    {
        // A size of 0 asks for the length, which leaves the terminator out. For "?A1" it is 3, the
        // buffer gets 4 units, and the second call must answer 3 again. This costs two messages,
        // which matters where a request has a one-time effect.
        const LRESULT length = S(message, 0, LPARAM{0});
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT copied = S(message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        CHECK(copied == length);
        return std::wstring(buffer.data(), static_cast<size_t>(copied));
    }
    HWND window;
};

std::string Utf8(const std::wstring& text)
{
    // A UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair takes four for its two
    // units), so three times the length is enough. The length is passed explicitly, so no
    // terminator is converted.
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                                     static_cast<int>(bytes.size()), nullptr, nullptr));
    return bytes;
}

/// For readable failures: doctest shows wide texts as question marks.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

/// The title a timer reads while a macro runs.
HWND titledEditor = nullptr;
std::wstring titleWhileRunning;
void CALLBACK ReadTitle(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The timer belongs to no window and would fire again and again; it is stopped by the id it
    // was called with, so the title is read once.
    KillTimer(nullptr, timer);
    SendMessageW(titledEditor, JMM_TITLEPUT, 0, reinterpret_cast<LPARAM>(L"App"));
    wchar_t title[128] = {};
    SendMessageW(titledEditor, JMM_TITLE, 128, reinterpret_cast<LPARAM>(title));
    titleWhileRunning = title;
}

// The callback gets no context of the test's own, so what it hears and what it answers live here.
// A test clears or sets both before it relies on them.
std::vector<int> hookedCodes;
// The one command code the hook claims for the host; with -1 it lets the commands used here
// through.
int takenCode = -1;
BOOL __stdcall CommandHook(HWND, int code)
{
    hookedCodes.push_back(code);
    return code == takenCode;
}

} // namespace

TEST_CASE("A module opens from its file, reads back exactly, and saves through a new file beside the old one")
{
    Editor editor;
    REQUIRE(editor.window);
    ScratchFolder folder(L"kvb_editor_files");
    const std::wstring path = folder / L"Foo.kvb";
    const std::string original = "Sub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n";
    WriteBytes(path, original);

    // A wParam of 1 opens the file and 0 saves to it. The answer is 0 for success and 1 for
    // failure.
    REQUIRE(editor.S(JMM_MACROFILE, 1, path) == 0);
    CHECK(editor.Text(JMM_FILETEXT) == L"Sub Main\r\n\tDebug.Print 1\r\nEnd Sub\r\n");
    CHECK(editor.Text(JMM_MACRONAME) == path);

    const std::wstring edited = L"Sub Main\r\n\tDebug.Print 2\r\nEnd Sub\r\n";
    CHECK(editor.S(JMM_MACROTEXTPUT, 2, edited) == 0);
    CHECK(editor.S(JMM_MACROFILE, 0, path) == 0);
    CHECK(ReadBytes(path) == Utf8(edited));
    // The folder holds the module alone, so the file written during the save has taken the old
    // one's place.
    CHECK(folder.FileCount() == 1);

    // doctest runs the test from its top for each subcase, so each one starts with a fresh editor
    // and folder, and with the text in edited saved to the file.
    SUBCASE("an edit in the code pane is saved")
    {
        REQUIRE(editor.S(JMM_MACROFILE, 1, path) == 0);
        // The selection is put at the very start, so the text that replaces it is inserted before
        // Sub Main.
        editor.S(JMM_SELSTARTPUT, 0, LPARAM{0});
        CHECK(editor.S(JMM_SELTEXTPUT, 0, L"' edited\r\n") == 0);
        CHECK(Narrow(editor.Text(JMM_TEXT)).find("' edited\r\nSub Main") == 0);
        CHECK(editor.S(JMM_MACROFILE, 0, path) == 0);
        CHECK(ReadBytes(path) == "' edited\r\n" + Utf8(edited));
    }
    SUBCASE("a failed save leaves the old file whole and the edited text open")
    {
        // The attribute is set after the first save has succeeded, so the file already holds
        // edited and a failed save can be told from a successful one.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        const std::wstring again = L"Sub Main\r\nEnd Sub\r\n";
        CHECK(editor.S(JMM_MACROTEXTPUT, 2, again) == 0);
        CHECK(editor.S(JMM_MACROFILE, 0, path) == 1);
        CHECK(ReadBytes(path) == Utf8(edited));
        // The failed save changes nothing in the editor either: the new text is still open and
        // could be saved elsewhere.
        CHECK(editor.Text(JMM_FILETEXT) == again);
        CHECK(folder.FileCount() == 1);
    }
    SUBCASE("a file that another program holds is neither read nor replaced")
    {
        // A share mode of 0 keeps everybody else from opening the file while this handle lives.
        HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        CHECK(editor.S(JMM_MACROTEXTPUT, 2, L"' changed\r\n") == 0);
        CHECK(editor.S(JMM_MACROFILE, 0, path) == 1);
        // The handle has to go before the file is compared, as it would shut out the test's own
        // reading too.
        CloseHandle(holder);
        CHECK(ReadBytes(path) == Utf8(edited));
        CHECK(editor.Text(JMM_FILETEXT) == L"' changed\r\n");
    }
    SUBCASE("characters outside the code page are saved as UTF-8 with its mark")
    {
        const std::wstring wide = L"' \u0416\u4e2d\r\n";
        CHECK(editor.S(JMM_MACROTEXTPUT, 2, wide) == 0);
        CHECK(editor.S(JMM_MACROFILE, 0, path) == 0);
        // The mark is three bytes and the text nine: two for the quote and the blank, two for
        // U+0416, three for U+4E2D and two for the line end.
        CHECK(ReadBytes(path) == "\xEF\xBB\xBF" + Utf8(wide));
        CHECK(editor.S(JMM_MACROFILE, 1, path) == 0);
        // Read back, the text has no mark in front: the mark tells the encoding and is not part of
        // the module.
        CHECK(editor.Text(JMM_FILETEXT) == wide);
    }
    SUBCASE("a lone surrogate, which UTF-8 cannot hold, comes back from UTF-16")
    {
        // U+D800 is the first half of a surrogate pair and no second half follows. UTF-8 has no
        // form for it, so converting would lose it.
        const std::wstring lone = L"' \xD800 alone\r\n";
        CHECK(editor.S(JMM_MACROTEXTPUT, 2, lone) == 0);
        CHECK(editor.S(JMM_MACROFILE, 0, path) == 0);
        // FF FE is the mark of little-endian UTF-16; only these two bytes are compared here, and
        // the text itself is checked after reading it back.
        CHECK(ReadBytes(path).compare(0, 2, "\xFF\xFE") == 0);
        CHECK(editor.S(JMM_MACROFILE, 1, path) == 0);
        CHECK(editor.Text(JMM_FILETEXT) == lone);
    }
}

TEST_CASE("Paths that cannot be opened or saved answer 1 and lose no open text")
{
    Editor editor;
    REQUIRE(editor.window);
    ScratchFolder folder(L"kvb_editor_bad_paths");
    const std::wstring kept = L"Sub Main\r\n\t' kept\r\nEnd Sub\r\n";
    REQUIRE(editor.S(JMM_MACROTEXTPUT, 2, kept) == 0);

    const std::wstring damaged = folder / L"Damaged.kvb";
    // The first two bytes of the UTF-8 mark without the third, directly followed by code.
    WriteBytes(damaged, "\xEF\xBBSub Main\r\nEnd Sub\r\n");
    // A file in a folder that does not exist, the folder itself, and a file missing from an
    // existing folder.
    const std::wstring cases[] = {folder / L"missing\\Foo.kvb", folder / L"", folder / L"Nothing.kvb"};
    for (const std::wstring& path : cases) {
        CAPTURE(std::string(path.begin(), path.end()));
        CHECK(editor.S(JMM_MACROFILE, 1, path) == 1);
        CHECK(editor.Text(JMM_FILETEXT) == kept);
    }
    CHECK(editor.S(JMM_MACROFILE, 0, folder / L"missing\\Foo.kvb") == 1);
    CHECK(editor.S(JMM_MACROFILE, 0, folder / L"") == 1);
    // This is checked before the damaged file is tried, since that one may replace the open text.
    CHECK(editor.Text(JMM_FILETEXT) == kept);

    // A damaged encoding mark opens as some text, or not at all, but never takes the window down.
    editor.S(JMM_MACROFILE, 1, damaged);
    CHECK(IsWindow(editor.window));

    // Names with quotes and line breaks are only names.
    CHECK(editor.S(JMM_MACROFILE, 0, folder / L"a\"b\r\nc.kvb") == 1);
    // Giving the module a name touches no file, so quotes and a line break are accepted here and
    // read back unchanged.
    CHECK(editor.S(JMM_MACRONAMEPUT, 0, L"*Host \"module\"\r\n*") == 0);
    CHECK(editor.Text(JMM_MACRONAME) == L"*Host \"module\"\r\n*");
}

TEST_CASE("The menu description lists each command with its host code, first key, toolbar cell and texts")
{
    Editor editor;
    REQUIRE(editor.window);
    // The numbers are the host code, the first key and the toolbar cell. 262152 is 0x40008, Alt
    // with Backspace (key code 8). The caption names Ctrl+Z all the same, so the number and the
    // text need not show the same key.
    const std::wstring undo = L"22,262152,9:&Undo\tCtrl+Z\nUndo the last change\nUndo";
    // The property is named by one message and read by the next, so the name must be put first.
    editor.S(JMM_PROPERTYNAMEPUT, 0, L"*menus*");
    const std::wstring described = editor.Text(JMM_PROPERTY);
    CHECK(described.find(undo) != std::wstring::npos);
    // The description has a message of its own as well, and both ways give the same text.
    CHECK(editor.Text(JMM_MENUSDESC) == described);
    CHECK(described.find(L"-1,0:&File{") == 0);
    // The recent files and the sheets appear as nine bare entries each.
    CHECK(described.find(L"|85,0:&9 \nOpen this recently used file again") != std::wstring::npos);
    CHECK(described.find(L"|46,131129:&9 \nMake this sheet the current one") != std::wstring::npos);

    // A buffer of one unit takes only the terminator; a size of 0 answers the length and writes nothing.
    wchar_t buffer[2] = {L'x', L'y'};
    CHECK(editor.S(JMM_MENUSDESC, 1, reinterpret_cast<LPARAM>(buffer)) == 0);
    CHECK(buffer[0] == L'\0');
    // The first call wrote the terminator here, so the x is put back to show that the second call
    // writes nothing.
    buffer[0] = L'x';
    CHECK(editor.S(JMM_MENUSDESC, 0, reinterpret_cast<LPARAM>(buffer)) == static_cast<LRESULT>(described.size()));
    CHECK(buffer[0] == L'x');
}

TEST_CASE("Menus, accelerators, keys and toolbar buttons reach one command table, which asks the host first")
{
    Editor editor;
    REQUIRE(editor.window);
    hookedCodes.clear();
    takenCode = 6; // the host runs macros itself
    editor.S(JMM_COMMANDCALLBACK, 0, reinterpret_cast<LPARAM>(&CommandHook));

    // The menu item and the accelerator table send WM_COMMAND.
    SendMessageW(editor.window, WM_COMMAND, 361, 0);
    HACCEL accelerators = reinterpret_cast<HACCEL>(editor.S(JMM_LOADACCELERATORS));
    REQUIRE(accelerators);
    // The message is made by hand and not taken from the queue. TranslateAcceleratorW finds F5 in
    // the table and sends the frame the command.
    MSG f5{editor.window, WM_KEYDOWN, VK_F5, 0};
    CHECK(TranslateAcceleratorW(editor.window, accelerators, &f5) != 0); // a table from resources is not destroyed
    // The toolbar and the key tables post the registered message.
    const UINT toolbarMessage = RegisterWindowMessageW(L"KorvaneToolbar.9");
    // Registering the same string gives the same message number anywhere in the session, so the
    // test needs no constant from the editor.
    SendMessageW(editor.window, toolbarMessage, 361, -1);
    // F5 in the code pane, which offers its keys to the frame first.
    HWND code = GetDlgItem(editor.window, kCodePane);
    REQUIRE(code);
    SendMessageW(code, WM_KEYDOWN, VK_F5, 0);
    Settle();
    // The hook may hear other codes too, so only the sixes are counted: one each from the menu,
    // the accelerator, the toolbar and the code pane.
    int sixes = 0;
    for (int hooked : hookedCodes) sixes += hooked == 6;
    CHECK(sixes == 4);
    // The hook claimed each of the four, so the editor itself has started no macro.
    CHECK(editor.S(JMM_RUNNING) == 0);

    // The host asks without the hook being asked again.
    hookedCodes.clear();
    CHECK(editor.S(JMM_HOSTCOMMAND, 6, LPARAM{0}) == 1);
    CHECK(editor.S(JMM_HOSTCOMMAND, 90, LPARAM{1}) == 0);
    CHECK(editor.S(JMM_HOSTCOMMAND, static_cast<WPARAM>(-1), LPARAM{0}) == 1);
    // A host that uses its own code has already decided, so none of the three calls above goes
    // through the hook.
    CHECK(hookedCodes.empty());
    // JMM_RUNCOMMAND asks the hook; a command it does not take runs (Always Split).
    takenCode = -1;
    // The style is remembered because the command switches it over; the check below asks for a
    // change, not for a fixed state.
    const LONG split = GetWindowLongW(editor.window, GWL_STYLE) & JM_STYLE_SPLIT;
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{348}) == 1);
    // The message takes the menu's id, 348, while the hook hears the host code, 62. The same two
    // numberings give 361 and 6 for Run.
    CHECK(hookedCodes == std::vector<int>{62});
    CHECK((GetWindowLongW(editor.window, GWL_STYLE) & JM_STYLE_SPLIT) != split);
    // Rows that are never run are refused.
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{396}) == 0);
    CHECK(editor.S(JMM_COMMANDCHECKED, 69) == 1); // tab width 4
    wchar_t text[256];
    // The text and the tip are asked for by host code, not by menu id.
    CHECK(editor.S(JMM_COMMANDTEXT, 6, reinterpret_cast<LPARAM>(text)) > 0);
    CHECK(std::wstring(text) == L"Run or resume the macro");
    CHECK(editor.S(JMM_COMMANDTIP, 0, reinterpret_cast<LPARAM>(text)) == 3);
    CHECK(std::wstring(text) == L"New");
}

TEST_CASE("A pane left in front of the strip while hidden gives its place to the Immediate pane")
{
    Editor editor(JM_STYLE_SPLIT);
    REQUIRE(editor.window);
    ShowWindow(editor.window, SW_SHOWNA);
    Settle();
    // The panes are children of the frame with fixed ids; the test follows their order by window
    // handle.
    const HWND code = GetDlgItem(editor.window, kCodePane), immediate = GetDlgItem(editor.window, 102),
               stack = GetDlgItem(editor.window, 104);
    REQUIRE(IsWindowVisible(immediate));
    REQUIRE(!IsWindowVisible(stack)); // no macro is loaded
    // Places the hidden stack pane directly behind the code pane in the window order. Size,
    // position and activation stay as they are, so the order is all that changes.
    SetWindowPos(stack, code, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    REQUIRE(GetWindow(code, GW_HWNDNEXT) == stack);
    editor.S(JMM_HOSTCOMMAND, JM_CMD_RUN, LPARAM{0}); // asking about a command recomputes the states
    // The visible pane has moved up behind the code pane, and the checked commands agree:
    // Immediate is on, Stack is off.
    CHECK(GetWindow(code, GW_HWNDNEXT) == immediate);
    CHECK(editor.S(JMM_COMMANDCHECKED, JM_CMD_IMMEDIATEPANE) == 1);
    CHECK(editor.S(JMM_COMMANDCHECKED, JM_CMD_STACKPANE) == 0);
}

TEST_CASE("With sheet tabs untitled numbers are reused and the title names the sheet, its kind and the state")
{
    Editor editor(JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    editor.S(JMM_TITLEPUT, 0, L"App");
    CHECK(editor.S(JMM_SHEETCOUNT) == 1);
    CHECK(editor.Text(JMM_MACRONAME) == L"?A1");

    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{300}) == 1);
    CHECK(editor.S(JMM_SHEETCOUNT) == 2);
    CHECK(editor.Text(JMM_MACRONAME) == L"?A2");
    // The second sheet is closed, which frees its number: the next new sheet is ?A2 again, not
    // ?A3.
    CHECK(editor.S(JMM_CLOSESHEET, 0, LPARAM{0}) == 0);
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{300}) == 1);
    CHECK(editor.Text(JMM_MACRONAME) == L"?A2");

    ScratchFolder folder(L"kvb_editor_title");
    const std::wstring path = folder / L"Foo.kvb";
    WriteBytes(path, "Sub Main\r\n\tStop\r\nEnd Sub\r\n");
    CHECK(editor.S(JMM_SHEETPRESET, 0, LPARAM{3}) == 0); // no third sheet
    // An untouched untitled sheet takes the file.
    CHECK(editor.S(JMM_MACROFILE, 1, path) == 0);
    // The position is 2, not 3: the file went into the unused ?A2 sheet instead of opening one
    // more.
    CHECK(editor.S(JMM_SHEETINDEX, 0, path) == 2);
    CHECK(editor.S(JMM_CURRENTSHEETPUT, 0, LPARAM{2}) == 0);
    Settle();
    const std::wstring title = editor.Text(JMM_TITLE);
    // The title is built from the file's name without its extension, the kind of module in
    // brackets, and the host's own text.
    CHECK(title.find(L"Foo (macro) - App") == 0);
    wchar_t caption[128];
    // The window's real caption has to match what the message reports.
    GetWindowTextW(editor.window, caption, 128);
    CHECK(std::wstring(caption) == title);

    // While the macro runs (it waits, and lets messages through), the title says so.
    const std::wstring waiting = folder / L"Waits.kvb";
    WriteBytes(waiting, "Sub Main\r\n\tWait 1\r\nEnd Sub\r\n");
    CHECK(editor.S(JMM_MACROFILE, 1, waiting) == 0);
    CHECK(editor.S(JMM_CURRENTSHEETPUT, 0, editor.S(JMM_SHEETINDEX, 0, waiting)) == 0);
    titledEditor = editor.window;
    // The timer is started before the macro. It fires after 200 ms, from the messages that Wait
    // lets through, and so reads the title in the middle of the run.
    SetTimer(nullptr, 0, 200, ReadTitle);
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{361}) == 1);
    Settle();
    CHECK(Narrow(titleWhileRunning) == "Waits (macro) - App [run]");
    CHECK(editor.S(JMM_CURRENTSHEETPUT, 0, editor.S(JMM_SHEETINDEX, 0, path)) == 0);

    // Run stops at the Stop statement: the title shows the break.
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{361}) == 1);
    Settle();
    editor.S(JMM_TITLEPUT, 0, L"App");
    CHECK(Narrow(editor.Text(JMM_TITLE)) == "Foo (macro) - App [break]");
    // A macro stopped at a break still counts as running until it is ended.
    CHECK(editor.S(JMM_RUNNING) == 1);
    // The host ends it by its command code; the states are brought up to date first.
    CHECK(editor.S(JMM_HOSTCOMMAND, 8, LPARAM{1}) == 1);
    Settle();
    CHECK(editor.S(JMM_RUNNING) == 0);
}

TEST_CASE("Every host message survives null, negative and huge arguments")
{
    Editor editor(JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    const std::wstring kept = L"Sub Main\r\n\t' kept\r\nEnd Sub\r\n";
    REQUIRE(editor.S(JMM_MACROTEXTPUT, 2, kept) == 0);

    // Messages whose lParam is an object, a handle or a function are not given made-up pointers; those that close,
    // detach or wait for the user are left out.
    auto takesPointer = [](UINT message) {
        // For these messages a made-up value could be taken for an object or a function and be
        // called, so the loop below sends them null alone.
        return (message >= JMM_ABOUTCALLBACK && message <= JMM_HEADERCALLBACK) || message == JMM_TRACECALLBACK ||
               message == JMM_ADDEXTENSION || message == JMM_APPLICATIONPUT || message == JMM_CREATEHANDLERS ||
               (message >= JMM_CODEUNIT && message <= JMM_EVENTSPUT && message != JMM_FONTPUT) ||
               message == JMM_SHOWERROR || message == JMM_FIRE || message == JMM_MACRO ||
               message == JMM_CREATEHANDLER || message == JMM_PREPARESUBMENU || message == JMM_UPDATEMENU ||
               message == JMM_TRAYICONPUT || message == JMM_BIGICONPUT || message == JMM_SMALLICONPUT ||
               message == JMM_QUERY;
    };
    auto leftOut = [](UINT message) {
        // Besides those that close or wait, this leaves out messages that would replace the text,
        // the name or the mode and so spoil the final comparison.
        return message == JMM_CLOSE || message == JMM_QUIT || message == JMM_CLOSERETRY || message == JMM_HOSTCOMMAND ||
               message == JMM_RUNCOMMAND || message == JMM_CLICK || message == JMM_PROPERTIESDIALOG ||
               message == JMM_CODEUNITPUT || message == JMM_SWAPCALLBACKS || message == JMM_RUNFILE ||
               message == JMM_RUNTHIS || message == JMM_MACROTEXTPUT || message == JMM_CLOSESHEET ||
               message == JMM_MACROFILE || message == JMM_MACRONAMEPUT || message == JMM_PROJECT ||
               message == JMM_STYLEBITSPUT || message == JMM_TEXTPUT || message == JMM_SELTEXTPUT ||
               message == JMM_MESSAGEBOX || message == JMM_LOADMENU || message == JMM_DESIGNMODEVISIBLEPUT ||
               message == JMM_EVENTMODEPUT || message == JMM_MODULENAMEPUT || message == JMM_REMOTEPUT;
    };
    // Zero, all bits set, the largest and the smallest 32-bit number, and an ordinary 1. In a
    // 64-bit build 0x80000000 is a large positive value instead.
    const LPARAM values[] = {0, -1, 0x7FFFFFFF, 1, static_cast<LPARAM>(0x80000000)};
    for (UINT message = WM_USER + 240; message <= WM_USER + 539; ++message) {
        if (leftOut(message)) continue;
        for (LPARAM value : values) {
            CAPTURE(message - WM_USER);
            CAPTURE(value);
            if (takesPointer(message)) {
                editor.S(message, 0, LPARAM{0});
                continue;
            }
            // Each value goes in as wParam alone, as lParam alone and as both, which makes 15
            // calls for a message.
            editor.S(message, static_cast<WPARAM>(value), LPARAM{0});
            editor.S(message, 0, value);
            editor.S(message, static_cast<WPARAM>(value), value);
            // Without its window each later call would be meaningless, so the test ends here, and
            // the captured number names the message at fault.
            REQUIRE(IsWindow(editor.window));
        }
    }
    // Codes, ids and positions that name nothing are refused.
    for (LPARAM value : {LPARAM{-2}, LPARAM{0x7FFFFFFF}, static_cast<LPARAM>(0x80000000)}) {
        CAPTURE(value);
        CHECK(editor.S(JMM_HOSTCOMMAND, static_cast<WPARAM>(value), LPARAM{0}) == 0);
        CHECK(editor.S(JMM_RUNCOMMAND, 0, value) == 0);
        // Refusal looks different here: closing a sheet answers 0 for success and 1 for failure,
        // while the two command messages answer 0 when they refuse.
        CHECK(editor.S(JMM_CLOSESHEET, 0, value) == 1);
    }
    Settle();
    // The whole sweep has left the module's text as it was.
    CHECK(editor.Text(JMM_FILETEXT) == kept);
}

TEST_CASE("Texts that cannot be read refuse the message; a buffer of one unit takes only the terminator")
{
    Editor editor(JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    const std::wstring kept = L"Sub Main\r\n\t' kept\r\nEnd Sub\r\n";
    REQUIRE(editor.S(JMM_MACROTEXTPUT, 2, kept) == 0);
    editor.S(JMM_TITLEPUT, 0, L"App");

    const UINT takesText[] = {JMM_MACROTEXTPUT,  JMM_MACROFILE, JMM_MACRONAMEPUT, JMM_TEXTPUT, JMM_SELTEXTPUT,
                              JMM_MODULENAMEPUT, JMM_RUNFILE,   JMM_RUNTHIS,      JMM_PROJECT, JMM_TITLEPUT};
    // Addresses that hold no readable text. Null is not among them, as it has a meaning of its own
    // for some messages.
    const LPARAM unreadable[] = {1, -1, 0x7FFFFFF0};
    for (UINT message : takesText)
        for (LPARAM pointer : unreadable) {
            CAPTURE(message - WM_USER);
            CAPTURE(pointer);
            CHECK(editor.S(message, message == JMM_PROJECT ? 1 : 0, pointer) == 1);
        }
    // A refused text must not be taken over in part, so both the module and the title are compared
    // afterwards.
    CHECK(editor.Text(JMM_FILETEXT) == kept);
    CHECK(editor.Text(JMM_TITLE).find(L"App") != std::wstring::npos);

    const UINT textResults[] = {JMM_FILETEXT,       JMM_MACRONAME,     JMM_TITLE,     JMM_FILTERNAMES,
                                JMM_FILTERPATTERNS, JMM_EXTENSIONNAME, JMM_VERSION,   JMM_OBJECTMODULE,
                                JMM_MACROWORD,      JMM_TEXT,          JMM_OAVERSION, JMM_MENUSDESC};
    for (UINT message : textResults) {
        CAPTURE(message - WM_USER);
        wchar_t buffer[2] = {L'x', L'y'};
        CHECK(editor.S(message, 1, reinterpret_cast<LPARAM>(buffer)) == 0);
        CHECK(buffer[0] == L'\0');
        // The second unit shows that nothing is written beyond the size given.
        CHECK(buffer[1] == L'y');
        // An unwritable buffer answers 0 and costs nothing.
        CHECK(editor.S(message, 64, LPARAM{1}) == 0);
    }
    CHECK(editor.Text(JMM_FILETEXT) == kept);
}

TEST_CASE("Stored settings keep their documented ranges")
{
    Editor editor;
    REQUIRE(editor.window);
    // Each row puts a value through one message and reads it back through another. Some values are
    // limited to the range (a recent count of 12 gives 9, -1 gives 0), and some lose their upper
    // bits (0x70005 gives 5).
    struct Case {
        UINT put, get;
        LPARAM value;
        LRESULT stored;
    } cases[] = {
        {JMM_RECENTCOUNTPUT, JMM_RECENTCOUNT, 12, 9},    {JMM_RECENTCOUNTPUT, JMM_RECENTCOUNT, -1, 0},
        {JMM_ERRORLIMITPUT, JMM_ERRORLIMIT, 0, 1},       {JMM_ERRORLIMITPUT, JMM_ERRORLIMIT, 0x70005, 5},
        {JMM_SPLITTERPUT, JMM_SPLITTER, -40, 0},         {JMM_TABWIDTHPUT, JMM_TABWIDTH, 9, 4},
        {JMM_LISTMODEPUT, JMM_LISTMODE, 3, 0},           {JMM_TRAYMODEPUT, JMM_TRAYMODE, 0x15, 5},
        {JMM_PRETTYLISTINGPUT, JMM_PRETTYLISTING, 7, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.put - WM_USER);
        CAPTURE(c.value);
        editor.S(c.put, 0, c.value);
        CHECK(editor.S(c.get) == c.stored);
    }
    CHECK(editor.S(JMM_TABWIDTHPUT, 0, LPARAM{0}) == 1);
    // An index outside the colors is refused when written and reads as 0, while index 3 gives back
    // exactly what was put.
    CHECK(editor.S(JMM_COLORPUT, 12, LPARAM{0}) == 1);
    CHECK(editor.S(JMM_COLOR, 12) == 0);
    CHECK(editor.S(JMM_COLORPUT, 3, LPARAM{0x123456}) == 0);
    CHECK(editor.S(JMM_COLOR, 3) == 0x123456);

    editor.S(JMM_OBJECTMODULEPUT, 0, L"Form.frm");
    // The setting has two parts divided by a bar; a name given alone gets Object as its second
    // part.
    CHECK(Narrow(editor.Text(JMM_OBJECTMODULE)) == "Form.frm|Object");
    editor.S(JMM_OBJECTMODULEPUT, 0, L"Sheet|Sheets");
    // The first part, once set, stays: putting "Sheet|Sheets" changes only what follows the bar.
    CHECK(Narrow(editor.Text(JMM_OBJECTMODULE)) == "Form.frm|Sheets");
    editor.S(JMM_FILTERPATTERNSPUT, 0, L"");
    CHECK(Narrow(editor.Text(JMM_FILTERPATTERNS)) == "kvb");
    CHECK(Narrow(editor.Text(JMM_VERSION)).find("v9.") == 0);
}

TEST_CASE("A preset sheet serves one request; breakpoints go in and out as arrays")
{
    Editor editor(JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{300}) == 1); // a second sheet, now current
    CHECK(editor.S(JMM_SHEETPRESET, 0, LPARAM{3}) == 0);
    // The preset serves the next request only, so a host presets before each of its two calls.
    wchar_t name[16] = {};
    CHECK(editor.S(JMM_SHEETPRESET, 0, LPARAM{1}) == 1);
    // The name is fetched with one message into a buffer known to be large enough. Editor::Text
    // would use up the preset on its question for the length.
    CHECK(editor.S(JMM_MACRONAME, 16, reinterpret_cast<LPARAM>(name)) == 3);
    CHECK(std::wstring(name) == L"?A1");
    // The preset is spent, so this asks about the current sheet, the second.
    CHECK(Narrow(editor.Text(JMM_MACRONAME)) == "?A2");

    const std::wstring text =
        L"Sub Main\r\n\ta = 1\r\n\tb = 2\r\n\tc = 3\r\n\td = 4\r\n\te = 5\r\n\tf = 6\r\nEnd Sub\r\n";
    REQUIRE(editor.S(JMM_MACROTEXTPUT, 2, text) == 0);
    SAFEARRAY* lines = SafeArrayCreateVector(VT_I4, 0, 4);
    // The module has eight lines. 0 and -2 name no line and are dropped, so two breakpoints come
    // back, 5 and 7.
    const long values[] = {0, 5, -2, 7};
    // SafeArrayPutElement copies the value and does not change its source, so casting the const
    // away does no harm.
    for (long i = 0; i < 4; ++i) SafeArrayPutElement(lines, &i, const_cast<long*>(&values[i]));
    VARIANT given;
    given.vt = VT_ARRAY | VT_I4;
    // The variant now owns the array; clearing it at the end destroys both.
    given.parray = lines;
    CHECK(editor.S(JMM_BREAKPOINTSPUT, 0, reinterpret_cast<LPARAM>(&given)) == 0);
    VARIANT read;
    read.vt = VT_ARRAY | VT_I4;
    SAFEARRAYBOUND none{0, 0};
    // The array is created empty, with room for no element, so that the variant is of the right
    // type when the frame fills it.
    read.parray = SafeArrayCreate(VT_I4, 1, &none); // the frame resizes it
    CHECK(editor.S(JMM_BREAKPOINTS, 0, reinterpret_cast<LPARAM>(&read)) == 0);
    LONG upper = -1;
    SafeArrayGetUBound(read.parray, 1, &upper);
    // The lower bound is 0, so an upper bound of 1 means two elements. The reads below depend on
    // it.
    REQUIRE(upper == 1);
    long first = 0, second = 0;
    LONG index = 0;
    SafeArrayGetElement(read.parray, &index, &first);
    index = 1;
    SafeArrayGetElement(read.parray, &index, &second);
    CHECK(first == 5);
    CHECK(second == 7);
    CHECK(editor.S(JMM_BREAKPOINTS, 1, reinterpret_cast<LPARAM>(&read)) == 0); // the host has it freed
    // The array is gone and the variant is empty, so the test does not clear this one itself.
    CHECK(read.vt == VT_EMPTY);

    // An array of the right element type but with two dimensions. This, a variant that is no
    // array, and a null pointer are all refused with 1.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    VARIANT square;
    square.vt = VT_ARRAY | VT_I4;
    square.parray = SafeArrayCreate(VT_I4, 2, bounds);
    CHECK(editor.S(JMM_BREAKPOINTSPUT, 0, reinterpret_cast<LPARAM>(&square)) == 1);
    VARIANT text2;
    text2.vt = VT_BSTR;
    text2.bstrVal = nullptr;
    CHECK(editor.S(JMM_BREAKPOINTSPUT, 0, reinterpret_cast<LPARAM>(&text2)) == 1);
    CHECK(editor.S(JMM_BREAKPOINTSPUT, 0, LPARAM{0}) == 1);
    VariantClear(&square);
    VariantClear(&given);
}

TEST_CASE("A frame without a code unit keeps the code unit's settings and refuses what needs one")
{
    // The window is created directly so that the style for a frame without a code unit is there
    // from the start; the other constructor adds styles only after creation.
    Editor editor(
        Editor::Made{CreateWindowExW(0, KVB_EDITOR_CLASS, L"Design", WS_OVERLAPPEDWINDOW | JM_STYLE_NOCODEUNIT, 0, 0,
                                     400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)});
    REQUIRE(editor.window);
    CHECK(editor.S(JMM_NOCODEUNIT) == 1);
    // With no code unit to hold them, these settings have to be kept by the frame, which is shown
    // by reading them back.
    CHECK(editor.S(JMM_DESIGNMODEVISIBLEPUT, 0, LPARAM{1}) == 1);
    CHECK(editor.S(JMM_DESIGNMODEVISIBLE) == 1);
    CHECK(editor.S(JMM_EVENTMODEPUT, 0, LPARAM{1}) == 1);
    CHECK(editor.S(JMM_DESIGNMODEVISIBLE) == 0); // event mode and visible design mode exclude each other
    CHECK(editor.S(JMM_HIDDENCODEPUT, 0, L"Sub Hidden\r\nEnd Sub\r\n") == 0);
    CHECK(Narrow(editor.Text(JMM_HIDDENCODE)) == "Sub Hidden\r\nEnd Sub\r\n");
    CHECK(editor.S(JMM_MACROTEXTPUT, 0, L"Sub Main\r\nEnd Sub\r\n") == 1); // refused, not reported done
    CHECK(editor.S(JMM_RUNTHIS, 0, L"Debug.Print 1") == 1);
    CHECK(editor.S(JMM_ISMACRO) == 1);
    CHECK(editor.S(JMM_FIRE) == 0);
    CHECK(editor.S(JMM_ERROROFFSET) == 0); // no error: no offset
}

TEST_CASE("An error's offset in its line reaches the host counted from 1")
{
    Editor editor;
    REQUIRE(editor.window);
    // The expression breaks off after the plus, so the code cannot run and the code unit records
    // where the error lies.
    CHECK(editor.S(JMM_RUNTHIS, 0, L"x = (1 +") == 1);
    auto* unit = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
    REQUIRE(unit);
    const long offset = CU_ErrorOffset(unit);
    CHECK(offset >= 0);
    // The code unit counts from 0. One is added for the host so that 0 stays free to mean that
    // there is no error: an error in the first column is reported as 1.
    CHECK(editor.S(JMM_ERROROFFSET) == offset + 1);
    unit->Release();
}

TEST_CASE("The recent files keep nine names, newest first, and lose one that no longer opens")
{
    Editor editor(JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    ScratchFolder folder(L"kvb_editor_recent");
    // Ten names go into nine places, so m1, the oldest, drops out and the list runs from m10 down
    // to m2.
    for (int i = 1; i <= 10; ++i)
        editor.S(JMM_ADDRECENTFILE, 0, folder / (L"m" + std::to_wstring(i) + L".kvb").c_str());
    // The nine entries are read by consecutive messages, so entry n is the first message plus n -
    // 1.
    auto entry = [&](int n) { return editor.Text(JMM_RECENTFILE1 + n - 1); };
    CHECK(entry(1) == folder / L"m10.kvb");
    CHECK(entry(9) == folder / L"m2.kvb");
    editor.S(JMM_ADDRECENTFILE, 0, (folder / L"M7.KVB").c_str()); // the same name, told apart by case only
    // m7 was fourth. It moves to the front in its new spelling and its old place closes, giving
    // M7, m10, m9, m8, m6 and so on. The list still ends with m2 because no name was added.
    CHECK(entry(1) == folder / L"M7.KVB");
    CHECK(entry(5) == folder / L"m6.kvb");
    CHECK(entry(9) == folder / L"m2.kvb");

    // None of the files exists: the first entry is tried, fails and goes.
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{311}) == 1);
    // Eight names are left after M7 has gone, so each moves up by one and the ninth entry is
    // empty.
    CHECK(entry(1) == folder / L"m10.kvb");
    CHECK(entry(9).empty());
}

namespace {

// What the hook answers and the positions it has heard; the test sets and clears them between its
// steps.
int sheetAnswer = 0;
std::vector<int> sheetQuestions;
BOOL __stdcall SheetHook(HWND, int position, int* answer)
{
    // One callback serves two purposes, told apart by sign: a positive position asks whether that
    // sheet may go, the others are news. For news the hook leaves before it touches answer.
    sheetQuestions.push_back(position);
    if (position <= 0) return FALSE; // told which sheet is current
    *answer = sheetAnswer;
    return TRUE;
}

} // namespace

TEST_CASE("The host answers the save question of a sheet, and hears which sheet is current")
{
    Editor editor(JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    editor.S(JMM_SHEETCALLBACK, 0, reinterpret_cast<LPARAM>(&SheetHook));
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{300}) == 1);
    REQUIRE(editor.S(JMM_SHEETCOUNT) == 2);
    // The sheet just added has become the current one, so the host hears of position 2 as -2.
    CHECK(std::find(sheetQuestions.begin(), sheetQuestions.end(), -2) != sheetQuestions.end());

    sheetQuestions.clear();
    sheetAnswer = 1; // refuse
    // The command counts as carried out even if the host then refuses, so the number of sheets
    // shows the outcome.
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{305}) == 1);
    CHECK(editor.S(JMM_SHEETCOUNT) == 2);
    // The question must be the first thing heard, with the position of the sheet to be closed,
    // before any news of a current sheet.
    CHECK(sheetQuestions.front() == 2);
    sheetAnswer = 0; // go on without asking
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{305}) == 1);
    CHECK(editor.S(JMM_SHEETCOUNT) == 1);
}

TEST_CASE("A host puts another code unit into the frame and reads it back")
{
    Editor editor;
    REQUIRE(editor.window);
    // The message hands out a reference, which the test gives back once the code unit has been
    // replaced.
    auto* own = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
    REQUIRE(own);
    IDispatch* editorsCallback = CU_CallBack(own);
    REQUIRE(editorsCallback);
    // After this the pointer is compared and not used, so the test does not keep the callback
    // alive.
    editorsCallback->Release(); // the code unit holds it; the pointer only tells it apart
    _CodeUnit* other = CU_CreateCodeUnitW(L"Other");
    REQUIRE(other);
    CHECK(editor.S(JMM_CODEUNITPUT, 0, reinterpret_cast<LPARAM>(other)) == 0);
    // The code unit the host kept is back on its own callback; the new one has the editor's.
    IDispatch* kept = CU_CallBack(own);
    CHECK(kept != editorsCallback);
    if (kept) kept->Release();
    IDispatch* given = CU_CallBack(other);
    CHECK(given != nullptr);
    if (given) given->Release();
    own->Release();
    auto* attached = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
    // The frame must give back the very object the host put in, not a copy or a unit made from it.
    CHECK(attached == other);
    if (attached) attached->Release();
    CHECK(editor.S(JMM_RUNTHIS, 0, L"Debug.Print 1") == 0);
    // Putting null takes the code unit out; the frame then refuses code just as one created
    // without a unit does.
    CHECK(editor.S(JMM_CODEUNITPUT, 0, LPARAM{0}) == 0);
    CHECK(editor.S(JMM_NOCODEUNIT) == 1);
    CHECK(editor.S(JMM_RUNTHIS, 0, L"Debug.Print 1") == 1);
    other->Release();
}

namespace {

/// What the host was told of a module's properties: its name and the properties text (empty when taken back).
struct PropertiesCall {
    std::wstring name;
    std::wstring properties;
    // Lets whole lists of calls be compared at once, so that a check covers their number and their
    // order too.
    bool operator==(const PropertiesCall&) const = default;
};
std::vector<PropertiesCall> propertiesCalls;
// True means that the host takes the properties over. The editor's later calls depend on this
// answer.
bool propertiesAnswer = true;

BOOL __stdcall PropertiesHook(HWND, LPCWSTR name, LPCWSTR properties)
{
    // The texts are copied, so the record does not depend on the editor's strings after the call.
    propertiesCalls.push_back({name, properties});
    return propertiesAnswer;
}

std::vector<PropertiesCall> headerCalls;
std::wstring headerAnswer;

void __stdcall HeaderHook(HWND, LPCWSTR name, BSTR* header)
{
    // The incoming header is copied before it is freed on the next line. The hook then puts a new
    // string in its place, which passes to the editor.
    headerCalls.push_back({name, *header});
    SysFreeString(*header);
    *header = SysAllocString(headerAnswer.c_str());
}

/// An event object that answers only the module-properties and form-header events.
class PropertiesEvents final : public IDispatch {
public:
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_IDispatch) return *out = nullptr, E_NOINTERFACE;
        // No reference is counted here, because the object's life is that of a local variable in
        // the test.
        return *out = this, S_OK;
    }
    // The counts are fixed and Release destroys nothing. The test must therefore detach the object
    // from the editor before it goes out of scope.
    ULONG __stdcall AddRef() override { return 2; }
    ULONG __stdcall Release() override { return 1; }
    HRESULT __stdcall GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    HRESULT __stdcall GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names are not looked up, so the editor can reach the two events by their fixed ids alone.
    HRESULT __stdcall GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT __stdcall Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO*,
                             UINT*) override
    {
        constexpr DISPID kModuleProperties = 16, kFormHeader = 19;
        // The answer for an event that the object does not handle, which differs from a failed
        // call.
        if (id != kModuleProperties && id != kFormHeader) return DISP_E_MEMBERNOTFOUND;
        if (!arguments || arguments->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        // The arguments come last first.
        const VARIANT& name = arguments->rgvarg[1];
        const VARIANT& properties = arguments->rgvarg[0];
        if (name.vt != VT_BSTR || properties.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        // A null BSTR stands for an empty string and must not be handed to std::wstring as a
        // pointer.
        PropertiesCall call{name.bstrVal ? name.bstrVal : L"", properties.bstrVal ? properties.bstrVal : L""};
        if (id == kFormHeader) {
            headerCalls.push_back(call);
            // A caller that does not want the result may pass null. A string put here belongs to
            // the caller, who frees it.
            if (result) {
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocString(headerAnswer.c_str());
            }
            return S_OK;
        }
        propertiesCalls.push_back(call);
        if (result) {
            result->vt = VT_BOOL;
            result->boolVal = propertiesAnswer ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }
};

/// The host hears the editor through its event object in one run of the test, through a C callback in the other.
void ListenThroughEachForm(const Editor& editor, IDispatch& events, UINT callbackMessage, LPARAM callback)
{
    // doctest runs the calling test once for each subcase, so all its checks are made twice. The
    // second subcase is empty but needed, since it is what brings about the run with the flag
    // still false.
    bool throughEvents = false;
    SUBCASE("through the event object") { throughEvents = true; }
    SUBCASE("through the C callback") {}
    if (throughEvents)
        editor.S(JMM_EVENTSPUT, 0, reinterpret_cast<LPARAM>(&events));
    else
        editor.S(callbackMessage, 0, callback);
}

} // namespace

TEST_CASE("A module's properties go to the host when its header comes in or changes, and are taken back when it goes")
{
    Editor editor(JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    PropertiesEvents events;
    ListenThroughEachForm(editor, events, JMM_PROPERTIESCALLBACK, reinterpret_cast<LPARAM>(&PropertiesHook));
    // Whatever was heard while the listener was put in place is dropped, and the answer is set
    // again because the first run leaves its own value behind.
    propertiesCalls.clear();
    propertiesAnswer = true;
    const std::wstring name = editor.Text(JMM_MACRONAME);
    const std::wstring header = L"VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1 'True\r\nEND\r\n"
                                L"Attribute VB_Name = \"Counter\"\r\n";
    const std::wstring renamed = L"VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1 'True\r\nEND\r\n"
                                 L"Attribute VB_Name = \"Tally\"\r\n";

    // A header where there was none is offered (the new macro's, which counted as taken while no host was there,
    // is taken back first); only the code changing is not news for the host.
    CHECK(editor.S(JMM_MACROTEXTPUT, 2, header + L"Sub A\r\nEnd Sub\r\n") == 0);
    CHECK(propertiesCalls == std::vector<PropertiesCall>{{name, L""}, {name, header}});
    CHECK(editor.S(JMM_MACROTEXTPUT, 2, header + L"Sub B\r\nEnd Sub\r\n") == 0);
    // The count stays at two: the header is the same as before, so the changed code below it
    // caused no call.
    CHECK(propertiesCalls.size() == 2);
    CHECK(editor.Text(JMM_FILETEXT) == header + L"Sub B\r\nEnd Sub\r\n");

    // A changed header: the old properties are taken back before the new ones go.
    propertiesCalls.clear();
    CHECK(editor.S(JMM_MACROTEXTPUT, 2, renamed + L"Sub B\r\nEnd Sub\r\n") == 0);
    // The order counts: the empty text that takes the old properties back comes first, under the
    // same name, and then the new header.
    CHECK(propertiesCalls == std::vector<PropertiesCall>{{name, L""}, {name, renamed}});

    // A host that declines them is not asked to take them back.
    propertiesCalls.clear();
    propertiesAnswer = false;
    CHECK(editor.S(JMM_MACROTEXTPUT, 2, header + L"Sub B\r\nEnd Sub\r\n") == 0);
    // The earlier header had been accepted, so it is still taken back; the new one is offered and
    // declined.
    CHECK(propertiesCalls == std::vector<PropertiesCall>{{name, L""}, {name, header}});
    propertiesCalls.clear();
    CHECK(editor.S(JMM_MACROTEXTPUT, 2, renamed + L"Sub B\r\nEnd Sub\r\n") == 0);
    // After the refusal a further change of the header brings no call at all, neither a taking
    // back nor a new offer.
    CHECK(propertiesCalls.empty());

    // Closing a sheet whose properties the host holds takes them back.
    propertiesAnswer = true;
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{300}) == 1);
    REQUIRE(editor.S(JMM_SHEETCOUNT) == 2);
    const std::wstring second = editor.Text(JMM_MACRONAME);
    CHECK(editor.S(JMM_MACROTEXTPUT, 2, header) == 0);
    // The calls made by putting the text are cleared, so what remains below comes from closing the
    // sheet.
    propertiesCalls.clear();
    CHECK(editor.S(JMM_CLOSESHEET, 0, LPARAM{2}) == 0);
    CHECK(propertiesCalls == std::vector<PropertiesCall>{{second, L""}});
    propertiesCalls.clear();
    // The only sheet, whose properties the host declined, is emptied: the host hears only of the new macro.
    CHECK(editor.S(JMM_CLOSESHEET, 0, LPARAM{1}) == 0);
    // The name is read after the closing, so it is that of the macro which has replaced the old
    // one.
    CHECK(propertiesCalls == std::vector<PropertiesCall>{{editor.Text(JMM_MACRONAME), L""}});

    // So does a sheet closed to make room for a tenth.
    while (editor.S(JMM_SHEETCOUNT) < 9) REQUIRE(editor.S(JMM_RUNCOMMAND, 0, LPARAM{300}) == 1);
    // The last sheet added is current, so this is the name of the one given the header on the next
    // line.
    const std::wstring ninth = editor.Text(JMM_MACRONAME);
    CHECK(editor.S(JMM_MACROTEXTPUT, 1, header) == 0); // and it may be closed unasked
    propertiesCalls.clear();
    CHECK(editor.S(JMM_RUNCOMMAND, 0, LPARAM{300}) == 1);
    // A new sheet was added and the number is still nine, so one of the others has made room.
    CHECK(editor.S(JMM_SHEETCOUNT) == 9);
    // Other sheets may be reported as well, so the calls for this one are counted and the list is
    // not compared as a whole.
    CHECK(std::count(propertiesCalls.begin(), propertiesCalls.end(), PropertiesCall{ninth, L""}) >= 1);
    CHECK(std::count(propertiesCalls.begin(), propertiesCalls.end(), PropertiesCall{ninth, header}) == 0);
    // The event object was declared after the editor and is destroyed before it. Taking it out
    // here keeps the closing editor from calling an object that is gone.
    editor.S(JMM_EVENTSPUT, 0, LPARAM{0});
}

TEST_CASE("A code unit that took the editor's callback in a swap runs on after the editor is gone")
{
    // Created outside the inner block, so that it outlives the editor whose callback it receives.
    _CodeUnit* kept = CU_CreateCodeUnitW(L"Kept");
    REQUIRE(kept);
    {
        Editor editor;
        REQUIRE(editor.window);
        CHECK(editor.S(JMM_SWAPCALLBACKS, 0, reinterpret_cast<LPARAM>(kept)) == 0);
        // Asking for the callback gives a reference, returned at once; the test needs to know only
        // that there is one.
        IDispatch* moved = CU_CallBack(kept);
        CHECK(moved != nullptr);
        if (moved) moved->Release();
        // The editor's own code unit now has the kept one's callback (none): replacing it leaves that alone.
        _CodeUnit* third = CU_CreateCodeUnitW(L"Third");
        REQUIRE(third);
        CHECK(editor.S(JMM_CODEUNITPUT, 0, reinterpret_cast<LPARAM>(third)) == 0);
        third->Release();
    }
    // Debug output and notifications go to a callback whose editor has gone: nothing reaches a dead window.
    CHECK(CU_RunThisW(kept, L"Debug.Print 1") != 0);
    // The test's own reference has kept the unit alive through the editor's end; it is given back
    // last.
    kept->Release();
}

TEST_CASE("A form file's module takes the header its host gives, asked once, before its text is read or saved")
{
    Editor editor(JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    PropertiesEvents events;
    ListenThroughEachForm(editor, events, JMM_HEADERCALLBACK, reinterpret_cast<LPARAM>(&HeaderHook));
    headerCalls.clear();
    // A line in front of the header, to show that the host's answer leaves what stands before
    // VERSION alone.
    const std::wstring uses = L"'#Uses \"Helpers.bas\"\r\n";
    const std::wstring header = L"VERSION 5.00\r\nBegin Form Main\r\n   Caption = \"Old\"\r\nEnd\r\n"
                                L"Attribute VB_Name = \"Main\"\r\n";
    const std::wstring code = L"Sub Form_Load\r\nEnd Sub\r\n";
    CHECK(editor.S(JMM_MACROTEXTPUT, 2, uses + header + code) == 0);
    const std::wstring name = editor.Text(JMM_MACRONAME);

    // The answer takes the header's place from its VERSION line on; it ends its last line itself if need be.
    headerAnswer = L"VERSION 5.00\r\nBegin Form Main\r\n   Caption = \"New\"\r\nEnd\r\nAttribute VB_Name = \"Main\"";
    CHECK(editor.Text(JMM_FILETEXT) == uses + headerAnswer + L"\r\n" + code);
    // Text sends two messages, one for the length and one for the text, and the host is still
    // asked just once.
    CHECK(headerCalls == std::vector<PropertiesCall>{{name, header}});
    // A different answer is prepared, so a second question would show: the text would lose the
    // caption "New".
    headerAnswer = L"VERSION 5.00\r\n";
    CHECK(editor.Text(JMM_FILETEXT).find(L"\"New\"") != std::wstring::npos);
    CHECK(headerCalls.size() == 1);

    // The next module is asked about again; an answer that is no header keeps the module's own.
    headerAnswer = L"Sub NotAHeader\r\n";
    ScratchFolder folder(L"kvb_form_header");
    const std::wstring path = folder / L"Main.frm";
    WriteBytes(path, Utf8(header + code));
    REQUIRE(editor.S(JMM_MACROFILE, 1, path) == 0);
    CHECK(editor.S(JMM_MACROFILE, 0, path) == 0);
    // Opening and saving the new module has added one question to the first, not two.
    CHECK(headerCalls.size() == 2);
    // The rejected answer must not reach the disk: the file is the same, byte for byte, after the
    // save.
    CHECK(ReadBytes(path) == Utf8(header + code));
    editor.S(JMM_EVENTSPUT, 0, LPARAM{0});
}

namespace {

// Claims the largest 32-bit length while it writes one unit at most. Adding a terminator to that
// length in an int would overflow, so the frame has to reject it before making a buffer.
int __stdcall LyingRead(HWND, LPCWSTR, LPWSTR buffer)
{
    if (buffer) buffer[0] = L'x';
    return 0x7FFFFFFF;
}
BOOL __stdcall RefusingWrite(HWND, LPCWSTR, LPCWSTR) { return FALSE; }

} // namespace

TEST_CASE("A host module whose host gives an impossible length or refuses the text is neither opened nor saved")
{
    Editor editor(JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    const std::wstring kept = L"Sub Main\r\n\t' kept\r\nEnd Sub\r\n";
    REQUIRE(editor.S(JMM_MACROTEXTPUT, 2, kept) == 0);
    editor.S(JMM_READMACROCALLBACK, 0, reinterpret_cast<LPARAM>(&LyingRead));
    editor.S(JMM_WRITEMACROCALLBACK, 0, reinterpret_cast<LPARAM>(&RefusingWrite));
    // The name starts with an asterisk, so the module is read and written through the host's two
    // callbacks and not from disk.
    CHECK(editor.S(JMM_MACROFILE, 1, L"*Host") == 1);
    CHECK(editor.S(JMM_MACROFILE, 0, L"*Host") == 1);
    // The failed reading has changed neither the text nor the name of the open module.
    CHECK(editor.Text(JMM_FILETEXT) == kept);
    CHECK(editor.Text(JMM_MACRONAME) != L"*Host");
}

TEST_CASE("A module's text reads back as its file holds it: a header cut short, and lines shown re-cased")
{
    Editor editor(JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    editor.S(JMM_TITLEPUT, 0, L"App");
    ScratchFolder folder(L"kvb_editor_as_held");

    // A class file that ends inside its BEGIN block is all header, and still a class.
    const std::wstring cut = folder / L"Cut.cls";
    // The BEGIN block has no END, so the Sub line still counts as part of the header and there is
    // no code at all.
    const std::string cutText = "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nSub Lost()\r\n";
    WriteBytes(cut, cutText);
    REQUIRE(editor.S(JMM_MACROFILE, 1, cut) == 0);
    Settle();
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == cutText);
    // The kind is still read from the incomplete header, so the title says class and not macro.
    CHECK(Narrow(editor.Text(JMM_TITLE)).find("Cut (class) - App") == 0);
    ShowWindow(editor.window, SW_SHOW);
    UpdateWindow(editor.window);
    Settle();
    test::SaveScreenShot(editor.window, "header_cut_short");

    // Cut inside a line, the header gains nothing, until code written below it starts on a line of its own.
    const std::wstring torn = folder / L"Torn.cls";
    // The text stops in the middle of a word with no line end, so a line end added on opening
    // would show in the comparison.
    const std::string tornText = "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'Tr";
    WriteBytes(torn, tornText);
    REQUIRE(editor.S(JMM_MACROFILE, 1, torn) == 0);
    // With sheet tabs the file need not open in the current sheet, so its sheet is looked up by
    // path and made current before the text is read.
    REQUIRE(editor.S(JMM_CURRENTSHEETPUT, 0, editor.S(JMM_SHEETINDEX, 0, torn)) == 0);
    Settle();
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == tornText);
    SendMessageW(GetDlgItem(editor.window, kCodePane), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Sub Main\r\n"));
    Settle();
    // The missing line end comes in together with the typed code. Without it, Sub Main would have
    // continued the torn header line.
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == tornText + "\r\nSub Main\r\n");

    // Lines in lower case are shown in their keywords' spelling, but the text stays the file's until it is edited.
    const std::wstring lower = folder / L"Lower.kvb";
    const std::string lowerText = "sub main\r\n\tdim x as integer\r\nend sub\r\n";
    WriteBytes(lower, lowerText);
    REQUIRE(editor.S(JMM_MACROFILE, 1, lower) == 0);
    REQUIRE(editor.S(JMM_CURRENTSHEETPUT, 0, editor.S(JMM_SHEETINDEX, 0, lower)) == 0);
    HWND code = GetDlgItem(editor.window, kCodePane);
    ShowWindow(editor.window, SW_SHOW);
    UpdateWindow(editor.window);
    Settle();
    // EM_GETLINE reads the buffer's size from its first word, so that is written beforehand; 63 of
    // the 64 units leaves room for the terminator.
    wchar_t shown[64] = {};
    *reinterpret_cast<WORD*>(shown) = 63;
    shown[SendMessageW(code, EM_GETLINE, 1, reinterpret_cast<LPARAM>(shown))] = 0;
    CHECK(Narrow(shown) == "\tDim x As Integer");
    test::SaveScreenShot(editor.window, "shown_recased");
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == lowerText);
    // The new spelling is a matter of display, so the pane must not count as edited.
    CHECK(SendMessageW(code, EM_GETMODIFY, 0, 0) == 0);
}
