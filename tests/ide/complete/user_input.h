// Keys and clicks as a user makes them: through the system's input queue, into whichever window has the focus or
// lies under the pointer.
#pragma once

#include <windows.h>

#include "tests/ide/complete/completion_host.h"

#include <initializer_list>
#include <vector>

namespace user_input {

inline void Send(std::initializer_list<INPUT> inputs)
{
    std::vector<INPUT> all(inputs);
    SendInput(static_cast<UINT>(all.size()), all.data(), sizeof(INPUT));
}

inline INPUT Key(WORD virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

inline INPUT Unicode(wchar_t unit, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = unit;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    return input;
}

/// Types the text key by key: '\n' is the Enter key, every other character Unicode input.
inline void Type(const wchar_t* text, DWORD settle = 60)
{
    for (; *text; ++text) {
        if (*text == L'\n')
            Send({Key(VK_RETURN, false), Key(VK_RETURN, true)});
        else
            Send({Unicode(*text, false), Unicode(*text, true)});
        completion_host::Settle(settle);
    }
}

inline void Press(WORD virtualKey)
{
    Send({Key(virtualKey, false), Key(virtualKey, true)});
    completion_host::Settle();
}

inline INPUT MouseAt(POINT screen, DWORD flags = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    return input;
}

inline void Click(POINT screen)
{
    Send({MouseAt(screen), MouseAt(screen, MOUSEEVENTF_LEFTDOWN), MouseAt(screen, MOUSEEVENTF_LEFTUP)});
    completion_host::Settle(250);
}

/// A window's client point on the screen.
inline POINT ScreenPoint(HWND window, int x, int y)
{
    POINT point{x, y};
    ClientToScreen(window, &point);
    return point;
}

/// Brings the editor to the front with the keyboard in its code pane, as a click into the pane would.
inline bool FocusCodePane(const completion_host::Editor& editor)
{
    SetForegroundWindow(editor.window);
    SetActiveWindow(editor.window);
    SetFocus(editor.pane);
    completion_host::Settle();
    return GetFocus() == editor.pane;
}

} // namespace user_input
