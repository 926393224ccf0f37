// The automation layer's start and end, in the process and on each thread.
#include "automation/thread_record.h"

#include "automation/attach.h"

#include <korvane/automation.h>

#include <new>

namespace kvb {
namespace {

// Keeps one record of automation state for each thread in a thread-local slot. The slot is
// reserved when the process attaches, a record is made on a thread's first call of Current, and it
// is deleted when that thread detaches. OA_Initialize and OA_Uninitialize enclose a thread's use
// of OLE and set or clear its language.
DWORD recordSlot = TLS_OUT_OF_INDEXES;
CriticalSection unloadLock;

/// Serves the threads for which there is no memory left.
OaThreadRecord emergencyRecord;

void FreeThreadRecord()
{
    if (recordSlot == TLS_OUT_OF_INDEXES) return;
    auto* record = static_cast<OaThreadRecord*>(TlsGetValue(recordSlot));
    if (!record) return;
    (void)record->satellite.Detach(); // no library may be freed under the loader's lock
    delete record;
    TlsSetValue(recordSlot, nullptr);
}

} // namespace

bool OaAttachDetach(HINSTANCE, DWORD reason, void*)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH: recordSlot = TlsAlloc(); return recordSlot != TLS_OUT_OF_INDEXES;
    case DLL_THREAD_DETACH: FreeThreadRecord(); break;
    case DLL_PROCESS_DETACH:
        // Frees the calling thread's record while the slot that leads to it still exists.
        FreeThreadRecord();
        if (recordSlot != TLS_OUT_OF_INDEXES) TlsFree(std::exchange(recordSlot, TLS_OUT_OF_INDEXES));
        break;
    }
    return true;
}

CriticalSection& UnloadLock() { return unloadLock; }

OaThreadRecord& OaThreadRecord::Current()
{
    auto* record = static_cast<OaThreadRecord*>(TlsGetValue(recordSlot));
    if (!record) {
        // A failed allocation stores null, so the next call tries again; until then such threads
        // share the emergency record.
        record = new (std::nothrow) OaThreadRecord;
        TlsSetValue(recordSlot, record);
    }
    return record ? *record : emergencyRecord;
}

// kNoLanguage sets both flags. LANG_USER_DEFAULT follows the thread's language without counting as
// the default, and a specific language clears both.
void OaThreadRecord::SetLanguage(LANGID chosen)
{
    satellite.Reset();
    resourcesAreKnown = false;
    language = chosen;
    languageIsDefault = chosen == kNoLanguage;
    followsThreadLanguage = languageIsDefault || chosen == LANG_USER_DEFAULT;
}

void ShowFailureBox(const wchar_t* text, const wchar_t* title)
{
    if (!OA_IgnoreDialogsGet()) MessageBoxW(nullptr, text, title, MB_OK | MB_TASKMODAL);
}

KVB_API(BOOL) OA_Initialize()
{
    // S_FALSE, for a thread where OLE is already initialized, passes as success and also needs its
    // own OleUninitialize.
    if (FAILED(OleInitialize(nullptr))) return FALSE;
    OA_NlsSetLangID(LANG_USER_DEFAULT);
    return TRUE;
}

KVB_API(void) OA_Uninitialize()
{
    // Undoes OA_Initialize in reverse, so the language is dropped while OLE is still running.
    OA_NlsSetLangID(OaThreadRecord::kNoLanguage);
    OleUninitialize();
}

KVB_API(BOOL) OA_IgnoreDialogsGet() { return OaThreadRecord::Current().ignoreDialogs; }

KVB_API(void) OA_IgnoreDialogsSet(BOOL ignore) { OaThreadRecord::Current().ignoreDialogs = ignore; }

KVB_API(void) KVB9_LINK() {}

KVB_API(LPCSTR) OA_VersionA() { return "KVB9_32.DLL v9.0.00"; }

KVB_API(LPCWSTR) OA_VersionW() { return L"KVB9_32.DLL v9.0.00"; }

} // namespace kvb
