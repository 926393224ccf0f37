// Loading and unloading the development environment: the window classes of the editor and its controls, the two
// registered messages, the platform flags and the identifier table, and the exports a host calls before it opens
// an editor window.
#include "ide/attach.h"

#include "base/boundary.h"
#include "ide/dialogs/dialog_editor/editor_process.h"
#include "ide/dialogs/labelled_combo/labelled_combo.h"
#include "ide/editor/text/char_class.h"
#include "ide/editor/textarea/text_area_class.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/controls/control_classes.h"
#include "ide/frame/controls/toolbar_protocol.h"
#include "ide/frame/window/app_info.h"
#include "ide/frame/window/ide_process.h"
#include "ide/frame/window/window_procedures.h"
#include <korvane/automation.h>
#include <korvane/editor.h>

namespace kvb::ide {
namespace {

IdeProcess process;

constexpr wchar_t kFindReplaceMessage[] = L"commdlg_FindReplace";
// Slot 0 of the extra bytes is not used; the frame lives in slot 4.
constexpr int kEditorExtraBytes = 8;

void RegisterEditorClass(HINSTANCE module)
{
    WNDCLASSW editor{};
    editor.style = CS_GLOBALCLASS | CS_PARENTDC;
    editor.lpfnWndProc = ExtraWindowProc;
    editor.cbWndExtra = kEditorExtraBytes;
    editor.hInstance = module;
    editor.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    editor.lpszClassName = KVB_EDITOR_CLASS;
    RegisterClassW(&editor);
}

} // namespace

const IdeProcess& Ide() { return process; }

bool IdeProcessAttach(HINSTANCE module)
{
    if (!WinLibInit()) return false;
    process.module = module;
    process.findReplaceMessage = RegisterWindowMessageW(kFindReplaceMessage);
    if (!CreateDefaultAppInfo(module)) return false;
    // The registrations' results do not matter here: an editor whose control classes are missing still opens.
    RegisterEditorClass(module);
    RegisterControlClasses(module);
    RegisterTextAreaClass(module);
    RegisterFancyCombobox(module);
    dialogs::DialogEditorProcessAttach();
    ToolbarNotifyMessage();
    IdentCharClass::Fill();
    return true;
}

void IdeProcessDetach(bool processExiting)
{
    IdentCharClass::Free();
    DestroyDefaultAppInfo();
    UnregisterControlClasses(process.module);
    UnregisterTextAreaClass(process.module);
    UnregisterFancyCombobox();
    UnregisterClassW(KVB_EDITOR_CLASS, process.module);
    dialogs::DialogEditorProcessDetach();
    WinLibShutdown(processExiting);
}

bool IsDebuggerProgramPath(const wchar_t* path)
{
    const int length = lstrlenW(path);
    constexpr int kExe = 4;   // ".exe"
    constexpr int kExe32 = 6; // "32.exe"
    if (length < 5 || lstrcmpiW(path + length - kExe, L".exe") != 0) return false;
    const int end =
        length > kExe32 && lstrcmpiW(path + length - kExe32, L"32.exe") == 0 ? length - kExe32 : length - kExe;
    int slash = end - 1;
    while (slash >= 0 && path[slash] != L'\\') --slash;
    if (slash < 0) return false;
    const WString stem(path + slash, end - slash);
    return lstrcmpiW(stem.Text(), L"\\kvdcon") == 0 || lstrcmpiW(stem.Text(), L"\\kvdwin") == 0;
}

} // namespace kvb::ide

namespace kvb {

bool IdeAttachDetach(HINSTANCE module, DWORD reason, void* reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH: return ide::IdeProcessAttach(module);
    case DLL_PROCESS_DETACH:
        // With `reserved` set the process is ending, under the loader's lock.
        ide::IdeProcessDetach(reserved != nullptr);
        return true;
    default: return true; // the environment keeps nothing per thread that needs freeing
    }
}

} // namespace kvb

// ---- Exports ----

namespace {

// The two standalone debugger programs, kvdcon and kvdwin, end their message loop when the editor closes.
bool HostIsDebuggerExe()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return kvb::ide::IsDebuggerProgramPath(length > 0 && length < MAX_PATH ? path : L"");
}

} // namespace

extern "C" {

KVB_API(HWND) JM_CreateOverlappedWindow(int x, int y, int width, int height)
{
    return kvb::Boundary(HWND{}, [&] {
        DWORD style = JM_OVERLAPPED_STYLE;
        if (HostIsDebuggerExe()) style |= JM_STYLE_DEBUGGER;
        return CreateWindowExW(0, KVB_EDITOR_CLASS, nullptr, style, x, y, width, height, nullptr, nullptr,
                               kvb::ide::Ide().module, nullptr);
    });
}

KVB_API(void) JM_SetLibInfoExW(LPCWSTR name, HICON largeIcon, HICON smallIcon, HICON trayIcon, IUnknown* object)
{
    kvb::Boundary([&] { kvb::ide::SetLibInfo(name, largeIcon, smallIcon, trayIcon, object); });
}

KVB_API(void) JM_SetLibInfoW(LPCWSTR name, HICON largeIcon, HICON smallIcon, HICON trayIcon)
{
    JM_SetLibInfoExW(name, largeIcon, smallIcon, trayIcon, nullptr);
}

KVB_API(void) JM_SetLibInfoExA(LPCSTR name, HICON largeIcon, HICON smallIcon, HICON trayIcon, IUnknown* object)
{
    BSTR wide = name ? OA_OLESTRFromStringA(name) : nullptr;
    JM_SetLibInfoExW(wide, largeIcon, smallIcon, trayIcon, object);
    OA_SysFreeString(&wide);
}

KVB_API(void) JM_SetLibInfoA(LPCSTR name, HICON largeIcon, HICON smallIcon, HICON trayIcon)
{
    JM_SetLibInfoExA(name, largeIcon, smallIcon, trayIcon, nullptr);
}

KVB_API(void) KV_NlsLock(BOOL lock) { OA_NlsLock(lock); }

KVB_API(BOOL) KV_NlsSetLangID(LANGID language) { return OA_NlsSetLangID(language); }

KVB_API(void) KV_JM200_DebugLink(void) {}

} // extern "C"
