// Raising the host events of the debugger and the callback object.
#include <windows.h>

#include "ide/frame/callback/host_events.h"

#include "base/bstr.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/window/editor_frame.h"

#include <korvane/automation.h>

#include <vector>

namespace kvb::ide::host_events {
namespace {

// A borrowed pointer: the frame's host link holds the reference, so callers here must not release
// it.
IDispatch* Events(EditorFrame& frame) { return frame.host.events.Get(); }
// The enumerator's number goes out unchanged as the dispatch id, so renumbering HostEvent would
// call other methods on a host's event object.
DISPID Id(HostEvent event) { return static_cast<DISPID>(event); }

// The limit lets the pump return to its caller even when handling messages keeps producing new
// ones.
constexpr int kPumpBatch = 100;

/// A text argument with every character, NUL characters included.
void AddWholeText(OA_ArgBlock& block, std::wstring_view text)
{
    // The length is passed explicitly because a copy up to the terminator would cut the text
    // short: "a", NUL, "b" goes out as three characters.
    const Bstr whole = Bstr::Adopt(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    OA_ArgAddBSTRW(&block, whole.Get());
}

} // namespace

void DebugPrint(EditorFrame& frame, std::wstring_view text)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        AddWholeText(block, text);
        OA_Invoke(events, Id(HostEvent::DebugPrint), &block, nullptr);
    } else if (JM_DebugPrintCallback print = frame.host.callbacks.debugPrint) {
        // The view need not end in a NUL, so the callback gets a terminated copy. That copy lives
        // until the call returns, and a callback that reads up to the terminator sees the text as
        // far as its first NUL.
        print(frame.Window(), std::wstring(text).c_str());
    }
}

void DebugTrace(EditorFrame& frame, int type, const wchar_t* text)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        // The event carries the type as a 16-bit integer, while the C callback below gets the
        // whole int.
        OA_ArgAddI2(&block, static_cast<short>(type));
        OA_ArgAddStringW(&block, text ? text : L"");
        OA_Invoke(events, Id(HostEvent::DebugTrace), &block, nullptr);
    } else if (JM_TraceCallback trace = frame.host.callbacks.trace) {
        trace(frame.Window(), type, text ? text : L"");
    }
}

bool DesignModeChanging(EditorFrame& frame, bool designMode)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddBOOL(&block, ToVariantBool(designMode));
        // Once there is an event object its answer is final: the C callback isn't tried after a
        // refusal.
        return OA_InvokeBOOL(events, Id(HostEvent::DesignModeChanging), &block, nullptr) != FALSE;
    }
    if (JM_DesignModeChangingCallback ask = frame.host.callbacks.designModeChanging)
        return ask(frame.Window(), designMode) != FALSE;
    return false;
}

void DoEvents(EditorFrame& frame)
{
    if (IDispatch* events = Events(frame)) {
        // The call's result is ignored, so with an event object present the frame doesn't pump
        // messages itself, even if the host's method does nothing.
        OA_Invoke(events, Id(HostEvent::DoEvents), nullptr, nullptr);
    } else if (JM_DoEventsCallback pump = frame.host.callbacks.doEvents) {
        pump(frame.Window());
    } else {
        PumpFrameMessages(nullptr);
    }
}

// `name` must not be null, since it is used without a substitute; a null `baseName` is sent as an
// empty text. `mapped` is written just when the result is true.
bool MapMacroName(EditorFrame& frame, const wchar_t* name, const wchar_t* baseName, WString& mapped)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        OA_ArgAddStringW(&block, name);
        OA_ArgAddStringW(&block, baseName ? baseName : L"");
        Bstr answer = Bstr::Adopt(OA_InvokeBSTRW(events, Id(HostEvent::MapMacroName), &block, nullptr));
        // An empty answer means that the host has no other name, so the original is kept. The
        // result is still true, because a host was there to ask.
        mapped.Assign(answer.IsEmpty() ? name : answer.Text());
        return true;
    }
    if (JM_MapMacroNameCallback map = frame.host.callbacks.mapMacroName) {
        // The buffer goes in holding the name, so a callback that writes nothing leaves the name
        // unmapped. A name that doesn't fit is cut to JM_NAME_BUFFER - 1 characters.
        std::vector<wchar_t> buffer(JM_NAME_BUFFER, L'\0');
        lstrcpynW(buffer.data(), name, JM_NAME_BUFFER);
        map(frame.Window(), baseName ? baseName : L"", buffer.data(), JM_NAME_BUFFER);
        // Ends the text even if the callback filled the buffer to its last character; without it
        // Assign could read past the end.
        buffer.back() = L'\0';
        mapped.Assign(buffer.data());
        return true;
    }
    return false;
}

IDispatch* NewInstance(EditorFrame& frame, const wchar_t* name, const wchar_t* parameter)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        OA_ArgAddStringW(&block, name ? name : L"");
        OA_ArgAddStringW(&block, parameter ? parameter : L"");
        // A null answer goes straight to the caller; the C callback isn't a second chance.
        return OA_InvokeDisp(events, Id(HostEvent::NewInstance), &block, nullptr);
    }
    if (JM_NewInstanceCallback make = frame.host.callbacks.newInstance)
        return make(frame.Window(), name ? name : L"", parameter ? parameter : L"");
    return nullptr;
}

bool ParseModuleProperties(EditorFrame& frame, const wchar_t* name, const wchar_t* properties, bool& asked)
{
    // Tells a host's own "true" from the default at the end, which is also true but comes with
    // `asked` false.
    asked = true;
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        OA_ArgAddStringW(&block, name ? name : L"");
        OA_ArgAddStringW(&block, properties ? properties : L"");
        return OA_InvokeBOOL(events, Id(HostEvent::ModuleProperties), &block, nullptr) != FALSE;
    }
    if (JM_PropertiesCallback ask = frame.host.callbacks.properties)
        return ask(frame.Window(), name ? name : L"", properties ? properties : L"") != FALSE;
    asked = false;
    return true;
}

bool ShowStatus(EditorFrame& frame, const wchar_t* text, bool important)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        OA_ArgAddStringW(&block, text ? text : L"");
        OA_ArgAddBOOL(&block, ToVariantBool(important));
        return OA_InvokeBOOL(events, Id(HostEvent::Status), &block, nullptr) != FALSE;
    }
    if (JM_StatusCallback show = frame.host.callbacks.status) {
        show(frame.Window(), text ? text : L"", important);
        return true; // a callback counts as having shown it
    }
    return false;
}

HWND HostWindow(EditorFrame& frame)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddIP(&block, reinterpret_cast<INT_PTR>(frame.Window()));
        // A null answer falls through to the frame's own window, as it does for the callback
        // below.
        if (HWND answer = reinterpret_cast<HWND>(OA_InvokeIP(events, Id(HostEvent::HostWindow), &block, nullptr)))
            return answer;
    } else if (JM_HostWindowCallback ask = frame.host.callbacks.hostWindow) {
        if (HWND answer = ask(frame.Window())) return answer;
    }
    return frame.Window();
}

void OverrideModalOwner(EditorFrame& frame, HWND& owner)
{
    if (IDispatch* events = Events(frame)) {
        // The host gets a reference to this local, so it must outlive the call. It starts as the
        // current owner, so a host that doesn't write to it changes nothing.
        INT_PTR handle = reinterpret_cast<INT_PTR>(owner);
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddIPRef(&block, &handle);
        OA_Invoke(events, Id(HostEvent::ModalOwner), &block, nullptr);
        owner = reinterpret_cast<HWND>(handle);
    } else if (JM_ModalOwnerCallback ask = frame.host.callbacks.modalOwner) {
        ask(frame.Window(), &owner);
    }
}

void DebuggerText(EditorFrame& frame, std::wstring_view text, int id)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        // The arguments are added in the order of the C callback: the text first, then the id.
        AddWholeText(block, text);
        OA_ArgAddI4(&block, id);
        OA_Invoke(events, Id(HostEvent::DebuggerText), &block, nullptr);
    } else if (JM_DebuggerTextCallback send = frame.host.callbacks.debuggerText) {
        send(frame.Window(), std::wstring(text).c_str(), id);
    }
}

bool PumpFrameMessages(HWND dialog)
{
    MSG message;
    // The null window takes messages for every window of the calling thread, not just the frame's,
    // and thread messages as well.
    for (int n = 0; n < kPumpBatch && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (message.message == WM_QUIT) {
            // PeekMessageW has already removed the WM_QUIT, so it is posted again with its exit
            // code; otherwise the outer message loop would never end.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        // IsDialogMessageW has already translated and dispatched what it accepts, so going on
        // would handle the message twice. Such a message still counts towards the 100.
        if (dialog && IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Also true when the batch is used up, so messages may still be waiting.
    return true;
}

} // namespace kvb::ide::host_events
