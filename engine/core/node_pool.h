// Where nodes and run frames live.
#pragma once

#include "base/platform.h"
#include "engine/core/text.h"

#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace kvb {

/// An arena. Its objects are destroyed together, newest first, so none of them owns another. Allocation throws
/// `std::bad_alloc` and never answers null.
class NodePool : Pinned {
public:
    static constexpr size_t kAlignment = 8;
    static constexpr size_t kChunkSize = 4080;

    /// The name is for a person who looks at a dump or through a debugger; only its start is kept.
    explicit NodePool(std::wstring_view name = {});
    ~NodePool() { Clear(); }

    WideText Name() const { return name_; }

    void* Alloc(size_t size)
    {
        size = RoundUp(size);
        if (size > static_cast<size_t>(end_ - next_)) AddChunk(size);
        return std::exchange(next_, next_ + size);
    }

    template <class T, class... Args>
    T* Make(Args&&... args)
    {
        static_assert(alignof(T) <= kAlignment);
        if constexpr (std::is_trivially_destructible_v<T>) {
            return ::new (Alloc(sizeof(T))) T(std::forward<Args>(args)...);
        } else {
            auto* cleanup = static_cast<Cleanup*>(Alloc(sizeof(Cleanup) + sizeof(T)));
            T* object = ::new (static_cast<void*>(cleanup + 1)) T(std::forward<Args>(args)...);
            *cleanup = {newest_, [](void* dying) { static_cast<T*>(dying)->~T(); }};
            newest_ = cleanup;
            return object;
        }
    }

    template <class T>
    std::span<T> CopyArray(std::span<const T> items)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (items.empty()) return {};
        return {static_cast<T*>(std::memcpy(Alloc(items.size_bytes()), items.data(), items.size_bytes())),
                items.size()};
    }

    WideText CopyText(std::wstring_view text);

    /// Destroys every object and gives the memory back.
    void Clear();

    static constexpr size_t RoundUp(size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

private:
    struct alignas(kAlignment) NodePoolChunk {
        NodePoolChunk* previous;
    };
    /// Stands right before the object that it destroys.
    struct alignas(kAlignment) Cleanup {
        Cleanup* previous;
        void (*destroy)(void* object);
    };

    void AddChunk(size_t size);

    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    NodePoolChunk* last_ = nullptr;
    Cleanup* newest_ = nullptr;
    wchar_t name_[8] = {};
};

/// The memory of a code unit's run frames. Coroutines end their frames in any order, so blocks are kept for reuse by
/// size instead of being stacked. The pool must outlive its blocks.
class FramePool : Pinned {
public:
    void* AllocFrame(size_t size) { return AllocFrameOfClass(SizeClassOf(size)); }

    /// The class of blocks that a frame of `size` bytes takes, which a caller may work out once; 0 for none.
    static constexpr uint32_t SizeClassOf(size_t size)
    {
        return static_cast<uint32_t>((size + kGranule - 1) / kGranule);
    }
    void* AllocFrameOfClass(size_t sizeClass)
    {
        if (sizeClass >= kSizeClasses || !free_[sizeClass]) return AllocFresh(sizeClass);
        Header* block = free_[sizeClass];
        free_[sizeClass] = block->nextFree;
        return block + 1;
    }

    /// The block knows where it came from.
    static void FreeFrame(void* frame)
    {
        Header* block = static_cast<Header*>(frame) - 1;
        if (!block->home) return ::operator delete(block);
        block->nextFree = std::exchange(*block->home, block);
    }

private:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kSizeClasses = 128;

    struct alignas(NodePool::kAlignment) Header {
        /// The list to return to; null for a block so large that it came from the heap.
        Header** home;
        Header* nextFree;
    };

    void* AllocFresh(size_t sizeClass);

    Header* free_[kSizeClasses] = {};
    NodePool memory_{L"STACK"};
};

/// A further base of run frames: they are made with `MakeFrame`, and `Destroy` returns them to their pool.
class PooledFrame {
public:
    static void* operator new(size_t size, FramePool& pool) { return pool.AllocFrame(size); }
    static void operator delete(void* frame, FramePool&) { FramePool::FreeFrame(frame); }
    static void operator delete(void* frame) { FramePool::FreeFrame(frame); }
};

template <class T, class CodeUnit, class... Args>
T& MakeFrame(CodeUnit& code, Args&&... args)
{
    return *new (code.Frames()) T(std::forward<Args>(args)...);
}

} // namespace kvb
