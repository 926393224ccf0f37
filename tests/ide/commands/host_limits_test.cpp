// What a host meets at the edges of the editor's messages: sizes and lines at the 32-bit limits, buffers as the
// header sizes them, line breaks of every kind, files that are not plain text, and requests that arrive while the
// editor is asking the user something.
#include <doctest.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/support/host.h"

#include <korvane/editor.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int kCodePane = 106;
constexpr int kObjectList = 109;

// The code text area's own messages (a host may send them to the code pane).
constexpr UINT kSetCaret = 0x484;        // wParam: index in the line and scroll mode, lParam: the line
constexpr UINT kSelectLines = 0x487;     // wParam: first line, lParam: last line
constexpr UINT kGetSelectedText = 0x488; // wParam: size, lParam: buffer
constexpr UINT kGetText = 0x48D;         // wParam: size, lParam: buffer
constexpr UINT kGetCaretLine = 0x496;    // wParam: size, lParam: buffer
constexpr UINT kPaintInto = 0x503;       // wParam: device context, lParam: the paint request

// Command ids, as JMM_RUNCOMMAND takes them.
constexpr LPARAM kNewMacro = 300;
constexpr LPARAM kNewCodeModule = 301;
constexpr LPARAM kCloseSheet = 305;
constexpr LPARAM kOpenUses = 376;

void Settle(DWORD milliseconds = 200)
{
    const DWORD until = GetTickCount() + milliseconds;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

struct Editor {
    explicit Editor(DWORD styleBits = 0) : window(JM_CreateOverlappedWindow(20, 20, 800, 600))
    {
        if (window && styleBits) S(JMM_STYLEBITSPUT, styleBits, styleBits);
        Settle();
    }
    ~Editor()
    {
        if (IsWindow(window)) DestroyWindow(window);
    }
    LRESULT S(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessageW(window, message, wParam, lParam);
    }
    LRESULT S(UINT message, WPARAM wParam, const wchar_t* text) const
    {
        return S(message, wParam, reinterpret_cast<LPARAM>(text));
    }
    HWND Pane() const { return GetDlgItem(window, kCodePane); }
    /// A text result the way the header tells a host to read one: the length first, then the text.
    std::wstring Text(UINT message) const
    {
        const LRESULT length = S(message, 0, LPARAM{0});
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT copied = S(message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        CHECK(copied == length);
        return std::wstring(buffer.data(), static_cast<size_t>(copied));
    }
    HWND window;
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Utf16Bytes(const std::wstring& text, bool bigEndian)
{
    std::string bytes;
    for (wchar_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

BOOL CALLBACK FindBox(HWND window, LPARAM result)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

/// A message box of this thread that is on the screen.
HWND OpenBox()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

/// What a host does while the editor's question is on the screen, and what it was answered.
struct WhileAsked {
    HWND editor = nullptr;
    bool asked = false;
    LRESULT closeAnswer = -1;
};
WhileAsked whileAsked;

void CALLBACK ActWhileAsked(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = OpenBox();
    if (!box) return;
    KillTimer(nullptr, timer);
    whileAsked.asked = true;
    // The host closes the sheet, the user chooses Close again and Open Uses: all while the question waits.
    whileAsked.closeAnswer = SendMessageW(whileAsked.editor, JMM_CLOSESHEET, 0, 0);
    SendMessageW(whileAsked.editor, JMM_RUNCOMMAND, 0, kCloseSheet);
    SendMessageW(whileAsked.editor, JMM_RUNCOMMAND, 0, kOpenUses);
    PostMessageW(box, WM_COMMAND, IDNO, 0);
}

void CALLBACK CloseBoxLater(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (HWND box = OpenBox()) {
        wchar_t text[256] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 256);
        MESSAGE(Narrow(text));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

} // namespace

TEST_CASE("The code pane's text messages answer the length and write nothing for a size that is no count")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.S(JMM_TEXTPUT, 0, L"Sub Main\r\n\tx = 1\r\nEnd Sub\r\n");
    HWND pane = editor.Pane();
    SendMessageW(pane, EM_SETSEL, 0, 10); // "Sub Main" and its break; the caret on the second line
    struct Case {
        UINT message;
        const char* name;
    };
    for (const Case& c :
         {Case{kGetText, "whole text"}, Case{kGetSelectedText, "selection"}, Case{kGetCaretLine, "caret line"}}) {
        CAPTURE(c.name);
        const LRESULT length = SendMessageW(pane, c.message, 0, 0);
        CHECK(length > 0);
        for (WPARAM size : {WPARAM{0}, static_cast<WPARAM>(-1), static_cast<WPARAM>(-100), WPARAM{0x80000000u}}) {
            CAPTURE(size);
            std::vector<wchar_t> memory(512, L'#');
            CHECK(SendMessageW(pane, c.message, size, reinterpret_cast<LPARAM>(memory.data() + 256)) == length);
            CHECK(std::count(memory.begin(), memory.end(), L'#') == 512);
        }
    }
}

TEST_CASE("Lines and counts at the 32-bit limit stop at the end of the text instead of wrapping around")
{
    Editor editor;
    REQUIRE(editor.window);
    std::wstring text;
    for (int line = 1; line <= 200; ++line) text += L"x = " + std::to_wstring(line) + L"\r\n";
    editor.S(JMM_TEXTPUT, 0, text.c_str());
    HWND pane = editor.Pane();
    const LRESULT length = SendMessageW(pane, WM_GETTEXTLENGTH, 0, 0);

    SUBCASE("scrolling by the largest count shows the last page, as scrolling by more lines than there are does")
    {
        SendMessageW(pane, EM_LINESCROLL, 0, 1000);
        const LRESULT lastPage = SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0);
        CHECK(lastPage > 100);
        SendMessageW(pane, EM_LINESCROLL, 0, -1000);
        CHECK(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0) == 0);
        SendMessageW(pane, EM_LINESCROLL, INT_MAX, INT_MAX);
        CHECK(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0) == lastPage);
        SendMessageW(pane, EM_LINESCROLL, INT_MAX, INT_MAX);
        CHECK(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0) == lastPage);
        SendMessageW(pane, EM_LINESCROLL, 0, INT_MIN);
        CHECK(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0) == 0);
    }
    SUBCASE("selecting lines up to the largest line selects everything")
    {
        SendMessageW(pane, kSelectLines, 0, INT_MAX);
        DWORD start = 1, end = 0;
        SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        CHECK(start == 0);
        CHECK(end == static_cast<DWORD>(length));
    }
    SUBCASE("the caret sent to the largest line stands on the last one")
    {
        SendMessageW(pane, kSetCaret, 0, INT_MAX);
        DWORD start = 0, end = 0;
        SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        CHECK(end == static_cast<DWORD>(length));
    }
}

TEST_CASE("A host's lone LF or CR becomes CR LF, so that a saved module reads back as the same lines")
{
    Editor editor;
    REQUIRE(editor.window);
    ScratchFolder folder(L"kvb_host_breaks");
    const std::wstring path = folder / L"Breaks.kvb";
    editor.S(JMM_TEXTPUT, 0, L"Sub Main\r\nEnd Sub\r\n");
    editor.S(JMM_SELSTARTPUT, 0, 10); // the start of "End Sub"
    CHECK(editor.S(JMM_SELTEXTPUT, 0, L"\ta = 1\n\tb = 2\r") == 0);
    SendMessageW(editor.window, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(L"\tc = 3\n\r\n"));
    const std::wstring expected = L"Sub Main\r\n\ta = 1\r\n\tb = 2\r\n\tc = 3\r\n\r\nEnd Sub\r\n";
    CHECK(Narrow(editor.Text(JMM_TEXT)) == Narrow(expected));
    CHECK(SendMessageW(editor.Pane(), EM_GETLINECOUNT, 0, 0) == 6);

    REQUIRE(editor.S(JMM_MACROFILE, 0, path.c_str()) == 0);
    REQUIRE(editor.S(JMM_MACROFILE, 1, path.c_str()) == 0);
    CHECK(Narrow(editor.Text(JMM_TEXT)) == Narrow(expected));
}

TEST_CASE("A command's texts fill the 256 units the header asks for and write nothing after their end")
{
    Editor editor;
    REQUIRE(editor.window);
    struct Case {
        UINT message;
        WPARAM command;
    };
    for (const Case& c : {Case{JMM_COMMANDTEXT, JM_CMD_NEW}, Case{JMM_COMMANDTIP, JM_CMD_NEW},
                          Case{JMM_COMMANDTEXTBYID, static_cast<WPARAM>(kNewMacro)}}) {
        CAPTURE(c.message);
        const LRESULT length = editor.S(c.message, c.command, LPARAM{0});
        REQUIRE(length > 0);
        REQUIRE(length < 255);
        std::vector<wchar_t> buffer(300, L'#');
        CHECK(editor.S(c.message, c.command, reinterpret_cast<LPARAM>(buffer.data())) == length);
        CHECK(std::find(buffer.begin(), buffer.begin() + length, L'\0') == buffer.begin() + length);
        CHECK(buffer[length] == L'\0');
        CHECK(std::count(buffer.begin() + length + 1, buffer.end(), L'#') == 300 - length - 1);
    }
}

TEST_CASE("The preset sheet serves the fetch that follows the length query")
{
    Editor editor(JM_STYLE_SHEETTABS);
    REQUIRE(editor.window);
    // Sheet 1 a macro, sheet 2 a code module, sheet 3 the current macro.
    REQUIRE(editor.S(JMM_RUNCOMMAND, 0, kNewCodeModule) == 1);
    REQUIRE(editor.S(JMM_RUNCOMMAND, 0, kNewMacro) == 1);
    REQUIRE(editor.S(JMM_CURRENTSHEET) == 3);
    const std::wstring currentName = editor.Text(JMM_MACRONAME);
    const std::wstring currentText = editor.Text(JMM_FILETEXT);
    REQUIRE(editor.S(JMM_SHEETPRESET, 0, 2) == 1);
    const std::wstring presetName = editor.Text(JMM_MACRONAME);
    REQUIRE(editor.S(JMM_SHEETPRESET, 0, 2) == 1);
    const std::wstring presetText = editor.Text(JMM_FILETEXT);
    REQUIRE(editor.S(JMM_SHEETPRESET, 0, 2) == 1);
    const std::wstring presetModule = editor.Text(JMM_MODULENAME);

    CHECK(presetName != currentName);
    CHECK(Narrow(presetName) == "?B1");
    CHECK(Narrow(presetText).find("Attribute VB_Name = \"Module1\"") != std::string::npos);
    CHECK(presetText != currentText);
    CHECK(Narrow(presetModule) == "Module1");
    // The fetch used the preset up: the next request is about the current sheet again.
    CHECK(editor.Text(JMM_MACRONAME) == currentName);
}

TEST_CASE("The object and procedure lists have the window extra bytes that their class promises")
{
    Editor editor;
    REQUIRE(editor.window);
    HWND list = GetDlgItem(editor.window, kObjectList);
    REQUIRE(list);
    CHECK(GetClassLongW(list, GCL_CBWNDEXTRA) == 4);
}

TEST_CASE("A host's paint request, nine 32-bit fields, paints in colour when it asks for colour")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.S(JMM_TEXTPUT, 0, L"Sub Main\r\nEnd Sub\r\n");
    // The code pane is laid out once the editor is on the screen.
    ShowWindow(editor.window, SW_SHOWNOACTIVATE);
    Settle();
    HWND pane = editor.Pane();
    constexpr int kWidth = 300, kHeight = 80;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    // The layout a host compiles: font, left, top, right, bottom, first line, continuation, print flag, colour flag.
    struct HostPaintRequest {
        HFONT font;
        LONG left, top, right, bottom, firstLine, continuation, print, color;
    } request{reinterpret_cast<HFONT>(SendMessageW(pane, WM_GETFONT, 0, 0)), 0, 0, kWidth, kHeight, 1, 0, 0, 1};
    SendMessageW(pane, kPaintInto, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&request));
    GdiFlush();

    // Keywords are blue by default: a pixel of that colour shows that colour was painted.
    const auto* pixels = static_cast<const DWORD*>(bits);
    const DWORD keywordBlue = 0x0000FF; // blue in a 32-bit DIB's BGRX layout
    CHECK(std::count(pixels, pixels + kWidth * kHeight, keywordBlue) > 0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_CASE("Files that are not plain text are read whole or refused, never cut short")
{
    Editor editor;
    REQUIRE(editor.window);
    ScratchFolder folder(L"kvb_host_files");
    const std::wstring module = L"Sub Main\r\n\tDebug.Print \"caf\x00E9\"\r\nEnd Sub\r\n";

    SUBCASE("UTF-16 without a byte-order mark is recognised, in either byte order")
    {
        for (bool bigEndian : {false, true}) {
            CAPTURE(bigEndian);
            const std::wstring path = folder / (bigEndian ? L"Big.kvb" : L"Little.kvb");
            WriteBytes(path, Utf16Bytes(module, bigEndian));
            REQUIRE(editor.S(JMM_MACROFILE, 1, path.c_str()) == 0);
            CHECK(editor.Text(JMM_FILETEXT) == module);
        }
    }
    SUBCASE("a file with NUL bytes is refused and stays as it was; the sheet keeps its text and name")
    {
        // Binary bytes, and text with a stray NUL or a few, of even length too, that must not pass for UTF-16.
        const std::string files[] = {
            std::string("Sub Main\r\n\0\x01\x02\xFF"
                        "End Sub\r\n",
                        23),
            std::string("Dim\0", 4),
            std::string("Sub M\0in", 8),
            std::string("' a\0b\0cd\r\n", 10),
        };
        const std::wstring path = folder / L"Binary.kvb";
        editor.S(JMM_TEXTPUT, 0, L"' kept\r\n");
        const std::wstring name = editor.Text(JMM_MACRONAME);
        for (const std::string& bytes : files) {
            CAPTURE(bytes.size());
            WriteBytes(path, bytes);
            CHECK(editor.S(JMM_MACROFILE, 1, path.c_str()) == 1);
            CHECK(Narrow(editor.Text(JMM_TEXT)) == "' kept\r\n");
            CHECK(editor.Text(JMM_MACRONAME) == name);
            CHECK(ReadBytes(path) == bytes);
        }
    }
}

TEST_CASE("Closing a sheet is refused while its save question is open, and the question's answer still holds")
{
    Editor editor(JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    REQUIRE(editor.S(JMM_RUNCOMMAND, 0, kNewMacro) == 1);
    REQUIRE(editor.S(JMM_SHEETCOUNT) == 2);
    editor.S(JMM_SELTEXTPUT, 0, L"' changed\r\n");
    REQUIRE(editor.S(EM_GETMODIFY) != 0);

    whileAsked = WhileAsked{editor.window};
    OA_IgnoreDialogsSet(FALSE);
    SetTimer(nullptr, 0, 50, ActWhileAsked);
    editor.S(JMM_RUNCOMMAND, 0, kCloseSheet);
    OA_IgnoreDialogsSet(TRUE);
    Settle();

    CHECK(whileAsked.asked);
    CHECK(whileAsked.closeAnswer == 1);
    // The user's No closed the changed sheet, once; the other sheet is left.
    CHECK(editor.S(JMM_SHEETCOUNT) == 1);
    CHECK(editor.S(JMM_CURRENTSHEET) == 1);
    CHECK(editor.S(EM_GETMODIFY) == 0);
}

// For a look at the message: it stays on the screen for a few seconds (run with --no-skip and take a screenshot).
TEST_CASE("the refusal of a file with NUL bytes stays on screen for a picture" * doctest::skip())
{
    Editor editor(JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    ShowWindow(editor.window, SW_SHOW);
    ScratchFolder folder(L"kvb_host_picture");
    const std::wstring path = folder / L"Binary.kvb";
    WriteBytes(path, std::string("Sub Main\r\n\0\x01\x02End Sub\r\n", 20));
    editor.S(JMM_ADDRECENTFILE, 0, path.c_str());
    OA_IgnoreDialogsSet(FALSE);
    SetTimer(nullptr, 0, 5000, CloseBoxLater);
    editor.S(JMM_RUNCOMMAND, 0, 311); // the first recent file
    OA_IgnoreDialogsSet(TRUE);
}
