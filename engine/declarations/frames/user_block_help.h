// The run frame of one call of a user procedure.
#pragma once

#include "engine/compiler/regcode/register_code.h"
#include "engine/core/dialect.h"
#include "engine/core/root.h"
#include "engine/core/unit/run_stack.h"
#include "engine/runtime/calls/help.h"

#include <memory>
#include <optional>
#include <span>

namespace kvb {

class KV_Dlg;
class KV_JumpStmt;
class KV_Macroobject;
class KV_OnerrorInstr;
class KV_Stmt;
class KV_UserBlock;
class KV_UserBlockHelp;
class ProtectedBlock;
struct TryRecord;

enum class FrameMode {
    KeepArguments = -1, ///< The caller uses the arguments again, and pops them itself.
    Call,
    Main,
    Initialize,
};

/// Starts a call whose arguments are on the value stack: pushes its frame, and a marker that ends the call, on the
/// pending stack. `instance` counts only in a class module. An Initialize frame runs `enterFirst` before its body.
KV_UserBlockHelp& EnterUserBlock(CodeUnit& code, KV_UserBlock& procedure, KV_Macroobject* instance,
                                 FrameMode mode = FrameMode::Call, KV_UserBlock* enterFirst = nullptr);

/// Starts a plain call of a procedure in the current instance, and runs it at once as part of the step that makes it,
/// as far as it goes without waiting; what is left of it then waits on the run stack, as a call that EnterUserBlock
/// has started does. Anything unusual takes EnterUserBlock's way: a debugger that watches the run, a breakpoint in the
/// procedure, locals that need teardown, or calls nested too deeply for the machine's stack. False when the call
/// has to wait.
bool RunUserBlock(CodeUnit& code, KV_UserBlock& procedure);

/// How a call from register code went.
enum class RegCallOutcome {
    Returned,
    Waiting, ///< the frame waits on the run stack; its result is written where it was asked for when it ends
    Refused, ///< nothing has been done: the call must take RunUserBlock's way, with its operands on the value stack
};

/// RunUserBlock for a procedure whose parameters are all Longs and Doubles by value: the arguments go straight into
/// its slots, and its result, if it has one, straight to `result`, which must live as long as the call. A procedure
/// of the current instance that is all register code runs as a LightFrame, with no frame object until one is needed,
/// unless `light` is false: a call on an instance that its caller has made current only for the call's start.
RegCallOutcome RunUserBlockFromRegisters(CodeUnit& code, KV_UserBlock& procedure, std::span<const double> arguments,
                                         std::span<const RegType> types, void* result, bool light = true);

/// RunUserBlockFromRegisters, with a frame object, for a call some of whose arguments are untyped (RegType::Variant,
/// the address of a VARIANT that holds a plain number, or RegType::VariantRef, the address of an untyped local's
/// value) or whose result is: it goes into the VARIANT at `result`. Such a call runs inside its step also when the
/// procedure's teardown is only that of untyped values. The caller's run loop makes its light calls itself.
RegCallOutcome RunUntypedFromRegisters(CodeUnit& code, KV_UserBlock& procedure, std::span<const double> arguments,
                                       std::span<const RegType> types, void* result);

/// A jump that may leave blocks, and so may have to wait for their Finally clauses.
struct Departure {
    int target;
    int withDepth;                           ///< The With objects that stay.
    std::span<KV_JumpStmt* const> abandoned; ///< The blocks that an Exit instruction leaves, innermost first.
};

/// Owns the parameters and locals, the position in the body, and the state of error handling. From its making to
/// its destruction it is in the code unit's chain of frames.
class KV_UserBlockHelp : public KV_Help {
public:
    ~KV_UserBlockHelp() override;

    KV_UserBlock& Procedure() const { return procedure_; }
    KV_Macroobject* Instance() const { return instance_; }
    /// The frame that was current before this one.
    KV_UserBlockHelp* Previous() const { return previous_; }
    std::byte* Storage() const { return storage_; }
    /// Whether the code is hidden, so that stepping does not stop in it.
    bool IsNoStop() const { return noStop_; }
    /// Whether popping the frame ends the call, with no marker beneath it.
    bool EndsItself() const { return endsItself_; }

    /// The frame that started this call and keeps its errors from the callers, such as that of a RaiseEvent.
    KV_Help* CallerLink() const { return callerLink_; }
    void SetCallerLink(KV_Help* link) { callerLink_ = link; }

    /// The dialog that a Begin Dialog block of this call has defined last.
    const std::shared_ptr<KV_Dlg>& GetDialogDefinition() const { return dialog_; }
    void SetDialogDefinition(std::shared_ptr<KV_Dlg> dialog) { dialog_ = std::move(dialog); }

    bool Step(CodeUnit& code, RunEntry& entry) override;
    void PushPause(CodeUnit&) final {}
    /// The location text of the current statement.
    void WriteSource(TextBuffer& out) const final;
    void Dump(DumpWriter& writer) const final;

    CodeUnit& Unit() const { return code_; }

    // The position

    /// A template only so that this header need not know statements: its users do.
    template <class Statement = KV_Stmt>
    Statement& StatementAt(int index) const
    {
        return *static_cast<Statement*>(statements_[index]);
    }
    /// The statement as the register code runs it, which knows no more of it than that it runs.
    KV_& NodeAt(int index) const { return *statements_[index]; }
    int CurrentIndex() const { return current_; }
    int NextIndex() const { return next_; }
    int LastIndex() const { return static_cast<int>(statements_.size()) - 1; }
    int GetCurrentLine() const;
    /// The statement at `index` runs next.
    void GotoStatement(int index)
    {
        current_ = next_ = index;
        lightCallsChecked_ = false;
    }
    /// The statement at `index` counts as running, and the one after it runs next.
    void EnterStatement(int index)
    {
        current_ = index;
        next_ = index + 1;
        lightCallsChecked_ = false;
    }
    /// The statement after `index` runs next; errors are still those of the current one.
    void ContinueAfter(int index)
    {
        next_ = index + 1;
        lightCallsChecked_ = false;
    }
    /// Whether the running statement has been followed by GotoStatement.
    bool HasJumped() const { return next_ == current_; }
    /// Jumps by way of the Finally clauses and Using blocks that lie between here and the target.
    void Depart(const Departure& departure);
    /// The debugger's jump. Refuses a line outside the procedure, or inside a Try or With block that is not running.
    bool JumpToLine(int line);

    // The second form

    /// The register code waits for the call that its instruction `pc` has made, when the value stack was `depth`.
    void WaitForCall(int pc, size_t depth, bool resultOnStack)
    {
        waitingCall_ = pc;
        waitDepth_ = depth;
        waitsForStack_ = resultOnStack;
        callReturned_ = false;
    }
    /// Whether a call from registers has returned since; otherwise its statement has been abandoned.
    bool CallReturned() const { return callReturned_; }
    /// Whether the call that is waited for leaves its result on the value stack.
    bool WaitsForStack() const { return waitsForStack_; }
    /// -1 when it waits for none; the wait is over either way.
    int TakeWaitingCall() { return std::exchange(waitingCall_, -1); }
    size_t WaitDepth() const { return waitDepth_; }
    /// Whether a call from register code may run as a LightFrame after the checks that differ from one such call to
    /// the next (LightCallCodeAgain): true from the moment that one has returned without a frame object, which only
    /// register code has run in, until the frame goes to another statement but for a call, or its register code
    /// starts afresh. Nothing but register code and such calls can have run meanwhile, for anything else enters its
    /// statement first.
    bool LightCallsChecked() const { return lightCallsChecked_; }
    void SetLightCallsChecked() { lightCallsChecked_ = true; }
    void ForgetLightCallsChecked() { lightCallsChecked_ = false; }

    // Errors

    /// These two clear the code unit's error and end its handling. A null handler stands for On Error GoTo 0.
    void SetErrorHandler(const KV_OnerrorInstr* handler);
    void ClearError();
    bool IsHandlingError() const { return resumeIndex_ >= 0; }
    /// The statement after the one whose error is being handled.
    int ResumeIndex() const { return resumeIndex_; }
    /// Whether a Try or Using block, or an On Error handler, would take an error now.
    bool CanHandleError() const;
    /// Takes the code unit's current error. The run stack has been unwound to this frame.
    void EnterErrorHandler();

    // Try and Using

    void BeginProtected(ProtectedBlock& block);
    /// Null unless `block` is the innermost running one; a GoTo may have led past its first statement.
    TryRecord* RecordOf(const ProtectedBlock& block);
    /// At the block's closing statement: goes on with the error or the jump that was waiting for it.
    void EndProtected(const ProtectedBlock& block);
    /// Raises the error of the innermost running Catch clause again; false when there is none.
    bool RethrowCaught();

    // With. The objects lie on the value stack, directly above the arguments.

    int WithDepth() const { return withDepth_; }
    /// Where the values of the statement that runs begin on the value stack: above the arguments and the With objects.
    size_t StatementBase() const { return stackBase_ + withDepth_; }
    /// The top value becomes the innermost With object.
    void PushWith() { ++withDepth_; }
    void PopWith();
    /// The innermost With object. Null, after raising, when there is none or it is not of the `wanted` type.
    KV_Value* GetWithObject(TypeMask wanted) const;

protected:
    KV_UserBlockHelp(CodeUnit& code, KV_UserBlock& procedure, bool popArguments);

    CodeUnit& Code() const { return code_; }
    /// Whether the body has run to its end.
    bool IsFinished() const { return finished_; }
    /// Ends the blocks, the dialog and the values of the call, and hands over the result. Works once.
    void DestroyLocals();

private:
    /// The procedure's header, and a section for each argument in the order of the parameters.
    void DumpArguments(DumpWriter& writer) const;

    friend KV_UserBlockHelp& EnterUserBlock(CodeUnit&, KV_UserBlock&, KV_Macroobject*, FrameMode, KV_UserBlock*);
    friend bool RunUserBlock(CodeUnit&, KV_UserBlock&);
    friend RegCallOutcome RunUserBlockFromRegisters(CodeUnit&, KV_UserBlock&, std::span<const double>,
                                                    std::span<const RegType>, void*, bool);
    friend RegCallOutcome RunUntypedFromRegisters(CodeUnit&, KV_UserBlock&, std::span<const double>,
                                                  std::span<const RegType>, void*);
    friend class LightFrame;

    void Begin(KV_Macroobject* instance, std::span<const double> registers = {}, std::span<const RegType> types = {});
    void BindArguments();
    /// The parameters get the numbers of the registers, of the types of the parameters' slots.
    void BindRegisters(std::span<const double> registers, std::span<const RegType> types);
    bool RunStatements();
    bool RunStatementsChecked();
    /// By the register code where there is one and no breakpoint stands in the body, else by the nodes.
    bool RunUnchecked();
    bool FinishBody(CodeUnit& code, RunEntry& entry);
    void PopWithTo(int depth);
    void PopRecord();
    /// PopRecord, then the error that the block has not handled is raised. False after any error.
    bool LeaveRecord();
    TryRecord* FindCatchingRecord() const;
    void CatchInRecord(TryRecord& record);
    void EnterOnErrorHandler();

    CodeUnit& code_;
    KV_UserBlock& procedure_;
    std::span<KV_* const> statements_;
    std::byte* storage_ = nullptr;
    int current_ = 0;
    int next_ = 0;
    /// The instruction of a call that the register code waits for, or -1.
    int waitingCall_ = -1;
    size_t waitDepth_ = 0;
    bool waitsForStack_ = false;
    bool callReturned_ = false;
    bool lightCallsChecked_ = false;
    /// Where the result goes when the arguments came from registers; null when they lie on the value stack.
    void* registerResult_ = nullptr;
    bool argumentsInRegisters_ = false;
    /// Set when the storage has room for the register code's temporaries.
    const RegCode* regCode_ = nullptr;

    KV_Macroobject* instance_ = nullptr;
    KV_UserBlockHelp* previous_;
    KV_Help* callerLink_ = nullptr;
    size_t stackBase_;
    Dialect savedDialect_;
    bool popArguments_;
    bool noStop_ = false;
    bool ownsLocals_ = false;
    bool holdsInstance_ = false;
    bool instancePushed_ = false;
    bool finished_ = false;
    bool endsItself_ = false;

    const KV_OnerrorInstr* handler_ = nullptr;
    int resumeIndex_ = -1;
    int withDepth_ = 0;
    std::unique_ptr<TryRecord> innermostTry_;
    std::shared_ptr<KV_Dlg> dialog_;
};

/// A call from register code to a procedure that is all register code, running in its storage with no frame object.
/// Until something must see the call (an error, a wait, a node, the debugger) it is known only to its caller and to
/// the code unit's list of such calls; `Full` then gives each of them its frame, the oldest first, so that the chain
/// of frames is what it would have been. The light calls are always the innermost ones: no frame object is made
/// above them before they have theirs.
///
/// The storage of a call whose code has `bareSlots` holds only the numbers of its slots until the frame object is made,
/// which makes their values around them.
class LightFrame : Pinned {
public:
    /// Begins a call that LightCallCode (light_call.h) has allowed, with its storage made ready for its arguments and
    /// its result to go to `result`, if not null. The parameters' numbers are then placed in it before it runs. The
    /// caller's frame enters the statement `callStatement` only when it must be seen, as this call gets its frame
    /// object; -1 when it is there already.
    LightFrame(CodeUnit& code, KV_UserBlock& procedure, const RegCode& regCode, void* result, int callStatement);
    /// Begins such a call in `storage`, which the call has taken from the frame pool and filled for a start that
    /// no one could see (RegCode::compactEntry), and which it now owns.
    LightFrame(CodeUnit& code, KV_UserBlock& procedure, const RegCode& regCode, void* result, int callStatement,
               std::byte* storage);

    CodeUnit& Unit() const { return code_; }
    KV_UserBlock& Procedure() const { return procedure_; }
    std::byte* Storage() const { return storage_; }
    /// Places a parameter's number, of `type`, at its place in the storage.
    void Place(RegPlace target, const std::byte* number, RegType type);
    /// The instance that was current when the call began, whose module the procedure is of.
    KV_Macroobject* Instance() const { return instance_; }
    int LastIndex() const { return regCode_.lastStatement; }
    /// Null until the call has its frame object.
    KV_UserBlockHelp* Made() const { return full_; }
    /// How many frame objects the pass that made this call's has made, the oldest first, up to and including it:
    /// each has put its instance's push beneath those made since it began. 0 while the call has none.
    size_t MadeUpToHere() const { return madeUpToHere_; }
    /// The frame object, made now, with those of all light calls beneath, if the call has none yet.
    KV_UserBlockHelp& Full();

    // As a frame's; the position goes to the frame object once there is one.

    int NextIndex() const { return full_ ? full_->NextIndex() : next_; }
    void GotoStatement(int index) { full_ ? full_->GotoStatement(index) : void(current_ = next_ = index); }
    void EnterStatement(int index)
    {
        if (full_) return full_->EnterStatement(index);
        current_ = index;
        next_ = index + 1;
    }
    void ContinueAfter(int index) { full_ ? full_->ContinueAfter(index) : void(next_ = index + 1); }
    /// Until the call has its frame object, nothing but register code and light calls has run since it began.
    bool LightCallsChecked() const { return full_ ? full_->LightCallsChecked() : true; }
    void SetLightCallsChecked()
    {
        if (full_) full_->SetLightCallsChecked();
    }
    KV_& NodeAt(int index) { return Full().NodeAt(index); }
    void WaitForCall(int pc, size_t depth, bool resultOnStack) { Full().WaitForCall(pc, depth, resultOnStack); }
    bool WaitsForStack() const { return false; }
    void ClearError();

    /// Runs the call's code, `body`, with the room that it takes on the machine's stack counted (CallsInSteps); while
    /// a shortage of memory unwinds from it, the call leaves as LeaveUnwinding leaves it.
    template <class Body>
    RegOutcome RunCounted(Body&& body);
    /// Whether the storage's untyped values own nothing, so that Return may simply drop them; otherwise the frame
    /// object's end must tear them down. A call of an untyped site has such values, which its caller asks about, and a
    /// typed one of a procedure with untyped locals beside its texts, which Return asks about.
    bool DropsPlainly() const;
    /// Leaves the code unit's list, and hands over the result of a body that has run to its end; the storage goes back.
    /// `Untyped` for a call of an untyped site, whose result may be a VARIANT. False, with nothing done, for a typed
    /// call whose untyped locals do not DropsPlainly.
    template <bool Untyped = false>
    bool Return();
    /// While a shortage of memory unwinds: the frame object, if the call has one, goes on the run stack to start
    /// again; otherwise the call is forgotten.
    void LeaveUnwinding();
    /// What is left to do once the register code has finished or waits, and the call has or gets its frame object.
    RegCallOutcome End(RegOutcome outcome);

private:
    friend void MakeLightFramesFull(CodeUnit& code);
    /// After a wait, or while a shortage of memory unwinds: the frame object, if the call has one, goes on the run
    /// stack at `stage`; otherwise the call is forgotten.
    void Leave(int32_t stage);
    /// Frees the texts of the String locals and local records that the code lists (RegCode::textLocals), as the frame
    /// object's end would.
    void ReleaseTexts();
    /// Frees what the untyped values of a call of an untyped site hold, its result's too, as the frame object's end
    /// would: for a call that leaves without handing its result over.
    void ReleaseVariants();
    /// The values of the slots, for code whose slots are not bare.
    void MakeSlots();
    /// MakeSlots for code that lists them (RegCode::slotsMadeHere).
    void MakeListedSlots();
    /// `older` frame objects have been made before this one in the same pass, each taking its instance late.
    void MakeFull(size_t older);
    /// Answers how many it has made.
    size_t MakeFullWithOlder();

    CodeUnit& code_;
    KV_UserBlock& procedure_;
    const RegCode& regCode_;
    KV_Macroobject* instance_;
    /// How many instances waited beneath the current one when the call began, where its frame object pushes its own.
    size_t instanceDepth_;
    std::byte* storage_ = nullptr;
    void* result_;
    size_t stackBase_;
    int callStatement_;
    int current_ = 0;
    int next_ = 0;
    /// The next older light call, while this one has no frame object.
    LightFrame* older_;
    KV_UserBlockHelp* full_ = nullptr;
    size_t madeUpToHere_ = 0;
    /// Room on the run stack for the frame object, from the moment it is made.
    std::optional<RunStack::StepRoom> room_;
};

/// Gives every light call its frame object; done before any frame object is made above them.
void MakeLightFramesFull(CodeUnit& code);

} // namespace kvb
