// Searching, writing and running lists of engine objects.
#include "engine/core/containers.h"

#include "engine/core/unit/code_unit.h"

#include <algorithm>
#include <bit>

namespace kvb {
namespace {

constexpr size_t kShortestIndexedList = 4;

} // namespace

int NameIndex::Find(std::span<KV_* const> items, std::wstring_view name)
{
    if (items.size() < kShortestIndexedList) {
        const auto found = std::ranges::find_if(items, [&](KV_* item) { return EqualsNoCase(item->GetName(), name); });
        return found == items.end() ? -1 : found - items.begin();
    }
    CatchUp(items);
    const Slot& slot = Probe(items, name, HashName(name));
    return slot.hash ? slot.position : -1;
}

void NameIndex::CatchUp(std::span<KV_* const> items)
{
    // The table starts a quarter full at most, and is made anew at half.
    if (!slots_ || items.size() < indexed_ || items.size() * 2 > mask_) {
        const size_t capacity = 4 * std::bit_ceil(items.size());
        slots_ = std::make_unique<Slot[]>(capacity);
        mask_ = capacity - 1;
        indexed_ = 0;
    }
    for (; indexed_ < items.size(); ++indexed_) {
        const WideText name = items[indexed_]->GetName();
        const uint32_t hash = HashName(name);
        if (Slot& slot = Probe(items, name, hash); !slot.hash) slot = {hash, static_cast<int>(indexed_)};
    }
}

/// The name's slot, or the empty one that would be.
NameIndex::Slot& NameIndex::Probe(std::span<KV_* const> items, std::wstring_view name, uint32_t hash)
{
    for (uint32_t at = hash;; ++at) {
        Slot& slot = slots_[at & mask_];
        if (!slot.hash || (slot.hash == hash && EqualsNoCase(items[slot.position]->GetName(), name))) return slot;
    }
}

int IndexOfItem(std::span<KV_* const> items, const KV_* item)
{
    // Lists that serve as stacks mostly ask for their last item.
    if (!items.empty() && items.front() != item && items.back() == item) return items.size() - 1;
    const auto found = std::ranges::find(items, item);
    return found == items.end() ? -1 : found - items.begin();
}

void WriteJoined(std::span<KV_* const> items, TextBuffer& out, WideText separator)
{
    if (separator.FirstChar() == L'\n') separator = L"\r\n";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.Append(separator);
        WriteNodeIfAny(items[i], out);
    }
}

bool ChildListRun(std::span<KV_* const> children, CodeUnit& code, RunEntry& entry)
{
    while (static_cast<size_t>(entry.stage) < children.size())
        if (!children[entry.stage++]->Execute(code)) return false;
    return !code.HasPending();
}

bool ChildListRunEach(std::span<KV_* const> children, CodeUnit& code, RunEntry& entry)
{
    const size_t count = children.size();
    if (count == 0) {
        if (entry.stage == RunEntry::kStart) entry.stage = 1;
        return true;
    }
    if (entry.stage == RunEntry::kStart && !children[entry.stage++]->Execute(code)) return false;
    while (static_cast<size_t>(entry.stage) <= count) {
        if (!entry.object->StepItem(code, entry) || code.StopRequested())
            entry.stage = count + 2;
        else if (static_cast<size_t>(entry.stage) >= count)
            entry.stage = count + 1;
        else if (!children[entry.stage++]->Execute(code))
            return false;
    }
    return !code.HasPending();
}

} // namespace kvb
