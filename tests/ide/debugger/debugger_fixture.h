// An editor window as a host drives it while debugging: its panes read back as text, its commands sent as the host
// sends them, and its messages served until the engine has answered.
#pragma once

#include "tests/support/host.h"

#include <korvane/editor.h>

#include <algorithm>
#include <string>
#include <vector>

namespace debugging {

constexpr int kImmediate = 102, kWatch = 103, kStack = 104, kLoaded = 105, kCode = 106, kStatusBar = 107;

/// The text area's messages that the tests send to a pane.
constexpr UINT kSetCaret = 0x484; // wParam: column in the low word; lParam: line - 1
constexpr UINT kGetLineCount = 0x49A;

/// Lets the frame serve what it posted to itself.
inline void Settle(DWORD milliseconds = 150)
{
    const DWORD until = GetTickCount() + milliseconds;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

inline std::wstring WindowText(HWND window)
{
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

/// For readable failures: doctest shows wide texts as question marks.
inline std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c == L'\r' ? std::string("\\r") : c == L'\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
    return out;
}

struct Editor {
    explicit Editor(DWORD styleBits = JM_STYLE_SPLIT | JM_STYLE_STATUSBAR)
        : window(JM_CreateOverlappedWindow(30, 30, 900, 650))
    {
        if (!window) return;
        S(JMM_STYLEBITSPUT, styleBits, static_cast<LPARAM>(styleBits));
        ShowWindow(window, SW_SHOW);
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
    HWND Pane(int id) const { return GetDlgItem(window, id); }
    std::wstring PaneText(int id) const { return WindowText(Pane(id)); }
    /// A host command (JM_CMD_*), run as the host runs it.
    void Command(int code) const { S(JMM_HOSTCOMMAND, code, 1); }
    void SetCaret(int id, int line, int column = 0) const
    {
        SendMessageW(Pane(id), kSetCaret, MAKEWPARAM(static_cast<WORD>(column), 0), line - 1);
    }
    void SetText(const wchar_t* text) const { S(JMM_MACROTEXTPUT, 2, text); }
    bool Paused() const { return S(JMM_PAUSED) != 0; }
    bool Running() const { return S(JMM_RUNNING) != 0; }
    bool WaitUntil(const std::function<bool()>& done) const
    {
        const bool reached = test::PumpUntil(done);
        Settle(60);
        return reached;
    }
    HWND window;
};

} // namespace debugging

namespace debugging {

constexpr UINT kReplaceSelection = 0x49C; // wParam 1: an undoable replacement; lParam: the text

/// The current sheet's text as it would be saved.
inline std::wstring FileText(const Editor& editor)
{
    const LRESULT length = editor.S(JMM_FILETEXT);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    editor.S(JMM_FILETEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

/// Types a line at the end of a pane and presses Enter in it, as the user does.
inline void EnterLine(HWND pane, const wchar_t* line)
{
    SetFocus(pane);
    SendMessageW(pane, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(pane, kReplaceSelection, 1, reinterpret_cast<LPARAM>(line));
    SendMessageW(pane, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(pane, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
}

/// The 1-based lines of a text area whose rows it paints partly in the given colour.
inline std::vector<int> LinesPaintedIn(HWND area, COLORREF color)
{
    RECT client;
    GetClientRect(area, &client);
    HDC picture = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(picture, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(picture, bitmap);
    SendMessageW(area, WM_PAINT, reinterpret_cast<WPARAM>(picture), 0);
    const HGDIOBJ oldFont = SelectObject(picture, reinterpret_cast<HFONT>(SendMessageW(area, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(picture, &metrics);
    SelectObject(picture, oldFont);
    std::vector<int> lines;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (GetPixel(picture, x, y) == color) {
                const int line = y / std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading) + 1;
                if (lines.empty() || lines.back() != line) lines.push_back(line);
                break;
            }
    SelectObject(picture, old);
    DeleteObject(bitmap);
    DeleteDC(picture);
    return lines;
}

/// Clicks a line of an EDIT pane.
inline void ClickLine(HWND pane, int line)
{
    const LRESULT start = SendMessageW(pane, EM_LINEINDEX, static_cast<WPARAM>(line - 1), 0);
    const LRESULT position = SendMessageW(pane, EM_POSFROMCHAR, static_cast<WPARAM>(start), 0);
    const LPARAM point = MAKELPARAM(LOWORD(position) + 2, HIWORD(position) + 2);
    SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(pane, WM_LBUTTONUP, 0, point);
}

} // namespace debugging
