// What the object browser's tests share: an editor window, the sample type library registered for a test's
// duration, and a way to act on a modal dialog from inside its own loop.
#pragma once

#include <windows.h>

#include "tests/support/host.h"

#include <doctest.h>
#include <korvane/automation.h>
#include <korvane/editor.h>

#include <functional>
#include <string>
#include <vector>

namespace browser_test {

constexpr int kCodePane = 106, kObjectList = 109, kProcList = 110;
constexpr UINT kSetCaret = 0x484; // wParam: column in the low word; lParam: line - 1

inline constexpr wchar_t kSampleGuid[] = L"{6A1C2E30-4B5D-4E6F-8A7B-9C0D1E2F3A41}";

inline void Settle(DWORD ms = 150)
{
    const DWORD until = GetTickCount() + ms;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

inline std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out += c == L'\t' ? '|' : c == L'\r' ? '<' : c == L'\n' ? '>' : c < 128 ? char(c) : '?';
    return out;
}

inline std::wstring TextOf(HWND window)
{
    std::vector<wchar_t> buffer(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

inline std::wstring ComboEntry(HWND combo, int index)
{
    std::vector<wchar_t> buffer(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.data();
}

inline std::vector<std::wstring> ComboEntries(HWND combo)
{
    std::vector<std::wstring> entries;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) entries.push_back(ComboEntry(combo, i));
    return entries;
}

inline std::wstring ComboShown(HWND combo)
{
    const int index = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    return index < 0 ? std::wstring() : ComboEntry(combo, index);
}

inline std::vector<std::wstring> ListEntries(HWND list)
{
    std::vector<std::wstring> entries;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::vector<wchar_t> buffer(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
        entries.push_back(buffer.data());
    }
    return entries;
}

/// The sample library's file, as Wine names it.
inline std::wstring SamplePath()
{
    std::string path = std::string("Z:") + KVB_BROWSER_SAMPLE;
    std::wstring wide(path.begin(), path.end());
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return wide;
}

/// The module line that references the sample library.
inline std::wstring SampleReference()
{
    return std::wstring(L"'#Reference ") + kSampleGuid + L"#1.0#0#" + SamplePath() + L"#Korvane browser sample#";
}

/// The sample library, registered while the test runs.
struct RegisteredSample {
    RegisteredSample()
    {
        ITypeLib* library = nullptr;
        const std::wstring path = SamplePath();
        REQUIRE(SUCCEEDED(LoadTypeLib(path.c_str(), &library)));
        CHECK(SUCCEEDED(RegisterTypeLib(library, const_cast<wchar_t*>(path.c_str()), nullptr)));
        library->Release();
    }
    ~RegisteredSample()
    {
        GUID guid{};
        IIDFromString(kSampleGuid, &guid);
        UnRegisterTypeLib(guid, 1, 0, 0, SYS_WIN32);
    }
};

struct Editor {
    Editor() : window(JM_CreateOverlappedWindow(20, 20, 820, 600))
    {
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
    HWND Child(int id) const { return GetDlgItem(window, id); }
    void SetText(const std::wstring& text) const { S(JMM_MACROTEXTPUT, 2, reinterpret_cast<LPARAM>(text.c_str())); }
    void SetCaret(int line, int column = 0) const
    {
        SendMessageW(Child(kCodePane), kSetCaret, MAKEWPARAM(static_cast<WORD>(column), 0), line - 1);
    }
    std::wstring FileText() const
    {
        std::vector<wchar_t> text(static_cast<size_t>(S(JMM_FILETEXT)) + 1, L'\0');
        S(JMM_FILETEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        return text.data();
    }
    /// A host command (JM_CMD_*), run as the host runs it.
    void Command(int code) const { S(JMM_HOSTCOMMAND, code, 1); }
    /// Runs the text as the current module until it pauses at a breakpoint on the line.
    bool PauseAt(const std::wstring& text, int line) const
    {
        SetText(text);
        SetCaret(line);
        Command(JM_CMD_TOGGLEBREAK);
        Command(JM_CMD_RUN);
        const bool paused = test::PumpUntil([&] { return S(JMM_PAUSED) != 0; });
        Settle();
        return paused;
    }
    void EndRun() const
    {
        Command(JM_CMD_END);
        test::PumpUntil([&] { return S(JMM_RUNNING) == 0; });
    }
    HWND window;
};

struct PendingDialog {
    std::function<void(HWND)> step;
    const wchar_t* title = nullptr;
    bool seen = false;
};

inline PendingDialog& Pending()
{
    static PendingDialog pending;
    return pending;
}

inline void CALLBACK LookForDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", Pending().title);
    if (!dialog || !IsWindowVisible(dialog)) return;
    KillTimer(nullptr, timer);
    Pending().seen = true;
    auto run = std::move(Pending().step);
    run(dialog);
}

/// Runs a command that opens a modal dialog of this title; `step` acts on the open dialog and must end it.
inline bool RunDialog(const Editor& editor, int command, const wchar_t* title, std::function<void(HWND)> step)
{
    Pending() = {std::move(step), title, false};
    SetTimer(nullptr, 0, 60, LookForDialog);
    const BOOL ignoring = OA_IgnoreDialogsGet(); // the tests' host keeps dialogs away; this one is the subject
    OA_IgnoreDialogsSet(FALSE);
    editor.S(WM_COMMAND, command, 0);
    OA_IgnoreDialogsSet(ignoring);
    return Pending().seen;
}

} // namespace browser_test
