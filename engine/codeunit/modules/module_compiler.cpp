// The phases of a module's compile.
#include "engine/codeunit/modules/module_compiler.h"

#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/compiler/text_node.h"
#include "engine/core/errors.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/module/module_header.h"
#include "engine/declarations/module/module_statements.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/extension_scope.h"

namespace kvb {

namespace {

/// Keeps the binders of a module's extensions at hand for a scope.
class [[nodiscard]] TypeCompHold : Pinned {
public:
    explicit TypeCompHold(KV_Macro& macro) : macro_(macro) { Hold(true); }
    ~TypeCompHold() { Hold(false); }

private:
    void Hold(bool hold)
    {
        macro_.Site().Extensions().HoldTypeComps(hold);
        macro_.Project().Extensions().HoldTypeComps(hold);
    }

    KV_Macro& macro_;
};

/// Errors that are found after a pass has ended are shown at the line that they are about.
void MoveToLine(KV_Parse& parser, int line)
{
    parser.Rewind();
    parser.SkipToLine(line);
}

KV_UserBlock* CheckSpecialSub(KV_Parse& parser, KV_UserBlock* sub, bool expectedPublic)
{
    if (!sub) return nullptr;
    const bool fits = sub->Kind() == ProcKind::Sub && sub->IsPublic() == expectedPublic;
    if (fits && sub->GetArgCount() == 0) return sub;
    MoveToLine(parser, sub->GetFirstLine());
    RaiseErrorEx(fits             ? Error::UnexpectedParameters
                 : expectedPublic ? Error::ExpectingPublicSub
                                  : Error::ExpectingPrivateSub,
                 sub->GetName());
    return nullptr;
}

void FindSpecialSubs(Parsing& parsing)
{
    KV_Parse& parser = parsing.Parser();
    if (parsing.HasInstanceKind()) {
        const auto find = [&](const wchar_t* suffix) {
            return CheckSpecialSub(
                parser, parsing.procedures.FindByName(Concat(parsing.versionBlock->GetName(), suffix)), false);
        };
        parsing.initializeBlock = find(L"_Initialize");
        parsing.terminateBlock = find(L"_Terminate");
        return;
    }
    KV_UserBlock* main = parsing.procedures.FindByName(L"Main");
    const bool started = parsing.Macro().Kind() == MacroKind::AutoUnload;
    if (started && !main) return RaiseError(Error::MainNotDefined);
    // In a module that is loaded, only a private Main is special: it is the initialiser.
    if (main && (started || !main->IsPublic())) parsing.initializeBlock = CheckSpecialSub(parser, main, started);
}

/// Null when no variable has an initialiser.
KV_UserBlock* AssembleInitBlock(Parsing& parsing)
{
    if (parsing.dimBlocks.empty()) return nullptr;
    std::vector<int> lines;
    std::vector<KV_Stmt*> statements;
    for (const KV_Block* block : parsing.dimBlocks) {
        lines.push_back(block->GetFirstLine());
        statements.push_back(block->GetStatement(0));
    }
    auto* init = MakeNode<KV_NonameSubUserBlock>(parsing, parsing, KV_Text::Create(parsing.Pool(), L"_Init_"), lines);
    AssembleProcBody(parsing.Parser(), *init, statements);
    return init;
}

KV_MacroImp* MakeMacroImp(Parsing& parsing, KV_UserBlock* initBlock)
{
    auto* imp = MakeNode<KV_MacroImp>(parsing);
    imp->initBlock = initBlock;
    imp->initializeBlock = parsing.initializeBlock;
    imp->terminateBlock = parsing.terminateBlock;
    imp->blocks = ChildListCreate<KV_Block>(parsing, parsing.blocks);
    imp->members = ChildListCreate<KV_>(parsing, parsing.declarations);
    imp->events = ChildListCreate<KV_Block>(parsing, parsing.events);
    imp->procedures = ChildListCreate<KV_UserBlock>(parsing, parsing.procedures);
    imp->types = ChildListCreate<KV_Type>(parsing, parsing.definedTypes);
    imp->variables = ChildListCreate<KV_Var>(parsing, parsing.variables);
    imp->defaultProperty = parsing.DefaultProperty();
    imp->allocSize = LayoutVars(imp->variables, 0);
    return imp;
}

ParsedModule CompileRootModule(KV_CodeImp& code, std::wstring_view name, bool eventCode, MacroKind kind)
{
    // A module that has failed is destroyed after the compiler, when errors are no longer its own.
    ComPtr<KV_Macro> macro;
    ModuleCompiler compiler(code);
    macro = compiler.LoadMacro(name, eventCode, kind);
    if (macro) {
        compiler.ParsePhase1(*macro, *macro);
        compiler.ParsePhase2(*macro);
    }
    if (!compiler.IsOkay()) return {compiler.Result(), nullptr};
    macro->AddUsesRefs(*macro);
    return {LoadResult::Okay, macro.Detach()};
}

/// False when a module that is to be loaded fails to initialise; it is gone then.
bool CommissionModule(KV_Macro& macro)
{
    KV_CodeImp& code = ImpOf(macro.Code());
    const ComPtr<KV_Macro> creator = macro.Kind() == MacroKind::Loaded ? Adopt(&macro) : nullptr;
    if (creator && !macro.MakeLoaded()) return false;
    if (macro.Kind() != MacroKind::AutoUnload) macro.NotifyBegin();
    if (code.IsSyntaxCheck()) return true;
    const auto prepareDebugging = [&](KV_Macro& module) {
        module.Site().ApplyBreakpoints();
        code.ApplyStepTo(module);
    };
    prepareDebugging(macro);
    for (KV_Macro* owned : macro.OwnedMacros()) prepareDebugging(*owned);
    return !creator || macro.IsLoaded();
}

} // namespace

const wchar_t* LoadResultText(LoadResult result)
{
    switch (result) {
    case LoadResult::Okay: return L"Okay";
    case LoadResult::SyntaxErrors: return L"SyntaxErrors";
    case LoadResult::NotFound: return L"NotFound";
    default: return L"AllocFailed";
    }
}

ParsedModule ParseModule(CodeUnit& code, std::wstring_view name, bool eventCode, MacroKind kind)
{
    TraceScope trace(code, L"Parse", nullptr, name);
    trace.Note(L"DefaultLanguage=", DialectName(code.GetFeatures().defaultlanguage_));
    ParsedModule parsed{LoadResult::AllocFailed, nullptr};
    try {
        parsed = CompileRootModule(ImpOf(code), name, eventCode, kind);
    } catch (const std::bad_alloc&) {
        // What had been compiled is freed by now, and the result says the rest.
    }
    if (parsed.macro && !CommissionModule(*parsed.macro)) parsed = {LoadResult::SyntaxErrors, nullptr};
    trace.ToResults();
    trace.Note(L"Result=", LoadResultText(parsed.result));
    return parsed;
}

ModuleCompiler::ModuleCompiler(KV_CodeImp& code) : code_(code), parser_(code.Parser())
{
    code.CurrentError().Clear();
    code.ClearPending(Pending::RunError);
    code.OpenErrorOutput();
}

ModuleCompiler::~ModuleCompiler()
{
    // A compile that ran out of memory has left the lists of a procedure behind.
    parser_.Body() = {};
    parser_.ReleaseHeldTypes();
    code_.CloseErrorOutput();
}

LoadResult ModuleCompiler::Result() const
{
    return result_ == LoadResult::Okay && parser_.ErrorCount() > 0 ? LoadResult::SyntaxErrors : result_;
}

bool ModuleCompiler::MayGoOn() const { return result_ == LoadResult::Okay && !parser_.ErrorLimitReached(); }

void ModuleCompiler::NoteResult(TraceScope& trace) const
{
    trace.ToResults();
    trace.Note(L"Result=", LoadResultText(Result()));
}

ComPtr<KV_Macro> ModuleCompiler::LoadMacro(std::wstring_view name, bool eventCode, MacroKind kind)
{
    const auto fail = [this](LoadResult result) {
        result_ = result;
        return nullptr;
    };
    if (RaiseIfOutOfMemory() || !code_.Types().HasRoom()) return fail(LoadResult::AllocFailed);
    KV_Project* project = code_.SelectedProject();
    if (!project) return fail(LoadResult::SyntaxErrors);
    const OwnedWString qualifiedName = Concat(project->GetNamePrefix(), name);
    const std::optional<OwnedWString> text = code_.ReadMacroText(qualifiedName);
    if (!text) return fail(LoadResult::NotFound);
    auto macro = Adopt(new KV_Macro(*project, name, *text, kind, eventCode));
    if (code_.IsWrappedRunThis(qualifiedName)) macro->settings.firstLine = 0;
    return macro;
}

void ModuleCompiler::ParsePhase1(KV_Macro& macro, KV_Macro& root)
{
    const TypeCompHold hold(macro);
    ParseDeclarations1(macro);
    LoadUses(macro, root);
    ParseDeclarations2(macro);
}

void ModuleCompiler::ParseDeclarations1(KV_Macro& macro)
{
    TraceScope trace(code_, L"ParseDeclarations1", &macro.Site());
    Parsing& parsing = *macro.GetParsing();
    // A name that is missing now may yet be declared.
    parsing.RememberMisses(false);
    macro.RememberMisses(false);
    macro.Project().RememberMisses(false);

    const ParsePass pass(parsing);
    parsing.versionBlock = ParseModuleHeader(parser_);
    if (parsing.versionBlock) parsing.blocks.push_back(parsing.versionBlock);
    parsing.atLine = parser_.LineNumber();
    ScanModuleSettings(parser_);
    NoteResult(trace);
}

void ModuleCompiler::ParseDeclarations2(KV_Macro& macro)
{
    if (!MayGoOn()) return;
    TraceScope trace(code_, L"ParseDeclarations2", &macro.Site());
    Parsing& parsing = *macro.GetParsing();
    const ParsePass pass(parsing);
    parser_.SkipToLine(parsing.atLine);
    while (MayGoOn() && !parser_.IsAtEndOfText())
        if (KV_Block* block = ParseDeclaration(parser_)) parsing.blocks.push_back(block);
    if (MayGoOn()) FindSpecialSubs(parsing);
    NoteResult(trace);
}

void ModuleCompiler::ParsePhase2(KV_Macro& macro)
{
    if (!macro.GetParsing() || !MayGoOn()) return;
    ParseDefinitions(macro);
    if (!MayGoOn()) return;
    macro.parsing_.reset();
    for (int i = 0; i < macro.OwnedMacros().Count(); ++i) ParsePhase2(*macro.OwnedMacros()[i]);
}

void ModuleCompiler::ParseDefinitions(KV_Macro& macro)
{
    const TypeCompHold hold(macro);
    TraceScope trace(code_, L"ParseDefinitions", &macro.Site());
    Parsing& parsing = *macro.GetParsing();
    parsing.RememberMisses(true);
    macro.RememberMisses(true);
    macro.Project().RememberMisses(true);
    for (KV_Var* variable : parsing.variables) variable->InitializeEvents(code_);

    const ParsePass pass(parsing);
    for (KV_UserBlock* procedure : parsing.procedures) {
        if (!MayGoOn()) break;
        trace.Event(TraceVerb::None, procedure->GetName());
        CompileProcBody(parser_, *procedure);
    }
    if (MayGoOn() && !RaiseIfOutOfMemory()) macro.imp_ = MakeMacroImp(parsing, AssembleInitBlock(parsing));
    NoteResult(trace);
}

} // namespace kvb
