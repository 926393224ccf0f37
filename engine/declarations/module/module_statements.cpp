// The two passes over the statements of a module.
#include "engine/declarations/module/module_statements.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/core/errors.h"
#include "engine/declarations/module/declaration_blocks.h"
#include "engine/declarations/module/directive_blocks.h"
#include "engine/declarations/procedures/procedure_header.h"

namespace kvb {

namespace {

bool BeginsProcedure(Token token)
{
    return token == Token::Sub || token == Token::Function || token == Token::Property || token == Token::ReadOnly ||
           token == Token::WriteOnly;
}

/// Anything that begins with no keyword may be a declaration list after an access word.
DeclarationParser FindDeclarationParser(Token token)
{
    if (BeginsProcedure(token)) return ParseProcedure;
    if (token >= Token::DefBool && token <= Token::DefVar) return ParseDefStatement;
    switch (token) {
    case Token::Attribute: return ParseAttributeStatement;
    case Token::Class: return ParseClassDeclaration;
    case Token::Const: return ParseConstDeclaration;
    case Token::Declare: return ParseDeclareStatement;
    case Token::Delegate: return ParseDelegateStatement;
    case Token::Event: return ParseEventStatement;
    case Token::Imports: return ParseImportsStatement;
    case Token::Option: return ParseOptionStatement;
    case Token::Pound: return ParsePoundDirective;
    case Token::Enum:
    case Token::Structure:
    case Token::Type: return ParseTypeDeclaration;
    default: return ParseDimDeclaration;
    }
}

// attributes: "<" ... ">"
void SkipAttributeList(KV_Parse& parser)
{
    if (!parser.At(Token::CmpLt)) return;
    if (!parser.IsNet()) return RaiseError(Error::UnexpectedText);
    while (!parser.At(Token::no) && !parser.At(Token::Comment) && !parser.At(Token::CmpGt)) {
        if (parser.IsToken(Token::ParenOpen))
            parser.SkipParenthesized();
        else
            parser.NextToken();
    }
    parser.Expect(Token::CmpGt);
}

Access ParseAccess(KV_Parse& parser)
{
    switch (parser.IsOneOf({Token::Private, Token::Public, Token::Global, Token::Friend})) {
    case Token::no: return Access::None;
    case Token::Private: return Access::Private;
    case Token::Friend: return Access::Friend;
    default: return Access::Public;
    }
}

/// Elsewhere the word may name a variable.
bool TakeDefaultWord(KV_Parse& parser)
{
    return parser.GetParsing()->HasInstanceKind() && TakeWord(parser, L"Default");
}

// head: [attributes] [access] ["Default"]
DeclarationHead ParseHead(KV_Parse& parser)
{
    SkipAttributeList(parser);
    DeclarationHead head{parser.LineNumber(), ParseAccess(parser), TakeDefaultWord(parser)};
    return head;
}

void SkipRestOfStatement(KV_Parse& parser)
{
    if (!AtCommentLine(parser)) parser.SkipToComment();
    if (!parser.At(Token::no)) parser.SkipToEndOfLine();
}

void ChooseDialect(KV_Parse& parser, Dialect dialect)
{
    KV_Macro& macro = parser.GetParsing()->Macro();
    macro.SetLanguage(dialect);
    parser.SetLanguage(macro.Language());
}

bool AtStringLiteral(const KV_Parse& parser, std::wstring_view text)
{
    return parser.At(Token::litString) && EqualsNoCase(parser.StringLiteral(), text);
}

// "'#" ("HelpFile" | "Language") string
void ScanDirective(KV_Parse& parser, bool atTop)
{
    const bool isLanguage = EqualsNoCase(DirectiveWord(parser), L"language");
    if (!isLanguage && !EqualsNoCase(DirectiveWord(parser), L"helpfile")) return;
    parser.EnterDirectiveComment();
    if (isLanguage && !atTop)
        return RaiseErrorEx(Error::InvalidInstruction, L"Move the '#language line to the top of the file.");
    parser.NextToken();
    if (!isLanguage && parser.At(Token::litString))
        parser.GetParsing()->Macro().settings.helpFile = parser.StringLiteral();
    else if (isLanguage && AtStringLiteral(parser, L"KVB-COM"))
        ChooseDialect(parser, Dialect::Com);
    else if (isLanguage && AtStringLiteral(parser, L"KVB.NET"))
        ChooseDialect(parser, Dialect::Net);
    else
        RaiseError(Error::InvalidInstruction);
}

// "Attribute" "Language" "=" string
void ScanLanguageAttribute(KV_Parse& parser, bool atTop)
{
    if (!TakeWord(parser, L"language") || !parser.IsToken(Token::CmpEq)) return;
    if (!atTop) return RaiseErrorEx(Error::InvalidInstruction, L"Move the Attribute line to the top of the file.");
    if (!parser.GetParsing()->Project().IsDefault())
        return RaiseErrorEx(Error::InvalidInstruction, L"Project defines the module's language.");
    if (AtStringLiteral(parser, L"KVB-COM") || AtStringLiteral(parser, L"KVB.COM"))
        ChooseDialect(parser, Dialect::Com);
    else if (AtStringLiteral(parser, L"KVB.NET") || AtStringLiteral(parser, L"KVB-NET"))
        ChooseDialect(parser, Dialect::Net);
    else
        RaiseErrorEx(Error::InvalidInstruction, L"Invalid language.");
}

} // namespace

void ScanModuleSettings(KV_Parse& parser)
{
    bool atTop = true;
    for (; !parser.IsAtEndOfText() && !parser.ErrorLimitReached(); parser.NextLine()) {
        if (parser.At(Token::Comment)) {
            ScanDirective(parser, atTop);
            parser.SkipToEndOfLine();
            continue;
        }
        const DeclarationHead head = ParseHead(parser);
        if (BeginsProcedure(parser.CurrentToken())) return;
        if (parser.IsToken(Token::Attribute))
            ScanLanguageAttribute(parser, atTop);
        else if (parser.At(Token::Dim) || parser.At(Token::Const) ||
                 (head.access != Access::None && FindDeclarationParser(parser.CurrentToken()) == ParseDimDeclaration))
            atTop = false;
        SkipRestOfStatement(parser);
    }
}

KV_Block* ParseDeclaration(KV_Parse& parser)
{
    if (AtCommentLine(parser)) return ParseCommentLines(parser);
    const DeclarationHead head = ParseHead(parser);
    // An attribute list may have a line to itself.
    if (head.access == Access::None && !head.isDefault && AtCommentLine(parser)) return ParseCommentLines(parser);

    KV_Block* block = FindDeclarationParser(parser.CurrentToken())(parser, head);
    if (!block && head.access != Access::None) {
        RaiseError(Error::ExpectingVarName);
    } else if (!block) {
        RaiseExpectingTokens({Token::Declare, Token::Delegate, Token::Event, Token::Function, Token::Property,
                              Token::Sub, Token::Const, Token::Dim, Token::Private, Token::Public, Token::Friend,
                              Token::Enum, Token::Type});
    }
    parser.NextLine();
    return block;
}

} // namespace kvb
