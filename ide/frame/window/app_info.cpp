// The application information of each thread. Records are linked newest first under one lock; each belongs to the
// thread it describes, and only that thread's JM_SetLibInfo* calls change it.
#include "ide/frame/window/app_info.h"

#include "base/lock.h"
#include "ide/frame/window/resource_ids.h"

#include <new>

namespace kvb::ide {
namespace {

constexpr wchar_t kDefaultName[] = L"kb9ent";

CriticalSection listLock;
AppInfo* listHead = nullptr;
AppInfo* defaults = nullptr;

AppInfo* FindRecord(DWORD thread)
{
    for (AppInfo* record = listHead; record; record = record->next)
        if (record->threadId == thread) return record;
    return nullptr;
}

void Unlink(AppInfo* record)
{
    if (record->prev) record->prev->next = record->next;
    if (record->next) record->next->prev = record->prev;
    if (listHead == record) listHead = record->next;
}

// A value of the calling thread's record, or of the defaults where the thread has none.
template <class Read>
auto ReadRecord(Read read) -> decltype(read(*defaults))
{
    Lock lock(listLock);
    if (AppInfo* record = FindRecord(GetCurrentThreadId())) {
        if (auto value = read(*record)) return value;
    }
    return defaults ? read(*defaults) : decltype(read(*defaults)){};
}

} // namespace

bool CreateDefaultAppInfo(HINSTANCE module)
{
    defaults = new (std::nothrow) AppInfo;
    // Without the defaults the getters answer nothing, and the editors open without icons.
    if (!defaults) return true;
    defaults->threadId = GetCurrentThreadId();
    defaults->name = WString(kDefaultName);
    defaults->largeIcon = LoadIconW(module, MAKEINTRESOURCEW(IDE_ICON_APPLICATION));
    defaults->smallIcon =
        static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDE_ICON_APPLICATION), IMAGE_ICON, 16, 16, 0));
    defaults->trayIcon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDE_ICON_TRAY), IMAGE_ICON, 16, 16, 0));
    return true;
}

void DestroyDefaultAppInfo()
{
    if (!defaults) return;
    for (HICON icon : {defaults->largeIcon, defaults->smallIcon, defaults->trayIcon})
        if (icon) DestroyIcon(icon);
    delete defaults;
    defaults = nullptr;
}

void SetLibInfo(const wchar_t* name, HICON largeIcon, HICON smallIcon, HICON trayIcon, IUnknown* object)
{
    const bool named = name && *name;
    const DWORD thread = GetCurrentThreadId();
    AppInfo* record;
    {
        Lock lock(listLock);
        record = FindRecord(thread);
        if (named && record) {
            ++record->refCount;
        } else if (named) {
            record = new (std::nothrow) AppInfo;
            if (!record) return;
            record->threadId = thread;
            record->next = listHead;
            if (listHead) listHead->prev = record;
            listHead = record;
        }
    }
    if (!record) return;
    record->name = named ? WString(name) : WString();
    record->largeIcon = largeIcon;
    record->smallIcon = smallIcon;
    record->trayIcon = trayIcon;
    record->object = ComPtr<IUnknown>(object);
    if (named || --record->refCount > 0) return;
    {
        Lock lock(listLock);
        Unlink(record);
    }
    delete record;
}

HICON GetAppLargeIcon()
{
    return ReadRecord([](const AppInfo& record) { return record.largeIcon; });
}

HICON GetAppSmallIcon()
{
    return ReadRecord([](const AppInfo& record) { return record.smallIcon; });
}

HICON GetAppTrayIcon()
{
    return ReadRecord([](const AppInfo& record) { return record.trayIcon; });
}

WString GetAppName()
{
    const wchar_t* name = ReadRecord([](const AppInfo& record) { return record.name.Get(); });
    return WString(name ? name : kDefaultName);
}

ComPtr<IUnknown> GetAppObject()
{
    Lock lock(listLock);
    const AppInfo* record = FindRecord(GetCurrentThreadId());
    return record ? record->object : ComPtr<IUnknown>();
}

} // namespace kvb::ide
