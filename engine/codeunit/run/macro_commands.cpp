// Loading, starting, removing, renaming and checking modules.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/name_selection.h"
#include "engine/core/errors.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/references.h"

#include <new>

namespace kvb {

using enum MacroCommand;

namespace {

constexpr std::wstring_view kMacroCommandNames[] = {L"KV_LOAD",        L"KV_LOADEVENT",   L"KV_LOADINSTANCE",
                                                    L"KV_LOADSTART",   L"KV_REMOVE",      L"KV_RENAME",
                                                    L"KV_MACROSTATUS", L"KV_SYNTAXCHECK", L"KV_SYNTAXCHECKINSTR"};

MacroKind KindLoadedBy(MacroCommand command)
{
    if (command == KV_LOADSTART) return MacroKind::AutoUnload;
    return command == KV_LOADINSTANCE ? MacroKind::LoadedInstance : MacroKind::Loaded;
}

SyntaxCheck SyntaxCheckOf(MacroCommand command)
{
    if (command == KV_SYNTAXCHECKINSTR) return SyntaxCheck::Instructions;
    return command == KV_SYNTAXCHECK ? SyntaxCheck::On : SyntaxCheck::Off;
}

/// Hosts mark their own modules with "*" and new ones with "?", of which "?A" is a plain macro.
bool IsEventCodeName(std::wstring_view name, bool eventMode)
{
    if (name.starts_with(L'?')) return !name.starts_with(L"?A");
    return name.starts_with(L'*') && !name.ends_with(L'*') && (eventMode || name.starts_with(L"**"));
}

} // namespace

Error ErrorOfMacroResult(MacroResult result)
{
    switch (result) {
    case MacroResult::Running:
    case MacroResult::RunningAtTop: return Error::MacroAlreadyRunning;
    case MacroResult::Refused: return Error::AlreadyEvaluating;
    case MacroResult::OutOfMemory: return Error::MacroAllocFailed;
    case MacroResult::SyntaxErrors: return Error::MacroHasSyntaxErrors;
    case MacroResult::NotFound: return Error::MacroDoesNotExist;
    default: return Error::None;
    }
}

/// One command on one module of a project.
class MacroCommands {
public:
    MacroCommands(KV_CodeImp& code, KV_Project& project, MacroCommand command, std::wstring_view name,
                  std::wstring_view argument)
        : code_(code), project_(project), command_(command), name_(name), argument_(argument)
    {
    }

    MacroResult Dispatch()
    {
        if (command_ == KV_MACROSTATUS) code_.Notify(Notification::FlushHeld);
        if (NamesProject() && !IsLoad()) return CommandProject();

        KV_Macro* macro = project_.FindMacro(name_);
        if (command_ == KV_MACROSTATUS) return macro && !macro->GetParsing() ? StateOf(*macro) : MacroResult::NotFound;
        if (macro && macro->IsNotifyingBegin()) return MacroResult::NotFound;
        if (code_.IsErrorOutputOpen()) return MacroResult::Refused;

        if (command_ == KV_RENAME) return Rename(macro);
        if (command_ == KV_REMOVE) return macro ? Remove(*macro) : MacroResult::Removed;
        if (macro && macro->Kind() != MacroKind::AutoUnload && command_ < KV_LOADSTART) return Reuse(*macro);
        if (command_ == KV_LOADSTART && code_.exec_.IsLoopActive() && code_.pendingmacro_) return MacroResult::Refused;
        if (const MacroResult state = macro ? StateOf(*macro) : MacroResult::Done; state != MacroResult::Done)
            return state;
        if (code_.exec_.IsErrorHalted() || code_.IsInNestedCall()) return MacroResult::Refused;
        return NamesProject() ? LoadWholeProject() : LoadModule();
    }

private:
    bool NamesProject() const { return !project_.IsDefault() && name_.empty(); }
    bool IsLoad() const { return command_ <= KV_LOADSTART || command_ >= KV_SYNTAXCHECK; }

    MacroResult StateOf(const KV_Macro& macro) const
    {
        if (code_.exec_.IsBeginning() || code_.exec_.execactive > Activity::None) return MacroResult::Running;
        bool belowAnother = false;
        for (const KV_UserBlockHelp* frame = code_.CurrentFrame(); frame; frame = frame->Previous()) {
            if (&frame->Procedure().Macro() != &macro) {
                belowAnother = true;
            } else if (belowAnother) {
                return MacroResult::Running;
            }
        }
        const bool atTop = code_.CurrentFrame() && &code_.CurrentFrame()->Procedure().Macro() == &macro;
        return atTop ? MacroResult::RunningAtTop : MacroResult::Done;
    }

    /// The host can call straight into a used module, whose code would then lose what the root keeps for it.
    bool IsUsedModuleActive(const KV_Macro& root) const
    {
        for (const KV_UserBlockHelp* frame = code_.CurrentFrame(); frame; frame = frame->Previous()) {
            KV_Macro& active = frame->Procedure().Macro();
            if (active.Kind() == MacroKind::Used && root.OwnedMacros().Contains(&active)) return true;
        }
        return false;
    }

    MacroResult CommandProject()
    {
        if (command_ == KV_MACROSTATUS) return project_.loadCount > 0 ? MacroResult::Running : MacroResult::NotFound;
        if (command_ == KV_RENAME) {
            const std::wstring_view name = ProjectNameFromPrefix(argument_).name;
            const KV_Project* other = code_.FindProject(name);
            if (name.empty() || (other && other != &project_)) return MacroResult::NotFound;
            project_.Rename(name);
            return MacroResult::Done;
        }
        if (project_.loadCount == 0) return MacroResult::Removed;
        if (--project_.loadCount > 0) return MacroResult::Running;
        project_.EndLoad(project_.startMacro);
        return MacroResult::Removed;
    }

    MacroResult Reuse(KV_Macro& macro) const
    {
        if (command_ != KV_LOADINSTANCE) return macro.MakeLoaded() ? MacroResult::Started : MacroResult::Running;
        macro.AddRef();
        return MacroResult::Started;
    }

    MacroResult Remove(KV_Macro& macro) const
    {
        if (macro.Kind() == MacroKind::AutoUnload) {
            if (const MacroResult state = StateOf(macro); state != MacroResult::Done) return state;
        }
        if (IsUsedModuleActive(macro)) return MacroResult::Running;
        if (code_.pendingmacro_ == &macro) {
            code_.CancelPendingStart();
        } else if (StateOf(macro) == MacroResult::Done) {
            project_.TerminateInstances(&macro);
        } else {
            // It goes when its procedures have returned.
            macro.Unload();
        }
        return project_.FindMacro(name_) ? MacroResult::Running : MacroResult::Removed;
    }

    MacroResult Rename(KV_Macro* macro) const
    {
        KV_Macrosite* site = project_.FindMacrosite(name_);
        if (!macro && !site) return MacroResult::NotFound;
        const OwnedWString name = NameSelection(code_, argument_).MacroName();
        if (name.empty() || project_.FindMacro(name) || project_.FindMacrosite(name)) return MacroResult::NotFound;
        macro ? macro->Rename(name) : site->Rename(name);
        return MacroResult::Done;
    }

    MacroResult LoadModule()
    {
        const MacroResult removal = code_.macrocommandtry(KV_REMOVE, name_);
        if (removal != MacroResult::Removed && removal != MacroResult::NotFound) return removal;

        const bool eventCode = command_ == KV_LOADEVENT ||
                               (command_ == KV_LOADSTART && IsEventCodeName(name_, code_.Owner().IsEventMode()));
        KV_Macro* macro = nullptr;
        {
            const ScopedValue checking(code_.settings_.syntaxcheck_, SyntaxCheckOf(command_));
            const ParsedModule parsed = Parse(eventCode);
            switch (parsed.result) {
            case LoadResult::AllocFailed: return MacroResult::OutOfMemory;
            case LoadResult::NotFound: return MacroResult::NotFound;
            case LoadResult::SyntaxErrors: return MacroResult::SyntaxErrors;
            case LoadResult::Okay: macro = parsed.macro; break;
            }
            if (code_.IsSyntaxCheck()) project_.TerminateInstances(macro);
        }
        return command_ == KV_LOADSTART ? Start(*macro) : MacroResult::Done;
    }

    ParsedModule Parse(bool eventCode) const
    {
        const ScopedValue parsing(code_.parsedepth_, code_.parsedepth_ + 1);
        return ParseModule(code_, name_, eventCode, KindLoadedBy(command_));
    }

    MacroResult LoadWholeProject()
    {
        {
            const ScopedValue checking(code_.settings_.syntaxcheck_, SyntaxCheckOf(command_));
            if (!project_.Load(command_ == KV_LOADSTART)) return MacroResult::SyntaxErrors;
            if (code_.IsSyntaxCheck()) code_.macrocommandtry(KV_REMOVE, {});
        }
        if (command_ != KV_LOADSTART) return MacroResult::Done;
        return project_.startMacro ? Start(*project_.startMacro) : MacroResult::NotFound;
    }

    /// Takes over the reference that the load has left.
    MacroResult Start(KV_Macro& macro) const
    {
        if (code_.exec_.IsLoopActive()) {
            code_.pendingmacro_ = &macro;
            code_.pendingmacroarg_ = argument_;
            code_.SetPending(Pending::Command);
            return MacroResult::Started;
        }
        code_.CodeImpCommand(RunCommand::Resume);
        switch (macro.StartDefaultInstance(argument_)) {
        case StartResult::Refused: return MacroResult::Done;
        case StartResult::Failed: return MacroResult::OutOfMemory;
        default: return MacroResult::Started;
        }
    }

    KV_CodeImp& code_;
    KV_Project& project_;
    const MacroCommand command_;
    /// A copy, because the caller's may be that of a module which the command removes.
    const OwnedWString name_;
    const std::wstring_view argument_;
};

MacroResult KV_CodeImp::macrocommandtry(MacroCommand command, std::wstring_view name, std::wstring_view argument)
{
    const ComPtr<KV_Project> project(SelectedProject());
    if (!project) return MacroResult::NotFound;

    const std::wstring_view texts[] = {kMacroCommandNames[ToNumber(command)], name, argument};
    const CrashGuard guard(*this, L"KV_CodeImp::macrocommandtry", texts);
    try {
        return MacroCommands(*this, *project, command, name, argument).Dispatch();
    } catch (const std::bad_alloc&) {
        return MacroResult::OutOfMemory;
    }
}

bool KV_CodeImp::RunMacroCommand(MacroCommand command, std::wstring_view name, std::wstring_view argument,
                                 MacroCaller caller)
{
    ResetErrorReport();
    const Error error = ErrorOfMacroResult(macrocommandtry(command, name, argument));
    if (error == Error::None) return true;

    // The failure may be a shortage, so its report does without the name when it must.
    OwnedWString insert, description;
    try {
        insert = name;
        description = LoadErrorText(error) + insert;
    } catch (const std::bad_alloc&) {
        insert.clear();
    }
    if (caller != MacroCaller::Host) {
        RaiseErrorEx(error, insert);
        return false;
    }
    // Asked from inside a callback of a run, the host's request fails alone: the run goes on as if it had not been
    // made, and the host reads why from the error properties.
    if (exec_.IsLoopActive()) {
        if (!report_.HasError()) RecordRefusal(error, description, name);
        return false;
    }
    if (!report_.HasError()) {
        const bool wasOpen = std::exchange(erroroutputopen_, true);
        RecordSyntaxError(error, description, name, {}, 0, Errorreport::kNoOffset);
        if (!wasOpen) CloseErrorOutput();
    }
    Notify(Notification::Errors);
    return false;
}

} // namespace kvb
