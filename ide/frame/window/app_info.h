// The application information of each thread: the name, icons and object that a host describes with
// JM_SetLibInfo* before it opens editor windows, and the library's own defaults for threads that described nothing.
#pragma once

#include "base/com_ptr.h"
#include "base/platform.h"
#include "ide/editor/text/wstring.h"

namespace kvb::ide {

struct AppInfo {
    int refCount = 1; // named calls not yet matched by an unnamed one
    DWORD threadId = 0;
    HICON largeIcon = nullptr; // not owned, except by the default record
    HICON smallIcon = nullptr;
    HICON trayIcon = nullptr;
    WString name;
    ComPtr<IUnknown> object;
    AppInfo* prev = nullptr;
    AppInfo* next = nullptr;
};

/// The default record and the list's lock; made by the load hook, taken down by the unload hook.
bool CreateDefaultAppInfo(HINSTANCE module);
void DestroyDefaultAppInfo();

/// One JM_SetLibInfo* call of the calling thread: a named call opens or stacks a record, an unnamed one replaces
/// its fields and closes it.
void SetLibInfo(const wchar_t* name, HICON largeIcon, HICON smallIcon, HICON trayIcon, IUnknown* object);

/// The calling thread's values, or the defaults.
HICON GetAppLargeIcon();
HICON GetAppSmallIcon();
HICON GetAppTrayIcon();
WString GetAppName();
/// Null when the thread has no record; the default record is not asked.
ComPtr<IUnknown> GetAppObject();

} // namespace kvb::ide
