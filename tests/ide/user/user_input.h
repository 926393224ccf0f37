// The editor window as its user meets it: real keys and mouse clicks through the system's input queue, the code
// pane's text read back, and small scripts that act in the dialogs that a command opens while it runs.
#pragma once

#include <windows.h>

#include "tests/support/host.h"

#include <korvane/editor.h>

#include <commctrl.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace user {

constexpr int kCodePane = 106;

/// Lets the window serve what it posted to itself and what the input queue holds.
inline void Settle(DWORD milliseconds = 150)
{
    const DWORD until = GetTickCount() + milliseconds;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

inline std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

/// For readable failures: line breaks and tabs made visible.
inline std::string Shown(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c == L'\r'   ? std::string("\\r")
               : c == L'\n' ? std::string("\\n")
               : c == L'\t' ? std::string("\\t")
                            : std::string(1, c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// ---- Input ----

inline void SendKey(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(INPUT));
}

/// One key, with Ctrl and Shift held when asked.
inline void Press(WORD key, bool ctrl = false, bool shift = false)
{
    if (ctrl) SendKey(VK_CONTROL, false);
    if (shift) SendKey(VK_SHIFT, false);
    SendKey(key, false);
    SendKey(key, true);
    if (shift) SendKey(VK_SHIFT, true);
    if (ctrl) SendKey(VK_CONTROL, true);
}

/// Characters as Unicode input; '\n' is the Enter key. Each key is served before the next, as a typist's are.
inline void Type(const wchar_t* text, DWORD pause = 60)
{
    for (; *text; ++text) {
        if (*text == L'\n') {
            Press(VK_RETURN);
        } else {
            INPUT keys[2] = {};
            for (INPUT& key : keys) {
                key.type = INPUT_KEYBOARD;
                key.ki.wScan = *text;
                key.ki.dwFlags = KEYEVENTF_UNICODE;
            }
            keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
            SendInput(2, keys, sizeof(INPUT));
        }
        Settle(pause);
    }
}

/// The pointer moved to a screen point, as a mouse moves it.
inline void MoveMouse(POINT screen)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = (screen.x * 65536 + width / 2) / width;
    input.mi.dy = (screen.y * 65536 + height / 2) / height;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(INPUT));
    Settle(30);
}

/// A left click at a point of a window's client area.
inline void Click(HWND window, POINT client)
{
    ClientToScreen(window, &client);
    MoveMouse(client);
    for (DWORD flag : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flag;
        SendInput(1, &input, sizeof(INPUT));
        Settle(30);
    }
    Settle();
}

// ---- The editor window ----

struct Editor {
    explicit Editor(DWORD styleBits = JM_STYLE_SPLIT | JM_STYLE_STATUSBAR)
        : window(JM_CreateOverlappedWindow(30, 30, 900, 650))
    {
        if (!window) return;
        SendMessageW(window, JMM_STYLEBITSPUT, styleBits, static_cast<LPARAM>(styleBits));
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        Settle();
        pane = GetDlgItem(window, kCodePane);
        SetFocus(pane);
        Settle();
    }
    ~Editor()
    {
        if (IsWindow(window)) DestroyWindow(window);
        Settle(60);
    }
    /// The current sheet's text, as a host puts it in (WM_SETTEXT would ask to save first).
    void SetText(const wchar_t* text) const
    {
        SendMessageW(window, JMM_MACROTEXTPUT, 2, reinterpret_cast<LPARAM>(text));
        Settle();
        SetFocus(pane);
        Settle(60);
    }
    std::wstring Text() const { return WindowText(pane); }
    /// The caret (and an empty selection) at a character of a 1-based line.
    void Caret(int line, int index) const { Select(line, index, line, index); }
    void Select(int fromLine, int fromIndex, int toLine, int toIndex) const
    {
        const auto offset = [&](int line, int index) {
            return SendMessageW(pane, EM_LINEINDEX, static_cast<WPARAM>(line - 1), 0) + index;
        };
        SendMessageW(pane, EM_SETSEL, offset(fromLine, fromIndex), offset(toLine, toIndex));
        Settle(60);
    }
    std::wstring Selected() const
    {
        DWORD from = 0, to = 0;
        SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        const std::wstring text = Text();
        if (from > to) std::swap(from, to);
        return to <= text.size() ? text.substr(from, to - from) : std::wstring();
    }
    /// A host command (JM_CMD_*), run as the host runs it.
    void Command(int code) const { SendMessageW(window, JMM_HOSTCOMMAND, code, 1); }

    /// Where a character of a 1-based line is drawn, in the pane's client coordinates: its cell's left edge and
    /// the middle of its row.
    POINT CharPoint(int line, int index) const
    {
        HDC dc = GetDC(pane);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(pane, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        std::wstring before;
        const std::wstring text = LineText(line);
        for (int i = 0; i < index && i < static_cast<int>(text.size()); ++i)
            if (text[i] == L'\t')
                before.append(4 - before.size() % 4, L' ');
            else
                before += text[i];
        SIZE extent{};
        GetTextExtentPoint32W(dc, before.c_str(), static_cast<int>(before.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(pane, dc);
        const int margin = metrics.tmHeight + 1 + metrics.tmAveCharWidth + 2;
        const int top = static_cast<int>(SendMessageW(pane, EM_GETFIRSTVISIBLELINE, 0, 0)) + 1;
        return POINT{margin + 3 + extent.cx, (line - top) * metrics.tmHeight + metrics.tmHeight / 2};
    }
    int CharWidth() const
    {
        HDC dc = GetDC(pane);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(pane, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(pane, dc);
        return metrics.tmAveCharWidth;
    }
    std::wstring LineText(int line) const
    {
        const std::wstring text = Text();
        size_t start = 0;
        for (int at = 1; at < line && start != std::wstring::npos; ++at) {
            start = text.find(L"\r\n", start);
            if (start != std::wstring::npos) start += 2;
        }
        if (start == std::wstring::npos) return {};
        const size_t end = text.find(L"\r\n", start);
        return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    }

    HWND window;
    HWND pane = nullptr;
};

/// With KVB_PICTURES naming a folder, the screen around the editor is kept there as NAME.bmp, for a look.
inline void Picture(const Editor& editor, const char* name)
{
    char folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("KVB_PICTURES", folder, MAX_PATH)) return;
    RECT r;
    GetWindowRect(editor.window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC picture = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(picture, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(picture, bitmap);
    BitBlt(picture, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD size = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                          sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    const std::string path = std::string(folder) + "\\" + name + ".bmp";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
        std::fwrite(bits, size, 1, out);
        std::fclose(out);
    }
    SelectObject(picture, old);
    DeleteObject(bitmap);
    DeleteDC(picture);
    ReleaseDC(nullptr, screen);
}

// ---- Dialogs that a command runs inside its own message loop ----

inline HWND ShownDialog(int control = 0);

/// Steps run one after another by a thread timer, which fires inside whatever message loop is running: each step
/// answers true when it has acted, false to be asked again at the next tick. Steps that wait too long are given up,
/// and once none is left any dialog still showing is cancelled, so that a failing test ends instead of waiting.
class Script {
public:
    explicit Script(std::deque<std::function<bool()>> steps) : steps_(std::move(steps))
    {
        current_ = this;
        deadline_ = GetTickCount() + 8000;
        timer_ = SetTimer(nullptr, 0, 150, Tick);
    }
    ~Script()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Done() const { return steps_.empty(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* script = current_;
        if (!script || script->busy_) return;
        script->busy_ = true; // a step's keys may run a nested loop in which the timer fires again
        if (static_cast<int>(GetTickCount() - script->deadline_) > 0) script->steps_.clear();
        if (!script->steps_.empty()) {
            if (script->steps_.front()()) script->steps_.pop_front();
            script->idleTicks_ = 0;
        } else if (HWND left = ShownDialog(); left && ++script->idleTicks_ > 6) {
            PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
        }
        script->busy_ = false;
    }
    static inline Script* current_ = nullptr;
    std::deque<std::function<bool()>> steps_;
    UINT_PTR timer_ = 0;
    DWORD deadline_ = 0;
    int idleTicks_ = 0;
    bool busy_ = false;
};

inline BOOL CALLBACK VisitWindow(HWND window, LPARAM visit)
{
    return (*reinterpret_cast<std::function<bool(HWND)>*>(visit))(window) ? TRUE : FALSE;
}

/// Each top-level window of this thread, until `visit` answers false.
inline void ForEachThreadWindow(std::function<bool(HWND)> visit)
{
    EnumThreadWindows(GetCurrentThreadId(), VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

inline std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

/// A dialog box or message box of this thread that is showing; with `control`, one that has that control.
inline HWND ShownDialog(int control)
{
    HWND found = nullptr;
    ForEachThreadWindow([&](HWND window) {
        if (ClassOf(window) != L"#32770" || !IsWindowVisible(window)) return true;
        if (control && !GetDlgItem(window, control)) return true;
        found = window;
        return false;
    });
    return found;
}

// ---- The completion list ----

/// The completion list's list box while it shows, or null.
inline HWND OpenList()
{
    HWND found = nullptr;
    ForEachThreadWindow([&](HWND window) {
        if (ClassOf(window) != L"KorvaneAutoFill.9" || !IsWindowVisible(window)) return true;
        found = FindWindowExW(window, nullptr, L"ListBox", nullptr);
        return false;
    });
    return found;
}

inline HWND WaitForList()
{
    const DWORD until = GetTickCount() + 3000;
    test::PumpUntil([&] { return OpenList() != nullptr || GetTickCount() > until; });
    return OpenList();
}

} // namespace user
