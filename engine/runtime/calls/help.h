// The base class of run frames.
#pragma once

#include "engine/core/node_pool.h"
#include "engine/core/root.h"

namespace kvb {

/// The state of one call or statement in progress. A frame is made with `MakeFrame`, started with `ExecuteNewFrame`,
/// and destroyed when it leaves the run stack, whether it finished or was unwound.
class KV_Help : public KV_, public PooledFrame, Pinned {
public:
    bool Execute(CodeUnit&) override { return true; }
    bool Step(CodeUnit& code, RunEntry& entry) override = 0;
    void OnPopped() override { Destroy(); }

    /// Pops the entries above this frame, and then the frame itself.
    virtual void Unwind(CodeUnit& code);
    virtual bool IsCompleted() const { return false; }
};

} // namespace kvb
