// The run stack, and unwinding it.
#include "engine/core/unit/run_stack.h"

#include "engine/codeunit/code_imp.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/runtime/desktop/key_playback.h"

namespace kvb {

void RunStack::Grow(size_t count)
{
    const auto grow = [](std::vector<RunEntry>& entries, size_t needed) {
        if (entries.capacity() < needed) entries.reserve(std::max(needed, 2 * entries.capacity()));
    };
    grow(pending_, pending_.size() + count);
    grow(entries_, entries_.size() + pending_.size() + count + 1);
}

void RunStack::FreeMemory()
{
    // What a deep recursion has needed is given back; the little that every run needs is kept for the next.
    constexpr size_t kKeptEntries = 256;
    if (entries_.capacity() > kKeptEntries) entries_.shrink_to_fit();
}

void CodeUnit::UnwindRunStackTo(const KV_* object)
{
    MovePendingPushes();
    while (!runStack_.IsEmpty() && runStack_.Top().object != object) runStack_.Pop();
    if (runStack_.IsEmpty()) EndSendKeysPlayback();
}

void CodeUnit::UnwindThrough(const KV_& object, size_t extra)
{
    UnwindRunStackTo(&object);
    for (; extra > 0 && !runStack_.IsEmpty(); --extra) runStack_.Pop();
}

void CodeUnit::UnwindCall(const KV_UserBlockHelp& frame) { UnwindThrough(frame, frame.EndsItself() ? 1 : 2); }

} // namespace kvb
