// The engine side of a code unit: everything that one interpreter needs while it compiles and runs.
#pragma once

#include "base/function_ref.h"
#include "base/handles.h"
#include "engine/codeunit/features.h"
#include "engine/compiler/lexer/tokens.h"
#include "engine/core/operators.h"
#include "engine/core/tray_icon.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/types/type_table.h"
#include "engine/interop/module_objects/instance_releases.h"
#include "engine/runtime/files/stream_table.h"

#include <atomic>
#include <bitset>
#include <memory>
#include <optional>
#include <vector>

namespace kvb {

class CrashGuard;
class SynchronousCall;

enum class BreakRequest;
enum class BreakState;

class KV_CodeImp final : public CodeUnit, public UnitHost {
public:
    KV_CodeImp(KV_Code& owner, const IniFeatures& defaults);
    ~KV_CodeImp();
    /// Ends the run and lets go of every module and project. The code unit must be selected.
    void Shutdown();

    IDispatch* GetDispatch() const override;
    void Dump(DumpWriter& writer) const;
    void DumpMacroobjectStack(DumpWriter& writer) const;

    // Settings

    void SetFeatures(const Features& features);
    bool DoesEvents() const override { return doEvents_; }
    void SetDoEvents(bool on) { doEvents_ = on; }
    void SetCaption(std::wstring_view caption);
    /// Looked up when none has been set.
    const OwnedWString& GetHelpFile() override;
    void SetHelpFile(std::wstring_view file);
    /// After the dialect has changed, which has a help file of its own.
    void RefreshHelpFile();

    // Compiling

    OptionCompare GetOptionCompare(bool useEvaluation = false) const override;

    bool IsTokenBlocked(Token token) const override { return blocked_[static_cast<size_t>(token)]; }
    bool IsTokenUnreserved(Token token) const override { return unreserved_[static_cast<size_t>(token)]; }
    Token LookupKeyword(std::wstring_view word) const override;
    OwnedWString GetBlockedKeywords() const;
    void SetBlockedKeywords(std::wstring_view words);

    // Types

    TypeTable& Types() override { return types_; }
    KV_Type* FindTypeByGuid(const GUID& guid) const override { return types_.FindByGuid(guid); }
    KV_Type* FindExtTypeForTypeInfo(KV_Macrosite* site, ITypeInfo* info) const override;

    // Projects and modules

    KV_Project& DefaultProject() const override { return *defaultProject_.Get(); }
    /// The named projects. Each adds and removes itself.
    std::vector<KV_Project*>& Projects() { return projects_; }
    KV_Project* FindProject(std::wstring_view name) const override;
    KV_Macro* FindProjectMacro(std::wstring_view name) const override;

    /// Send the notifications for the first and the last one.
    void AddEventModeModule(KV_Macro& macro);
    void RemoveEventModeModule(KV_Macro& macro);
    bool HasEventModeModules() const { return !eventModules_.empty(); }
    /// True when none is left.
    bool UnloadEventModeModules();
    /// For a module that goes: cancels its start, if that is waiting for the end of a step.
    void ForgetPendingMacro(const KV_Macro& macro);

    MacroResult macrocommandtry(MacroCommand command, std::wstring_view name, std::wstring_view argument = {}) override;
    bool RunMacroCommand(MacroCommand command, std::wstring_view name, std::wstring_view argument,
                         MacroCaller caller) override;

    // Instances and frames

    InstanceReleases& PendingReleases() override { return instanceReleases_; }
    StreamTable& Streams() override { return streams_; }

    OwnedWString CallersLine(int depth) override;
    void WriteFrameLocation(TextBuffer& out, const KV_UserBlockHelp& frame, bool withCaption);
    int GetCurrentLineNum() const;
    /// Only while the run loop is not active.
    void SetNextLine(int line);

    // Running

    /// Inside a step, a command that changes the run waits for the step's end.
    RunStatus CodeImpCommand(RunCommand command, int argument = 0) override;
    /// Does nothing when a run is active. A quiet run holds its Begin notification back.
    void BeginRun(bool quiet) override;
    /// Does nothing but check for a pause while the run stack is not empty.
    void EndRun() override;
    /// Acts on what a step has left pending. With `force`, as if an error had been raised.
    void ProcessPending(bool force = false);
    /// The code unit that is executing on this thread, unless that is this one or none.
    KV_CodeImp* OtherActiveUnit() const;
    /// For a process without the polling timer.
    void PollByClock();

    // Calls from native code. The arguments are on the value stack, the first one deepest, above a Function's result
    // slot. All answer false after raising an error. A null instance stands for the module's own.

    /// As the current frame's module sees the name, else as the selected project does. Raises nothing.
    KV_UserBlock* FindProcedure(std::wstring_view name) const override;
    bool CallByNameWithArgs(std::wstring_view name, int argumentCount, CallMode mode,
                            const CallerFrameMaker* maker = nullptr) override;
    /// Checks the number and the types of the arguments, and pops them when they are wrong.
    bool CallUserBlockWithArgs(KV_Macroobject* instance, KV_UserBlock& procedure, int argumentCount, CallMode mode,
                               const CallerFrameMaker* maker = nullptr) override;
    bool CallUserBlockGuarded(KV_Macroobject* instance, KV_UserBlock& procedure, CallMode mode = CallMode::Synchronous,
                              const CallerFrameMaker* maker = nullptr) override;

    // The debugger

    /// True to run the statement now; otherwise the run pauses.
    StepVerdict StepCheck(const KV_Stmt* statement) override;
    bool OnBreakpoint() override;
    /// In the selected project. Without a name, line 0 clears all of its breakpoints.
    BreakState ToggleBreak(std::wstring_view macroName, int line, BreakRequest request);
    void ClearAllBreaks() override;
    /// A breakpoint that lasts until the next run begins or ends.
    void SetStepTo(std::wstring_view macroName, int line);
    void ClearStepTo();
    /// For a module that has just been compiled.
    void ApplyStepTo(KV_Macro& macro);

    /// Before a text that is evaluated quietly, for a tip.
    static constexpr std::wstring_view kHoverPrefix = L"{simple}";
    bool IsQuietEvaluation() const;
    /// The display text of a value; nothing after an error. With a target, assigns the value to it instead.
    std::optional<OwnedWString> Evaluate(std::wstring_view text, int depth,
                                         std::optional<std::wstring_view> target = std::nullopt,
                                         std::optional<Dialect> dialect = std::nullopt);
    ComPtr<IDispatch> EvaluateObject(std::wstring_view text, int depth);
    bool EvaluateVariant(std::wstring_view text, int depth, AssignKind use) override;

    // Errors

    /// An empty text stands for the number's own. `exception` is lent.
    void RaiseRunError(int32_t number, std::wstring_view source, std::wstring_view text, std::wstring_view helpFile,
                       int32_t helpContext, _Box* exception) override;
    void ReportSourceError(Error number, std::wstring_view text) override;
    void RecordSyntaxError(Error number, std::wstring_view description, std::wstring_view macroName,
                           std::wstring_view lineText, int lineNumber, int offset) override;
    /// Describes a request of the host that has been refused while a run goes on, for the host alone: the run neither
    /// meets the error nor pauses, and nothing is announced.
    void RecordRefusal(Error number, std::wstring_view description, std::wstring_view macroName);
    /// Gives the current error an exception object, if the bridge can make one.
    void EnsureErrorException() override;
    void ResetErrorReport() override;
    /// Forgets an error that a method of the host has raised while nothing runs that could meet it.
    void DropStrayError()
    {
        if (!exec_.IsLoopActive() && !IsInNestedCall() && !erroroutputopen_) ClearPending(Pending::RunError);
    }
    /// Reports an error of the host's own.
    void SetErrorDesc(std::wstring_view text);
    void OpenErrorOutput() { erroroutputopen_ = true; }
    void CloseErrorOutput();

    // The host. A method that its callback lacks is passed over.

    /// Lent; null only while the code unit is being destroyed.
    IDispatch* Callback() const override { return callback_.Get(); }
    void SetCallback(ComPtr<IDispatch> callback) { callback_ = std::move(callback); }
    void Notify(Notification code, KV_Macro* macro = nullptr, KV_Project* project = nullptr) override;
    /// Whether a quiet run has not told the host of its beginning yet.
    bool IsBeginHeld() const { return pendingnotify_ == HeldNotification::Begin; }
    /// That of the notification being sent, else of the current frame.
    OwnedWString NotificationMacroName() const;
    void RequestPrototypeChange();
    /// Selects the code unit, and sends the notification if it has been requested.
    void SendPrototypeChange() override;
    void HostNotifyAction(std::wstring_view text, int32_t id = kUnsolicited) override;
    OwnedWString HostGetTarget();
    /// Stores the host's object in the instance; false when the host refuses.
    bool HostNewMacroInstance(KV_Macroobject& instance, std::wstring_view parameter);
    bool HostParseMacroProperties(KV_Macro& macro, std::wstring_view properties) override;
    bool HostSetMacroReferences(std::wstring_view name) override;
    bool HostEditEventCode(std::wstring_view handler, bool any) override;
    bool HostDesignModeChanging(bool designMode);
    /// The name by which the host knows a module; `baseName` is the module that names it.
    OwnedWString MapMacroName(std::wstring_view name, std::wstring_view baseName = {}) override;
    /// Takes the "module|" off a path and answers it mapped; nothing when there is no "|".
    std::optional<OwnedWString> TakeMacroPathPart(std::wstring_view& path) override;
    OwnedWString GetMacroCaption(std::wstring_view name) override;
    /// Nothing when there is no such module.
    std::optional<OwnedWString> ReadMacroText(std::wstring_view name) override;
    /// That of the selected project.
    std::optional<OwnedWString> ReadProjectText();
    void SetRunThisCode(std::wstring_view code) override;
    OwnedWString GetRunThisModuleName() const override;
    /// Whether the module of that name is the last RunThis code, and it was a line that has been put in a Main.
    bool IsWrappedRunThis(std::wstring_view name) const
    {
        return macrorunthiswrapped_ && name == GetRunThisModuleName();
    }
    OwnedWString& HiddenCode() { return hiddenCode_; }

    static constexpr const wchar_t* kHiddenCodeName = L"*xHiddenCode*";

    // .NET

    void EnsureNetReference() override;
    bool IsNetAvailable() override;
    _NetUtil* GetNetUtil() override;

private:
    friend class CrashGuard;
    friend class EvalScope;
    friend class EvaluationEntry;
    friend class KV_Code;
    friend class MacroCommands;
    friend class SynchronousCall;
    friend void WriteDump(CodeUnit&, EXCEPTION_POINTERS*, std::wstring_view, std::span<const std::wstring_view>);
    friend void HandleUserDumpRequest(CodeUnit&, std::wstring_view);

    enum class HeldNotification : int16_t { BeginSent = -2, None, Begin = 1, End };
    /// How a turn of the run loop has ended.
    enum class Turn { Interrupted = -1, Stopped, Continue };

    void MoveToCallingThread();
    void ReleaseProject(KV_Project& project);
    void ChangeLanguage(Dialect dialect) override;
    bool IsInHiddenCode() const override;
    /// Whether native code is waiting for the running procedure, so that the frames below it must not be unwound.
    bool IsInNestedCall() const { return evaluation_ || synchronousCall_ || initializeorterminatedepth_ != 0; }
    /// Whether a host call has finished but not returned yet, so that the step which has let it in is on top again.
    bool IsInterruptedStepOnTop() const;
    Polling WantedPolling() const { return doEvents_ ? Polling::On : Polling::Off; }

    // The run loop
    Turn ExecuteStep(Activity stepKind);
    template <class Condition>
    Turn StepWhile(Activity stepKind, Condition goOn);
    bool CheckPollDue() override;
    void PollHost();
    void execute();
    void executesingle();
    Turn executeslice();
    void executedepth(size_t depth);
    void executehandler(const bool& busy);

    // Coroutines
    void ScheduleExecution();
    bool MayUseCoroutines() const;
    /// False when no member could run.
    bool RunRound();
    void RetireFromRing();
    bool IsInRing() const { return nextcodeimp_ != this; }
    void JoinRingOf(KV_CodeImp& leader);
    void LeaveRing();
    void EndRing();

    // Run control
    RunStatus RunControl(RunCommand command, int argument);
    RunCommand DeferForHostCall(RunCommand command);
    RunStatus DoRun(int argument);
    void DoUnwindTo(int depth);
    void DoEnd(RunCommand command);
    void DoStop();
    void DoResume();
    void DeferRunCommand(RunCommand command, int argument);
    void CancelPendingStart();
    void AnnounceEnd();
    bool PushUserBlockCall(KV_Macroobject& instance, KV_UserBlock& procedure, const CallerFrameMaker* maker, bool echo);

    // Errors
    void CarryOutRequests();
    void StopBetweenSteps();
    void DispatchError(bool force);
    void HandErrorToCaller(KV_Help& caller);
    void HaltOnError();
    /// Tells the host of the run error that halts the run.
    void ReportHalt();

public:
    /// Tells the host of "Out of memory" where memory is too short to go on, at no cost of memory.
    void ReportShortage();
    /// Describes the error that a host's call into a procedure takes back, for the host to read; nothing is announced.
    void ReportHostCallError();

private:
    void ReportEvaluationError();
    bool BeginErrorReport();
    /// Runs `fill`, then tells the host when it listens.
    void LogErrorReport(int32_t number, int offset, FunctionRef<void()> fill);
    void SetErrorLocation(std::wstring_view macroName, int lineNumber);
    void FillErrorReport(std::wstring_view macroName, std::wstring_view lineText, int lineNumber);
    /// The report of the current error; the place that its text carries wins over the one given.
    void DescribeCurrentError(std::wstring_view macroName, std::wstring_view lineText, int lineNumber);

    bool IsOwnModuleName(std::wstring_view name) const;
    void NotifyHost(Notification code);
    OwnedWString NotificationText(Notification code);
    Notification ReleaseHeldNotification(Notification code);
    bool PrepareNotification(Notification code);

    ComPtr<IDispatch> callback_;
    std::atomic<bool> doEvents_ = true;

    /// What the flag falls back to after a poll.
    PollFlag restingPollFlag_ = PollFlag::Clear;
    DWORD lTime_ = 0;
    InstanceReleases instanceReleases_;
    int executedepth_ = 0;
    const SynchronousCall* synchronousCall_ = nullptr;
    /// The synchronous calls inside that run, which must not end it when they leave the run stack empty.
    int runHolds_ = 0;
    KV_CodeImp* prevcodeimp_ = this;
    KV_CodeImp* nextcodeimp_ = this;

    /// Waits for the host's calls to return.
    std::optional<RunCommand> deferredcommand_;
    /// End has only been able to stop a nested call, and goes on to the run that has made it.
    bool endsAfterNestedCall_ = false;
    /// These wait for the end of the step.
    RunCommand pendingcommand_ = RunCommand::None;
    int pendingcommandarg_ = 0;
    KV_Macro* pendingmacro_ = nullptr;
    OwnedWString pendingmacroarg_;

    HeldNotification pendingnotify_ = HeldNotification::None;
    KV_Macro* notificationmacro_ = nullptr;
    KV_Project* notificationproject_ = nullptr;
    /// The modules whose NewMacroInstance call is out.
    std::vector<const KV_Macro*> macrosMakingInstances_;
    bool prototypeChangeRequested_ = false;

    OwnedWString helpfile_;
    bool hostNamedHelpFile_ = false;
    OwnedWString hiddenCode_;
    int macrorunthisnumber_ = 0;
    OwnedWString macrorunthiscode_;
    bool macrorunthiswrapped_ = false;
    OwnedWString steptomacroname_;
    int steptoline_ = 0;
    std::bitset<kTokenCount + 1> blocked_;
    std::bitset<kTokenCount + 1> unreserved_;

    /// Open while the user traces for a report.
    std::unique_ptr<TraceScope> userTrace_;
    /// The fault that an inner guard has reported, so that the outer ones do not.
    const EXCEPTION_RECORD* reportedFault_ = nullptr;
    const CrashGuard* reportingGuard_ = nullptr;

    TypeTable types_;
    StreamTable streams_;
    std::vector<KV_Macro*> eventModules_;
    std::vector<KV_Project*> projects_;
    ComPtr<KV_Project> defaultProject_;

    std::unique_ptr<KV_Parse> ownParser_;
};

/// Every code unit is one: what the lower folders hand back as a `CodeUnit` is the whole unit.
inline KV_CodeImp& ImpOf(CodeUnit& unit) { return static_cast<KV_CodeImp&>(unit); }
inline const KV_CodeImp& ImpOf(const CodeUnit& unit) { return static_cast<const KV_CodeImp&>(unit); }

} // namespace kvb
