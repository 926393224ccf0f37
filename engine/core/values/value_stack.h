// The operand stack of a code unit, and the arena in which its temporaries live.
#pragma once

#include "base/bstr.h"
#include "base/com_ptr.h"
#include "base/function_ref.h"
#include "base/scope.h"
#include "engine/core/values/numeric_values.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kvb {

/// Memory that is given back in the reverse order of its allocation.
class ValueArena : Pinned {
public:
    static constexpr size_t kChunkBytes = 4096;
    static constexpr size_t kAlignment = 8;

    ValueArena();
    ~ValueArena();

    template <size_t Size>
    std::byte* Allocate()
    {
        constexpr size_t kRounded = (Size + kAlignment - 1) / kAlignment * kAlignment;
        static_assert(kRounded <= kChunkBytes);
        if (fill_ > kChunkBytes - kRounded) [[unlikely]]
            AddChunk();
        return current_->bytes + std::exchange(fill_, fill_ + kRounded);
    }

    /// Gives back `block` and everything allocated after it.
    void Release(std::byte* block)
    {
        while (OffsetOf(block) >= kChunkBytes) [[unlikely]] RetireChunk();
        fill_ = OffsetOf(block);
    }

private:
    struct Chunk {
        alignas(kAlignment) std::byte bytes[kChunkBytes];
        std::unique_ptr<Chunk> previous;
    };

    size_t OffsetOf(std::byte* block) const
    {
        return reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(current_->bytes);
    }
    void AddChunk();
    void RetireChunk();

    std::unique_ptr<Chunk> current_;
    size_t fill_ = 0;
    std::unique_ptr<Chunk> spare_; ///< Keeps an evaluation at a chunk's edge off the heap.
};

/// Keeps in place what a value on the stack refers into.
struct ValueAnchor {
    ComPtr<IUnknown> owner;
    ArrayLock lock = {};
};

/// The stack owns its temporaries: each is made on it and destroyed when it is popped. Values that were merely pushed
/// (variables, constants) are left alone. Reaching below the floor raises an error and changes nothing.
class ValueStack : Pinned {
public:
    ValueStack();
    ~ValueStack();

    size_t Count() const { return count_; }
    KV_Value& Top() { return FromTop(0); }
    KV_Value& FromTop(size_t depth) { return depth < count_ ? *entries_[count_ - 1 - depth].value : Underflow(); }
    /// Counted from the bottom.
    KV_Value& At(size_t index) { return index < count_ ? *entries_[index].value : Underflow(); }

    /// Pushes a value that outlives its entry.
    void Push(KV_Value& lent)
    {
        MakeRoom();
        entries_[count_++] = {&lent, nullptr, false};
    }

    /// Makes a temporary of class `Value` on top of the stack.
    template <class Value, class... Arguments>
    Value& Emplace(Arguments&&... arguments)
    {
        MakeRoom();
        std::byte* memory = arena_.Allocate<sizeof(Value)>();
        ScopeExit giveBack([&] { arena_.Release(memory); });
        auto* value = new (memory) Value(std::forward<Arguments>(arguments)...);
        giveBack.Dismiss();
        entries_[count_++] = {value, memory, true};
        return *value;
    }

    /// `Emplace` for a number, whose pop then costs no call.
    template <VARTYPE Type>
    NumValue<Type>& PushNumber(NumberOf<Type> number)
    {
        MakeRoom();
        std::byte* memory = arena_.Allocate<sizeof(NumValue<Type>)>();
        auto* value = new (memory) NumValue<Type>(number);
        entries_[count_++] = {value, memory, false};
        return *value;
    }

    /// Puts a number in the place of the top two values. The lower one takes it when it is a temporary number of the
    /// same type, and then no other need be made.
    template <VARTYPE Type>
    void ReplaceTopTwo(NumberOf<Type> number)
    {
        const Entry* lower = count_ >= crashlimit_ + 2 ? &entries_[count_ - 2] : nullptr;
        if (lower && lower->memory && !lower->needsDestruction && !lower->isAnchored &&
            lower->value->NumberType() == Type) {
            KV_Value& kept = *lower->value;
            Pop();
            StoreNumber<Type>(kept.Number<Type>(), number);
            return;
        }
        PopN(2);
        PushNumber<Type>(number);
    }

    void Pop()
    {
        if (count_ <= crashlimit_) [[unlikely]]
            return void(Underflow());
        // A copy, because a dying object may run macro code that uses the stack.
        const Entry entry = entries_[--count_];
        if (entry.needsDestruction) entry.value->~KV_Value();
        if (entry.memory) arena_.Release(entry.memory);
        if (entry.isAnchored) [[unlikely]]
            ReleaseAnchors();
    }
    void PopN(size_t count)
    {
        if (count_ < crashlimit_ + count) [[unlikely]]
            return void(Underflow());
        for (; count > 0; --count) Pop();
    }
    /// Cuts the stack back to `depth` values.
    void PopTo(size_t depth)
    {
        if (count_ > depth) PopN(count_ - depth);
    }

    /// Holds the anchor, unless it is empty, until the top value is popped.
    void AnchorTop(ValueAnchor anchor) { AnchorEntry(count_ - 1, std::move(anchor)); }
    /// The same for `value`, which must be on the stack.
    void AnchorValue(const KV_Value& value, ValueAnchor anchor);
    /// Runs `replace`, which puts one value in the place of the top `count`. That value inherits their anchors.
    template <class Replace>
    void ReplaceKeepingAnchors(size_t count, Replace replace)
    {
        if (anchors_.empty()) [[likely]]
            replace();
        else
            HandOverAnchors(count, replace);
    }

    /// A text of `bytes`, written into a spare one when one is long enough. Null when memory runs out.
    Bstr MakeText(std::string_view bytes);
    /// Keeps a short text that a temporary has done with, for `MakeText`; frees a longer one, or one too many.
    void KeepSpareText(Bstr text);

    /// The floor, normally 0.
    size_t CrashLimit() const { return crashlimit_; }
    void SetCrashLimit(size_t depth) { crashlimit_ = depth; }

private:
    struct Entry {
        KV_Value* value;
        std::byte* memory; ///< Null for a value that is not a temporary.
        bool needsDestruction;
        bool isAnchored = false;
    };

    struct Anchor {
        size_t entry;
        ValueAnchor held;
    };

    void MakeRoom()
    {
        if (count_ == capacity_) [[unlikely]]
            Grow();
    }
    void Grow();
    void AnchorEntry(size_t entry, ValueAnchor anchor);
    /// Those of the entries that have been popped.
    void ReleaseAnchors();
    void HandOverAnchors(size_t count, FunctionRef<void()> replace);
    /// Reports the fault and answers a harmless stand-in.
    KV_Value& Underflow();

    std::unique_ptr<Entry[]> entries_;
    size_t count_ = 0;
    size_t capacity_ = 0;
    size_t crashlimit_ = 0;
    ValueArena arena_;
    std::vector<Anchor> anchors_; ///< In the order of their entries.
    std::unique_ptr<KV_Value> standIn_;

    // Short texts come and go with the temporaries of string functions, and the system's allocator is dear.
    static constexpr size_t kSpareTexts = 4;
    static constexpr UINT kMostSpareBytes = 64;
    Bstr spareTexts_[kSpareTexts];
    size_t spareTextCount_ = 0;
};

} // namespace kvb
