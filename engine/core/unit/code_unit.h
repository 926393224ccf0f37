// A code unit as the engine's lower folders see it: its operand and run stacks, its frames and instances, its error
// and its options. The host's side of the unit derives from it and implements `UnitHost` and the services below.
#pragma once

#include "base/flags.h"
#include "base/function_ref.h"
#include "base/handles.h"
#include "engine/core/dialect.h"
#include "engine/core/node_pool.h"
#include "engine/core/operators.h"
#include "engine/core/tray_icon.h"
#include "engine/core/unit/error_state.h"
#include "engine/core/unit/exec_state.h"
#include "engine/core/unit/run_stack.h"
#include "engine/core/unit/trace_state.h"
#include "engine/core/unit/unit_features.h"
#include "engine/core/unit/unit_host.h"
#include "engine/core/values/value_stack.h"

#include <atomic>
#include <optional>
#include <span>
#include <vector>

namespace kvb {

class KV_Code;
class KV_DefConst;
class KV_DefLib;
class KV_Extcall;
class KV_Help;
class KV_Macroobject;
class KV_Macrosite;
class KV_Parse;
class KV_Project;
class KV_Stmt;
class KV_Type;
class KV_UserBlock;
class KV_UserBlockHelp;
class EvalScope;
class InstanceReleases;
class LightFrame;
class StreamTable;
class ThreadInfo;
class TypeTable;

enum class StepVerdict { Skip = -1, Run, Stop };
enum class Token : uint16_t;
enum class SyntaxCheck : int8_t { Instructions = -1, Off, On };
/// A module's Option Compare.
enum class OptionCompare : int8_t { Unset = -1, Binary, Text };

/// What the host sets through `Special`.
struct HostSettings {
    /// Bit 0 lists the names of the extensions among the keywords.
    uint8_t keywords_ = 1;
    int32_t userextension_ = 0;
    /// While it is not zero, the events of host objects are not delivered.
    int32_t freezecount_ = 0;
    SyntaxCheck syntaxcheck_ = SyntaxCheck::Off;
    bool usemacrositebreaks_ = true;
    /// Debugger commands are queued, and notifications are sent as texts as well. Any thread may set it.
    std::atomic<bool> synchronized_ = false;
    IconHandle trayIcon;
    IconHandle largeIcon;
    IconHandle smallIcon;
};

/// Makes the frame that stands below a procedure which native code calls, and that takes its result.
using CallerFrameMaker = FunctionRef<KV_Help&()>;

enum class CallMode {
    Join,        ///< Only pushes the call, for the run that is in progress or is driven next.
    Synchronous, ///< Runs the procedure to its end in a loop of its own.
};

/// Requests that the run loop acts on between two steps.
enum class Pending : uint32_t {
    RunError = 1,
    Command = 2, ///< A run-control command or the start of a module.
    OutOfMemory = 4,
    EvalError = 8, ///< An error raised during an evaluation.
};
KVB_FLAG_OPERATORS(Pending)

/// Which objects count as usable from any thread.
enum class ObjectThreading { All = -1, None = 0, AskMarshaler = 1 };

/// Its state is read and written inline, for the run loop and the nodes use it at every step. What needs the unit's
/// own parts above the engine core is virtual: the services of the run loop, the debugger and the error report, none
/// of which a plain step calls.
class CodeUnit : Pinned {
public:
    /// Module texts, debug output, notifications and the host's turn.
    UnitHost& Host() const { return host_; }
    /// The COM object that the host holds.
    KV_Code& Owner() const { return owner_; }
    int Id() const;
    ThreadInfo& Thread() const { return *thread_; }
    bool BelongsTo(const ThreadInfo& thread) const { return thread_ == &thread; }
    /// The owner's thread is ending; the code unit can then only be released. Under `ActionQueueLock`.
    void ForgetThread() { thread_ = nullptr; }

    // Settings

    const Features& GetFeatures() const { return features_; }
    HostSettings& Settings() { return settings_; }
    bool IsSyntaxCheck() const { return settings_.syntaxcheck_ != SyntaxCheck::Off; }
    bool IsSynchronized() const { return settings_.synchronized_; }
    TrayIcon& Tray() { return tray_; }
    /// Adds, changes or removes the icon. `wanted` is kept only if the shell agrees, and never changes what is enabled.
    void UpdateTray(Flags<TrayFlag> wanted);
    const OwnedWString& Caption() const { return tray_.tip; }

    /// Whether an error was raised: results are then no longer stored.
    bool StopRequested() const { return pending_.Has(Pending::RunError | Pending::EvalError); }
    bool HasPending() const { return pending_.Any(); }
    Flags<Pending> GetPending() const { return pending_; }
    void SetPending(Flags<Pending> requests) { pending_.Set(requests); }
    /// Running out of memory is never forgotten.
    void ClearPending(Flags<Pending> requests) { pending_.Clear(requests.Without(Pending::OutOfMemory)); }

    Dialect GetDialect() const { return language_; }
    bool IsNetDialect() const { return language_ == Dialect::Net; }
    bool FixBoolean() const { return fixboolean_; }
    bool StrLocalized() const { return strlocalized_; }
    ObjectThreading GetObjectThreading() const { return objectThreading_; }

    ValueStack& Values() { return valuestack_; }
    KV_Value& TopValue() { return valuestack_.Top(); }
    void PushValue(KV_Value& lent) { valuestack_.Push(lent); }
    void PopValue() { valuestack_.Pop(); }
    void PopValues(size_t count) { valuestack_.PopN(count); }
    void PopValuesTo(size_t depth) { valuestack_.PopTo(depth); }

    // Typed pops: each converts the top value and pops it, also when the conversion raises an error.
    template <VARTYPE Type>
    NumberOf<Type> PopAs()
    {
        const NumberOf<Type> number = TopValue().Get<Type>();
        PopValue();
        return number;
    }
    VARIANT_BOOL PopAsBool() { return PopAs<VT_BOOL>(); }
    int16_t PopAsInt16() { return PopAs<VT_I2>(); }
    int32_t PopAsInt32() { return PopAs<VT_I4>(); }
    int64_t PopAsInt64() { return PopAs<VT_I8>(); }
    bool PopAsCondition(bool nullIsFalse)
    {
        const bool condition = TopValue().GetCondition(*this, nullIsFalse);
        PopValue();
        return condition;
    }
    int64_t PopAsInt64OrInt32();
    SCODE PopAsErrorCode();
    Bstr PopAsBstr(TextMode mode);
    OwnedWString PopAsOwnedWString(TextMode mode);
    ComPtr<IDispatch> PopAsDispatch();
    ComPtr<IDispatch> PopAsDispatchQI();
    ComPtr<IUnknown> PopAsUnknown();
    ComPtr<_Box> PopAsBox();
    KV_Stream* PopAsStream();
    /// By reference when the value has storage that outlives it.
    Variant PopAsVariant();
    /// The same, but a box gives its plain value.
    Variant PopAsUnboxedVariant();

    // Temporaries: each factory pushes what it answers.
    template <VARTYPE Type>
    KV_Value& NewTemp(NumberOf<Type> number)
    {
        return valuestack_.PushNumber<Type>(number);
    }
    KV_Value& NewTempBool(bool value) { return NewTemp<VT_BOOL>(ToVariantBool(value)); }
    KV_Value& NewTempBool(VARIANT_BOOL value) { return NewTemp<VT_BOOL>(value); }
    KV_Value& NewTempInt16(int16_t number) { return NewTemp<VT_I2>(number); }
    KV_Value& NewTempInt32(int32_t number) { return NewTemp<VT_I4>(number); }
    KV_Value& NewTempInt64(int64_t number) { return NewTemp<VT_I8>(number); }
    KV_Value& NewTempUInt8(uint8_t number) { return NewTemp<VT_UI1>(number); }
    KV_Value& NewTempUInt32(uint32_t number) { return NewTemp<VT_UI4>(number); }
    KV_Value& NewTempDouble(double number) { return NewTemp<VT_R8>(number); }
    /// An untyped value that holds the Decimal.
    KV_Value& NewTempDecimal(const DECIMAL& number);
    KV_Value& NewTempString(Bstr text);
    KV_Value& NewTempStringCopy(std::wstring_view text);
    KV_Value& NewTempEmpty();
    KV_Value& NewTempNull();
    KV_Value& NewTempMissing();
    KV_Value& NewTempError(SCODE code);
    KV_Value& NewTempVariant(Variant contents);
    KV_Value& NewTempVariantCopy(const VARIANT& source);
    /// A Variant that refers to `target`, or to what `target` refers to.
    KV_Value& NewTempVariantRef(VARIANT& target);
    /// An untyped value is a Variant, or a box in the .NET dialect.
    KV_Value& NewTempUntyped();
    KV_Value& NewTempUntyped(Variant contents);
    KV_Value& NewTempUntypedCopy(const VARIANT& source);
    KV_Value& NewTempUnknown(ComPtr<IUnknown> object);
    /// Trusts that the object is of `type`.
    KV_Value& NewTempObject(ComPtr<IDispatch> object, TypeMask type);
    /// Converts the object to `type`, as `Set` does.
    KV_Value& NewTempTypedObject(ComPtr<IDispatch> object, TypeMask type);
    KV_Value& NewTempBoxed(ComPtr<_Box> box);
    KV_Value& NewTempBoxedTyped(ComPtr<_Box> box, TypeMask type);
    /// An element of the indexed .NET value in `box`.
    KV_Value& NewTempBoxedIndexed(ComPtr<_Box> box, TypeMask type, std::span<const int32_t> indexes);
    /// The object in `slot` as a by-reference argument of another type, written back when it is popped.
    KV_Value& NewTempByrefObject(IDispatch** slot, TypeMask parameterType, TypeMask slotType);
    KV_Value& NewTempDefault(TypeMask type);
    /// A reference to data of `type` that lives elsewhere.
    KV_Value& ValueFromVariant(void* data, TypeMask type, IRecordInfo* recordInfo);

    /// Replaces the top value by one of `type`; with `copy`, by one that refers to nothing.
    void ConvertTop(TypeMask type, bool copy);
    void CopyTopByValue();

    // Instances and frames

    /// "Me"; null when there is none.
    KV_Macroobject* CurrentMacroobject() const { return macroobject_; }
    void PushMacroobject(KV_Macroobject* instance)
    {
        outerMacroobjects_.push_back(macroobject_);
        macroobject_ = instance;
    }
    /// So that the next push cannot fail.
    void MakeRoomForMacroobject()
    {
        const size_t needed = outerMacroobjects_.size() + 1;
        if (outerMacroobjects_.capacity() < needed)
            outerMacroobjects_.reserve(std::max(needed, 2 * outerMacroobjects_.capacity()));
    }
    void PopMacroobject()
    {
        macroobject_ = outerMacroobjects_.back();
        outerMacroobjects_.pop_back();
    }
    /// How many instances the current one has made wait.
    size_t MacroobjectDepth() const { return outerMacroobjects_.size(); }
    /// Takes back the push that found `depth` instances waiting, as if it had never been made, while those pushed
    /// after it stay: for a scope that cannot wait for its end.
    void WithdrawMacroobject(size_t depth) noexcept
    {
        if (depth + 1 == outerMacroobjects_.size()) return PopMacroobject();
        outerMacroobjects_[depth + 1] = outerMacroobjects_[depth];
        outerMacroobjects_.erase(outerMacroobjects_.begin() + depth);
    }
    /// Makes it as if `instance`, current then, had been pushed when `depth` instances were waiting, beneath the pushes
    /// made since: for a frame that takes its instance after it began. The current one stays. Room must have been made.
    void InsertMacroobject(size_t depth, KV_Macroobject* instance) noexcept
    {
        outerMacroobjects_.insert(outerMacroobjects_.begin() + static_cast<ptrdiff_t>(depth), instance);
    }
    /// For a scope that restores the answer itself, as teardown does: it costs no memory.
    KV_Macroobject* ReplaceMacroobject(KV_Macroobject* instance) noexcept
    {
        return std::exchange(macroobject_, instance);
    }
    /// The current instance for a class or object module, otherwise the module's own.
    KV_Macroobject* GetMacroobjectFor(const KV_Macro& macro) const;
    /// The instances whose last reference went while they could not be released yet.
    virtual InstanceReleases& PendingReleases() = 0;
    /// The instance for which the host's NewMacroInstance is running, or null.
    KV_Macroobject* NewMacroobject() const { return newmacroobject_; }
    /// Counts the initializers and terminators that run synchronously.
    int& InitializeOrTerminateDepth() { return initializeorterminatedepth_; }

    KV_UserBlockHelp* CurrentFrame() const { return frame_; }
    /// The innermost call from register code that has no frame object yet, or null.
    LightFrame*& LightFrames() { return lightFrames_; }
    /// These two answer the previous one.
    KV_UserBlockHelp* SetCurrentFrame(KV_UserBlockHelp* frame) { return std::exchange(frame_, frame); }
    KV_UserBlockHelp* SetMainFrame(KV_UserBlockHelp* frame) { return std::exchange(mainFrame_, frame); }
    KV_UserBlockHelp* MainFrame() const { return mainFrame_; }
    /// 0 is the current frame and n the one n calls further out; -n is the frame at call depth n. May be null.
    KV_UserBlockHelp* FrameAt(int depth) const;
    int StackDepth() const { return stackdepth_; }
    /// Answers the new call depth.
    int AdjustStackDepth(int delta) { return stackdepth_ += delta; }
    /// Counts the room on the machine's stack that the calls running inside the steps that made them take, one within
    /// the other (see light_call.h).
    int& CallsInSteps() { return callsInSteps_; }
    FramePool& Frames() { return frames_; }
    KV_Extcall*& ExtcallChain() { return extcalls_; }

    // The run stack

    RunStack& GetRunStack() { return runStack_; }
    /// For work that the running step leaves unfinished.
    void PushPending(KV_& object, int32_t stage) { runStack_.PushPending({&object, stage}); }
    void MovePendingPushes() { runStack_.MovePendingPushes(); }
    /// Pops what lies above the object's entry; everything, for null.
    void UnwindRunStackTo(const KV_* object);
    /// Pops the object's entry as well, or also the one below it.
    void UnwindOne(const KV_& object) { UnwindThrough(object, 1); }
    /// Pops a call's frame and the marker beneath it, if it has one.
    void UnwindCall(const KV_UserBlockHelp& frame);

    // Running

    Execstate& Exec() { return exec_; }
    const Execstate& Exec() const { return exec_; }
    bool IsRunActive() const { return runActive_; }
    /// Counts the reasons for which the scheduler passes this code unit over.
    void AdjustBlockedCount(int delta) { execblockedcount_ += delta; }
    /// Whether a step should end so that the loop can let the host in.
    bool PollDue() { return pollpending_.load(std::memory_order_relaxed) != PollFlag::Clear && CheckPollDue(); }
    /// From the polling timer's thread.
    void FlagPoll() { pollpending_.store(PollFlag::Flagged, std::memory_order_relaxed); }
    /// While the host is told that a synchronous call is over, the code that has made it is still waiting, perhaps in
    /// the middle of destroying a frame: nothing may be run or left on the run stack.
    bool IsLeavingCall() const { return leavingCall_; }

    /// Inside a step, a command that changes the run waits for the step's end.
    virtual RunStatus CodeImpCommand(RunCommand command, int argument = 0) = 0;
    RunStatus Status() { return CodeImpCommand(RunCommand::FlushStatus); }
    /// Does nothing when a run is active. A quiet run holds its Begin notification back.
    virtual void BeginRun(bool quiet) = 0;
    /// Does nothing but check for a pause while the run stack is not empty.
    virtual void EndRun() = 0;

    // Calls from native code. The arguments are on the value stack, the first one deepest, above a Function's result
    // slot. All answer false after raising an error. A null instance stands for the module's own.

    /// As the current frame's module sees the name, else as the selected project does. Raises nothing.
    virtual KV_UserBlock* FindProcedure(std::wstring_view name) const = 0;
    virtual bool CallByNameWithArgs(std::wstring_view name, int argumentCount, CallMode mode,
                                    const CallerFrameMaker* maker = nullptr) = 0;
    /// Checks the number and the types of the arguments, and pops them when they are wrong.
    virtual bool CallUserBlockWithArgs(KV_Macroobject* instance, KV_UserBlock& procedure, int argumentCount,
                                       CallMode mode, const CallerFrameMaker* maker = nullptr) = 0;
    virtual bool CallUserBlockGuarded(KV_Macroobject* instance, KV_UserBlock& procedure,
                                      CallMode mode = CallMode::Synchronous,
                                      const CallerFrameMaker* maker = nullptr) = 0;

    // The debugger

    /// Whether each statement has to pass `StepCheck`, as last decided.
    bool ChecksStatements() const { return checksStatements_; }
    bool UpdateStatementChecks()
    {
        return checksStatements_ = !RunsPlainly() || (stackdepth_ < exec_.targetstackdepth && !IsInHiddenCode());
    }
    /// Whether no one is stepping through the run, nor has asked to see its lines.
    bool RunsPlainly() const
    {
        return exec_.stepping >= Stepping::Free && !exec_.EchoesLines() && !trace_.TracesLines();
    }
    /// `statement` is null in the middle of one.
    virtual StepVerdict StepCheck(const KV_Stmt* statement) = 0;
    /// True to run the statement now; otherwise the run pauses.
    virtual bool OnBreakpoint() = 0;
    /// The innermost evaluation, or null.
    EvalScope* Evaluation() const { return evaluation_; }
    /// For the running macro, whose error a failure is. With `AssignKind::Read` the value stays on the value stack.
    virtual bool EvaluateVariant(std::wstring_view text, int depth, AssignKind use) = 0;
    virtual void ClearAllBreaks() = 0;
    /// The location and the source of a frame's current statement; empty without a frame.
    virtual OwnedWString CallersLine(int depth) = 0;
    TraceState& Trace() { return trace_; }

    // Errors

    Errorstate& CurrentError() { return error_; }
    const Errorreport& ErrorReport() const { return report_; }
    /// An empty text stands for the number's own. `exception` is lent.
    virtual void RaiseRunError(int32_t number, std::wstring_view source, std::wstring_view text,
                               std::wstring_view helpFile, int32_t helpContext, _Box* exception) = 0;
    /// Gives the current error an exception object, if the bridge can make one.
    virtual void EnsureErrorException() = 0;
    /// Unless the evaluation is a quiet one.
    virtual void ResetErrorReport() = 0;
    /// While the channel is open, every error is a syntax error.
    bool IsErrorOutputOpen() const { return erroroutputopen_; }
    /// Reports an error of the module's source through the parser in use; for the error output.
    virtual void ReportSourceError(Error number, std::wstring_view text) = 0;
    QuietTrials& Quiet() { return quiet_; }
    const QuietTrials& Quiet() const { return quiet_; }
    bool IsWritingReport() const { return writingReport_; }

    // Compiling

    KV_Parse& Parser() const { return *parser_; }
    /// These two answer the previous one.
    KV_Parse* SetParser(KV_Parse* parser) { return std::exchange(parser_, parser); }
    NodePool* SetCurrentPool(NodePool* pool) { return std::exchange(currentPool_, pool); }
    /// That of the module being compiled; otherwise null.
    NodePool* CurrentPool() const { return currentPool_; }
    /// Whether a module is being loaded.
    bool IsParsing() const { return parsedepth_ != 0; }
    /// The Option Compare of the module being compiled, else of that of the current frame, else (or at once, with
    /// `useEvaluation`) of that of the evaluation; unset without a module or without the option.
    virtual OptionCompare GetOptionCompare(bool useEvaluation = false) const = 0;
    bool ComparesText(bool useEvaluation = false) const
    {
        return GetOptionCompare(useEvaluation) == OptionCompare::Text;
    }
    void SetLanguage(Dialect dialect)
    {
        if (dialect != language_) ChangeLanguage(dialect);
    }
    virtual bool IsTokenBlocked(Token token) const = 0;
    /// Whether the host has made the keyword an ordinary name.
    virtual bool IsTokenUnreserved(Token token) const = 0;
    /// In the current dialect; `Token::id` for an ordinary name.
    virtual Token LookupKeyword(std::wstring_view word) const = 0;
    virtual void RecordSyntaxError(Error number, std::wstring_view description, std::wstring_view macroName,
                                   std::wstring_view lineText, int lineNumber, int offset) = 0;

    // Types

    /// Not virtual, for a store of a typed object asks it every time: the code unit defines it beside its type table.
    KV_Type* GetTypeByCode(TypeMask mask);
    virtual KV_Type* FindTypeByGuid(const GUID& guid) const = 0;
    /// `site` may be null. Without `info`, the first imported type.
    virtual KV_Type* FindExtTypeForTypeInfo(KV_Macrosite* site, ITypeInfo* info) const = 0;
    virtual TypeTable& Types() = 0;
    /// The libraries that the code unit refers to. Each adds and removes itself.
    std::vector<KV_DefConst*>& ConstLibraries() { return constLibraries_; }
    std::vector<KV_DefLib*>& TypeLibraries() { return typeLibraries_; }
    /// The engine's own constants. The code unit takes over one reference.
    KV_DefConst* EngineConstants() const { return engineConstants_; }
    void SetEngineConstants(KV_DefConst* library) { engineConstants_ = library; }

    // Projects and modules

    virtual KV_Project& DefaultProject() const = 0;
    /// The thread's; null when a name has selected none.
    KV_Project* SelectedProject() const;
    /// A leading "<" is skipped.
    virtual KV_Project* FindProject(std::wstring_view name) const = 0;
    /// Among the modules of the selected project.
    virtual KV_Macro* FindProjectMacro(std::wstring_view name) const = 0;
    /// A result in place of an error. `argument` is the command line of a start or the new name of a rename.
    virtual MacroResult macrocommandtry(MacroCommand command, std::wstring_view name,
                                        std::wstring_view argument = {}) = 0;
    /// The same, and a failure is raised or reported. True on success.
    virtual bool RunMacroCommand(MacroCommand command, std::wstring_view name, std::wstring_view argument,
                                 MacroCaller caller) = 0;
    /// The file channels that all modules share.
    virtual StreamTable& Streams() = 0;

protected:
    CodeUnit(UnitHost& host, KV_Code& owner, ThreadInfo& thread) : owner_(owner), thread_(&thread), host_(host) {}
    ~CodeUnit() = default;

    /// `BreakSet`: a breakpoint has been set during the run, so that register code leaves for the nodes at its next
    /// poll, while the host's turn has not come.
    enum class PollFlag : uint8_t { Clear, Flagged, BreakSet, ByClock = 255 };

    virtual bool CheckPollDue() = 0;
    virtual void ChangeLanguage(Dialect dialect) = 0;
    virtual bool IsInHiddenCode() const = 0;
    void UnwindThrough(const KV_& object, size_t extra);

    Flags<Pending> pending_;
    Dialect language_{};
    bool fixboolean_ = true;
    bool strlocalized_ = false;
    ObjectThreading objectThreading_ = ObjectThreading::AskMarshaler;
    ValueStack valuestack_;

    FramePool frames_;
    RunStack runStack_;
    Execstate exec_;
    std::atomic<PollFlag> pollpending_ = PollFlag::Clear;
    bool checksStatements_ = true;
    TraceState trace_;
    KV_UserBlockHelp* frame_ = nullptr;
    KV_UserBlockHelp* mainFrame_ = nullptr;
    int stackdepth_ = 0;
    int callsInSteps_ = 0;
    KV_Macroobject* macroobject_ = nullptr;
    std::vector<KV_Macroobject*> outerMacroobjects_;
    KV_Macroobject* newmacroobject_ = nullptr;
    KV_Extcall* extcalls_ = nullptr;
    EvalScope* evaluation_ = nullptr;
    LightFrame* lightFrames_ = nullptr;
    int initializeorterminatedepth_ = 0;
    bool leavingCall_ = false;
    /// From `BeginRun` to `EndRun`.
    bool runActive_ = false;
    int execblockedcount_ = 0;

    Errorstate error_;
    ErrorScope* errorScope_ = nullptr;
    Errorreport report_;
    bool erroroutputopen_ = false;
    bool writingReport_ = false;
    QuietTrials quiet_;

    KV_Parse* parser_ = nullptr;
    NodePool* currentPool_ = nullptr;
    int parsedepth_ = 0;

    Features features_;
    HostSettings settings_;
    TrayIcon tray_;
    std::vector<KV_DefConst*> constLibraries_;
    std::vector<KV_DefLib*> typeLibraries_;
    KV_DefConst* engineConstants_ = nullptr;
    KV_Code& owner_;
    ThreadInfo* thread_;

private:
    friend class ErrorScope;

    UnitHost& host_;
};

/// For an attempt that may be given up: an error raised in the scope is only noted.
class [[nodiscard]] QuietTrial : Pinned {
public:
    explicit QuietTrial(CodeUnit& code) : code_(code) { code_.Quiet().Open(); }
    ~QuietTrial() { code_.Quiet().Close(); }

    /// Whether an error was raised since the outermost open trial began.
    bool Failed() const { return code_.Quiet().WasNoted(); }

private:
    CodeUnit& code_;
};

/// The code unit selected on this thread. It costs a look-up: prefer the unit that was passed in.
CodeUnit& SelectedUnit();
/// Null when none is selected.
CodeUnit* PeekSelectedUnit();

} // namespace kvb
