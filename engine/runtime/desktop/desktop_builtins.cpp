// Built-ins that deal with other programs and the desktop: starting and activating them, the clipboard, colours.
#include "base/handles.h"
#include "base/scope.h"
#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/waiting.h"
#include "engine/runtime/calls/builtin.h"

#include <korvane/automation.h>

#include <algorithm>
#include <cstring>

namespace kvb {
namespace {

// Starts programs, brings their windows to the front, exchanges text with the clipboard and
// answers small questions about colours and the locale. Each function reads its arguments by
// position, and those that check them raise an error and return before acting. DesktopBuiltins
// ties the functions to their tokens, argument patterns and result types. Shell answers a process
// id, which AppActivate accepts in place of a window title. Both waits on other programs are
// bounded, so one that does not respond cannot hold up a macro for good.
constexpr int kStartTimeOut = 5000;
constexpr int kActivationTimeOut = 5000;

void Shell(BuiltinCall& call)
{
    OwnedWString commandLine = call.Text(0);
    // Being unsigned, a negative style such as -1 becomes 65535 and fails the upper bound check
    // too.
    const uint16_t style = call.Int16(1, SW_SHOWMINIMIZED);
    if (commandLine.empty()) return RaiseError(Error::InvalidArgument);
    if (style > SW_RESTORE) return RaiseError(Error::BadWindowStyle);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = style;
    PROCESS_INFORMATION started;
    // The error mode belongs to the whole process, so it is changed just for this call.
    // CREATE_DEFAULT_ERROR_MODE keeps the new program from inheriting it.
    const UINT errorMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    // CreateProcessW may write into the command line, hence the writable buffer.
    const bool created =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &started);
    // Read before the error mode is restored, as a further system call could overwrite it.
    const DWORD failure = GetLastError();
    SetErrorMode(errorMode);
    if (!created) return RaiseHResultError(Error::WindowNotFound, HRESULT_FROM_WIN32(failure));

    const KernelHandle process(started.hProcess), thread(started.hThread);
    // The result is ignored: a program without a message queue, or one still busy after the
    // time-out, has been started all the same.
    WaitForInputIdle(process.Get(), kStartTimeOut);
    call.result->SetInt32(started.dwProcessId);
}

/// The first top-level window, in Z order, that the user could activate.
template <class Predicate>
HWND FindUsableWindow(Predicate matches)
{
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT))
        if (IsWindowVisible(window) && IsWindowEnabled(window) && matches(window)) return window;
    return nullptr;
}

HWND FindWindowByTitle(const OwnedWString& title)
{
    // The exact search compares whole titles regardless of case, and it also finds hidden or
    // disabled windows. Only the search by prefix is limited to usable ones, so "Calc" can find
    // "Calculator".
    if (HWND exact = FindWindowW(nullptr, title.c_str())) return exact;
    return FindUsableWindow([&](HWND window) { return StartsWithNoCase(GetWindowTextString(window), title); });
}

HWND FindWindowOfProcess(DWORD processId)
{
    return FindUsableWindow([processId](HWND window) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        return owner == processId;
    });
}

/// A window that is disabled by a modal dialog is stood in for by that dialog.
HWND ActivatableWindowOf(HWND window)
{
    if (IsWindowEnabled(window)) return window;
    while (HWND owner = GetWindow(window, GW_OWNER)) window = owner;
    // The loop has climbed to the outermost owner. If that is disabled as well, its most recently
    // active popup is the likely dialog.
    return IsWindowEnabled(window) ? window : GetLastActivePopup(window);
}

void AppActivate(BuiltinCall& call)
{
    const bool byTitle = call[0].GetContentVarType() == VT_BSTR;
    const HWND found = byTitle ? FindWindowByTitle(call.Text(0)) : FindWindowOfProcess(call.Int32(0));
    // Tested before the search result, so that a stopped macro does not also raise WindowNotFound.
    if (call.code.StopRequested()) return;
    if (!found) return RaiseError(Error::WindowNotFound);

    const HWND window = ActivatableWindowOf(found);
    if (IsWindowEnabled(window)) {
        BringWindowToTop(window);
        SetForegroundWindow(window);
    }
    if (!call.code.Host().DoesEvents()) return;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms.
    while (GetForegroundWindow() != window && GetTickCount() - start < kActivationTimeOut)
        if (!PollHostEvents(call.code)) break;
}

template <class Char>
bool PutClipboardText(UINT format, const std::basic_string<Char>& text)
{
    // Includes the terminator: three wide characters take (3 + 1) * 2 = 8 bytes.
    const size_t size = (text.size() + 1) * sizeof(Char);
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    void* data = memory ? GlobalLock(memory.Get()) : nullptr;
    if (!data) return false;
    std::memcpy(data, text.c_str(), size);
    GlobalUnlock(memory.Get());
    // After success the system owns the block, so it is detached. After a failure it is still ours
    // and GlobalMemory frees it.
    return SetClipboardData(format, memory.Get()) && memory.Detach();
}

/// Another program may have left out the terminator.
template <class Char>
std::optional<std::basic_string<Char>> GetClipboardText(UINT format)
{
    // This block belongs to the clipboard; it is locked and copied here, but not freed.
    const HANDLE memory = GetClipboardData(format);
    const auto* text = static_cast<const Char*>(memory ? GlobalLock(memory) : nullptr);
    if (!text) return std::nullopt;
    ScopeExit unlock([memory] { GlobalUnlock(memory); });
    // The search ends at the first terminator or at the end of the block, whichever comes first.
    return std::basic_string<Char>(text, std::find(text, text + GlobalSize(memory) / sizeof(Char), Char()));
}

void Clipboard(BuiltinCall& call)
{
    if (call.valueUsed && call.Optional(0)) return RaiseError(Error::SubInExpression);
    if (!OpenClipboard(nullptr)) return RaiseError(Error::ClipboardUnavailable);
    ScopeExit close(CloseClipboard);

    if (!call.valueUsed) {
        const OwnedWString text = call.Text(0);
        // Emptying removes the old contents in every format, so none of them remains beside the
        // new text.
        if (!EmptyClipboard() || !PutClipboardText(CF_UNICODETEXT, text) ||
            !PutClipboardText(CF_TEXT, ToAnsiString(text)))
            RaiseError(Error::ClipboardUnavailable);
    } else if (const auto wide = GetClipboardText<wchar_t>(CF_UNICODETEXT)) {
        call.result->SetText(*wide);
    } else {
        // A clipboard without text gives an empty string, not an error.
        call.result->SetText(FromAnsi(GetClipboardText<char>(CF_TEXT).value_or("")));
    }
}

void SoundBeep(BuiltinCall&) { MessageBeep(MB_OK); }

void DoEvents(BuiltinCall& call) { PollHostEvents(call.code); }

void QBColor(CodeUnit&, KV_Value* argument, KV_Value& result)
{
    // A COLORREF holds red in its lowest byte, so entry 4, 0x000080, is a dark red.
    static constexpr COLORREF kColors[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                           0x008080, 0xC4C4C4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                           0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const uint16_t number = argument->GetInt16();
    if (number >= std::size(kColors)) return RaiseError(Error::InvalidArgument);
    result.SetInt32(kColors[number]);
}

void MixColor(BuiltinCall& call)
{
    const uint16_t red = call.Int16(0), green = call.Int16(1), blue = call.Int16(2);
    // Testing the largest covers all three, and negative values have become large unsigned ones.
    // RGB(1, 2, 3) gives 1 + 2 * 256 + 3 * 65536 = 197121.
    if (std::max({red, green, blue}) > UINT8_MAX) return RaiseError(Error::InvalidArgument);
    call.result->SetInt32(RGB(red, green, blue));
}

void GetLocale(CodeUnit&, KV_Value*, KV_Value& result) { result.SetInt32(OA_NlsGetThreadLocale()); }

void SetLocale(BuiltinCall& call) { OA_NlsSetThreadLocale(call.Int32(0)); }

} // namespace

BuiltinFamily DesktopBuiltins()
{
    // The two entries marked Foldable compute their result from their arguments alone.
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::AppActivate, "?", kNoResult, AppActivate),
        Builtin(Token::Beep, kNoArgumentList, kNoResult, SoundBeep),
        Builtin(Token::Clipboard, "[$", KV_STR, Clipboard),
        Builtin(Token::DoEvents, kNoArgumentList, kNoResult, DoEvents),
        Builtin(Token::GetLocale, "", KV_INT32, GetLocale),
        Builtin(Token::QBColor, "%", KV_INT32, QBColor).Foldable(),
        Builtin(Token::RGB, "%%%", KV_INT32, MixColor).Foldable(),
        Builtin(Token::SetLocale, "&", kNoResult, SetLocale),
        Builtin(Token::Shell, "$[%", KV_INT32, Shell),
    };
    return kFamily;
}

} // namespace kvb
