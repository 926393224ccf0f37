// The run-time's record of the exceptions in flight on each thread, in place of its own. That one is made when a
// thread first meets an exception, which is most often a shortage of memory, and it ends the process when it cannot be
// allocated. This one falls back on records set aside when the library is loaded.
#include "base/exception_records.h"

#include "base/platform.h"

#include <cstdlib>
#include <iterator>

namespace {

/// The layout that the run-time's C++ support expects on this target.
struct ExceptionRecord {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

/// One for each thread that a shortage keeps from having its own; a record is never given back to them.
ExceptionRecord g_spareRecords[64];
LONG g_sparesTaken = 0;
/// For a library that could not have a slot: threads then share one record.
ExceptionRecord g_lastRecord;

/// Made at the first exception, since a record may be wanted before the library's constructors have run.
LONG g_recordSlot = LONG(TLS_OUT_OF_INDEXES);
bool g_hasNoSlot = false;

DWORD RecordSlot()
{
    if (const DWORD slot = g_recordSlot; slot != TLS_OUT_OF_INDEXES || g_hasNoSlot) return slot;
    const DWORD made = TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES) {
        g_hasNoSlot = true;
        return made;
    }
    const LONG before = InterlockedCompareExchange(&g_recordSlot, LONG(made), LONG(TLS_OUT_OF_INDEXES));
    if (before == LONG(TLS_OUT_OF_INDEXES)) return made;
    TlsFree(made);
    return before;
}

bool IsSpare(const ExceptionRecord* record)
{
    return record == &g_lastRecord || (record >= g_spareRecords && record < g_spareRecords + std::size(g_spareRecords));
}

ExceptionRecord* MakeRecord()
{
    if (auto* record = static_cast<ExceptionRecord*>(std::calloc(1, sizeof(ExceptionRecord)))) return record;
    const LONG taken = InterlockedIncrement(&g_sparesTaken);
    return taken <= LONG(std::size(g_spareRecords)) ? &g_spareRecords[taken - 1] : &g_lastRecord;
}

} // namespace

/// Null before the thread's first exception.
extern "C" ExceptionRecord* __cxa_get_globals_fast() noexcept
{
    if (g_hasNoSlot) return &g_lastRecord;
    if (g_recordSlot == LONG(TLS_OUT_OF_INDEXES)) return nullptr;
    // Those who throw after a failed call of Windows may still want to know why it failed.
    const DWORD lastError = GetLastError();
    auto* record = static_cast<ExceptionRecord*>(TlsGetValue(g_recordSlot));
    SetLastError(lastError);
    return record;
}

extern "C" ExceptionRecord* __cxa_get_globals() noexcept
{
    if (ExceptionRecord* record = __cxa_get_globals_fast()) return record;
    const DWORD lastError = GetLastError();
    const DWORD slot = RecordSlot();
    ExceptionRecord* record = slot == TLS_OUT_OF_INDEXES ? &g_lastRecord : MakeRecord();
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, record);
    SetLastError(lastError);
    return record;
}

namespace kvb {

void FreeThreadExceptionRecord()
{
    if (g_recordSlot == LONG(TLS_OUT_OF_INDEXES)) return;
    auto* record = static_cast<ExceptionRecord*>(TlsGetValue(g_recordSlot));
    if (!record) return;
    TlsSetValue(g_recordSlot, nullptr);
    if (!IsSpare(record)) std::free(record);
}

} // namespace kvb
