// What Try and Using have in common, and what a frame keeps for each of them while it runs.
#pragma once

#include "engine/compiler/statements/stmt.h"
#include "engine/core/unit/error_state.h"
#include "engine/declarations/frames/user_block_help.h"

#include <memory>
#include <optional>

namespace kvb {

/// Opens a block that errors and jumps cannot leave without its say.
class ProtectedBlock : public KV_JumpStmt {
public:
    explicit ProtectedBlock(int depth) : depth_(depth) {}

    /// Counted from 1.
    int Depth() const { return depth_; }
    /// Whether the statement at `index` lies after this one and not after the closing one.
    bool Contains(int index) const { return index > Index() && index <= EndIndex(); }

    /// The statement that an error in the body goes to; nothing when the block does not care.
    virtual std::optional<int> HandlerIndex() const = 0;
    virtual std::optional<int> FinallyIndex() const { return std::nullopt; }
    /// Disposes the block's resources, when it is left by any way.
    virtual void DisposeUsing(CodeUnit&) {}

    std::optional<int> GetTryDepth(Direction direction) const final
    {
        return direction == Direction::Forward ? depth_ : depth_ - 1;
    }

private:
    int depth_;
};

/// End Try or End Using. Consumes the second word.
KV_Stmt* ParseProtectedEnd(KV_Parse& parser, const ProtectedBlock& block);

struct TryRecord {
    enum class Phase {
        Body,
        Matching, ///< The Catch clauses are being searched.
        Catching,
        Finally,
    };

    TryRecord(ProtectedBlock& running, int openWiths) : block(running), withDepth(openWiths) {}

    ProtectedBlock& block;
    int withDepth; ///< When the block began.
    std::unique_ptr<TryRecord> outer;
    Phase phase = Phase::Body;
    /// The error that the block has taken. Unless a Catch clause has handled it, it is raised again at the end.
    std::optional<Errorstate> error;
    bool handled = false;
    /// The jump that waits for the Finally clause to end.
    std::optional<Departure> departure;

    /// Where an error goes now; nothing when it passes this block by.
    std::optional<int> ErrorIndex() const
    {
        if (phase == Phase::Body) return block.HandlerIndex();
        return phase == Phase::Finally ? std::nullopt : block.FinallyIndex();
    }
};

} // namespace kvb
