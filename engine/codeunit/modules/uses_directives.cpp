// The '#Uses and '$Include: directives. They are found in the plain text, before the declarations are read.
#include "base/native_stack.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/module_compiler.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/core/errors.h"

#include <algorithm>

namespace kvb {

namespace {

/// Each module of a chain is compiled within the one that names it.
constexpr size_t kStackForOneModule = 128 * 1024;

std::wstring_view SkipAnyOf(std::wstring_view text, std::wstring_view characters)
{
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

bool SkipPrefix(std::wstring_view& text, std::wstring_view prefix)
{
    if (!StartsWithNoCase(text, prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

/// `rest` follows the name of the module.
bool AppliesToThisPlatform(std::wstring_view rest)
{
    rest = SkipAnyOf(rest, L" ");
    if (!SkipPrefix(rest, L"Only:")) return true;
    return SkipPrefix(rest, L"Win32") && (rest.empty() || std::wstring_view(L" \t\n").find(rest[0]) != rest.npos);
}

/// The module that a line names: nothing when it has no such directive or one for another platform, and an empty
/// name when the directive is malformed.
std::optional<std::wstring_view> ReadDirective(std::wstring_view line, std::wstring_view marker,
                                               std::wstring_view keyword)
{
    line = SkipAnyOf(line, L" \t\n");
    if (!SkipPrefix(line, marker)) return std::nullopt;
    line = SkipAnyOf(line, L" \t");
    if (!SkipPrefix(line, keyword)) return std::nullopt;
    line = SkipAnyOf(line, L" \t");
    if (!SkipPrefix(line, L"\"")) return L"";

    line = SkipAnyOf(line, L" ");
    const size_t end = line.find_first_of(L"\"\n");
    if (end != line.npos && line[end] == L'"' && !AppliesToThisPlatform(line.substr(end + 1))) return std::nullopt;
    const std::wstring_view name = line.substr(0, end);
    return name.substr(0, name.find_last_not_of(L' ') + 1);
}

/// A line ends, as the tokenizer ends it, at a carriage return, at a line feed, or at both.
std::wstring_view LineAt(std::wstring_view text, size_t start)
{
    return text.substr(start, text.find_first_of(L"\r\n", start) - start);
}

/// Where the line after the one at `start` begins.
size_t NextLineStart(std::wstring_view text, size_t start)
{
    size_t next = start + LineAt(text, start).size();
    if (next < text.size() && text[next] == L'\r') ++next;
    if (next < text.size() && text[next] == L'\n') ++next;
    return next;
}

} // namespace

void ModuleCompiler::LoadUses(KV_Macro& macro, KV_Macro& root)
{
    if (!MayGoOn()) return;
    const TraceScope trace(code_, L"LoadUses", &macro.Site());
    ScanDirectives(macro, root, L"'#", L"Uses");
    ScanDirectives(macro, root, L"'$", L"Include:");
}

void ModuleCompiler::ScanDirectives(KV_Macro& macro, KV_Macro& root, std::wstring_view marker,
                                    std::wstring_view keyword)
{
    const std::wstring_view text = macro.GetParsing()->SourceText();
    for (size_t start = 0; start < text.size() && MayGoOn();) {
        const std::wstring_view line = LineAt(text, start);
        if (const auto name = ReadDirective(line, marker, keyword)) {
            const std::optional<Error> error = name->empty()                  ? Error::InvalidUsesComment
                                               : !macro.Project().IsDefault() ? Error::FeatureDisabled
                                                                              : LoadUsedModule(macro, root, *name);
            if (error) return DirectiveError(macro, start, *error);
        }
        start = NextLineStart(text, start);
    }
}

std::optional<Error> ModuleCompiler::LoadUsedModule(KV_Macro& macro, KV_Macro& root, std::wstring_view writtenName)
{
    const OwnedWString name = code_.MapMacroName(writtenName, macro.GetName());
    CurrentTrace(code_).Note(L"Uses=", name);
    // A module is listed before its own directives are read, so a cycle ends here.
    ComPtr<KV_Macro> used(code_.FindProjectMacro(name));
    if (used && !used->IsUsable()) return Error::InvalidUsesDependency;
    if (!used) {
        if (NativeStackLeft() < kStackForOneModule) return Error::InvalidUsesDependency;
        used = LoadMacro(name, false, MacroKind::Used);
        if (!used) return result_ == LoadResult::NotFound ? Error::MacroDoesNotExist : Error::OutOfMemory;
        ParsePhase1(*used, root);
    }
    macro.AddUses(*used);
    root.AddOwned(*used);
    return std::nullopt;
}

void ModuleCompiler::DirectiveError(KV_Macro& macro, size_t lineStart, Error error)
{
    const std::wstring_view text = macro.GetParsing()->SourceText();
    int line = 1;
    for (size_t start = 0; start < lineStart; start = NextLineStart(text, start)) ++line;
    code_.RecordSyntaxError(error, LoadErrorText(error), macro.GetQualifiedName(), LineAt(text, lineStart), line, 0);
    // The host has been told where the error is, so it must not hear that the module itself is missing.
    if (result_ != LoadResult::AllocFailed) result_ = LoadResult::SyntaxErrors;
}

} // namespace kvb
