// The grammar of the lists that declare variables and constants.
#include "engine/declarations/variables/declaration_lists.h"

#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/nodes/construct.h"
#include "engine/compiler/nodes/op.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/text_node.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/conversion.h"
#include "engine/declarations/types/type.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/var_kinds.h"

namespace kvb {

namespace {

wchar_t FirstLetterOf(const KV_Text* name) { return name ? name->GetName().FirstChar() : L'_'; }

/// A class or object module shows these to COM.
bool IsExposed(const Parsing& parsing, VarScope scope) { return scope > VarScope::Module && parsing.HasInstanceKind(); }

/// Reads one group of names, with the type that they share, and declares them.
class DimGroupParser {
public:
    DimGroupParser(KV_Parse& parser, LookupScope nameScope, bool withEvents, VarScope scope)
        : parser_(parser), parsing_(*parser.GetParsing()), nameScope_(nameScope), withEvents_(withEvents), scope_(scope)
    {
    }

    // group: name [type-character] [bounds] {"," name [bounds]} ["As" ["New"] type]
    std::vector<KV_Var*> Parse(bool severalNames)
    {
        ParseNames(severalNames);
        if (type_.IsNone()) ParseType();
        if (withEvents_ && !type_.IsSpecificObjectType()) RaiseError(Error::ExpectingSpecificObjectType);
        std::vector<KV_Var*> variables;
        for (const Name& name : names_) variables.push_back(Declare(name));
        return variables;
    }

    // initialiser: "=" ("New" type [arguments] | "{" elements "}" | expression)
    KV_Construct* ParseConstruct(KV_Var& variable)
    {
        if (parser_.IsNet() && isNew_) return ParseCreation(variable, type_);
        const TypeMask type = variable.GetTypeMask();
        if (!parser_.IsNet() || names_.size() > 1 || type.IsFixedArray() || !parser_.IsToken(Token::CmpEq))
            return MakeConstruct(parser_, variable, nullptr);
        if (!parser_.IsToken(Token::BraceOpen)) return MakeConstruct(parser_, variable, ParseTypedExpr(parser_, type));
        return MakeConstruct(parser_, variable, ParseBraceList(parser_, type));
    }

private:
    struct Name {
        const KV_Text* text;
        ArrayBounds bounds;
    };

    void ParseNames(bool several)
    {
        do {
            const KV_Text* name = parser_.ParseNewName(nameScope_, Error::ExpectingVarName);
            if (names_.empty()) type_ = ParseTypeCharacter(parser_);
            for (const Name& earlier : names_)
                if (name && earlier.text && EqualsNoCase(earlier.text->GetName(), name->GetName()))
                    RaiseError(Error::IdentifierInUse);
            names_.push_back({name, withEvents_ ? ArrayBounds() : ParseArrayBounds(parser_, true)});
        } while (several && type_.IsNone() && parser_.IsToken(Token::Comma));
    }

    void ParseType()
    {
        const bool mayBeNew = names_.size() == 1 && names_[0].bounds.dims == 0 && (!withEvents_ || parser_.IsNet());
        const TypeClause mode = mayBeNew ? TypeClause::AllowNew : TypeClause::Declaration;
        type_ = ParseAsType(parser_, FirstLetterOf(names_.back().text), mode);
        if (type_.IsNone() && mayBeNew && !parser_.IsLineBad()) {
            type_ = ParseCreatableType(parser_);
            isNew_ = !type_.IsNone();
        }
        // After an error the name is still declared, so that its uses do not report more.
        if (type_.IsNone()) type_ = KV_VARIANT;
    }

    KV_Var* Declare(const Name& name)
    {
        const TypeMask type = type_.WithDims(name.bounds.dims);
        if (IsExposed(parsing_, scope_) && (type.IsArray() || type.IsFixedString() || type.IsRecord()))
            RaiseError(Error::PublicNotAllowed);
        if (type_.IsRecord() && parser_.Body().dialogTypes.Contains(type_.GetType(parser_.Code()))) {
            if (type.IsArray()) RaiseError(Error::DialogVarIsArray);
            return MakeNode<KV_DlgMacroVar>(parsing_, parsing_, name.text, type_, scope_);
        }
        if (withEvents_ && type.IsSpecificObjectType()) return DeclareWithEvents(name.text);
        if (isNew_ && !parser_.IsNet()) return NewAutonewMacroVar(parsing_, name.text, type, scope_);
        return NewDimVar(parsing_, name.text, type, name.bounds, scope_);
    }

    KV_Var* DeclareWithEvents(const KV_Text* name)
    {
        KV_Type* type = type_.IsNet() ? nullptr : type_.GetType(parser_.Code());
        const ComPtr<ITypeInfo> source = type ? TypeInfoOfType(*type) : nullptr;
        if (!source && !type_.IsNet()) RaiseError(Error::ExpectingSpecificObjectType);
        return CreateWitheventsMacroVar(parsing_, name, type_, source.Get(), scope_);
    }

    KV_Construct* ParseCreation(KV_Var& variable, TypeMask type)
    {
        return MakeNewConstruct(parser_, variable, *ParseNewOperand(parser_, &variable, type));
    }

    KV_Parse& parser_;
    Parsing& parsing_;
    LookupScope nameScope_;
    bool withEvents_;
    VarScope scope_;
    std::vector<Name> names_;
    TypeMask type_;
    bool isNew_ = false;
};

// constant: name [type-character | "As" type] "=" constant-expression
KV_Var* ParseConstant(KV_Parse& parser, LookupScope nameScope, VarScope scope)
{
    const KV_Text* name = parser.ParseNewName(nameScope, Error::ExpectingConstantName);
    TypeMask type = ParseTypeCharacter(parser);
    if (type.IsNone() && parser.At(Token::As)) type = ParseAsType(parser, FirstLetterOf(name));
    const bool refused = (type.IsLateBound() && !type.IsVariant()) || type.IsRecord() || type.IsNet() ||
                         (type.IsFixedString() && type != KV_CHAR);
    if (refused) RaiseError(Error::ExpectingConstType);
    parser.Expect(Token::CmpEq);
    const Variant value = EvaluateConstant(parser);
    if (refused || type.IsNone()) type = VariantTypeMask(value);

    Parsing& parsing = *parser.GetParsing();
    if (KV_Var* constant = ConstVarFromVariant(parsing, name, type.IsArray() ? KV_VARIANT : type, value, scope))
        return constant;
    RaiseError(Error::ExpectingConstType);
    return ConstVarFromVariant(parsing, name, KV_VARIANT, Variant(), scope);
}

} // namespace

// bounds: "(" ")" | "(" "," {","} ")" | "(" [constant "To"] constant {"," [constant "To"] constant} ")"
ArrayBounds ParseArrayBounds(KV_Parse& parser, bool withOptionBase)
{
    ArrayBounds bounds;
    if (!parser.At(Token::ParenOpen)) return bounds;
    bounds.dims = ParseArraySuffix(parser);
    if (bounds.dims != 0) return bounds;

    parser.NextToken();
    do {
        if (bounds.dims == KV_MAXDIM) {
            RaiseError(Error::TooManyDimensions);
            break;
        }
        int32_t lower = withOptionBase && parser.GetParsing() ? parser.GetParsing()->GetOptionBase() : 0;
        int32_t upper = VariantToInt32(EvaluateConstant(parser));
        if (parser.IsToken(Token::To)) {
            if (parser.IsNet() && upper != 0) RaiseError(Error::LowBoundMustBeZero);
            lower = std::exchange(upper, VariantToInt32(EvaluateConstant(parser)));
        }
        if (lower > upper) {
            RaiseError(Error::DeclaredBoundsReversed);
            break;
        }
        bounds.lower[bounds.dims] = lower;
        bounds.upper[bounds.dims++] = upper;
    } while (parser.IsToken(Token::Comma));
    parser.Expect(Token::ParenClose);
    return bounds;
}

std::vector<KV_Var*> CompileDimList(KV_Parse& parser, LookupScope nameScope, bool withEvents, VarScope scope)
{
    std::vector<KV_Var*> variables;
    do {
        variables.push_back(DimGroupParser(parser, nameScope, withEvents, scope).Parse(false).front());
    } while (parser.IsToken(Token::Comma));
    return variables;
}

std::vector<KV_Construct*> CompileDim(KV_Parse& parser, LookupScope nameScope, bool withEvents, VarScope scope)
{
    std::vector<KV_Construct*> constructs;
    do {
        DimGroupParser group(parser, nameScope, withEvents, scope);
        for (KV_Var* variable : group.Parse(parser.IsNet())) constructs.push_back(group.ParseConstruct(*variable));
    } while (parser.IsToken(Token::Comma));
    return constructs;
}

std::vector<KV_Var*> CompileConstList(KV_Parse& parser, LookupScope nameScope, VarScope scope)
{
    if (IsExposed(*parser.GetParsing(), scope)) RaiseError(Error::PublicNotAllowed);
    std::vector<KV_Var*> constants;
    do {
        constants.push_back(ParseConstant(parser, nameScope, scope));
    } while (parser.IsToken(Token::Comma));
    return constants;
}

} // namespace kvb
