// The small steps that statements and instructions share while they run.
#pragma once

#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/frames/value_of.h"

#include <optional>

namespace kvb {

/// Statements only run inside a call.
inline KV_UserBlockHelp& FrameOf(CodeUnit& code) { return *code.CurrentFrame(); }

/// The answer of an Execute that has done its work. False lets the run loop attend to a request first.
inline bool Done(const CodeUnit& code) { return !code.HasPending(); }

/// The same for a Step.
inline bool Finish(const CodeUnit& code, RunEntry& entry)
{
    entry.stage = RunEntry::kFinished;
    return Done(code);
}

/// Runs `child` if the entry is at `stage`, which then advances by one. False when the Step has to wait for it.
inline bool RunAt(int32_t stage, KV_& child, CodeUnit& code, RunEntry& entry)
{
    if (entry.stage != stage) return true;
    ++entry.stage;
    return child.Execute(code);
}

/// The first stage of a Step that tests a condition. Nothing while it has to wait, and after an error.
inline std::optional<bool> StepCondition(KV_Expr& condition, CodeUnit& code, RunEntry& entry)
{
    if (!RunAt(RunEntry::kStart, condition, code, entry)) return std::nullopt;
    const bool truth = code.PopAsCondition(true);
    if (!code.StopRequested()) return truth;
    entry.stage = RunEntry::kFinished;
    return std::nullopt;
}

/// Whether the debugger stops here, before a statement hands over to another line.
inline bool PausesAt(KV_Stmt& statement, CodeUnit& code)
{
    return code.ChecksStatements() && code.StepCheck(&statement) != StepVerdict::Run;
}

} // namespace kvb
