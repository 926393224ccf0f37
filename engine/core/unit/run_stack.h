// The stack of unfinished work that stands in for the machine stack while a macro runs.
#pragma once

#include "engine/core/root.h"

#include <algorithm>
#include <vector>

namespace kvb {

/// What a step pushes waits in a second stack, so that it can be put on the first in reverse: the first pushed runs
/// first.
class RunStack : Pinned {
public:
    size_t Count() const { return entries_.size(); }
    bool IsEmpty() const { return entries_.empty(); }
    /// Counted from the bottom.
    RunEntry& At(size_t index) { return entries_[index]; }
    RunEntry& Top() { return entries_.back(); }

    void Push(RunEntry entry)
    {
        MakeRoom(promised_);
        entries_.push_back(entry);
    }
    /// Removes the top entry and tells its object.
    void Pop()
    {
        KV_* object = entries_.back().object;
        entries_.pop_back();
        object->OnPopped();
    }
    void PopTo(size_t count)
    {
        while (Count() > count) Pop();
    }

    void PushPending(RunEntry entry)
    {
        MakeRoom(promised_ + 1);
        pending_.push_back(entry);
    }
    /// Room for `count` more pending entries, and on the first stack for all that are pending and one more: moving
    /// them there, and pushing in the room that a step has been promised, then cannot fail.
    [[gnu::always_inline]] void MakeRoom(size_t count)
    {
        if (pending_.capacity() < pending_.size() + count ||
            entries_.capacity() < entries_.size() + pending_.size() + count + 1) [[unlikely]]
            Grow(count);
    }

    /// What `StepRoom` needs, made in advance.
    void MakeRoomForStep() { MakeRoom(promised_ + 1); }

    /// Room for the push of a step that has begun and may have to wait: it must be able to. Steps nest, and each
    /// keeps its room for as long as it lives.
    class [[nodiscard]] StepRoom : Pinned {
    public:
        [[gnu::always_inline]] explicit StepRoom(RunStack& stack) : stack_(stack)
        {
            stack.MakeRoomForStep();
            ++stack.promised_;
        }
        [[gnu::always_inline]] ~StepRoom() { --stack_.promised_; }
        void PushPending(RunEntry entry) noexcept { stack_.pending_.push_back(entry); }

    private:
        RunStack& stack_;
    };

    bool HasPendingPushes() const { return pending_.size() > pendingFloor_; }
    [[gnu::always_inline]] void MovePendingPushes() noexcept
    {
        for (; HasPendingPushes(); pending_.pop_back()) entries_.push_back(pending_.back());
    }
    /// Whether nothing is left, not even of a step that a nested run has interrupted.
    bool IsDrained() const { return entries_.empty() && pending_.empty(); }

    void FreeMemory();

    /// Keeps a nested run from taking what the step that it interrupts has pushed so far.
    class [[nodiscard]] NestedRun : Pinned {
    public:
        explicit NestedRun(RunStack& stack) : stack_(stack), outerFloor_(stack.pendingFloor_)
        {
            stack.pendingFloor_ = stack.pending_.size();
        }
        ~NestedRun() { stack_.pendingFloor_ = outerFloor_; }

    private:
        RunStack& stack_;
        size_t outerFloor_;
    };

private:
    void Grow(size_t count);

    std::vector<RunEntry> entries_;
    std::vector<RunEntry> pending_;
    size_t pendingFloor_ = 0;
    size_t promised_ = 0; ///< pushes that steps which have begun may yet make
};

} // namespace kvb
