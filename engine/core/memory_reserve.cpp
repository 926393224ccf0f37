// The first shortage costs a small reserve and marks the process as out of memory; the second tells the user and costs
// a large one; from then on allocations fail, until a new code unit finds memory to set both aside again.
#include "engine/core/memory_reserve.h"

#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"

#include <korvane/automation.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>

namespace kvb {
namespace {

constexpr size_t kSmallReserveSize = 1000;
constexpr size_t kLargeReserveSize = 60000;

std::atomic<void*> g_smallReserve;
std::atomic<void*> g_largeReserve;
std::atomic<bool> g_shortageUntold;
constexpr Error kShortageErrors[] = {Error::OutOfMemory, Error::MacroAllocFailed, Error::ArrayTooLarge};
/// A run that goes on short of memory may report more than once.
constexpr size_t kCopiesOfEach = 4;
std::atomic<BSTR> g_shortageTexts[std::size(kShortageErrors)][kCopiesOfEach];

/// As a report describes a run-time error.
void SetShortageTextsAside() noexcept
{
    for (size_t index = 0; index < std::size(kShortageErrors); ++index) {
        try {
            const Error error = kShortageErrors[index];
            const OwnedWString text = L"(" + std::to_wstring(ToNumber(error)) + L") " + LoadErrorText(error);
            for (std::atomic<BSTR>& copy : g_shortageTexts[index]) {
                if (copy.load()) continue;
                BSTR none = nullptr;
                BSTR made = SysAllocStringLen(text.data(), text.size());
                if (!copy.compare_exchange_strong(none, made)) SysFreeString(made);
            }
        } catch (const std::bad_alloc&) {
            // Then a later code unit sets them aside.
        }
    }
}

int ShortageIndex(int32_t number)
{
    for (size_t index = 0; index < std::size(kShortageErrors); ++index)
        if (ToNumber(kShortageErrors[index]) == number) return index;
    return -1;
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
    if (CodeUnit* unit = PeekSelectedUnit()) unit->SetPending(Pending::OutOfMemory);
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
    for (auto& copies : g_shortageTexts)
        for (std::atomic<BSTR>& copy : copies) SysFreeString(copy.exchange(nullptr));
}

void RenewEmergencyMemory()
{
    SetShortageTextsAside();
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

bool IsShortageError(int32_t number) { return ShortageIndex(number) >= 0; }

BSTR TakeShortageText(int32_t number)
{
    const int index = ShortageIndex(number);
    if (index < 0) return nullptr;
    for (std::atomic<BSTR>& copy : g_shortageTexts[index])
        if (BSTR text = copy.exchange(nullptr)) return text;
    return nullptr;
}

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
