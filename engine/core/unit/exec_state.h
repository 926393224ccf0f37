// The state of a run, and the commands that change it.
#pragma once

#include <cstdint>

namespace kvb {

class DumpWriter;

/// Of two commands that wait for a host call to return, the lower one wins.
enum class RunCommand {
    Shutdown = -1,
    Run,         ///< Until a statement below the argument's call depth.
    UnwindTo,    ///< Abandons procedures down to the argument's call depth.
    End,         ///< Ends everything.
    EndMacro,    ///< Ends the macro that was started last; one that started it runs on.
    Halt,        ///< The same, but one that started it pauses.
    Stop,        ///< Pauses.
    Resume,      ///< Makes a paused run ready to go on.
    Status,      ///< Acts as Resume while a host call is active.
    FlushStatus, ///< Delivers a held notification first.
    None,        ///< Only answers the status.
};

// Arguments of `RunCommand::Run` besides call depths.
constexpr int kRunToEnd = 0;
constexpr int kRunEchoingLines = -1;
constexpr int kRunOneStatement = 9999;
/// As `kRunToEnd`, but no statement counts as the one at which the run was paused.
constexpr int kRunFresh = 10000;

enum class RunStatus { Idle, Running, Paused, Refused };

enum class RunMode {
    Idle,
    Plain,
    Echo, ///< Prints each line before it runs.
    // A synchronous call cannot pause: it passes breakpoints and remembers that it has.
    Nested,
    NestedEcho,
    NestedPastBreak,
    NestedEchoPastBreak,
};

/// What the run loop is doing.
enum class Activity {
    EndRequested = -4, ///< The host has answered the Begin notification with End.
    Beginning,         ///< The Begin notification is out.
    SliceStep,         ///< A step of a coroutine's time slice.
    Step,
    None,
    Executing, ///< Between two steps.
    Waiting,   ///< For its first turn in another code unit's ring.
};

/// `Started` counts up to `Free` with the statements that run.
enum class Stepping {
    UntilHostCallEnds = -2, ///< Only in the record of a host call: its frame is to stop the loop.
    HostCallEnded,
    Stopped,
    Started,
    FirstStatement, ///< The statement at which the run was paused, whose breakpoint is passed.
    Free,
    IntoNextHostCall,
};

enum class Polling { Due = -1, Off, On };

struct Execstate {
    // The values of `errorhalt`. It is doubled while a notification is out, so that no second halt begins.
    static constexpr int kHalted = -1;
    /// Halted on an error that a host call can take when the run is resumed.
    static constexpr int kHaltedResumable = 1;

    RunMode running = RunMode::Idle;
    bool paused = false;
    Activity execactive = Activity::None;
    Polling polling = Polling::Off;
    Stepping stepping = Stepping::Stopped;
    int targetstackdepth = 0;
    int errorhalt = 0;
    /// The state that a synchronous call has put aside.
    const Execstate* stack_ = nullptr;

    bool IsIdle() const { return running == RunMode::Idle; }
    bool IsRunning() const { return !IsIdle() && !paused; }
    bool IsPaused() const { return paused; }
    RunStatus Status() const { return paused ? RunStatus::Paused : IsIdle() ? RunStatus::Idle : RunStatus::Running; }
    bool EchoesLines() const { return (static_cast<int>(running) & 1) == 0; }
    /// Whether the loop may take another step.
    bool MayStep() const { return IsRunning() && stepping >= Stepping::Started; }

    bool IsInStep() const { return execactive < Activity::None; }
    /// In a time slice or at the beginning of a run, where no other loop may be started.
    bool IsBusy() const { return execactive < Activity::Step; }
    bool IsBeginning() const { return execactive < Activity::SliceStep; }
    bool IsLoopActive() const { return execactive != Activity::None; }
    bool IsErrorHalted() const { return errorhalt != 0; }
    /// The state below all synchronous calls.
    const Execstate& Outermost() const
    {
        const Execstate* state = this;
        while (state->stack_) state = state->stack_;
        return *state;
    }

    void Dump(DumpWriter& parent) const;
};

enum class MacroCommand {
    KV_LOAD,
    KV_LOADEVENT,
    KV_LOADINSTANCE,
    KV_LOADSTART,
    KV_REMOVE,
    KV_RENAME,
    KV_MACROSTATUS,
    KV_SYNTAXCHECK,
    KV_SYNTAXCHECKINSTR,
};

enum class MacroResult {
    Done = 0,    ///< As a status: loaded and not running.
    Running = 1, ///< Below another module's frame; of a project: still in use.
    Refused = 3,
    RunningAtTop = 4,
    Started = 5, ///< Or the start waits for the end of the step, or the module was loaded already.
    Removed = 6,
    OutOfMemory = 7,
    SyntaxErrors = 8,
    NotFound = 9,
};

enum class Error : int32_t;
/// `Error::None` for a success.
Error ErrorOfMacroResult(MacroResult result);

/// Whether a status says that the module has an active procedure.
constexpr bool IsActiveStatus(MacroResult status)
{
    return status == MacroResult::Running || status == MacroResult::RunningAtTop;
}

/// Who gives a macro command, which decides how a failure is reported.
enum class MacroCaller { Macro, Host };

enum class Notification : int16_t {
    FlushHeld = -1, ///< Only delivers a held Begin or End.
    Errors,
    Begin,
    End,
    Pause,
    Resume,
    ErrorLog,
    ModalBegin,
    ModalEnd,
    Break, ///< The run is about to pause or end.
    MacroBegin,
    MacroEnd,
    Halted = 13,
    PrototypeChange,
    ShowForm = 17,
    DialogFunction,
    HandleError,
    DebugClear = 21,
    EventModeChanged = 23,
    EventCodeBegin, ///< The host sees Begin.
    EventCodeEnd,   ///< The host sees End.
    DesignModeChanged,
    ErrorThrown = 1000,
};

} // namespace kvb
