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

    void Push(RunEntry entry) { entries_.push_back(entry); }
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

    /// Makes room for the entry on the first stack as well, so that moving it there cannot fail.
    void PushPending(RunEntry entry)
    {
        const size_t needed = entries_.size() + pending_.size() - pendingFloor_ + 1;
        if (entries_.capacity() < needed) entries_.reserve(std::max(needed, 2 * entries_.capacity()));
        pending_.push_back(entry);
    }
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
    std::vector<RunEntry> entries_;
    std::vector<RunEntry> pending_;
    size_t pendingFloor_ = 0;
};

} // namespace kvb
