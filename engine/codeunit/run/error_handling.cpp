// Recording errors, and what happens to errors and requests between two steps.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/project.h"
#include "engine/codeunit/run/synchronous_call.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"

#include <new>

namespace kvb {

namespace {

/// The help topic that explains syntax errors in general.
constexpr int32_t kSyntaxErrorTopic = 5;

struct CarriedLocation {
    std::wstring_view description;
    std::wstring_view macroName;
    std::wstring_view lineText;
    int lineNumber;
};

std::optional<CarriedLocation> FindCarriedLocation(std::wstring_view text)
{
    const size_t start = text.find(kLocationStart);
    const size_t bar = text.find(L'|', start);
    const size_t hash = text.find(L'#', bar);
    const size_t close = text.find(L']', hash);
    if (close == text.npos) return std::nullopt;
    const int lineNumber = ToInt(text.substr(hash + 1));
    if (lineNumber == 0) return std::nullopt;

    const size_t name = start + kLocationStart.size();
    const size_t line = std::min(text.find_first_not_of(L' ', close + 1), text.size());
    return CarriedLocation{text.substr(0, start), text.substr(name, bar - name), text.substr(line), lineNumber};
}

OwnedWString SourceOf(const KV_& object)
{
    TextBuffer text;
    object.WriteSource(text);
    return text.ToOwnedWString();
}

} // namespace

bool KV_CodeImp::IsQuietEvaluation() const { return evaluation_ && evaluation_->IsQuiet(); }

void KV_CodeImp::RaiseRunError(int32_t number, std::wstring_view source, std::wstring_view text,
                               std::wstring_view helpFile, int32_t helpContext, _Box* exception)
{
    if (pendingcommand_ == RunCommand::End || quiet_.Note()) return;
    if (exec_.IsPaused() && !erroroutputopen_ && !evaluation_) return;
    if (number == ToNumber(Error::BasicCallFailed) && !evaluation_) {
        CodeImpCommand(RunCommand::Halt);
        return;
    }

    if (erroroutputopen_) {
        const auto error = static_cast<Error>(number);
        Parser().ReportSyntaxError(error, text.empty() ? LoadErrorText(error) : OwnedWString(text));
        if (evaluation_) SetPending(Pending::EvalError);
    } else if (!evaluation_ || !evaluation_->TrapsErrors()) {
        if (pending_.Has(Pending::RunError)) return;
        error_.Set(number, source, text, helpFile, helpContext, exception);
        SetPending(Pending::RunError);
    } else {
        if (StopRequested()) return;
        error_.Set(number, source, text, helpFile, helpContext, exception);
        SetPending(Pending::EvalError);
        // In a procedure that the evaluation has called, a handler may still take the error.
        if (frame_ == evaluation_->InitialFrame()) ReportEvaluationError();
    }
    CheckCrashOnError(*this);
}

void KV_CodeImp::ReportSourceError(Error number, std::wstring_view text) { Parser().ReportSyntaxError(number, text); }

void KV_CodeImp::EnsureErrorException()
{
    if (!error_.ex)
        error_.ex = NetCreateCOMException(error_.code, error_.source, error_.text, error_.helpfile, error_.context);
}

void KV_CodeImp::ResetErrorReport()
{
    if (!IsQuietEvaluation()) report_ = {};
}

void KV_CodeImp::CloseErrorOutput()
{
    erroroutputopen_ = false;
    Parser().ResetErrors();
    ClearPending(Pending::RunError);
}

/// Answers whether the report is to be filled.
bool KV_CodeImp::BeginErrorReport()
{
    ResetErrorReport();
    if (erroroutputopen_) {
        SetPending(Pending::RunError);
    } else if (evaluation_) {
        SetPending(evaluation_->TrapsErrors() ? Pending::EvalError : Pending::RunError);
    }
    return !IsQuietEvaluation();
}

void KV_CodeImp::LogErrorReport(int32_t number, int offset, FunctionRef<void()> fill)
{
    // Its texts cost memory. Without it the host still hears of the error, by its number alone.
    try {
        fill();
    } catch (const std::bad_alloc&) {
        report_ = {};
        report_.errornumber = number;
        report_.erroroffset = offset;
    }
    if (erroroutputopen_) Notify(Notification::ErrorLog);
}

void KV_CodeImp::ReportShortage()
{
    report_ = {};
    report_.errornumber = ToNumber(Error::OutOfMemory);
    report_.erroroffset = Errorreport::kNoOffset;
    Notify(Notification::ErrorLog);
    Notify(Notification::Errors);
}

void KV_CodeImp::SetErrorLocation(std::wstring_view macroName, int lineNumber)
{
    if (!erroroutputopen_) return;
    report_.errorfile = macroName;
    report_.errorlinenum = lineNumber;
}

void KV_CodeImp::RecordSyntaxError(Error number, std::wstring_view description, std::wstring_view macroName,
                                   std::wstring_view lineText, int lineNumber, int offset)
{
    if (!BeginErrorReport()) return;
    LogErrorReport(ToNumber(number), offset, [&] {
        report_.errornumber = ToNumber(number);
        report_.errordesc = description;
        report_.errorhelpcontext = kSyntaxErrorTopic;
        report_.errorhelpfile = GetHelpFile();
        report_.errorline = lineText;
        report_.erroroffset = offset;
        SetErrorLocation(macroName, lineNumber);
    });
}

void KV_CodeImp::RecordRefusal(Error number, std::wstring_view description, std::wstring_view macroName)
{
    if (IsQuietEvaluation()) return;
    report_ = {};
    report_.errornumber = ToNumber(number);
    report_.erroroffset = Errorreport::kNoOffset;
    // Without memory for its texts, the number alone says why.
    try {
        report_.errordesc = description;
        report_.errorhelpcontext = kSyntaxErrorTopic;
        report_.errorhelpfile = GetHelpFile();
        report_.errorfile = macroName;
    } catch (const std::bad_alloc&) {
        report_.errordesc.clear();
    }
}

void KV_CodeImp::FillErrorReport(std::wstring_view macroName, std::wstring_view lineText, int lineNumber)
{
    if (BeginErrorReport()) DescribeCurrentError(macroName, lineText, lineNumber);
}

void KV_CodeImp::ReportHostCallError()
{
    if (IsQuietEvaluation()) return;
    report_ = {};
    DescribeCurrentError({}, {}, 0);
}

void KV_CodeImp::DescribeCurrentError(std::wstring_view macroName, std::wstring_view lineText, int lineNumber)
{
    LogErrorReport(error_.code, Errorreport::kNoOffset, [&] {
        const CarriedLocation where =
            FindCarriedLocation(error_.text).value_or(CarriedLocation{error_.text, macroName, lineText, lineNumber});

        TextBuffer description;
        if (HIWORD(error_.code) == 0) {
            description.Append(L"(").AppendDecimal(error_.code);
        } else {
            description.Append(L"(&H").AppendHex(error_.code);
        }
        report_.errordesc = description.Append(L") ").Append(where.description).ToOwnedWString();
        report_.errorhelpcontext = error_.context;
        report_.errorhelpfile = error_.helpfile;
        report_.errornumber = error_.code;
        report_.errorsource = error_.source;
        report_.errorline = where.lineText;
        report_.erroroffset = Errorreport::kNoOffset;
        // Also where the error goes back to a caller rather than halting the run, the report says where it was.
        report_.errorfile = where.macroName;
        report_.errorlinenum = where.lineNumber;
    });
}

void KV_CodeImp::ReportEvaluationError()
{
    // In a procedure that the evaluation, or a host's call, has called, the error has a place of its own.
    if (!frame_ || frame_ == evaluation_->InitialFrame()) return FillErrorReport({}, {}, 0);
    const OwnedWString statement = SourceOf(frame_->StatementAt(frame_->CurrentIndex()));
    FillErrorReport(frame_->Procedure().Macro().GetQualifiedName(), statement, frame_->GetCurrentLine());
}

void KV_CodeImp::SetErrorDesc(std::wstring_view text)
{
    ResetErrorReport();
    if (text.empty()) return;
    report_.errordesc = text;
    report_.errorhelpcontext = kSyntaxErrorTopic;
    report_.errorhelpfile = GetHelpFile();
    Notify(Notification::ErrorLog);
    Notify(Notification::Errors);
}

void KV_CodeImp::ProcessPending(bool force)
{
    const Flags<Pending> requests = pending_;
    ClearPending(Pending::RunError | Pending::Command);

    const bool shortage = requests.Has(Pending::OutOfMemory) && RaiseIfOutOfMemory();
    if (requests.Has(Pending::Command)) CarryOutRequests();

    const bool raised = requests.Has(Pending::RunError | Pending::EvalError);
    if (!exec_.IsIdle() && (raised || force)) DispatchError(force);

    if (pending_.Has(Pending::OutOfMemory | Pending::EvalError)) {
        // A shortage stops the run whatever handler waits: the host hears of it, and no handler does.
        if (shortage && exec_.IsRunning() && pending_.Has(Pending::RunError)) {
            ClearPending(Pending::RunError);
            ReportHalt();
        }
        StopBetweenSteps();
    }
}

void KV_CodeImp::StopBetweenSteps()
{
    const ScopedValue between(exec_.execactive, Activity::None);
    CodeImpCommand(RunCommand::Stop);
}

void KV_CodeImp::CarryOutRequests()
{
    const ScopedValue between(exec_.execactive, Activity::None);
    if (KV_Macro* macro = std::exchange(pendingmacro_, nullptr)) {
        const ProjectSelection selection(&macro->Project());
        const bool failed = macro->StartDefaultInstance(std::exchange(pendingmacroarg_, {})) == StartResult::Failed;
        if (failed && error_.code != 0)
            RaiseRunError(error_.code, error_.source, error_.text, error_.helpfile, error_.context, error_.ex.Get());
    }
    if (endsAfterNestedCall_) pendingcommand_ = RunCommand::End;
    const RunCommand command = std::exchange(pendingcommand_, RunCommand::None);
    if (command != RunCommand::None) CodeImpCommand(command, pendingcommandarg_);
}

void KV_CodeImp::DispatchError(bool force)
{
    // The frames outside a synchronous call are in the middle of a step, and cannot be unwound from here.
    KV_UserBlockHelp* taker = frame_;
    bool outside = false;
    for (; taker; taker = taker->Previous()) {
        outside = outside || (synchronousCall_ && taker == synchronousCall_->OuterFrame());
        if (taker->CanHandleError() || taker->CallerLink()) break;
    }
    const bool trapped = evaluation_ && evaluation_->TrapsErrors();

    if (taker && !outside) {
        if (taker->CanHandleError()) {
            ClearPending(Pending::EvalError);
            UnwindRunStackTo(taker);
            return taker->EnterErrorHandler();
        }
        if (force || taker->CallerLink()->IsCompleted()) return HandErrorToCaller(*taker->CallerLink());
    }
    if (trapped) {
        if (!report_.HasError()) ReportEvaluationError();
        SetPending(Pending::EvalError);
    } else if (synchronousCall_ && (evaluation_ || (taker && outside))) {
        // The call fails, and the step that has made it meets the error afterwards.
        exec_.stepping = Stepping::Stopped;
        SetPending(Pending::RunError);
    } else if (!exec_.IsErrorHalted()) {
        exec_.errorhalt = taker ? Execstate::kHaltedResumable : Execstate::kHalted;
        if (taker) Notify(Notification::HandleError);
        if (exec_.IsErrorHalted()) HaltOnError();
    }
}

void KV_CodeImp::HandErrorToCaller(KV_Help& caller)
{
    exec_.errorhalt = 0;
    ClearPending(Pending::EvalError);
    if (!FindCarriedLocation(error_.text)) error_.text += L"\r\n" + CallersLine(0);
    caller.Unwind(*this);
}

void KV_CodeImp::HaltOnError()
{
    const bool notifying = exec_.errorhalt < Execstate::kHalted || exec_.errorhalt > Execstate::kHaltedResumable;
    if (notifying) return;

    ReportHalt();
    ProcessPending();
    // A command that the host has given meanwhile may have taken the place of the pause.
    if (exec_.IsErrorHalted() && exec_.IsRunning()) StopBetweenSteps();
}

void KV_CodeImp::ReportHalt()
{
    // The host hears of the error also when there is no memory left to show where it was.
    OwnedWString statement, macroName;
    try {
        if (frame_) statement = SourceOf(frame_->StatementAt(frame_->CurrentIndex()));
        macroName = NotificationMacroName();
    } catch (const std::bad_alloc&) {
        statement.clear();
    }
    OpenErrorOutput();
    FillErrorReport(macroName, statement, GetCurrentLineNum());
    CloseErrorOutput();
    Notify(Notification::Errors);
}

} // namespace kvb
