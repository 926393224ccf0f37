// How nodes run their children. A child that answers false is never started again: by the time its parent is
// resumed, it has done its work. So a stage is always advanced before the child is started.
#pragma once

#include "engine/compiler/nodes/expr.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"

#include <new>

namespace kvb {

/// What a node answers when its own work is done.
inline bool Done(const CodeUnit& code) { return !code.HasPending(); }

/// Raises, and answers as a node that has failed.
inline bool Fail(Error error) { return Failure(error); }

inline bool IsFinished(const RunEntry& entry) { return entry.stage == RunEntry::kFinished; }

/// `Execute` without the indirect call. A node that has nothing left to do stays off the run stack.
template <class Node>
bool RunSteps(Node& node, CodeUnit& code)
{
    RunEntry entry{&node};
    // As `ExecuteFrom` does, it makes room to wait before the step begins.
    RunStack::StepRoom room(code.GetRunStack());
    try {
        if (node.Node::Step(code, entry)) return true;
    } catch (const std::bad_alloc&) {
        room.PushPending({&node, entry.stage});
        throw;
    }
    if (!IsFinished(entry)) room.PushPending({&node, entry.stage});
    return false;
}

/// Runs the child, unless the entry has started it before. False when it suspends.
inline bool RunFirst(KV_& child, CodeUnit& code, RunEntry& entry)
{
    if (entry.stage != RunEntry::kStart) return true;
    ++entry.stage;
    return child.Execute(code);
}

/// Runs the children that have not been started yet; the first has the stage `firstStage`. False when one suspends.
inline bool RunEach(std::span<KV_* const> children, CodeUnit& code, RunEntry& entry, int32_t firstStage = 0)
{
    for (uint32_t next = entry.stage - firstStage; next < children.size(); ++next) {
        ++entry.stage;
        if (!children[next]->Execute(code)) return false;
    }
    return true;
}

/// Ends the entry with `work`, which is done only once however often the entry is stepped.
template <class Work>
bool FinishWith(CodeUnit& code, RunEntry& entry, Work work)
{
    if (IsFinished(entry)) return true;
    entry.stage = RunEntry::kFinished;
    work();
    return Done(code);
}

/// Runs a frame that was just made.
template <class Frame, class... Args>
bool RunFrame(CodeUnit& code, Args&&... args)
{
    return ExecuteNewFrame(MakeFrame<Frame>(code, std::forward<Args>(args)...), code) && Done(code);
}

inline ExprChildren MakeChildren(NodePool& pool, const ExprList& expressions) { return {pool, expressions}; }

template <class Child>
bool AnyMayChange(const KV_IdxsImp<Child>& children, const KV_Var& variable)
{
    for (Child* child : children)
        if (child->MayChange(variable)) return true;
    return false;
}

/// Writes "(", the children and ")".
inline void WriteParenthesized(const ExprChildren& children, TextBuffer& out, WideText separator)
{
    out.Append(L"(");
    children.WriteChildren(out, separator);
    out.Append(L")");
}

} // namespace kvb
