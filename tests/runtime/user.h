// Stands in for the person in front of the windows that a macro opens.
#pragma once

#include "base/handles.h"
#include "tests/support/host.h"

#include <deque>
#include <functional>
#include <initializer_list>

namespace test {

inline bool IsDialogWindow(HWND window)
{
    return GetClassLongW(window, GCW_ATOM) == reinterpret_cast<ULONG_PTR>(WC_DIALOG);
}

/// The visible dialog of this thread that takes input: a top-level one, or the one inside a user dialog's frame.
inline HWND ActiveDialog()
{
    HWND found = nullptr;
    const auto look = [](HWND window, LPARAM result) CALLBACK -> BOOL {
        if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
        return !(*reinterpret_cast<HWND*>(result) =
                     IsDialogWindow(window) ? window : FindWindowExW(window, nullptr, WC_DIALOG, nullptr));
    };
    EnumThreadWindows(GetCurrentThreadId(), look, reinterpret_cast<LPARAM>(&found));
    return found;
}

inline std::string TextOfWindow(HWND window)
{
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return Narrow(text);
}

/// Has a control tell its dialog of a click, or of something else.
inline void Command(HWND dialog, int id, int notification = BN_CLICKED)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

/// Takes one step at each tick of a timer at which a dialog is up.
class User : kvb::Pinned {
public:
    using Step = std::function<void(HWND dialog)>;

    User(std::initializer_list<Step> steps) : steps_(steps), timer_(SetTimer(nullptr, 0, 150, Tick))
    {
        current_ = this;
    }
    ~User()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        const HWND dialog = ActiveDialog();
        if (!dialog || !current_ || current_->steps_.empty()) return;
        const Step step = std::move(current_->steps_.front());
        current_->steps_.pop_front();
        step(dialog);
    }

    static inline User* current_;
    std::deque<Step> steps_;
    UINT_PTR timer_;
};

inline User::Step Press(int id)
{
    return [id](HWND dialog) { Command(dialog, id); };
}

/// A host with a window, which then owns the dialogs.
struct WindowedHost : Host {
    WindowedHost()
    {
        OA_IgnoreDialogsSet(FALSE);
        callback->Define(L"Window",
                         [this](ScriptedObject::Call& call) { call.result = Variant(HandleToLong(window.Get())); });
    }

    ~WindowedHost() { OA_IgnoreDialogsSet(TRUE); }

    kvb::WindowHandle window{CreateWindowW(L"STATIC", L"Korvane test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                           200, nullptr, nullptr, nullptr, nullptr)};
};

} // namespace test
