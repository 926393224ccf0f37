// The root's default behaviour.
#include "engine/core/root.h"

#include "base/fault_guard.h"
#include "engine/compiler/lexer/tokens.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/interop/late_binding/invoke.h"

#include <new>

namespace kvb {
namespace {

/// Gives the debugger its turn in the middle of a statement. It has no state, so one serves all code units.
class KV_Pause final : public KV_ {
public:
    static constexpr int32_t kPushed = 1;

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        code.StepCheck(nullptr);
        code.UpdateStatementChecks();
        entry.stage = RunEntry::kFinished;
        return true;
    }
};

KV_Pause g_pause;

} // namespace

bool KV_::Execute(CodeUnit& code) { return ExecuteFrom(code, RunEntry::kStart); }

bool KV_::ExecuteFrom(CodeUnit& code, int32_t stage)
{
    RunEntry entry{this, stage};
    // Once the step has begun it must be able to wait, so the room for that is made first.
    RunStack::StepRoom room(code.GetRunStack());
    try {
        if (Step(code, entry)) return true;
    } catch (const std::bad_alloc&) {
        // A step that runs out of memory waits as one that suspends, so that the unwinding of the error reaches it
        // and what it holds: a frame is destroyed when it leaves the run stack.
        room.PushPending(entry);
        throw;
    }
    room.PushPending(entry);
    return false;
}

bool ExecuteNewFrame(KV_& frame, CodeUnit& code)
{
    // The frame is this function's until it has begun: without room to begin, it goes.
    try {
        code.GetRunStack().MakeRoomForStep();
    } catch (const std::bad_alloc&) {
        frame.Destroy();
        throw;
    }
    if (!frame.ExecuteFrom(code, RunEntry::kStart)) return false;
    frame.Destroy();
    return true;
}

void KV_::PushPause(CodeUnit& code) { code.GetRunStack().Push({&g_pause, KV_Pause::kPushed}); }

WideText KV_::GetName() const { return GetTokenText(GetToken()); }

void KV_::GetPropertyValue(CodeUnit& code, IDispatch* object, bool, VARIANT& result)
{
    GetDefaultMemberValue(code, object, result);
}

void KV_::LetPropertyValue(CodeUnit& code, IDispatch* object, bool, const VARIANT& source)
{
    if (code.IsNetDialect()) return RaiseError(Error::TypeMismatch);
    LetDefaultMember(code, object, &source);
}

void KV_::WriteSource(TextBuffer& out) const { out.Append(GetName()); }

void KV_::DumpGuarded(DumpWriter& writer) const
{
    if (!RunSwallowingFaults([&] { Dump(writer); }))
        writer.Field(L"EXCEPTION").Append(L"failed to dump ").AppendPrefixedHex(this);
}

} // namespace kvb
