// The system libraries that only the common dialogs, the tray icon, the folder of reports and the editor use are
// loaded at the first call of one of their functions, not with the DLL: the common dialogs alone would bring the
// printer spooler and the common controls into every process that runs a macro.
//
// Every caller imports these functions the usual way, through their import slots (`__imp__Name@N`). This file
// defines those slots, so the linker takes them in place of the system's import libraries: each starts out pointing
// to a stub that loads the library, finds the function, puts its address in the slot and calls it. Later calls go
// straight to the function. Loading a library and finding a function give the same answer on any thread, so two
// threads that meet a stub at once both store the same address.
//
// When the library or the function cannot be found, the call fails the way the function itself reports failure,
// with the loader's error as the last error. A function of these libraries that is not listed here is imported with
// the DLL again, as before; the test of what a macro's run loads notices it.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

namespace kvb {
namespace {

class Library {
public:
    explicit constexpr Library(const wchar_t* name) : name_(name) {}

    /// The address of `function`, or null with the last error set; `slot` takes it when found.
    void* Bind(const char* function, void** slot)
    {
        HMODULE module = Module();
        if (!module) return nullptr;
        void* found = reinterpret_cast<void*>(GetProcAddress(module, function));
        if (found) InterlockedExchangePointer(slot, found);
        return found;
    }

private:
    HMODULE Module()
    {
        HMODULE module = static_cast<HMODULE>(InterlockedCompareExchangePointer(&module_, nullptr, nullptr));
        if (module) return module;
        // Only from the system's folder, as the loader takes a system library that the DLL imports.
        module = LoadLibraryExW(name_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // Systems without the search flags refuse them as an invalid parameter.
        if (!module && GetLastError() == ERROR_INVALID_PARAMETER) module = LoadLibraryW(name_);
        // A library loaded twice by two threads at once is only counted twice; neither is ever freed.
        if (module) InterlockedExchangePointer(&module_, module);
        return module;
    }

    const wchar_t* name_;
    void* module_ = nullptr;
};

/// What a function that gives an HRESULT answers when it cannot be called.
HRESULT LastFailure()
{
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

Library commonDialogs(L"comdlg32.dll");
Library shell(L"shell32.dll");

} // namespace
} // namespace kvb

// One line for each function: its library, its result, its name, the bytes of its arguments (the decoration of its
// import slot), what it gives when it cannot be called, its parameters and how they are passed on.
#define KVB_DEFERRED(library, Result, name, bytes, failure, parameters, arguments)                                     \
    namespace kvb {                                                                                                    \
    namespace {                                                                                                        \
    Result WINAPI First##name parameters;                                                                              \
    }                                                                                                                  \
    }                                                                                                                  \
    extern "C" {                                                                                                       \
    void* kvb_slot_##name asm("__imp__" #name "@" #bytes) = reinterpret_cast<void*>(&kvb::First##name);                \
    }                                                                                                                  \
    namespace kvb {                                                                                                    \
    namespace {                                                                                                        \
    Result WINAPI First##name parameters                                                                               \
    {                                                                                                                  \
        using Function = Result(WINAPI*) parameters;                                                                   \
        auto function = reinterpret_cast<Function>(library.Bind(#name, &kvb_slot_##name));                             \
        return function ? function arguments : failure;                                                                \
    }                                                                                                                  \
    }                                                                                                                  \
    }

KVB_DEFERRED(commonDialogs, BOOL, GetOpenFileNameW, 4, FALSE, (OPENFILENAMEW * request), (request))
KVB_DEFERRED(commonDialogs, BOOL, GetSaveFileNameW, 4, FALSE, (OPENFILENAMEW * request), (request))
KVB_DEFERRED(commonDialogs, BOOL, ChooseFontW, 4, FALSE, (CHOOSEFONTW * request), (request))
KVB_DEFERRED(commonDialogs, BOOL, PrintDlgW, 4, FALSE, (PRINTDLGW * request), (request))
KVB_DEFERRED(commonDialogs, HWND, FindTextW, 4, nullptr, (FINDREPLACEW * request), (request))
KVB_DEFERRED(commonDialogs, HWND, ReplaceTextW, 4, nullptr, (FINDREPLACEW * request), (request))

KVB_DEFERRED(shell, void, DragAcceptFiles, 8, void(), (HWND window, BOOL accept), (window, accept))
KVB_DEFERRED(shell, void, DragFinish, 4, void(), (HDROP drop), (drop))
KVB_DEFERRED(shell, UINT, DragQueryFileW, 16, 0, (HDROP drop, UINT index, wchar_t* name, UINT room),
             (drop, index, name, room))
KVB_DEFERRED(shell, HICON, DuplicateIcon, 8, nullptr, (HINSTANCE instance, HICON icon), (instance, icon))
KVB_DEFERRED(shell, HRESULT, SHGetFolderPathW, 20, LastFailure(),
             (HWND owner, int folder, HANDLE token, DWORD flags, wchar_t* path), (owner, folder, token, flags, path))
KVB_DEFERRED(shell, BOOL, Shell_NotifyIconW, 8, FALSE, (DWORD message, NOTIFYICONDATAW* data), (message, data))
