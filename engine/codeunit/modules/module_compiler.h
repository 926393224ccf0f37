// Turning the text of a module, and of those that it uses, into code.
#pragma once

#include "engine/codeunit/modules/macro.h"
#include "engine/core/error_numbers.h"

namespace kvb {

class KV_CodeImp;
class KV_Parse;
class TraceScope;

/// One load. A module is compiled in two phases, so that the modules of a load may name each other's procedures:
/// first the declarations of all, then the bodies. Once something has failed, further steps do nothing.
class ModuleCompiler : Pinned {
public:
    /// Errors are syntax errors for as long as the compiler lives.
    explicit ModuleCompiler(KV_CodeImp& code);
    ~ModuleCompiler();

    LoadResult Result() const;
    bool IsOkay() const { return Result() == LoadResult::Okay; }

    /// Creates a module of the selected project from its text; null when there is none.
    ComPtr<KV_Macro> LoadMacro(std::wstring_view name, bool eventCode, MacroKind kind);

    /// Both passes, and between them the first phase of the modules that it uses, which `root` then owns.
    void ParsePhase1(KV_Macro& macro, KV_Macro& root);
    /// The header and the settings.
    void ParseDeclarations1(KV_Macro& macro);
    void LoadUses(KV_Macro& macro, KV_Macro& root);
    void ParseDeclarations2(KV_Macro& macro);
    /// The bodies, also of the modules that it owns.
    void ParsePhase2(KV_Macro& macro);

private:
    void ScanDirectives(KV_Macro& macro, KV_Macro& root, std::wstring_view marker, std::wstring_view keyword);
    /// Answers what is wrong with the directive, if anything.
    std::optional<Error> LoadUsedModule(KV_Macro& macro, KV_Macro& root, std::wstring_view name);
    void DirectiveError(KV_Macro& macro, size_t lineStart, Error error);
    void ParseDefinitions(KV_Macro& macro);
    /// Whether a pass goes on. Errors below the limit do not stop it, so that the host learns of several.
    bool MayGoOn() const;
    void NoteResult(TraceScope& trace) const;

    KV_CodeImp& code_;
    KV_Parse& parser_;
    LoadResult result_ = LoadResult::Okay;
};

const wchar_t* LoadResultText(LoadResult result);

} // namespace kvb
