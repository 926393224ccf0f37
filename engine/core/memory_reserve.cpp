// The first shortage costs a small reserve and marks the process as out of memory; the second tells the user and costs
// a large one; from then on allocations fail, until a new code unit finds memory to set both aside again.
#include "engine/core/memory_reserve.h"

#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit_state.h"

#include <korvane/automation.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace kvb {
namespace {

constexpr size_t kSmallReserveSize = 1000;
constexpr size_t kLargeReserveSize = 60000;

std::atomic<void*> g_smallReserve;
std::atomic<void*> g_largeReserve;
std::atomic<bool> g_shortageUntold;
std::atomic<BSTR> g_shortageText;

/// As a report describes the error.
void SetShortageTextAside() noexcept
{
    if (g_shortageText.load()) return;
    try {
        const OwnedWString text =
            L"(" + std::to_wstring(ToNumber(Error::OutOfMemory)) + L") " + LoadErrorText(Error::OutOfMemory);
        BSTR none = nullptr;
        BSTR copy = SysAllocStringLen(text.data(), text.size());
        if (!g_shortageText.compare_exchange_strong(none, copy)) SysFreeString(copy);
    } catch (const std::bad_alloc&) {
        // Then a later code unit sets it aside.
    }
}

bool GiveUp(std::atomic<void*>& reserve)
{
    void* block = reserve.exchange(nullptr);
    const bool wasHeld = block != nullptr;
    std::free(block);
    return wasHeld;
}

void TellShortageOnce()
{
    if (g_shortageUntold.exchange(false) && !OA_IgnoreDialogsGet())
        LocalizedMessageBox(nullptr, L"Out of memory.  Please shut down all applications and restart windows.",
                            kProductTitle, MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}

bool HasMemoryToGoOn()
{
    constexpr size_t kComfortableSize = 1024 * 1024;
    void* volatile block = std::malloc(kComfortableSize);
    const bool found = block != nullptr;
    std::free(block);
    return found;
}

/// Returning has the allocation tried again.
void HandleShortage()
{
    // A request that is merely too large must not mark the whole process for good.
    if (HasMemoryToGoOn()) throw std::bad_alloc();
    if (GetSelectedCodeImp()) SelectedUnit().SetPending(Pending::OutOfMemory);
    if (GiveUp(g_smallReserve)) return;
    TellShortageOnce();
    if (!GiveUp(g_largeReserve)) throw std::bad_alloc();
}

} // namespace

bool TakeEmergencyMemory()
{
    g_smallReserve = std::malloc(kSmallReserveSize);
    if (!g_smallReserve) return false;
    g_largeReserve = std::malloc(kLargeReserveSize);
    g_shortageUntold = true;
    // The library has its own copy of the run-time, so the host's handler is not affected.
    std::set_new_handler(HandleShortage);
    return true;
}

void ReleaseEmergencyMemory()
{
    g_shortageUntold = false;
    GiveUp(g_smallReserve);
    GiveUp(g_largeReserve);
    SysFreeString(g_shortageText.exchange(nullptr));
}

void RenewEmergencyMemory()
{
    SetShortageTextAside();
    if (g_smallReserve.load() && g_largeReserve.load()) return;
    void* small = std::malloc(kSmallReserveSize);
    void* large = small ? std::malloc(kLargeReserveSize) : nullptr;
    if (!large) return std::free(small);
    // Another thread may be renewing them too.
    const auto keep = [](std::atomic<void*>& reserve, void* block) {
        void* none = nullptr;
        if (!reserve.compare_exchange_strong(none, block)) std::free(block);
    };
    keep(g_largeReserve, large);
    keep(g_smallReserve, small);
    g_shortageUntold = true;
}

BSTR TakeShortageText() { return g_shortageText.exchange(nullptr); }

bool ReportOutOfMemory()
{
    if (g_smallReserve.load(std::memory_order_relaxed)) return false;
    TellShortageOnce();
    return true;
}

bool RaiseIfOutOfMemory()
{
    if (!ReportOutOfMemory()) return false;
    RaiseError(Error::OutOfMemory);
    return true;
}

} // namespace kvb
