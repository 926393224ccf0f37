/*
 * Turns the parser's current word into the extension, type, library member or constant that it
 * means. ResolveIdentifier drives the parser: it tries a library qualifier first, then the plain
 * lookup, and finally a member after the dot of an extension object or enumeration. LookupName
 * only searches and moves no token. Both need a selected project and find nothing without one.
 */
#include "engine/interop/extensions/name_resolution.h"

#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_ext.h"
#include "engine/interop/extensions/def_lib.h"
#include "engine/interop/extensions/extension_scope.h"

namespace kvb {

namespace {

NameMatch LookupInProjects(CodeUnit& code, KV_Project& selected, WideText name)
{
    const NameMatch match = selected.Extensions().LookupName(name);
    // A miss in the default project is final when that is the selected one, so it isn't searched
    // twice.
    return match || selected.IsDefault() ? match : code.DefaultProject().Extensions().LookupName(name);
}

KV_DefLib* LookupLibrary(CodeUnit& code, KV_Macrosite* site, WideText name)
{
    // The nearest scope wins: site, selected project, default project. ResolveIdentifier has
    // already made sure that a project is selected.
    for (ExtensionScope* scope : {site ? &site->Extensions() : nullptr, &code.SelectedProject()->Extensions(),
                                  &code.DefaultProject().Extensions()}) {
        if (KV_DefLib* library = scope ? scope->FindLibrary(name) : nullptr) return library;
    }
    return nullptr;
}

/// Consumes the word after a dot, which has been consumed, and answers what `find` makes of it.
template <class Find>
ResolvedIdentifier TakeMemberName(KV_Parse& parser, Find find)
{
    // The text is copied before NextToken moves the parser on to another token.
    ResolvedIdentifier resolved{{}, parser.TokenText()};
    if (IsWordToken(parser.CurrentToken())) static_cast<NameMatch&>(resolved) = find(resolved.name);
    if (!resolved) return Failure<ResolvedIdentifier>(Error::MemberNotFound);
    parser.NextToken();
    return resolved;
}

ResolvedIdentifier ResolveWithinExtension(KV_Parse& parser, KV_DefExt& extension, ResolvedIdentifier resolved)
{
    if (!extension.IsObject()) {
        // The name starts with that of the extension, which is cut off by length: with an
        // extension "Dlg", "DlgText" loses 3 characters and leaves "Text".
        resolved.name.erase(0, extension.GetName().size());
        return resolved;
    }
    if (parser.IsAdjacentDot())
        return TakeMemberName(parser, [&](WideText name) { return extension.LookupMember(name); });
    resolved.name.clear();
    return resolved;
}

} // namespace

NameMatch LookupName(CodeUnit& code, KV_Macrosite* site, WideText name)
{
    KV_Project* project = code.SelectedProject();
    if (!project) return {};

    // This feature decides whether a project's name hides the site's or the other way round. The
    // constants of the language come last in both cases, so any other meaning hides them.
    const bool globalsFirst = code.GetFeatures().ResolveGlobalsFirst();
    NameMatch match = globalsFirst ? LookupInProjects(code, *project, name) : NameMatch{};
    if (!match && site) match = site->Extensions().LookupName(name);
    if (!match && !globalsFirst) match = LookupInProjects(code, *project, name);
    if (!match && code.EngineConstants()) match.item = code.EngineConstants()->FindConstant(name);
    return match;
}

bool IsProjectGlobalName(CodeUnit& code, WideText name)
{
    KV_Project* project = code.SelectedProject();
    return project && project->ResolveName(name, code.LookupKeyword(name));
}

ResolvedIdentifier ResolveIdentifier(KV_Parse& parser, KV_Macrosite* site)
{
    CodeUnit& code = parser.Code();
    if (!IsWordToken(parser.CurrentToken()) || !code.SelectedProject()) return {};

    ResolvedIdentifier resolved{{}, parser.TokenText()};
    // Only a dot directly after the word makes it a library's name, and then the library goes
    // before anything else of that name.
    if (KV_DefLib* library = parser.FollowingChar() == L'.' ? LookupLibrary(code, site, resolved.name) : nullptr) {
        parser.NextToken();
        parser.Expect(Token::Dot);
        resolved = TakeMemberName(parser, [&](WideText name) { return library->LookupName(name); });
    } else {
        static_cast<NameMatch&>(resolved) = LookupName(code, site, resolved.name);
        if (resolved) parser.NextToken();
    }
    if (!resolved) return {};

    if (resolved.item->GetSymbolKind() == SymbolKind::Extension)
        return ResolveWithinExtension(parser, static_cast<KV_DefExt&>(*resolved.item), resolved);
    if (resolved.item->GetSymbolKind() == SymbolKind::ExternalType) {
        auto& type = static_cast<KV_Type&>(*resolved.item);
        // Without an adjacent dot the enumeration itself is the result. After one, an unknown
        // constant gives a null item, which TakeMemberName turns into MemberNotFound.
        if (type.IsEnumType() && parser.IsAdjacentDot())
            return TakeMemberName(parser, [&](WideText name) { return NameMatch{type.FindMemberConst(name)}; });
    }
    return resolved;
}

} // namespace kvb
