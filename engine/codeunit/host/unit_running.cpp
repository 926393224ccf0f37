// The methods of `_CodeUnit` that load and run modules, and that control the run.
#include "engine/codeunit/host/method_guard.h"
#include "engine/codeunit/name_selection.h"

#include <algorithm>
#include <new>

namespace kvb {

using enum MacroCommand;

namespace {

bool Traced(TraceScope& trace, bool result)
{
    trace.ToResults();
    trace.NoteBool(L"Result=", result);
    return result;
}

MacroResult MacroStatus(KV_CodeImp& code, BSTR name)
{
    const NameSelection selection(code, BstrView(name));
    return code.macrocommandtry(KV_MACROSTATUS, selection.MacroName());
}

} // namespace

// Run control

HRESULT KV_Code::command(RunCommand command, int argument, RunStatus wanted, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::command", result,
                        [&] { return imp_->CodeImpCommand(command, argument) == wanted; });
}

STDMETHODIMP KV_Code::get_IsActive(VARIANT_BOOL* result)
{
    return command(RunCommand::FlushStatus, 0, RunStatus::Running, result);
}

STDMETHODIMP KV_Code::get_IsIdle(VARIANT_BOOL* result)
{
    return command(RunCommand::FlushStatus, 0, RunStatus::Idle, result);
}

STDMETHODIMP KV_Code::get_IsStopped(VARIANT_BOOL* result)
{
    return command(RunCommand::FlushStatus, 0, RunStatus::Paused, result);
}

STDMETHODIMP KV_Code::get_IsPaused(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_IsPaused", result, [&] { return imp_->Exec().IsInStep(); });
}

STDMETHODIMP KV_Code::Continue(VARIANT_BOOL* result)
{
    return command(RunCommand::Resume, 0, RunStatus::Running, result);
}

STDMETHODIMP KV_Code::Halt(VARIANT_BOOL* result) { return command(RunCommand::Halt, 0, RunStatus::Paused, result); }

STDMETHODIMP KV_Code::HaltAll(VARIANT_BOOL* result) { return command(RunCommand::End, 0, RunStatus::Idle, result); }

STDMETHODIMP KV_Code::Shutdown(VARIANT_BOOL* result)
{
    return command(RunCommand::Shutdown, 0, RunStatus::Idle, result);
}

STDMETHODIMP KV_Code::Stop(VARIANT_BOOL* result) { return command(RunCommand::Stop, 0, RunStatus::Paused, result); }

STDMETHODIMP KV_Code::Step(VARIANT_BOOL* result)
{
    return command(RunCommand::Run, kRunOneStatement, RunStatus::Running, result);
}

STDMETHODIMP KV_Code::Run(short depth, VARIANT_BOOL* result)
{
    constexpr int kDeepestTarget = 999;
    return AnswerMethod(*this, L"KV_Code::command", result, [&] {
        const TraceScope trace(*imp_, depth < kRunEchoingLines ? nullptr : L"Run");
        return imp_->CodeImpCommand(RunCommand::Run, std::min<int>(depth, kDeepestTarget)) == RunStatus::Running;
    });
}

STDMETHODIMP KV_Code::get_StackDepth(short* result)
{
    return AnswerMethod(*this, L"KV_Code::get_StackDepth", result, [&] { return imp_->StackDepth(); });
}

STDMETHODIMP KV_Code::put_StackDepth(short value)
{
    return EnterMethod(*this, L"KV_Code::put_StackDepth", [&] {
        if (!HasActiveHostCalls()) imp_->CodeImpCommand(RunCommand::UnwindTo, value);
    });
}

// Modules

bool KV_Code::CheckHiddenCode()
{
    if (!m_hiddencodechanged) return true;
    const ProjectSelection selection(&imp_->DefaultProject());
    if (imp_->macrocommandtry(KV_REMOVE, KV_CodeImp::kHiddenCodeName) != MacroResult::Removed) return false;
    m_hiddencodechanged = false;
    if (imp_->HiddenCode().empty()) return true;
    if (imp_->RunMacroCommand(KV_LOAD, KV_CodeImp::kHiddenCodeName, {}, MacroCaller::Host)) return true;
    m_hiddencodechanged = true;
    return false;
}

bool KV_Code::LoadModule(const wchar_t* operation, MacroCommand command, std::wstring_view name)
{
    const NameSelection selection(*imp_, name);
    TraceScope trace(*imp_, operation, nullptr, selection.MacroName());
    return Traced(trace,
                  CheckHiddenCode() && imp_->RunMacroCommand(command, selection.MacroName(), {}, MacroCaller::Host));
}

bool KV_Code::RemoveModule(const wchar_t* operation, std::wstring_view name)
{
    const NameSelection selection(*imp_, name);
    TraceScope trace(*imp_, operation, nullptr, selection.MacroName());
    return Traced(trace, imp_->macrocommandtry(KV_REMOVE, selection.MacroName()) == MacroResult::Removed);
}

bool KV_Code::StartMacro(const wchar_t* operation, std::wstring_view nameAndArguments, bool run)
{
    // A start that fails must say why, also when memory ran out before the module was asked for.
    try {
        return TryStartMacro(operation, nameAndArguments, run);
    } catch (const std::bad_alloc&) {
        imp_->ReportShortage();
        return false;
    }
}

bool KV_Code::TryStartMacro(const wchar_t* operation, std::wstring_view nameAndArguments, bool run)
{
    const NameSelection selection(*imp_, nameAndArguments, NameSelection::Form::Run);
    TraceScope trace(*imp_, operation, nullptr, selection.MacroName());
    const bool wasPaused = run && imp_->Status() == RunStatus::Paused;
    const int outerDepth = imp_->StackDepth();
    const bool started = CheckHiddenCode() && imp_->RunMacroCommand(KV_LOADSTART, selection.MacroName(),
                                                                    selection.Rest(), MacroCaller::Host);
    if (started && run) {
        imp_->CodeImpCommand(RunCommand::Run, outerDepth == 0 ? kRunToEnd : outerDepth + 1);
        if (wasPaused) imp_->CodeImpCommand(RunCommand::Stop);
    }
    return Traced(trace, started);
}

STDMETHODIMP KV_Code::Load(BSTR macroName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::Load", result,
                        [&] { return LoadModule(L"LoadModule", KV_LOAD, BstrView(macroName)); });
}

STDMETHODIMP KV_Code::SyntaxCheck(BSTR macroName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::SyntaxCheck", result,
                        [&] { return LoadModule(L"SyntaxCheck", KV_SYNTAXCHECK, BstrView(macroName)); });
}

STDMETHODIMP KV_Code::Unload(BSTR macroName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::Unload", result,
                        [&] { return RemoveModule(L"UnloadModule", BstrView(macroName)); });
}

STDMETHODIMP KV_Code::Start(BSTR macroName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::Start", result,
                        [&] { return StartMacro(L"Start", BstrView(macroName), false); });
}

STDMETHODIMP KV_Code::RunFile(BSTR macroName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::RunFile", result,
                        [&] { return StartMacro(L"RunFile", BstrView(macroName), true); });
}

STDMETHODIMP KV_Code::RunThis(BSTR code, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::RunThis", result, [&] {
        // Before the code is stored, because the hidden code's initializer may run code of its own.
        if (!CheckHiddenCode()) return false;
        imp_->SetRunThisCode(BstrView(code));
        return StartMacro(L"RunThis", imp_->GetRunThisModuleName(), true);
    });
}

STDMETHODIMP KV_Code::Rename(BSTR oldMacroName, BSTR newMacroName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::Rename", result, [&] {
        const NameSelection selection(*imp_, BstrView(oldMacroName));
        return imp_->macrocommandtry(KV_RENAME, selection.MacroName(), BstrView(newMacroName)) == MacroResult::Done;
    });
}

STDMETHODIMP KV_Code::get_IsMacro(BSTR macroName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_IsMacro", result,
                        [&] { return MacroStatus(*imp_, macroName) != MacroResult::NotFound; });
}

STDMETHODIMP KV_Code::get_IsMacroActive(BSTR macroName, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_IsMacroActive", result,
                        [&] { return IsActiveStatus(MacroStatus(*imp_, macroName)); });
}

STDMETHODIMP KV_Code::get_HiddenCode(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_HiddenCode", result, [&] { return imp_->HiddenCode(); });
}

STDMETHODIMP KV_Code::put_HiddenCode(BSTR value)
{
    return EnterMethod(*this, L"KV_Code::put_HiddenCode", [&] {
        imp_->HiddenCode() = BstrView(value);
        m_hiddencodechanged = true;
    });
}

STDMETHODIMP KV_Code::LoadHiddenCode(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::LoadHiddenCode", result, [&] {
        TraceScope trace(*imp_, L"LoadHiddenCode");
        return Traced(trace, CheckHiddenCode());
    });
}

STDMETHODIMP KV_Code::UnloadHiddenCode(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::UnloadHiddenCode", result,
                        [&] { return RemoveModule(L"UnloadHiddenCode", KV_CodeImp::kHiddenCodeName); });
}

// The host's target, as an editor runs it

/// Whether running the module means loading it and leaving it to its events.
bool KV_Code::ServesEvents(std::wstring_view name) const { return m_fEventMode || name.starts_with(L"**"); }

KV_Code::TargetStart KV_Code::StartTarget(std::wstring_view name, bool stepInto)
{
    if (!CheckHiddenCode()) return TargetStart::Failed;
    imp_->ClearStepTo();
    const bool servesEvents = ServesEvents(name);
    if (servesEvents && imp_->StackDepth() == 0) {
        // While nothing runs, these arm and disarm a step into the first event.
        imp_->CodeImpCommand(stepInto ? RunCommand::Run : RunCommand::Stop, stepInto ? kRunOneStatement : 0);
    }

    m_fPaused = false;
    const ScopedValue starting(m_iStepInto, StepRequest::Starting);
    const bool started = imp_->RunMacroCommand(servesEvents ? KV_LOADEVENT : KV_LOADSTART, name, {}, MacroCaller::Host);
    if (!started || m_fPaused) return TargetStart::Failed;
    return m_iStepInto == StepRequest::Requested ? TargetStart::StepInto : TargetStart::Ready;
}

void KV_Code::StepAndPause(int depth)
{
    if (imp_->CodeImpCommand(RunCommand::Run, depth) == RunStatus::Running) imp_->CodeImpCommand(RunCommand::Stop);
}

void KV_Code::RunTarget(std::wstring_view name)
{
    if (imp_->macrocommandtry(KV_MACROSTATUS, name) != MacroResult::NotFound) return;
    const TargetStart start = StartTarget(name, false);
    if (start == TargetStart::Failed || ServesEvents(name)) return;
    if (start == TargetStart::StepInto) return StepAndPause(kRunOneStatement);
    imp_->CodeImpCommand(RunCommand::Run, kRunToEnd);
}

void KV_Code::EndTarget(std::wstring_view name)
{
    if (imp_->CodeImpCommand(RunCommand::End) == RunStatus::Idle && name.starts_with(L"**"))
        imp_->macrocommandtry(KV_REMOVE, name);
}

void KV_Code::RequestPause()
{
    if (m_iStepInto == StepRequest::Starting) m_iStepInto = StepRequest::Requested;
    const bool designing = m_fDesignMode && !imp_->HasEventModeModules();
    if (designing || imp_->Status() != RunStatus::Idle) {
        imp_->CodeImpCommand(RunCommand::Stop);
        return;
    }
    imp_->CodeImpCommand(RunCommand::Run, kRunOneStatement);
    FilterNotification(Notification::Break);
}

bool KV_Code::IsPausedOrStarting() const
{
    return m_iStepInto == StepRequest::Requested || imp_->Status() == RunStatus::Paused;
}

STDMETHODIMP KV_Code::get_Paused(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_Paused", result, [&] { return IsPausedOrStarting(); });
}

STDMETHODIMP KV_Code::put_Paused(VARIANT_BOOL value)
{
    return EnterMethod(*this, L"KV_Code::put_Paused", [&] {
        if (value) return RequestPause();
        if (imp_->CodeImpCommand(RunCommand::Resume) == RunStatus::Running)
            imp_->CodeImpCommand(RunCommand::Run, kRunToEnd);
    });
}

STDMETHODIMP KV_Code::get_Running(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_Running", result,
                        [&] { return imp_->Status() != RunStatus::Idle || imp_->HasEventModeModules(); });
}

STDMETHODIMP KV_Code::put_Running(VARIANT_BOOL value)
{
    return EnterMethod(*this, L"KV_Code::put_Running", [&] {
        const NameSelection target(*imp_, imp_->HostGetTarget());
        value ? RunTarget(target.MacroName()) : EndTarget(target.MacroName());
    });
}

// Design mode and event mode

void KV_Code::ChangeDesignMode(bool on)
{
    if (m_fDesignModeBusy || m_fDesignMode == on) return;
    const ScopedValue asking(m_fDesignModeBusy, true);
    if (!imp_->HostDesignModeChanging(on)) return;
    m_fDesignMode = on;
    imp_->Notify(Notification::DesignModeChanged);
}

void KV_Code::ChangeDesignModeVisible(bool on)
{
    if (m_fDesignModeVisible == on) return;
    on ? ChangeEventMode(false) : ChangeDesignMode(true);
    if (on ? m_fEventMode : !m_fDesignMode) return;
    m_fDesignModeVisible = on;
    imp_->Notify(Notification::EventModeChanged);
}

void KV_Code::ChangeEventMode(bool on)
{
    if (m_fEventMode == on) return;
    if (on) ChangeDesignModeVisible(false);
    if (m_fDesignModeVisible || !imp_->UnloadEventModeModules()) return;
    m_fEventMode = on;
    imp_->Notify(Notification::EventModeChanged);
}

STDMETHODIMP KV_Code::get_DesignMode(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_DesignMode", result, [&] { return m_fDesignMode; });
}

STDMETHODIMP KV_Code::put_DesignMode(VARIANT_BOOL value)
{
    return EnterMethod(*this, L"KV_Code::put_DesignMode", [&] {
        const bool on = value != VARIANT_FALSE;
        ChangeDesignMode(on);
        // Hosts tell a refusal by this, backwards as it looks.
        return m_fDesignMode == on ? S_FALSE : S_OK;
    });
}

STDMETHODIMP KV_Code::get_DesignModeVisible(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_DesignModeVisible", result, [&] { return m_fDesignModeVisible; });
}

STDMETHODIMP KV_Code::put_DesignModeVisible(VARIANT_BOOL value)
{
    return EnterMethod(*this, L"KV_Code::put_DesignModeVisible", [&] { ChangeDesignModeVisible(value); });
}

STDMETHODIMP KV_Code::get_EventMode(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_EventMode", result, [&] { return m_fEventMode; });
}

STDMETHODIMP KV_Code::put_EventMode(VARIANT_BOOL value)
{
    return EnterMethod(*this, L"KV_Code::put_EventMode", [&] { ChangeEventMode(value); });
}

STDMETHODIMP KV_Code::get_EventModeLoaded(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_EventModeLoaded", result, [&] { return imp_->HasEventModeModules(); });
}

} // namespace kvb
