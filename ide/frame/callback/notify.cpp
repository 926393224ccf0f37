// The frame's notification routine, its status messages and what it asks of the host when it closes.
#include <windows.h>

#include "base/bstr.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/callback/hooks.h"
#include "ide/frame/callback/host_events.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/debugger/errors.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"

#include <korvane/automation.h>

#include <string>

namespace kvb::ide {
namespace {

/// The code unit's notifications that are only passed on to the host.
bool IsHostOnly(int code) { return code == 6 || code == 7 || code == 8 || code == 12 || code == 18; }

constexpr int kModalBegin = JM_NOTIFY_MODALBEGIN;
constexpr int kChanged = JM_NOTIFY_CHANGED;
// Handled inside Notify: it raises the debugger's event and is kept from the host.
constexpr int kErrorThrown = 1000;
constexpr DISPID kHostCloseRequest = 22;

std::wstring QuotedMacroName(_CodeUnit* unit)
{
    // The Bstr takes over the returned string and frees it; the result is a separate copy with the
    // quotes added, so Main becomes "Main".
    Bstr name = Bstr::Adopt(CU_MacroNameW(unit));
    return L"\"" + std::wstring(name.View()) + L"\"";
}

} // namespace

void EditorFrame::Notify(int rawCode)
{
    // Codes are signed 16-bit values: 65535 becomes -1, which the test for the host at the end
    // then holds back.
    const int code = static_cast<int16_t>(rawCode);
    // These codes return at once, without a debugger event or a refresh of the command states.
    if (IsHostOnly(code)) return HostNotify(code);
    if (code == kModalBegin) {
        // The owner comes to the top before the host hears of the modal state, so a window the
        // host opens in reply isn't covered by this call.
        BringWindowToTop(WindowRef(Window()).GetActiveOwner());
        return HostNotify(code);
    }
    if (code == JM_NOTIFY_BRINGFORWARD) return panes::ActivateHost(*this, false, true);
    using debugger::Event;
    // These two events are raised even without a code unit or while it evaluates, unlike those in
    // the switch. The code then goes on to the host as well.
    if (code == KV_NOTIFY_DEBUG_CLEAR) debugger::RunEventHandler(*this, Event::DebugClear, nullptr);
    if (code == KV_NOTIFY_EVENT_MODE_CHANGED) debugger::RunEventHandler(*this, Event::EventModeChanged, nullptr);

    _CodeUnit* unit = CodeUnit();
    // During an evaluation the debugger events and the error display are skipped, but the host is
    // still told below.
    if (unit && !CU_Evaluating(unit)) {
        switch (code) {
        case KV_NOTIFY_PROTOTYPE_CHANGE:
            RequestUpdate(PendingUpdate::ObjectList | PendingUpdate::CaretProcedure);
            break;
        case kErrorThrown: debugger::RunEventHandler(*this, Event::ErrorThrown, nullptr); break;
        case KV_NOTIFY_MACRO_BEGIN:
            debugger::RunEventHandler(*this, Event::MacroBegin, QuotedMacroName(unit).c_str());
            break;
        case KV_NOTIFY_MACRO_END:
            debugger::RunEventHandler(*this, Event::MacroEnd, QuotedMacroName(unit).c_str());
            break;
        case KV_NOTIFY_ERRORS: errors::ShowError(*this, true); break;
        case KV_NOTIFY_BEGIN: debugger::RunEventHandler(*this, Event::Begin, nullptr); break;
        case KV_NOTIFY_END: debugger::RunEventHandler(*this, Event::End, nullptr); break;
        case KV_NOTIFY_PAUSE: debugger::RunEventHandler(*this, Event::Pause, nullptr); break;
        case KV_NOTIFY_RESUME: debugger::RunEventHandler(*this, Event::Resume, nullptr); break;
        default: break;
        }
    }
    // A change notification leaves the command states alone, but can still reach the host.
    if (code != kChanged) RequestUpdate(PendingUpdate::CommandStates);
    if (code >= 0 && code != kErrorThrown) {
        // `notifyCode` holds the code while the host is being told. The host may cause another
        // Notify from inside that call, so the previous value is put back: the outer notification
        // finds its own code again afterwards.
        const int16_t previous = host.notifyCode;
        host.notifyCode = static_cast<int16_t>(code);
        HostNotify(code);
        host.notifyCode = previous;
    }
}

void EditorFrame::HostNotify(int code) { TellHost(*this, code); }

void EditorFrame::ShowMessage(const wchar_t* text, bool important)
{
    if (!text) text = L"";
    const bool statusBar = HasStyle(FrameStyle::StatusBar);
    // The status bar is written before the host is asked, so it shows the text even when the host
    // displays it too.
    if (statusBar)
        if (HWND bar = Child(IDE_CHILD_STATUSBAR)) SetWindowTextW(bar, text);
    if (host_events::ShowStatus(*this, text, important)) return;
    if (!important) return;
    MessageBeep(MB_ICONASTERISK);
    const HWND top = GetAncestor(Window(), GA_ROOT);
    // The text counts as seen when there is a status bar in a visible window that isn't minimized.
    // Otherwise an important text gets a message box; an empty one just beeps.
    const bool seen = statusBar && IsWindowVisible(top) && !IsIconic(top);
    if (*text && !seen) ShowMessageBox(text, MB_OK | MB_ICONINFORMATION, nullptr);
}

void EditorFrame::DetachHost()
{
    SetKeyboardHook(false);
    // For a top-level window the call above has normally removed the filter already; a second
    // removal finds an empty slot and does nothing.
    if (!IsChildFrame()) hooks::SetMsgFilterHook(Window(), false);
    // From here on host events find neither an event object nor a callback and take their
    // defaults: DoEvents pumps messages itself, for example.
    host.events.Reset();
    host.callbacks = HostCallbacks();
}

void EditorFrame::SetKeyboardHook(bool on) { hooks::SetKeyboardHook(Window(), on); }

bool EditorFrame::AskHostToMinimize()
{
    IDispatch* events = host.events.Get();
    // Without an event object the answer is false; no C callback is tried.
    return events && OA_InvokeBOOL(events, kHostCloseRequest, nullptr, nullptr) != FALSE;
}

WString EditorFrame::MapMacroName(const wchar_t* name, const wchar_t* baseName)
{
    return errors::MapMacroName(*this, name, baseName);
}

} // namespace kvb::ide
