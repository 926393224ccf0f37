// Built-ins that tell about the running module, and that run, check and load others.
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parsing.h"
#include "engine/core/errors.h"
#include "engine/interop/host_objects/host_objects.h"
#include "engine/interop/module_objects/module_object.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/calls/running_code.h"

namespace kvb {
namespace {

// Answers how the running module was started and where it lives, and runs, checks or loads other
// modules. OnNamedModule and OnModuleText turn the first argument into a module name, and the
// ModuleAction given as their template argument does the work with that name. So RunModule,
// CheckModule and LoadModule each serve a built-in that takes a name and one that takes a text.
void Command(BuiltinCall& call)
{
    const KV_Macro* macro = RunningMacro(call.code);
    call.result->SetText(macro ? macro->StartArgument() : WideText());
}

/// Modules that were made from a text have names between asterisks.
bool HasFile(const KV_Macro& macro)
{
    // `*x*` has no file; an asterisk at one end only still counts as a file.
    return macro.GetName().FirstChar() != L'*' || macro.GetName().LastChar() != L'*';
}

const KV_Macro* NearestModuleWithFile(CodeUnit& code)
{
    // During a parse the module being compiled is the only candidate and the frames are not looked
    // at. MacroDir is foldable, so it can be computed before its module has a frame.
    if (const Parsing* compiling = code.Parser().GetParsing())
        return HasFile(compiling->Macro()) ? &compiling->Macro() : nullptr;
    // Goes from the innermost frame outwards, so code made from a text gets the directory of its
    // nearest caller that has a file.
    for (const KV_UserBlockHelp* frame = code.CurrentFrame(); frame; frame = frame->Previous())
        if (HasFile(frame->Procedure().Macro())) return &frame->Procedure().Macro();
    return nullptr;
}

void MacroDir(BuiltinCall& call)
{
    // Only the host knows where modules are: it is asked for the path of a neighbour.
    const KV_Macro* macro = NearestModuleWithFile(call.code);
    // `x` only stands in for a file name and is cut off below. Without a module the path stays
    // empty, no separator is found and the error is raised.
    const OwnedWString neighbour =
        macro ? call.code.Host().MapMacroName(L"x", macro->GetQualifiedName()) : OwnedWString();
    const size_t separator = neighbour.rfind(L'\\');
    if (separator == neighbour.npos) return RaiseError(Error::DirectoryNotFound);
    // The root of a drive keeps its backslash: `C:\x` has its separator at 2 and gives `C:\`,
    // while `C:\a\x` has it at 4 and gives `C:\a`.
    const bool isRoot = separator == 2 && neighbour[1] == L':';
    call.result->SetText(std::wstring_view(neighbour).substr(0, isRoot ? separator + 1 : separator));
}

using ModuleAction = void (*)(BuiltinCall& call, const OwnedWString& moduleName);

/// The first argument names a module, relative to the current directory.
template <ModuleAction action>
void OnNamedModule(BuiltinCall& call)
{
    wchar_t directory[4096];
    const DWORD length = GetCurrentDirectoryW(std::size(directory), directory);
    // Zero means failure. When the buffer is too small, Windows answers the size it needs, so a
    // length that reaches the buffer's size means there is no path in it.
    if (length == 0 || length >= std::size(directory)) return RaiseError(Error::DriveNotFound);
    // Only a root already ends in a backslash: `C:\` becomes `C:\*.bas`, and `C:\a` becomes
    // `C:\a\*.bas`.
    const OwnedWString base = Concat(directory, directory[length - 1] == L'\\' ? L"*.bas" : L"\\*.bas");

    ProjectSelection selection(call.code.SelectedProject());
    action(call, selection.SelectForMacro(call.code, call.Text(0), base));
}

/// The first argument is the text of a hidden module.
template <ModuleAction action>
void OnModuleText(BuiltinCall& call)
{
    const OwnedWString text = call.Text(0);
    // An empty text is no error: no action runs and the result stays as it was.
    if (text.empty()) return;
    // The action receives only a name, so the host must hold the text before the action starts.
    call.code.Host().SetRunThisCode(text);
    action(call, call.code.Host().GetRunThisModuleName());
}

bool GiveCommand(CodeUnit& code, MacroCommand command, std::wstring_view name, std::wstring_view argument = {})
{
    return code.RunMacroCommand(command, name, argument, MacroCaller::Macro);
}

void RunModule(BuiltinCall& call, const OwnedWString& name)
{
    // MacroRunThis has no second position in its pattern, so its module gets an empty argument.
    GiveCommand(call.code, MacroCommand::KV_LOADSTART, name, call.Text(1));
}

void CheckModule(BuiltinCall& call, const OwnedWString& name)
{
    // Clears what an earlier error left, so that the report read below belongs to this check.
    call.code.ResetErrorReport();
    const MacroResult result = call.code.macrocommandtry(MacroCommand::KV_SYNTAXCHECKINSTR, name);
    // Syntax errors are an answer, not a failure: they come back as an object. Other failures are
    // raised with the module's name, and a module without faults leaves the result unset.
    if (result != MacroResult::SyntaxErrors) {
        if (const Error failure = ErrorOfMacroResult(result); failure != Error::None) RaiseErrorEx(failure, name);
        return;
    }

    const Errorreport& report = call.code.ErrorReport();
    Errorstate fault;
    fault.code = report.errornumber;
    fault.text = Concat(report.errordesc, L"\r\n[", report.errorfile, L'#', std::to_wstring(report.errorlinenum), L"] ",
                        report.errorline);
    fault.helpfile = report.errorhelpfile;
    fault.context = report.errorhelpcontext;
    call.code.ResetErrorReport();
    call.result->SetDispatch(CreateErrObject(call.code, &fault).Get());
}

void LoadModule(BuiltinCall& call, const OwnedWString& name)
{
    if (!GiveCommand(call.code, MacroCommand::KV_LOADINSTANCE, name)) return;
    // The load has left a reference, which the module's object replaces.
    const auto macro = Adopt(call.code.FindProjectMacro(name));
    // As after a failed load, the result is left unset.
    if (!macro) return;
    KV_Macroobject& instance = *macro->DefaultInstance();
    call.result->SetDispatch((call.Flag(1) ? CreateModuleObject(instance) : GetDefaultInstanceObject(instance)).Get());
}

} // namespace

BuiltinFamily MacroBuiltins()
{
    // Static, because the returned family is a span that refers to this array and does not own it.
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::Command, kNoArgumentList, KV_STR, Command),
        Builtin(Token::MacroCheck, "$", KV_OBJECT, OnNamedModule<CheckModule>),
        Builtin(Token::MacroCheckThis, "$", KV_OBJECT, OnModuleText<CheckModule>),
        Builtin(Token::MacroDir, kNoArgumentList, KV_STR, MacroDir).Foldable(),
        Builtin(Token::MacroRun, "$[$", kNoResult, OnNamedModule<RunModule>),
        Builtin(Token::MacroRunThis, "$", kNoResult, OnModuleText<RunModule>),
        Builtin(Token::ModuleLoad, "$[~", KV_OBJECT, OnNamedModule<LoadModule>),
        Builtin(Token::ModuleLoadThis, "$[~", KV_OBJECT, OnModuleText<LoadModule>),
    };
    return kFamily;
}

} // namespace kvb
