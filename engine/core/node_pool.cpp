// The pools' dealings with the heap.
#include "engine/core/node_pool.h"

#include <algorithm>

namespace kvb {

NodePool::NodePool(std::wstring_view name) { CopyTo(name, name_, std::size(name_)); }

WideText NodePool::CopyText(std::wstring_view text)
{
    auto* copy = static_cast<wchar_t*>(Alloc((text.size() + 1) * sizeof(wchar_t)));
    CopyTo(text, copy, text.size() + 1);
    return {copy, text.size()};
}

void NodePool::Clear()
{
    while (Cleanup* cleanup = newest_) {
        newest_ = cleanup->previous;
        cleanup->destroy(cleanup + 1);
    }
    while (last_) ::operator delete(std::exchange(last_, last_->previous));
    next_ = end_ = nullptr;
}

void NodePool::AddChunk(size_t size)
{
    size = std::max(size, kChunkSize);
    last_ = ::new (::operator new(sizeof(NodePoolChunk) + size)) NodePoolChunk{last_};
    next_ = reinterpret_cast<std::byte*>(last_ + 1);
    end_ = next_ + size;
}

void* FramePool::AllocFresh(size_t sizeClass)
{
    const size_t size = sizeof(Header) + sizeClass * kGranule;
    if (sizeClass >= kSizeClasses) return ::new (::operator new(size)) Header{} + 1;
    return ::new (memory_.Alloc(size)) Header{&free_[sizeClass], nullptr} + 1;
}

} // namespace kvb
