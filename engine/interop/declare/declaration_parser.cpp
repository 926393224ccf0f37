// Reading Declare, Event and Delegate statements.
#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/parsing.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/module/module_statements.h"
#include "engine/declarations/types/object_types.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/types/type_table.h"
#include "engine/interop/declare/handler_block.h"

namespace kvb {

namespace {

/// Reads one statement. Each step answers false after reporting what is wrong.
class HandlerReader {
public:
    HandlerReader(KV_Parse& parser, const DeclarationHead& head)
        : parser_(parser), head_(head), keyword_(parser.CurrentToken())
    {
    }

    WideText Name() const { return signature_.name; }

    bool ReadKeyword()
    {
        if (parser_.Code().IsTokenBlocked(keyword_)) return Failure(Error::FeatureDisabled);
        parser_.NextToken();
        return true;
    }

    bool ReadSubOrFunction()
    {
        isFunction_ = parser_.IsToken(Token::Function);
        return isFunction_ || parser_.IsToken(Token::Sub) || Failure(Error::ExpectingSubOrFunction);
    }

    /// Takes the name that has just been consumed, and its type character.
    bool TakeName(const KV_Text* name)
    {
        if (!name) return false;
        signature_.name = name->GetName();
        if (isFunction_) signature_.result = ParseTypeCharacter(parser_);
        return true;
    }

    bool ReadQuoted(OwnedWString& text, Error missing)
    {
        if (!parser_.At(Token::litString)) return Failure(missing);
        text = parser_.StringLiteral();
        parser_.NextToken();
        return true;
    }

    // ["(" [parameter {"," parameter}] ")"] ["As" type ["()"]]
    bool ReadSignature()
    {
        if (parser_.IsToken(Token::ParenOpen) && !parser_.IsToken(Token::ParenClose)) {
            do {
                if (!ReadParameter()) return false;
            } while (signature_.parameters.back().kind != ArgKind::ParamArray && parser_.IsToken(Token::Comma));
            if (!parser_.Expect(Token::ParenClose)) return false;
        }
        return !isFunction_ || ReadResult();
    }

    HandlerDeclaration Finish()
    {
        const int lineCount = parser_.LineNumber() - head_.line + 1;
        const KV_Text* comment = parser_.ParseTrailingComment();
        return {parser_.GetParsing()->Macro(), head_.access, std::move(signature_), comment, head_.line, lineCount};
    }

    KV_Block* GiveUp()
    {
        parser_.SkipToEndOfLine();
        return nullptr;
    }

private:
    bool IsDeclare() const { return keyword_ == Token::Declare; }

    // ["Optional"] ["ByVal" | "ByRef" | "ParamArray"] name [type character] ["()"] ["As" type] ["=" constant]
    // Only a Declare has optional parameters and a ParamArray.
    bool ReadParameter()
    {
        KV_Arg parameter;
        const bool optionalSeen =
            !signature_.parameters.empty() && signature_.parameters.back().kind != ArgKind::Required;
        const bool optional = IsDeclare() && parser_.IsToken(Token::Optional);
        if (optionalSeen && !optional) return parser_.Expect(Token::Optional);

        bool paramArray = false;
        parameter.byVal = parser_.ParseByValByRef(paramArray, optional || !IsDeclare());
        parameter.kind = paramArray ? ArgKind::ParamArray : optional ? ArgKind::OptionalDefaulted : ArgKind::Required;

        if (!parser_.AtName()) return Failure(Error::ExpectingParameterName);
        parameter.name = parser_.TokenText();
        if (signature_.Find(parameter.name) >= 0) return Failure(Error::IdentifierInUse);
        parser_.NextToken();

        if (!ReadParameterType(parameter)) return false;
        if (optional) parameter.defaultValue = parser_.ParseDefaultValue(parameter.type);
        signature_.parameters.push_back(std::move(parameter));
        return !parser_.IsLineBad();
    }

    bool ReadParameterType(KV_Arg& parameter)
    {
        const bool paramArray = parameter.kind == ArgKind::ParamArray;
        TypeMask element = ParseTypeCharacter(parser_);
        int dims = ParseArraySuffix(parser_, paramArray);
        if (element.IsNone())
            element = ParseAsType(parser_, parameter.name.front(),
                                  IsDeclare() ? TypeClause::AllowAny : TypeClause::Declaration);
        if (dims == 0 && parser_.IsNet()) dims = ParseArraySuffix(parser_);
        parameter.type = element.WithDims(dims);

        if (paramArray && !element.IsVariant() && element != KV_BOX) return Failure(Error::ParamArrayNotVariant);
        if (parameter.byVal && parameter.type.IsRecord()) return Failure(Error::VariantOrRecordByVal);
        if (parameter.type.IsFixedString() && !(parser_.IsNet() && element == KV_CHAR && !IsDeclare()))
            return Failure(Error::FixedStringParameter);
        return true;
    }

    bool ReadResult()
    {
        TypeMask& result = signature_.result;
        if (result.IsNone()) {
            result = ParseAsType(parser_, signature_.name.front());
            result = result.WithDims(ParseArraySuffix(parser_));
        }
        // No machine register holds these.
        if (IsDeclare() && (result == KV_DEC || result.IsFixedString())) return Failure(Error::ResultTypeNotSupported);
        return !parser_.IsLineBad();
    }

    KV_Parse& parser_;
    const DeclarationHead& head_;
    Token keyword_;
    bool isFunction_ = false;
    Signature signature_;
};

const KV_Text* ParseEventName(KV_Parse& parser)
{
    if (!parser.AtName()) return Failure<KV_Text*>(Error::ExpectingProcedureName);

    // The name of a handler is split at its last underscore, so that of an event can have none.
    if (const size_t underscore = parser.TokenText().find(L'_'); underscore != OwnedWString::npos) {
        KV_Parse::Position position = parser.GetPosition();
        position.tokenStart += underscore;
        parser.SetPosition(position);
        return Failure<KV_Text*>(Error::ExpectingProcedureName);
    }
    if (parser.GetParsing()->FindEvent(parser.TokenText())) return Failure<KV_Text*>(Error::IdentifierInUse);
    return parser.TakeTokenText();
}

} // namespace

// "Declare" ("Sub" | "Function") name "Lib" string ["Alias" string] signature
KV_Block* ParseDeclareStatement(KV_Parse& parser, const DeclarationHead& head)
{
    if (head.isDefault) return nullptr;
    Parsing& parsing = *parser.GetParsing();
    HandlerReader reader(parser, head);
    if (!reader.ReadKeyword()) return reader.GiveUp();
    if (parsing.HasInstanceKind() && head.access != Access::Private) RaiseError(Error::PublicNotAllowed);

    OwnedWString library;
    OwnedWString alias;
    const bool read = reader.ReadSubOrFunction() &&
                      reader.TakeName(parser.ParseNewName(LookupScope::Module, Error::ExpectingProcedureName)) &&
                      parser.Expect(Token::Lib) && reader.ReadQuoted(library, Error::ExpectingLibraryName) &&
                      (!parser.IsToken(Token::Alias) || reader.ReadQuoted(alias, Error::ExpectingAliasName)) &&
                      reader.ReadSignature();
    if (!read) return reader.GiveUp();

    auto* block = MakeNode<KV_DeclareHandlerBlock>(parsing, reader.Finish(), library, alias);
    parsing.AddDeclaration(*block);
    return block;
}

// "Event" name signature
KV_Block* ParseEventStatement(KV_Parse& parser, const DeclarationHead& head)
{
    if (head.isDefault || head.access == Access::Private) return nullptr;
    Parsing& parsing = *parser.GetParsing();
    HandlerReader reader(parser, head);
    if (!reader.ReadKeyword() || !reader.TakeName(ParseEventName(parser)) || !reader.ReadSignature())
        return reader.GiveUp();

    auto* block = MakeNode<KV_EventHandlerBlock>(parsing, reader.Finish(), parsing.events.Count());
    parsing.AddEvent(*block);
    return block;
}

// "Delegate" ("Sub" | "Function") name signature
KV_Block* ParseDelegateStatement(KV_Parse& parser, const DeclarationHead& head)
{
    if (head.isDefault) return nullptr;
    Parsing& parsing = *parser.GetParsing();
    HandlerReader reader(parser, head);
    if (!reader.ReadKeyword() || !reader.ReadSubOrFunction() ||
        !reader.TakeName(parser.ParseNewTypeName(true, Error::ExpectingProcedureName)) || !reader.ReadSignature())
        return reader.GiveUp();
    if (!parser.Code().Types().HasRoom()) return Failure<KV_Block*>(Error::OutOfMemory);

    const OwnedWString name(reader.Name());
    auto* block = MakeNode<KV_DelegateHandlerBlock>(parsing, reader.Finish());
    DefineType(parsing, Adopt<KV_Type>(new KV_DelegateObjectType(parsing, name, *block)));
    return block;
}

} // namespace kvb
