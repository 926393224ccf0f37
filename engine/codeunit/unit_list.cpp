// The process's code units, the polling timer, and the count that tells whether the library may be unloaded.
#include "engine/codeunit/unit_list.h"
#include "engine/compiler/regcode/register_code.h"

#include "automation/attach.h"
#include "base/boundary.h"
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/compiler/registry.h"

#include <korvane/codeunit.h>

extern "C" void CALLBACK KV_PollingTimer(void*, BOOLEAN);

namespace kvb {

namespace {

struct Process {
    CriticalSection lock;
    std::vector<KV_Code*> units;
    /// With those that are being made or destroyed.
    int unitCount = 0;
    int useCount = 0;
    std::vector<KV_OwnerFunction> owners;
    HANDLE timerQueue = nullptr;
    IniFeatures defaults;
} g_process;

/// Null when the system has no timer to spare.
HANDLE StartPollingTimer()
{
    constexpr DWORD kPeriod = 100;
    const HANDLE queue = CreateTimerQueue();
    HANDLE timer;
    if (!queue || CreateTimerQueueTimer(&timer, queue, KV_PollingTimer, nullptr, 0, kPeriod, 0)) return queue;
    DeleteTimerQueueEx(queue, nullptr);
    return nullptr;
}

void ProcessStartup()
{
    DetectPlatformFacts();
    g_process.defaults = ReadIniOptions();
    ReadNodeFormSwitch();
    BuildKeywordRegistry();
    g_process.timerQueue = StartPollingTimer();
}

void AdjustEngineUseCount(bool add)
{
    const Lock lock(g_process.lock);
    if (add) {
        ++g_process.useCount;
    } else if (g_process.useCount > 0 && --g_process.useCount == 0) {
        for (const KV_OwnerFunction owner : std::exchange(g_process.owners, {})) owner();
    }
}

} // namespace

EngineUse::EngineUse() { AdjustEngineUseCount(true); }

EngineUse::~EngineUse() { AdjustEngineUseCount(false); }

IniFeatures UnitList::AddUser()
{
    const Lock lock(g_process.lock);
    if (g_process.unitCount == 0) ProcessStartup();
    ++g_process.unitCount;
    return g_process.defaults;
}

void UnitList::RemoveUser()
{
    HANDLE timerQueue = nullptr;
    {
        const Lock lock(g_process.lock);
        if (--g_process.unitCount > 0) return;
        DestroyKeywordRegistry();
        timerQueue = std::exchange(g_process.timerQueue, nullptr);
    }
    // Outside the lock, because this waits for a callback that may be waiting for the lock.
    if (timerQueue) DeleteTimerQueueEx(timerQueue, INVALID_HANDLE_VALUE);
}

void UnitList::Link(KV_Code& unit)
{
    const Lock lock(g_process.lock);
    if (!g_process.timerQueue) unit.Imp().PollByClock();
    g_process.units.push_back(&unit);
}

void UnitList::Unlink(KV_Code& unit)
{
    const Lock lock(g_process.lock);
    std::erase(g_process.units, &unit);
}

ComPtr<KV_Code> UnitList::Find(FunctionRef<bool(const KV_Code&)> matches)
{
    const Lock lock(g_process.lock);
    for (KV_Code* unit : g_process.units) {
        if (matches(*unit)) return unit->TryAddRef();
    }
    return nullptr;
}

ComPtr<KV_Code> FindCodeUnitById(int id)
{
    return UnitList::Find([id](const KV_Code& unit) { return unit.Id() == id; });
}

ComPtr<KV_Code> FindCodeUnit(const _CodeUnit* object)
{
    return UnitList::Find([object](const KV_Code& unit) { return &unit == object; });
}

} // namespace kvb

using kvb::g_process;

extern "C" void CALLBACK KV_PollingTimer(void*, BOOLEAN)
{
    const kvb::Lock lock(g_process.lock);
    for (kvb::KV_Code* unit : g_process.units) unit->Imp().FlagPoll();
}

KVB_API(int) KV_FreeLibraryOkay()
{
    const kvb::Lock lock(g_process.lock);
    return g_process.useCount == 0;
}

KVB_API(int) CU_FreeLibraryOkay()
{
    const kvb::Lock lock(kvb::UnloadLock());
    return KV_FreeLibraryOkay();
}

KVB_API(int) KV_CodeClassLock(short lock, long)
{
    if (lock != 0) kvb::AdjustEngineUseCount(lock > 0);
    return !KV_FreeLibraryOkay();
}

KVB_API(void) KV_RegisterOwner(KV_OwnerFunction owner)
{
    const kvb::Lock lock(g_process.lock);
    if (owner) kvb::Boundary([&] { g_process.owners.push_back(owner); });
}

KVB_API(int) KV_IsUnicodeDLL() { return 1; }

KVB_API(void) KV_Yield() {}
