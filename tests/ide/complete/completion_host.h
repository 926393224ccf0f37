// What the tests of completion in a real editor window share: the window, typing into its code pane, and the
// popups that typing opens.
#pragma once

#include <windows.h>

#include "tests/support/host.h"

#include <korvane/editor.h>

#include <fstream>
#include <string>
#include <vector>

namespace completion_host {

inline constexpr int kCodePane = 106;

inline void Settle(DWORD ms = 150)
{
    const DWORD until = GetTickCount() + ms;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

/// A visible popup of this thread's, by its window class: the list box inside the completion list, the tip itself.
struct PopupSearch {
    const wchar_t* className;
    HWND found;
};

inline BOOL CALLBACK FindPopup(HWND window, LPARAM out)
{
    auto& search = *reinterpret_cast<PopupSearch*>(out);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) != search.className || !IsWindowVisible(window)) return TRUE;
    search.found = window;
    return FALSE;
}

inline HWND OpenPopup(const wchar_t* className)
{
    PopupSearch search{className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindPopup, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

/// The open completion list's list box, or null.
inline HWND OpenList()
{
    const HWND popup = OpenPopup(L"KorvaneAutoFill.9");
    return popup ? FindWindowExW(popup, nullptr, L"ListBox", nullptr) : nullptr;
}

inline HWND OpenTip() { return OpenPopup(L"KorvaneAutoParm.9"); }

/// Waits for the list that typing asked for: the request travels as posted commands.
inline HWND WaitForList()
{
    const DWORD until = GetTickCount() + 3000;
    test::PumpUntil([&] { return OpenList() != nullptr || GetTickCount() > until; });
    return OpenList();
}

inline std::vector<std::wstring> Items(HWND list)
{
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto* text = reinterpret_cast<const wchar_t*>(SendMessageW(list, LB_GETITEMDATA, i, 0));
        items.emplace_back(text ? text : L"");
    }
    return items;
}

struct Editor {
    Editor() : window(JM_CreateOverlappedWindow(20, 20, 800, 600))
    {
        ShowWindow(window, SW_SHOWNOACTIVATE);
        Settle();
        pane = GetDlgItem(window, kCodePane);
    }
    ~Editor()
    {
        if (IsWindow(window)) DestroyWindow(window);
    }
    void SetText(const std::wstring& text)
    {
        SendMessageW(pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(pane, EM_SETSEL, text.size(), text.size());
        Settle();
    }
    void Type(const std::wstring& keys)
    {
        for (wchar_t key : keys) {
            SendMessageW(pane, WM_CHAR, key, 0);
            Settle(60);
        }
    }
    std::wstring Line(int index)
    {
        wchar_t buffer[512] = {};
        *reinterpret_cast<WORD*>(buffer) = 511;
        const LRESULT length = SendMessageW(pane, EM_GETLINE, index, reinterpret_cast<LPARAM>(buffer));
        return std::wstring(buffer, length > 0 && length < 512 ? static_cast<size_t>(length) : 0);
    }
    /// Opens a module file in a sheet of its own, which becomes the current one.
    bool Open(const std::wstring& path)
    {
        const bool opened = SendMessageW(window, JMM_MACROFILE, 1, reinterpret_cast<LPARAM>(path.c_str())) == 0;
        Settle();
        return opened;
    }
    /// Opens a used module and the module with "Sub Main" in sheets of their own; the latter is shown.
    bool OpenBoth(const std::wstring& used, const std::wstring& main)
    {
        constexpr int kSheetTabs = 0x20; // one sheet per module
        SendMessageW(window, JMM_STYLEBITSPUT, kSheetTabs, kSheetTabs);
        if (!Open(used) || !Open(main) || SendMessageW(window, JMM_SHEETCOUNT, 0, 0) != 2) return false;
        for (LPARAM position : {1, 2})
            if (FindLine(L"Sub Main") < 0) SendMessageW(window, JMM_CURRENTSHEETPUT, 0, position), Settle();
        return FindLine(L"Sub Main") >= 0;
    }
    /// The index of the first line that begins with `head`, or -1.
    int FindLine(const std::wstring& head)
    {
        const int count = static_cast<int>(SendMessageW(pane, EM_GETLINECOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (Line(i).compare(0, head.size(), head) == 0) return i;
        return -1;
    }
    /// Puts text at the end of a line, with the caret after it.
    void AppendToLine(int line, const std::wstring& text)
    {
        const LRESULT end = SendMessageW(pane, EM_LINEINDEX, line, 0) + Line(line).size();
        SendMessageW(pane, EM_SETSEL, end, end);
        SendMessageW(pane, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        Settle();
    }
    HWND window;
    HWND pane = nullptr;
};

/// A text as a report can print it: line ends and tabs made visible.
inline std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out += c == L'\t' ? '|' : c == L'\r' ? '<' : c == L'\n' ? '>' : c < 128 ? char(c) : '?';
    return out;
}

inline std::string Narrow(const std::vector<std::wstring>& lines)
{
    std::string out;
    for (const std::wstring& line : lines) out += Narrow(line) + ";";
    return out;
}

inline void WriteFile(const std::wstring& path, const std::string& text)
{
    std::ofstream(std::string(path.begin(), path.end()), std::ios::binary) << text;
}

} // namespace completion_host
