// The slow paths of the operand stack and its arena.
#include "engine/core/values/value_stack.h"

#include "engine/core/errors.h"
#include "engine/core/values/variant_value.h"

#include <algorithm>

namespace kvb {

ValueArena::ValueArena() { AddChunk(); }

ValueArena::~ValueArena()
{
    while (current_) RetireChunk();
}

void ValueArena::AddChunk()
{
    std::unique_ptr<Chunk> chunk = spare_ ? std::move(spare_) : std::make_unique_for_overwrite<Chunk>();
    chunk->previous = std::move(current_);
    current_ = std::move(chunk);
    fill_ = 0;
}

void ValueArena::RetireChunk()
{
    spare_ = std::move(current_);
    current_ = std::move(spare_->previous);
}

ValueStack::ValueStack() = default;

// What is left is dropped, not popped: it may refer to variables and types that are gone by now.
ValueStack::~ValueStack()
{
    for (Anchor& anchor : anchors_) {
        static_cast<void>(anchor.held.owner.Detach());
        static_cast<void>(anchor.held.lock.Detach());
    }
}

Bstr ValueStack::MakeText(std::string_view bytes)
{
    for (size_t spare = spareTextCount_; spare > 0; --spare) {
        Bstr& text = spareTexts_[spare - 1];
        if (!text.Overwrite(bytes)) continue;
        Bstr made = std::move(text);
        text = std::move(spareTexts_[--spareTextCount_]);
        return made;
    }
    return Bstr::FromBytes(bytes);
}

void ValueStack::KeepSpareText(Bstr text)
{
    if (spareTextCount_ < kSpareTexts && text && BstrByteCount(text.Get()) <= kMostSpareBytes)
        spareTexts_[spareTextCount_++] = std::move(text);
}

void ValueStack::Grow()
{
    constexpr size_t kFirstCapacity = 64;
    const size_t capacity = std::max(kFirstCapacity, 2 * capacity_);
    auto entries = std::make_unique_for_overwrite<Entry[]>(capacity);
    std::copy_n(entries_.get(), count_, entries.get());
    entries_ = std::move(entries);
    capacity_ = capacity;
}

void ValueStack::AnchorValue(const KV_Value& value, ValueAnchor anchor)
{
    for (size_t entry = count_; entry-- > 0;)
        if (entries_[entry].value == &value) return AnchorEntry(entry, std::move(anchor));
    Underflow();
}

void ValueStack::AnchorEntry(size_t entry, ValueAnchor anchor)
{
    if (!anchor.owner && !anchor.lock) return;
    // The list stays in the order of the entries, so that a pop finds its anchors at the end.
    const auto place = std::ranges::upper_bound(anchors_, entry, {}, &Anchor::entry);
    anchors_.insert(place, {entry, std::move(anchor)});
    entries_[entry].isAnchored = true;
}

void ValueStack::ReleaseAnchors()
{
    while (!anchors_.empty() && anchors_.back().entry >= count_) {
        // Off the list first: a dying object may run macro code.
        const ValueAnchor anchor = std::move(anchors_.back().held);
        anchors_.pop_back();
    }
}

void ValueStack::HandOverAnchors(size_t count, FunctionRef<void()> replace)
{
    const size_t first = count_ - count;
    std::vector<ValueAnchor> inherited;
    for (; !anchors_.empty() && anchors_.back().entry >= first; anchors_.pop_back())
        inherited.push_back(std::move(anchors_.back().held));
    replace();
    if (count_ <= first) return;
    for (ValueAnchor& anchor : inherited) AnchorTop(std::move(anchor));
}

KV_Value& ValueStack::Underflow()
{
    RaiseError(Error::BasicHalted);
    if (!standIn_) standIn_ = std::make_unique<KV_VariantValue>();
    return *standIn_;
}

} // namespace kvb
