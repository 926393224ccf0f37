// The process-wide part of the window layer: the help library, the input-forwarding guard and the clipboard.
#include "ide/editor/winutil/help.h"
#include "ide/editor/winutil/window_ref.h"

#include "base/lock.h"
#include "ide/editor/text/wstring.h"

#include <korvane/automation.h>

#include <memory>
#include <new>
#include <utility>

namespace kvb::ide {
namespace {

constexpr WORD kHtmlHelpOrdinal = 14; // HtmlHelpA

constexpr UINT kHhKeywordLookup = 13;
constexpr UINT kHhHelpContext = 15;
constexpr UINT kHhCloseAll = 18;

CriticalSection& HelpLock()
{
    static CriticalSection lock;
    return lock;
}

HMODULE helpLibrary = nullptr;
DWORD guardSlot = TLS_OUT_OF_INDEXES;

std::unique_ptr<char[]> ToAnsi(const wchar_t* text) { return ToAnsiText(text, text ? lstrlenW(text) : 0); }

bool IsForwardedKey(UINT message) { return message >= WM_KEYFIRST && message <= WM_SYSDEADCHAR; }

/// Sets one clipboard format of a text; false when its block could not be made or set.
bool PutOnClipboard(UINT format, const wchar_t* text, int length)
{
    HGLOBAL block = MakeGlobalText(text, length, format == CF_TEXT, GMEM_MOVEABLE);
    if (!block) return false;
    if (SetClipboardData(format, block)) return true;
    GlobalFree(block);
    return false;
}

bool ReadClipboardFormat(UINT format, WString& text)
{
    HANDLE block = GetClipboardData(format);
    return block && ReadGlobalText(block, format == CF_TEXT, text);
}

} // namespace

bool WinLibInit()
{
    if (guardSlot != TLS_OUT_OF_INDEXES) return true;
    HelpLock();
    guardSlot = TlsAlloc();
    return guardSlot != TLS_OUT_OF_INDEXES;
}

void WinLibShutdown(bool processExiting)
{
    if (guardSlot != TLS_OUT_OF_INDEXES) TlsFree(guardSlot);
    guardSlot = TLS_OUT_OF_INDEXES;
    // At process exit the loader lock is held and other modules may be gone: leave the library to the system.
    HMODULE library = nullptr;
    {
        Lock lock(HelpLock());
        library = std::exchange(helpLibrary, nullptr);
    }
    if (library && !processExiting) FreeLibrary(library);
}

// ---- input forwarding ----

HWND WindowRef::EnterForwardGuard() const
{
    HWND previous = ReadForwardGuard();
    if (guardSlot != TLS_OUT_OF_INDEXES) TlsSetValue(guardSlot, window_);
    return previous;
}

void WindowRef::RestoreForwardGuard(HWND previous)
{
    if (guardSlot != TLS_OUT_OF_INDEXES) TlsSetValue(guardSlot, previous);
}

HWND WindowRef::ReadForwardGuard()
{
    return guardSlot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<HWND>(TlsGetValue(guardSlot));
}

bool WindowRef::ForwardInputToParent(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const
{
    // Without the guard's slot an offer could bounce between parent and child for ever.
    if (guardSlot == TLS_OUT_OF_INDEXES || ReadForwardGuard()) return false;
    const bool key = IsForwardedKey(message);
    if (!key && !IsPlainMouseMessage(message)) return false;
    HWND parent = ::GetParent(window_);
    if (!parent) return false;
    if (!key) {
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(window_, parent, &point, 1);
        lParam = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
    }
    HWND previous = EnterForwardGuard();
    result = ::SendMessageW(parent, message, wParam, lParam);
    RestoreForwardGuard(previous);
    return true;
}

// ---- help ----

HelpViewer ChooseHelpViewer(const wchar_t* file)
{
    const int length = file ? lstrlenW(file) : 0;
    if (length == 0) return HelpViewer::kNone;
    if (length >= 4 && lstrcmpiW(file + length - 4, L".hlp") == 0) return HelpViewer::kWinHelp;
    return HelpViewer::kHtmlHelp;
}

HtmlHelpEntry LoadHtmlHelpEntry()
{
    HMODULE library = nullptr;
    {
        Lock lock(HelpLock());
        library = helpLibrary;
    }
    if (!library) {
        wchar_t path[MAX_PATH + 16];
        const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
        if (folder == 0 || folder >= MAX_PATH) return nullptr;
        lstrcatW(path, L"\\hhctrl.ocx");
        HMODULE loaded = LoadLibraryW(path);
        if (!loaded) return nullptr;
        Lock lock(HelpLock());
        if (helpLibrary) {
            FreeLibrary(loaded); // another thread was quicker
        } else {
            helpLibrary = loaded;
        }
        library = helpLibrary;
    }
    return reinterpret_cast<HtmlHelpEntry>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(kHtmlHelpOrdinal))));
}

LRESULT CallHtmlHelp(HtmlHelpEntry entry, const wchar_t* file, UINT command, ULONG_PTR data)
{
    HtmlHelpKeywordLink link;
    std::unique_ptr<char[]> keyword;
    switch (command) {
    case HELP_CONTEXT: command = kHhHelpContext; break;
    case HELP_INDEX:
        command = kHhHelpContext;
        data = 0;
        break;
    case HELP_QUIT: command = kHhCloseAll; break;
    case HELP_PARTIALKEY:
        keyword = ToAnsi(reinterpret_cast<const wchar_t*>(data));
        link.pszKeywords = keyword.get();
        command = kHhKeywordLookup;
        data = reinterpret_cast<ULONG_PTR>(&link);
        break;
    default: break;
    }
    std::unique_ptr<char[]> ansiFile = ToAnsi(file);
    entry(nullptr, ansiFile ? ansiFile.get() : "", command, data);
    return 1;
}

LRESULT WindowRef::ShowHelp(const wchar_t* file, UINT command, ULONG_PTR data) const
{
    if (OA_IgnoreDialogsGet()) return 0;
    const HelpViewer viewer = ChooseHelpViewer(file);
    if (viewer == HelpViewer::kNone) return 0;
    if (viewer == HelpViewer::kHtmlHelp) {
        if (HtmlHelpEntry entry = LoadHtmlHelpEntry()) return CallHtmlHelp(entry, file, command, data);
    }
    return WinHelpW(window_, file, command, data);
}

// ---- clipboard ----

int WindowRef::GetClipboardText(WString& text) const
{
    if (!OpenClipboard(window_)) return 0;
    WString read;
    if (ReadClipboardFormat(CF_UNICODETEXT, read) || ReadClipboardFormat(CF_TEXT, read)) {
        read.NormalizeLineBreaks();
        text = std::move(read);
    }
    CloseClipboard();
    return 1;
}

int WindowRef::SetClipboardText(const wchar_t* text, int length) const
{
    if (!text || length < 0) length = 0;
    if (!OpenClipboard(window_)) return 0;
    EmptyClipboard();
    const bool unicode = PutOnClipboard(CF_UNICODETEXT, text, length);
    const bool ansi = PutOnClipboard(CF_TEXT, text, length);
    const bool copied = unicode || ansi;
    CloseClipboard();
    return copied ? 1 : 0;
}

} // namespace kvb::ide
