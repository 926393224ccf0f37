// The keyboard hook and the menu message filter, and the exported C callbacks that bind a host object's methods.
#include <windows.h>

#include "ide/frame/callback/hooks.h"

#include "base/bstr.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/host_events.h"
#include "ide/frame/commands/command_ids.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/editor_frame.h"
#include "ide/frame/window/ide_process.h"

#include <korvane/automation.h>

#include <atomic>
#include <string>

namespace kvb::ide::hooks {
namespace {

// Process-wide, as the hooks are: a second thread that installs one takes them over.
std::atomic<HHOOK> keyboardHook{nullptr};
// Keeps its last value when the hook is taken out, so `keyboardHook` alone tells whether a hook is
// installed.
std::atomic<HWND> keyboardWindow{nullptr};
std::atomic<HHOOK> filterHook{nullptr};
std::atomic<HWND> filterWindow{nullptr};

bool IsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

/// The commands of an EDIT control's own context menu, as the IDE's.
int TranslateEditMenuItem(int id)
{
    // An id without a case passes through unchanged, so the editor's own commands keep their
    // numbers: 770 becomes 325 (Paste), while 321 stays 321.
    switch (id) {
    case 1025: return CommandIdValue(CommandId::SelectAll);
    case 768: return CommandIdValue(CommandId::Cut);
    case 769: return CommandIdValue(CommandId::Copy);
    case 770: return CommandIdValue(CommandId::Paste);
    case 771: return CommandIdValue(CommandId::Delete);
    case 772: return CommandIdValue(CommandId::Undo);
    default: return id;
    }
}

// The system uses the low four bits of a system command id for itself, so they are masked off:
// 0xF012 becomes 0xF010, which is SC_MOVE.
constexpr int kSystemMenuMask = 0xFFF0;

} // namespace

void SetKeyboardHook(HWND window, bool on)
{
    // This runs for `on` as well, so a new hook replaces the old one and doesn't stack on it. The
    // exchange empties the slot in one step, so two callers can't both unhook the same handle.
    if (HHOOK old = keyboardHook.exchange(nullptr)) UnhookWindowsHookEx(old);
    if (on) {
        // Set before the hook goes in, because the procedure reads it as soon as a key arrives.
        keyboardWindow = window;
        keyboardHook = SetWindowsHookExW(WH_KEYBOARD, KeyboardHookFunc, Ide().module, GetCurrentThreadId());
    }
    // A child window or a null one leaves the message filter as it is.
    if (window && !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) SetMsgFilterHook(window, on);
}

bool SetMsgFilterHook(HWND window, bool on)
{
    if (filterHook && on && filterWindow == window) return false;
    if (HHOOK old = filterHook.exchange(nullptr)) UnhookWindowsHookEx(old);
    if (on) {
        filterWindow = window;
        filterHook = SetWindowsHookExW(WH_MSGFILTER, MsgFilterFunc, Ide().module, GetCurrentThreadId());
    }
    // After a removal the slot is empty and this is false; after an installation it tells whether
    // SetWindowsHookExW returned a handle.
    return filterHook != nullptr;
}

LRESULT KeyboardHook(int code, WPARAM key, LPARAM data)
{
    if (code == HC_ACTION && key == VK_F1) {
        const HWND window = keyboardWindow;
        // Bit 31 of the key data is set on release: 0x003B0001 is F1 going down, 0xC03B0001 is F1
        // coming up.
        const bool released = (static_cast<DWORD>(data) & 0x80000000u) != 0;
        // A nonzero result swallows the key, so the focused window doesn't get F1 even when no
        // help is asked for: on release, with Alt or Ctrl held, or while the editor's window is
        // hidden.
        if (released || IsKeyDown(VK_MENU) || IsKeyDown(VK_CONTROL) || !IsWindowVisible(window)) return 1;
        const CommandId help = IsKeyDown(VK_SHIFT) ? CommandId::LanguageHelp : CommandId::TopicSearch;
        // Posted, not sent, so the hook returns before the help command runs. Shift+F1 posts 388,
        // plain F1 posts 389.
        PostMessageW(window, ToolbarNotifyMessage(), CommandIdValue(help), -1);
        return 1;
    }
    return CallNextHookEx(keyboardHook, code, key, data);
}

LRESULT MessageFilter(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_MENU && message && message->message == WM_MENUSELECT) {
        const int id = LOWORD(message->wParam);
        const UINT flags = HIWORD(message->wParam);
        int command = id;
        // For a popup the low word is a position in the menu, not a command, so -1 stands for "no
        // item". This test comes first because the flags 0xFFFF, which mark a closing menu,
        // contain MF_SYSMENU too and must also give -1.
        if (flags & (MF_POPUP | MF_SEPARATOR))
            command = -1;
        else if (flags & MF_SYSMENU)
            command = id & kSystemMenuMask;
        else
            command = TranslateEditMenuItem(id);
        PostMessageW(filterWindow, JMM_STATUSTEXTPUT, static_cast<WPARAM>(command), 0);
    }
    return CallNextHookEx(filterHook, code, wParam, lParam);
}

} // namespace kvb::ide::hooks

namespace {

using kvb::ide::EditorFrame;

/// The host object's method for an event: "_Name" first, then "CallBackName".
DISPID FindHostMethod(IDispatch* object, const wchar_t* name)
{
    // A missing host object gives the same answer as a missing method, so the callbacks below need
    // one test for both. For "Help" the names tried are "_Help" and then "CallBackHelp".
    if (!object) return DISPID_UNKNOWN;
    DISPID id = OA_GetDispatchIDW(object, (std::wstring(L"_") + name).c_str());
    if (id == DISPID_UNKNOWN) id = OA_GetDispatchIDW(object, (std::wstring(L"CallBack") + name).c_str());
    return id;
}

IDispatch* HostObject(HWND window)
{
    EditorFrame* frame = EditorFrame::FromWindow(window);
    return frame ? frame->host.object : nullptr;
}

} // namespace

extern "C" LRESULT __stdcall KeyboardHookFunc(int code, WPARAM key, LPARAM data)
{
    return kvb::ide::hooks::KeyboardHook(code, key, data);
}

extern "C" LRESULT __stdcall MsgFilterFunc(int code, WPARAM wParam, LPARAM lParam)
{
    return kvb::ide::hooks::MessageFilter(code, wParam, lParam);
}

extern "C" BOOL __stdcall CallBack_Help(HWND window, LPCWSTR text)
{
    IDispatch* object = HostObject(window);
    const DISPID id = FindHostMethod(object, L"Help");
    if (id == DISPID_UNKNOWN) return FALSE;
    OA_ArgBlock block;
    OA_ArgStart(1, &block);
    OA_ArgAddStringW(&block, text ? text : L"");
    return OA_InvokeBOOL(object, id, &block, nullptr);
}

extern "C" int __stdcall CallBack_Notify(HWND window, int code)
{
    IDispatch* object = HostObject(window);
    const DISPID id = FindHostMethod(object, L"Notify");
    if (id == DISPID_UNKNOWN) return -1;
    OA_ArgBlock block;
    OA_ArgStart(1, &block);
    // The method takes a 16-bit integer, so just the low 16 bits of the code arrive: 65541 becomes
    // 5.
    OA_ArgAddI2(&block, static_cast<short>(code));
    return OA_Invoke(object, id, &block, nullptr);
}

extern "C" HWND __stdcall CallBack_WindowHandle(HWND window)
{
    IDispatch* object = HostObject(window);
    const DISPID id = FindHostMethod(object, L"Window");
    // Without a method the caller gets its own window back. A method's answer is returned as it
    // is, null included.
    if (id == DISPID_UNKNOWN) return window;
    return reinterpret_cast<HWND>(OA_InvokeIP(object, id, nullptr, nullptr));
}

extern "C" void __stdcall CallBack_DoEvents(HWND window)
{
    IDispatch* object = HostObject(window);
    const DISPID id = FindHostMethod(object, L"DoEvents");
    if (id == DISPID_UNKNOWN) {
        kvb::ide::host_events::PumpFrameMessages(nullptr);
        return;
    }
    OA_Invoke(object, id, nullptr, nullptr);
}

extern "C" void __stdcall CallBack_AboutBox(HWND window)
{
    IDispatch* object = HostObject(window);
    const HWND owner = kvb::ide::WindowRef(window).GetActiveOwner();
    const DISPID id = FindHostMethod(object, L"AboutBox");
    if (id == DISPID_UNKNOWN) {
        EditorFrame* frame = EditorFrame::FromWindow(window);
        const kvb::ide::WString caption = frame ? frame->GetTitleCaption() : kvb::ide::WString(L"Korvane Basic");
        // BeginModal and EndModal must stay paired around the box; a window without a frame skips
        // both and gets the fixed caption.
        if (frame) frame->BeginModal();
        OA_KorvaneAboutBoxW(owner, caption.Text(), 0);
        if (frame) frame->EndModal();
        return;
    }
    OA_ArgBlock block;
    OA_ArgStart(1, &block);
    OA_ArgAddIP(&block, reinterpret_cast<INT_PTR>(owner));
    OA_Invoke(object, id, &block, nullptr);
}
