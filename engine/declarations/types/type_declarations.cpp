// The grammar of Type, Structure and Enum blocks.
#include "engine/declarations/types/type_declarations.h"

#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/text_node.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/declarations/types/enum_type.h"
#include "engine/declarations/types/record_type.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/declaration_lists.h"

namespace kvb {

namespace {

OwnedWString TextOfNode(const KV_Text* text) { return text ? OwnedWString(text->GetName()) : OwnedWString(); }

OwnedWString ParseCommentText(KV_Parse& parser) { return TextOfNode(parser.ParseTrailingComment()); }

TypeHeading ParseTypeHeading(KV_Parse& parser, Access access)
{
    TypeHeading heading{access};
    heading.name = TextOfNode(parser.ParseNewTypeName(access != Access::Private, Error::InvalidTypeIdentifier));
    heading.leadingComment = ParseCommentText(parser);
    return heading;
}

/// Moves to the next line. False, with "End" and the keyword consumed, when the block has no more members.
bool NextMemberLine(KV_Parse& parser, Token keyword)
{
    if (parser.ErrorLimitReached()) return false;
    if (!parser.NextLine()) return Failure(Error::UnexpectedEndOfFile);
    if (!parser.IsToken(Token::End)) return true;
    parser.Expect(keyword);
    return false;
}

bool AtBlankMemberLine(const KV_Parse& parser) { return parser.At(Token::no) || parser.At(Token::Comment); }

/// For a line that does not begin with a name.
KV_Elemdata ParseNamelessMember(KV_Parse& parser)
{
    if (!AtBlankMemberLine(parser)) RaiseError(Error::ExpectingElementIdentifier);
    return {.comment = ParseCommentText(parser)};
}

// field: name [bounds] ["As" ["New"] type] [comment]
std::unique_ptr<KV_RecElem> ParseRecElemDecl(KV_Parse& parser)
{
    if (!parser.AtName()) return std::make_unique<KV_RecElem>(ParseNamelessMember(parser));
    KV_Elemdata data{parser.TokenText()};
    parser.NextToken();
    ArrayBounds bounds = ParseArrayBounds(parser, false);
    const bool atAs = parser.At(Token::As);
    TypeMask type = ParseAsType(parser, data.name[0], bounds.dims ? TypeClause::Declaration : TypeClause::AllowNew);
    const bool autoNew = type.IsNone() && atAs && !bounds.dims && !parser.IsLineBad();
    if (autoNew) type = ParseCreatableType(parser);
    if (type.IsNone()) return std::make_unique<KV_RecElem>(KV_Elemdata{});
    if (bounds.dims > 0 && !EmbeddedArrayFits(type, bounds)) {
        RaiseError(Error::ElementTooBig);
        bounds.dims = 0;
    }
    data.type = type.WithDims(bounds.dims);
    data.comment = ParseCommentText(parser);
    if (autoNew) return std::make_unique<KV_AutonewUserRecElem>(std::move(data), type.GetType(parser.Code()));
    return MakeRecElem(parser.Code(), std::move(data), bounds);
}

// member: name ["=" constant] [comment]
std::unique_ptr<KV_EnumElem> ParseEnumElemDecl(KV_Parse& parser, Access access, int32_t& value)
{
    KV_Macro& macro = parser.GetParsing()->Macro();
    if (!parser.AtName()) return std::make_unique<KV_EnumElem>(macro, access, ParseNamelessMember(parser), 0);
    KV_Elemdata data{TextOfNode(parser.ParseNewName(LookupScope::Declaration, Error::ExpectingElementIdentifier)),
                     KV_INT32};
    if (parser.IsToken(Token::CmpEq))
        value = VariantToInt32(EvaluateConstant(parser));
    else if (__builtin_add_overflow(value, 1, &value))
        RaiseError(Error::Overflow);
    data.comment = ParseCommentText(parser);
    return std::make_unique<KV_EnumElem>(macro, access, std::move(data), value);
}

} // namespace

// "Type" name {field} "End" "Type"  |  "Structure" name {("Dim" | "Public") field} "End" "Structure"
KV_DefType& CompileTypeDecl(KV_Parse& parser, Access access)
{
    Parsing& parsing = *parser.GetParsing();
    const Token keyword = parser.CurrentToken();
    parser.NextToken();
    if (access != Access::Private && parsing.HasInstanceKind() && !g_platform.records)
        RaiseError(Error::PublicNotAllowed);
    TypeHeading heading = ParseTypeHeading(parser, access);
    const bool exposed = access >= Access::Public && parsing.HasInstanceKind();

    RecordLayout layout;
    while (NextMemberLine(parser, keyword)) {
        if (keyword == Token::Structure && !AtBlankMemberLine(parser)) parser.ExpectOneOf({Token::Dim, Token::Public});
        auto field = ParseRecElemDecl(parser);
        if (!field->GetTypeMask().IsNone() && layout.HasField(field->GetName())) RaiseError(Error::IdentifierInUse);
        if (exposed && field->GetTypeMask().IsFixedString()) RaiseError(Error::PublicNotAllowed);
        if (!layout.Add(std::move(field))) RaiseError(Error::RecordTooBig);
    }
    heading.trailingComment = ParseCommentText(parser);

    auto* type = new KV_UserRecDefType(parsing, std::move(heading), std::move(layout));
    DefineType(parsing, Adopt<KV_Type>(type));
    return *type;
}

// "Enum" name {member} "End" "Enum"
KV_DefType& CompileEnumDecl(KV_Parse& parser, Access access)
{
    Parsing& parsing = *parser.GetParsing();
    parser.NextToken();
    // The type exists from here on, because a member's value may name the members before it.
    auto* type = new KV_EnumDefType(parsing, ParseTypeHeading(parser, access));
    DefineType(parsing, Adopt<KV_Type>(type));

    int32_t value = -1;
    while (NextMemberLine(parser, Token::Enum)) {
        auto parsed = ParseEnumElemDecl(parser, access, value);
        KV_EnumElem& member = *parsed;
        const bool named = !member.GetTypeMask().IsNone();
        if (named && type->FindElem(member.GetName())) RaiseError(Error::IdentifierInUse);
        type->AddElem(std::move(parsed));
        if (named && !parser.IsNet()) parsing.AddDeclaration(member);
    }
    type->SetTrailingComment(ParseCommentText(parser));
    return *type;
}

} // namespace kvb
