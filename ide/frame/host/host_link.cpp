// Raising the host's events.
#include <windows.h>

#include "ide/frame/host/host_link.h"

#include "base/bstr.h"
#include "ide/frame/window/editor_frame.h"

#include <korvane/automation.h>

#include <vector>

namespace kvb::ide {
namespace {

IDispatch* Events(EditorFrame& frame) { return frame.host.events.Get(); }
DISPID Id(HostEvent event) { return static_cast<DISPID>(event); }

/// A buffer of JM_NAME_BUFFER units that holds `text` on entry.
std::vector<wchar_t> NameBuffer(const wchar_t* text)
{
    std::vector<wchar_t> buffer(JM_NAME_BUFFER, L'\0');
    if (text) lstrcpynW(buffer.data(), text, JM_NAME_BUFFER);
    return buffer;
}

/// Invokes an event that takes one number.
BOOL InvokeWithNumber(IDispatch* events, HostEvent event, long value, bool answerWanted)
{
    OA_ArgBlock block;
    OA_ArgStart(1, &block);
    OA_ArgAddI4(&block, value);
    return answerWanted ? OA_InvokeBOOL(events, Id(event), &block, nullptr)
                        : OA_Invoke(events, Id(event), &block, nullptr);
}

} // namespace

SaveAnswer AskHostSaveQuestion(EditorFrame& frame, int position)
{
    long answer = -2;
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddI4(&block, position);
        VARIANT result;
        VariantInit(&result);
        OA_InvokeVariant(events, Id(HostEvent::SaveQuestion), &block, nullptr, &result);
        if (SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4))) answer = result.lVal;
        VariantClear(&result);
    } else if (JM_SheetCallback ask = frame.host.callbacks.sheet) {
        int given = -2;
        if (!ask(frame.Window(), position, &given)) given = -2;
        answer = given;
    }
    if (answer == 0) return SaveAnswer::GoOn;
    if (answer == 1 || answer == -1) return SaveAnswer::Refuse;
    return SaveAnswer::AskUser;
}

bool HostTakesCommand(EditorFrame& frame, int code)
{
    if (IDispatch* events = Events(frame)) return InvokeWithNumber(events, HostEvent::CommandHook, code, true) != FALSE;
    if (JM_CommandCallback hook = frame.host.callbacks.command) return hook(frame.Window(), code) != FALSE;
    return false;
}

bool AskHostCaption(EditorFrame& frame, const wchar_t* name, WString& caption)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddStringW(&block, name);
        Bstr answer = Bstr::Adopt(OA_InvokeBSTRW(events, Id(HostEvent::Caption), &block, nullptr));
        if (!answer) return false;
        caption.Assign(answer.Text());
        return true;
    }
    if (JM_CaptionCallback ask = frame.host.callbacks.caption) {
        std::vector<wchar_t> buffer = NameBuffer(name);
        ask(frame.Window(), buffer.data());
        buffer.back() = L'\0';
        caption.Assign(buffer.data());
        return true;
    }
    return false;
}

bool HostShowsHelp(EditorFrame& frame, const wchar_t* topic)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddStringW(&block, topic);
        return OA_InvokeBOOL(events, Id(HostEvent::HelpForWord), &block, nullptr) != FALSE;
    }
    if (JM_HelpCallback help = frame.host.callbacks.help) return help(frame.Window(), topic) != FALSE;
    return false;
}

bool AskHostFile(EditorFrame& frame, bool open, WString& name)
{
    if (IDispatch* events = Events(frame)) {
        short chosen = 0;
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        OA_ArgAddBOOL(&block, open ? VARIANT_TRUE : VARIANT_FALSE);
        OA_ArgAddI2Ref(&block, &chosen);
        Bstr answer = Bstr::Adopt(OA_InvokeBSTRW(events, Id(HostEvent::ChooseFile), &block, nullptr));
        if (!chosen) return false;
        name.Assign(answer.Text());
        return true;
    }
    if (JM_FileCallback ask = frame.host.callbacks.file) {
        std::vector<wchar_t> buffer = NameBuffer(name.Text());
        if (!ask(frame.Window(), open, buffer.data())) return false;
        buffer.back() = L'\0';
        name.Assign(buffer.data());
        return true;
    }
    return false;
}

bool ReadHostModule(EditorFrame& frame, const wchar_t* name, WString& text)
{
    if (IDispatch* events = Events(frame)) {
        short exists = 0;
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        OA_ArgAddStringW(&block, name);
        OA_ArgAddI2Ref(&block, &exists);
        Bstr answer = Bstr::Adopt(OA_InvokeBSTRW(events, Id(HostEvent::ReadModule), &block, nullptr));
        if (!exists) return false;
        text.Assign(answer.Text());
        return true;
    }
    if (JM_ReadMacroCallback read = frame.host.callbacks.readMacro) {
        int length = read(frame.Window(), name, nullptr);
        // A length no module reaches is taken as a host's mistake, not as a reason to ask for the memory.
        constexpr int kLongestModule = 1 << 26;
        if (length < 0 || length > kLongestModule) return false;
        // One unit more than the length, for the terminator.
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
        read(frame.Window(), name, buffer.data());
        buffer.back() = L'\0';
        text.Assign(buffer.data());
        return true;
    }
    return false;
}

bool WriteHostModule(EditorFrame& frame, const wchar_t* name, const wchar_t* text)
{
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        OA_ArgAddStringW(&block, name);
        OA_ArgAddStringW(&block, text);
        return OA_InvokeBOOL(events, Id(HostEvent::WriteModule), &block, nullptr) != FALSE;
    }
    if (JM_WriteMacroCallback write = frame.host.callbacks.writeMacro)
        return write(frame.Window(), name, text) != FALSE;
    return false;
}

bool AskHostFormHeader(EditorFrame& frame, const wchar_t* name, const wchar_t* header, WString& answer)
{
    if (!name) name = L"";
    if (!header) header = L"";
    if (IDispatch* events = Events(frame)) {
        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        OA_ArgAddStringW(&block, name);
        OA_ArgAddStringW(&block, header);
        Bstr given = Bstr::Adopt(OA_InvokeBSTRW(events, Id(HostEvent::FormHeader), &block, nullptr));
        answer.Assign(given.Text());
        return !given.IsEmpty();
    }
    JM_HeaderCallback ask = frame.host.callbacks.header;
    if (!ask) return false;
    // The host may put a new text in the place of ours; what is there afterwards is freed here.
    Bstr given(header);
    if (!given) return false;
    ask(frame.Window(), name, given.Address());
    answer.Assign(given.Text());
    return !given.IsEmpty();
}

void TellHostSheetActivated(EditorFrame& frame, int position)
{
    if (IDispatch* events = Events(frame))
        InvokeWithNumber(events, HostEvent::SheetActivated, position, false);
    else if (JM_SheetCallback tell = frame.host.callbacks.sheet) {
        int answer = 0;
        tell(frame.Window(), -position, &answer);
    }
}

void TellHost(EditorFrame& frame, int code)
{
    if (IDispatch* events = Events(frame))
        InvokeWithNumber(events, HostEvent::Notification, code, false);
    else if (JM_NotifyCallback tell = frame.host.callbacks.notify)
        tell(frame.Window(), code);
}

} // namespace kvb::ide
