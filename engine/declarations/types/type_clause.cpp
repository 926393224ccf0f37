// The grammar of types.
#include "engine/declarations/types/type_clause.h"

#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_lib.h"
#include "engine/interop/extensions/extension_scope.h"

namespace kvb {

namespace {

struct TypeWord {
    Token token;
    TypeMask classic;
    TypeMask net;
};

constexpr TypeWord kTypeWords[] = {
    {Token::Object, KV_OBJECT, KV_BOX},      {Token::Variant, KV_VARIANT, KV_VARIANT},
    {Token::Boolean, KV_BOOL, KV_BOOL},      {Token::Byte, KV_UINT8, KV_UINT8},
    {Token::SByte, KV_INT8, KV_INT8},        {Token::Short, KV_INT16, KV_INT16},
    {Token::UShort, KV_UINT16, KV_UINT16},   {Token::Integer, KV_INT16, KV_INT32},
    {Token::UInteger, KV_UINT16, KV_UINT32}, {Token::Long, KV_INT32, KV_INT64},
    {Token::ULong, KV_UINT32, KV_UINT64},    {Token::PortInt, KV_INT32, KV_INT32},
    {Token::Huge_, KV_INT64, KV_INT64},      {Token::UHuge_, KV_UINT64, KV_UINT64},
    {Token::Single, KV_SNG, KV_SNG},         {Token::Double, KV_DBL, KV_DBL},
    {Token::Currency, KV_CUR, KV_CUR},       {Token::Decimal, KV_DEC, KV_DEC},
    {Token::Date, KV_DAT, KV_DAT},           {Token::Char, KV_CHAR, KV_CHAR},
    {Token::String, KV_STR, KV_STR},
};

TypeMask UntypedMask(const KV_Parse& parser) { return parser.IsNet() ? KV_BOX : KV_VARIANT; }

/// After "String *".
TypeMask ParseFixedStringLength(KV_Parse& parser)
{
    const int16_t length = VariantToInt16(EvaluateConstant(parser));
    if (length >= 1) return TypeMask(TypeKind::FixedString, length);
    RaiseError(Error::BadFixedStringSize);
    return KV_CHAR;
}

TypeMask ParseBuiltinType(KV_Parse& parser)
{
    for (const TypeWord& word : kTypeWords) {
        if (!parser.At(word.token)) continue;
        const TypeMask mask = parser.IsNet() ? word.net : word.classic;
        if ((mask == KV_INT64 || mask == KV_UINT64) && !g_platform.int64Variants) RaiseError(Error::FeatureDisabled);
        parser.NextToken();
        if (mask == KV_STR && !parser.IsNet() && parser.IsToken(Token::Multiply)) return ParseFixedStringLength(parser);
        return mask;
    }
    return {};
}

KV_DefLib* FindReferencedLibrary(KV_Project& project, KV_Macrosite* site, std::wstring_view name)
{
    KV_DefLib* library = site ? site->Extensions().FindLibrary(name) : nullptr;
    return library ? library : project.Extensions().FindLibrary(name);
}

/// The types of the site's extensions come first, then those of modules, then those of the project's extensions.
KV_Type* FindUnqualifiedType(KV_Parse& parser, KV_Macrosite* site)
{
    const OwnedWString& name = parser.TokenText();
    KV_Type* type = site ? site->Extensions().FindDataType(name) : nullptr;
    KV_Project* project = parser.GetProject();
    if (!type && project) type = project->ResolveGlobal(name);
    if (!type && project && !project->IsDefault())
        type = parser.Code().DefaultProject().Extensions().FindDataType(name);
    return type;
}

/// Consumes a qualifier, if there is one, but not the name of the type.
KV_Type* FindNamedType(KV_Parse& parser, KV_Macrosite* scope, bool lenient, KV_DefLib*& library)
{
    if (!IsWordToken(parser.CurrentToken())) return nullptr;
    if (KV_Type* dialog = parser.Body().dialogTypes.FindByName(parser.TokenText())) return dialog;
    // A library often has the name of its main class, so only a dot makes a word a qualifier.
    if (parser.PeekChar() != L'.') return FindUnqualifiedType(parser, scope);

    KV_Project* project = parser.Code().FindProject(parser.TokenText());
    if (!project && parser.GetProject())
        library = FindReferencedLibrary(*parser.GetProject(), scope, parser.TokenText());
    if (!project && !library && (!lenient || parser.IsNet())) return FindUnqualifiedType(parser, scope);
    if (lenient && parser.FollowingChar() != L'.') return nullptr;
    parser.NextToken();
    parser.Expect(Token::Dot);
    if (project) return project->FindInProject(parser.TokenText());
    return library ? library->FindType(parser.TokenText()) : FindUnqualifiedType(parser, scope);
}

/// Nothing when the array part is malformed, after raising that unless `probe`.
std::optional<int> ReadArraySuffix(KV_Parse& parser, bool paramArray, bool probe)
{
    const auto take = [&](Token token) { return probe ? parser.IsToken(token) : parser.Expect(token); };
    if (paramArray) return take(Token::ParenOpen) && take(Token::ParenClose) ? std::optional(-1) : std::nullopt;
    if (!parser.At(Token::ParenOpen) || (parser.PeekChar() != L')' && parser.PeekChar() != L',')) return 0;
    parser.NextToken();
    int rank = 1;
    while (parser.IsNet() && parser.IsToken(Token::Comma)) ++rank;
    if (rank > KV_MAXDIM) {
        if (!probe) RaiseError(Error::TooManyDimensions);
        return std::nullopt;
    }
    if (!take(Token::ParenClose)) return std::nullopt;
    return parser.IsNet() ? -rank : KV_UNKDIM;
}

} // namespace

KV_Macrosite* SiteBeingCompiled(const KV_Parse& parser)
{
    return parser.GetParsing() ? &parser.GetParsing()->Macro().Site() : nullptr;
}

// type-clause: ["As" (built-in-type | [qualifier "."] name | net-type-name | "Any" | "New")]
TypeRef ParseTypeRef(KV_Parse& parser, KV_Macrosite* scope, wchar_t defLetter, TypeClause mode, OwnedWString* member)
{
    if (mode >= TypeClause::Prototype && !parser.IsToken(Token::As)) {
        if (mode == TypeClause::Prototype) return {UntypedMask(parser)};
        if (!defLetter) return {};
        return {parser.GetParsing() ? parser.GetParsing()->GetDefaultTypeOfLetter(defLetter) : UntypedMask(parser)};
    }
    if (mode == TypeClause::AllowAny && parser.IsToken(Token::Any)) return {};
    if (mode == TypeClause::AllowNew && parser.IsToken(Token::New)) return {};
    TypeRef found{ParseBuiltinType(parser)};
    if (!found.mask.IsNone() || mode == TypeClause::BuiltinName) return found;

    const bool lenient = mode == TypeClause::Prototype || mode == TypeClause::PrototypeName;
    found.type = FindNamedType(parser, scope, lenient, found.library);
    if (found.type) {
        parser.NextToken();
        found.mask = found.type->GetTypeMask();
    } else if (parser.IsNet()) {
        found.mask = ParseNetTypeName(parser, scope, member);
    }
    if (found.mask.IsNone() && mode >= TypeClause::AllowNew) RaiseError(Error::ExpectingDataType);
    return found;
}

TypeRef ParseTypeRefMember(KV_Parse& parser, KV_Macrosite* scope, wchar_t defLetter, TypeClause mode,
                           OwnedWString* member)
{
    const TypeRef found = ParseTypeRef(parser, scope, defLetter, mode, member);
    if (!member || !member->empty() || found.mask.IsNone() || !parser.Expect(Token::Dot)) return found;
    if (IsWordToken(parser.CurrentToken())) {
        *member = parser.TokenText();
        parser.NextToken();
    } else {
        RaiseError(Error::InvalidElementName);
    }
    return found;
}

TypeMask ParseAsType(KV_Parse& parser, wchar_t defLetter, TypeClause mode, OwnedWString* member)
{
    return ParseTypeRefMember(parser, SiteBeingCompiled(parser), defLetter, mode, member).mask;
}

TypeMask ParseAsTypeWithArray(KV_Parse& parser) { return ParseAsTypeWithArrayIn(parser, SiteBeingCompiled(parser)); }

TypeMask ParseAsTypeWithArrayIn(KV_Parse& parser, KV_Macrosite* scope)
{
    const TypeMask element = ParseTypeRef(parser, scope, 0, TypeClause::Name).mask;
    return element.IsNone() ? element : element.WithDims(ParseArraySuffix(parser));
}

TypeMask TypeToCreate(const KV_Parse& parser, TypeMask written)
{
    return parser.IsNet() && written.GetDims() == -1 && !parser.At(Token::BraceOpen) ? written.Element() : written;
}

TypeMask ParseCreatableType(KV_Parse& parser)
{
    const TypeMask type = ParseAsType(parser, 0, TypeClause::Name);
    if (type.IsNone())
        RaiseError(Error::ExpectingDataType);
    else if (!type.IsCreatable(parser.Code()))
        RaiseError(Error::AutomationCannotCreate);
    else
        return type;
    return {};
}

// array-part: "(" {","} ")"
int ParseArraySuffix(KV_Parse& parser, bool paramArray)
{
    return ReadArraySuffix(parser, paramArray, false).value_or(-1);
}

std::optional<int> ProbeArraySuffix(KV_Parse& parser, bool paramArray)
{
    return ReadArraySuffix(parser, paramArray, true);
}

TypeMask ParseTypeCharacter(KV_Parse& parser)
{
    const wchar_t character = parser.PreviousFollowingChar();
    const TypeMask mask = character == L'?' && parser.IsNet() ? TypeMask() : TypeSuffixToMask(character);
    if (mask.IsNone()) return {};
    parser.NextToken();
    return NormalizeTypeMask(mask);
}

} // namespace kvb
