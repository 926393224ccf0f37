// The grammar of procedure headers.
#include "engine/declarations/procedures/procedure_header.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/text_node.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/declarations/module/directive_blocks.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/var_kinds.h"
#include "engine/interop/extensions/ext.h"
#include "engine/interop/extensions/name_resolution.h"

namespace kvb {

namespace {

// Equal defaults have the same presence and the same content. The special cases are settled before
// Compare runs: a missing default matches only a missing one, Nothing only Nothing, and Null only
// Null. An ordinary Basic comparison does not find Null equal to Null, so without these steps two
// Null defaults would make matching accessors look different.
bool HaveEqualDefaults(CodeUnit& code, KV_* first, KV_* second)
{
    KV_Value* left = first ? first->GetConstValue() : nullptr;
    KV_Value* right = second ? second->GetConstValue() : nullptr;
    if (!left || !right) return left == right;
    if (left->IsNothing() || right->IsNothing()) return left->IsNothing() == right->IsNothing();
    if (left->IsNull(code) || right->IsNull(code)) return left->IsNull(code) == right->IsNull(code);
    return left->Compare(code, KV_OPNUM_EQ, *right, true);
}

bool AreMatchingAccessors(CodeUnit& code, const KV_UserBlock& first, const KV_UserBlock& second)
{
    // The counts must agree before the loop, which indexes both blocks up to the first one's
    // count.
    if (first.GetListedArgCount() != second.GetListedArgCount()) return false;
    for (int i = 0; i < first.GetListedArgCount(); ++i) {
        if (first.GetArgType(i).Differs(second.GetArgType(i)) || first.IsArgByRef(i) != second.IsArgByRef(i) ||
            first.GetArgKind(i) != second.GetArgKind(i) ||
            !HaveEqualDefaults(code, first.GetArgDefault(i), second.GetArgDefault(i)))
            return false;
    }
    // A Get holds the property's type in its result and a setter in its value parameter, so the
    // type is compared apart from the argument list.
    return TypeMasksCompatible(first.GetPropertyTypeMask(), second.GetPropertyTypeMask());
}

// Reads one procedure, or one .NET property with its accessors, in a single call of Parse. The
// state is not reset afterwards, so an instance serves one header. Many errors are raised without
// leaving the parse, so that the End line can still be found and the module goes on from there.
class ProcedureParser {
public:
    ProcedureParser(KV_Parse& parser, const DeclarationHead& head) : parser_(parser), parsing_(*parser.GetParsing())
    {
        header_.access = head.access;
        header_.firstLine = head.line;
        header_.isDefaultMember = head.isDefault;
    }

    // header: keywords name [type-character] ["(" parameters ")"] ["As" type] ["Handles" event]
    KV_UserBlock* Parse()
    {
        ParseKeywords();
        ParseName();
        // A write-only .NET property has the kind Let, which by itself would mean no result, yet
        // its header declares a type.
        const bool hasType = header_.kind == ProcKind::Function || header_.kind == ProcKind::Get || IsNetProperty();
        if (hasType) header_.resultType = ParseTypeCharacter(parser_);
        // IsToken takes the token when it matches, while At only looks. An empty pair of
        // parentheses is therefore used up by this condition, and ParseParameters starts behind
        // the opening one.
        if (parser_.IsToken(Token::ParenOpen) && !parser_.IsToken(Token::ParenClose)) ParseParameters();
        if (hasType) ParseResultType();
        // The header of a .NET property has no body of its own: the accessors follow it, and
        // ReadToEnd runs for them instead.
        if (IsNetProperty()) return ParseNetAccessors();
        if (IsClassicSetter()) CheckValueParameter();
        if (parser_.IsNet() && parser_.IsToken(Token::Handles)) ParseHandles();
        return ReadToEnd(header_);
    }

private:
    bool IsNetProperty() const { return header_.form != ProcForm::Classic; }
    // Relies on Let and Set coming after Get in ProcKind, just as ParseName relies on Sub and
    // Function coming before it.
    bool IsClassicSetter() const { return !IsNetProperty() && header_.kind >= ProcKind::Let; }

    void ParseKeywords()
    {
        const Token keyword = parser_.CurrentToken();
        parser_.NextToken();
        if (keyword == Token::Sub || keyword == Token::Function) {
            header_.kind = keyword == Token::Sub ? ProcKind::Sub : ProcKind::Function;
        } else if (!parser_.IsNet()) {
            const Token accessor = parser_.ExpectOneOf({Token::Get, Token::Let, Token::Set});
            header_.kind = accessor == Token::Let   ? ProcKind::Let
                           : accessor == Token::Set ? ProcKind::Set
                                                    : ProcKind::Get;
        } else {
            // Property itself was taken by NextToken above; after ReadOnly or WriteOnly it is
            // still to come.
            if (keyword != Token::Property) parser_.Expect(Token::Property);
            // For a property with two accessors this kind is provisional, since ParseNetAccessor
            // sets the kind of the block it makes.
            header_.kind = keyword == Token::WriteOnly ? ProcKind::Let : ProcKind::Get;
            header_.form = keyword == Token::Property   ? ProcForm::NetProperty
                           : keyword == Token::ReadOnly ? ProcForm::NetReadOnly
                                                        : ProcForm::NetWriteOnly;
        }
    }

    /// Only the accessors of a classic property share a name, and a Let or Set only beside a Get.
    void ParseName()
    {
        KV_UserBlock* earlier = parsing_.procedures.FindByName(parser_.TokenText());
        if (!earlier) {
            header_.name = parser_.ParseNewName(LookupScope::Declaration, Error::ExpectingProcedureName);
            return;
        }
        const bool hasResult = header_.kind == ProcKind::Get;
        // With only a Let present, a Get is accepted: hasResult is true and no Get is found. With
        // only a Set present, a Let is refused, because both sides of the last comparison are
        // false. A second procedure of the same kind is refused by FindVariant, and in .NET any
        // name that is in use is refused.
        if (parser_.IsNet() || !earlier->IsProperty() || header_.kind < ProcKind::Get ||
            earlier->FindVariant(header_.kind) || hasResult == (earlier->FindVariant(ProcKind::Get) != nullptr))
            RaiseError(Error::IdentifierInUse);
        else
            sibling_ = earlier;
        // The name is taken after an error too, so that the rest of the header can be read.
        header_.name = parser_.TakeTokenText();
    }

    void ParseParameters()
    {
        // In a .NET property the loop ends after one parameter, without looking for a comma.
        while (ParseParameter() && !IsNetProperty() && parser_.IsToken(Token::Comma)) {
        }
        parser_.Expect(Token::ParenClose);
    }

    // parameter: ["Optional"] ["ByVal" | "ByRef"] ["ParamArray"] name [type-character] [array-part] ["As" type]
    //            ["=" constant]
    /// False when no other may follow.
    bool ParseParameter()
    {
        const bool optional = parser_.IsToken(Token::Optional);
        // After an Optional parameter, one without that word can only be the value of a classic
        // setter. In "Property Let Item(Optional i, v)", v is let through and ends the list,
        // because the method then returns false. In a Sub the same v raises an error.
        const bool mustBeValue = optionalSeen_ && !optional;
        if (mustBeValue && !IsClassicSetter()) parser_.Expect(Token::Optional);
        optionalSeen_ |= optional;

        bool paramArray = false;
        bool byValue = parser_.ParseByValByRef(paramArray, optionalSeen_);
        if (!parser_.AtName()) return Failure(Error::ExpectingParameterName);
        if (IsNameTaken(parser_.TokenText())) RaiseError(Error::IdentifierInUse);
        const KV_Text* name = parser_.TakeTokenText();
        const TypeMask type = ParseParameterType(*name, paramArray);
        KV_Expr* defaultValue = optional ? parser_.ParseDefaultValue(type) : nullptr;
        // This waits until the parameter has been read, since only the closing parenthesis shows
        // that it is the last one and so the value. It is passed by value even where ByRef is
        // written.
        if (IsClassicSetter() && parser_.At(Token::ParenClose)) byValue = true;

        const ArgKind kind = paramArray ? ArgKind::ParamArray
                             : optional ? ArgKind::OptionalDefaulted
                                        : ArgKind::Required;
        header_.parameters.push_back(NewArgMacroVar(parsing_, name, type, byValue, kind, defaultValue));
        return !paramArray && !mustBeValue;
    }

    bool IsNameTaken(std::wstring_view name) const
    {
        for (const KV_Var* parameter : header_.parameters)
            if (EqualsNoCase(parameter->GetName(), name)) return true;
        // The procedure's own name is taken as well. It can be null here when ParseNewName gave
        // none.
        return header_.name && EqualsNoCase(header_.name->GetName(), name);
    }

    TypeMask ParseParameterType(const KV_Text& name, bool paramArray)
    {
        // The order follows the text: type character, array part, As clause. A type character
        // makes the As clause unnecessary, and with neither the parameter is a Variant. The
        // dimensions are kept aside until the end, so the ParamArray test sees the element type.
        TypeMask type = ParseTypeCharacter(parser_);
        const int dims = ParseArraySuffix(parser_, paramArray);
        if (type.IsNone()) type = ParseAsType(parser_, name.GetName().FirstChar());
        if (type.IsNone()) type = KV_VARIANT;
        if (paramArray && !parser_.IsNet() && !type.IsVariant()) RaiseError(Error::ParamArrayNotVariant);
        CheckPassable(type.WithDims(dims));
        return type.WithDims(dims);
    }

    // Serves parameters and results alike. In a module with an instance kind, a record that a
    // Variant cannot hold is accepted only in a Private procedure.
    void CheckPassable(TypeMask type) const
    {
        if (type.IsFixedString() && !(parser_.IsNet() && type == KV_CHAR)) RaiseError(Error::ParameterTypeNotSupported);
        if (parsing_.HasInstanceKind() && header_.access != Access::Private && type.IsRecord() &&
            !type.CanBeInVariant())
            RaiseError(Error::RecordParameterNotAllowed);
    }

    void ParseResultType()
    {
        TypeMask& type = header_.resultType;
        // A type character, read before the parameters, has already filled the type; the As clause
        // is then not looked for.
        if (type.IsNone() && parser_.IsToken(Token::As)) {
            type = ParseAsTypeWithArray(parser_);
            if (type.IsNone()) RaiseError(Error::ExpectingDataType);
        }
        if (type.IsNone()) type = parser_.IsNet() ? KV_BOX : KV_VARIANT;
        CheckPassable(type);
    }

    void CheckValueParameter() const
    {
        // The last parameter is the value that is assigned, so the list may not be empty and the
        // last one may be neither Optional nor a ParamArray. Returning at the first error also
        // keeps a null value away from the Set test.
        const KV_Var* value = header_.parameters.empty() ? nullptr : header_.parameters.back();
        if (!value || value->GetArgKind() != ArgKind::Required) return RaiseError(Error::ExpectingParameterName);
        if (header_.kind == ProcKind::Set && !value->GetTypeMask().IsLateBound())
            RaiseError(Error::NotAnObjectReference);
    }

    // event: [source] "." name
    void ParseHandles()
    {
        // The source may be left out: ".Click" starts with the dot, and handlesSource stays as it
        // was.
        if (!parser_.At(Token::Dot)) {
            header_.handlesSource = FindEventSource();
            if (!header_.handlesSource) RaiseError(Error::ExpectingVarName);
            parser_.NextToken();
        }
        parser_.Expect(Token::Dot);
        if (!IsWordToken(parser_.CurrentToken())) return RaiseError(Error::EventNotFound);
        header_.handlesEvent = parser_.TakeTokenText();
    }

    const KV_* FindEventSource() const
    {
        if (!parser_.AtName()) return nullptr;
        // A variable of that name settles the question. Without WithEvents the answer is null, and
        // the extensions are not searched.
        if (const KV_Var* variable = parser_.LookupVariable()) return variable->IsWithEvents() ? variable : nullptr;
        const KV_* item = LookupName(parser_.Code(), &parsing_.Macro().Site(), parser_.TokenText()).item;
        if (!item || item->GetSymbolKind() != SymbolKind::Extension) return nullptr;
        // The extension may be removed before the module is.
        return KV_Text::Create(parsing_.Pool(), parser_.TokenText());
    }

    // accessors: ("Get" body "End" "Get" | "Set" "(" parameter ")" body "End" "Set")... "End" "Property"
    KV_UserBlock* ParseNetAccessors()
    {
        header_.comment = parser_.ParseTrailingComment();
        NextNonEmptyLine();
        const bool both = header_.form == ProcForm::NetProperty;
        // With both accessors the text decides which comes first; a ReadOnly or WriteOnly property
        // has its one accessor fixed by the form.
        const bool setterFirst = both ? parser_.At(Token::Set) : header_.form == ProcForm::NetWriteOnly;
        if (both && !setterFirst && !parser_.At(Token::Get)) RaiseExpectingTokens({Token::Get, Token::Set});
        KV_UserBlock* first = ParseNetAccessor(setterFirst);
        if (both) {
            // Once the first accessor is the sibling, ReadToEnd compares the second with it and
            // links the two. If the first could not be read this is null, and the second is read
            // without a partner.
            sibling_ = first;
            // The first accessor begins at the line of the property header, the second at its own
            // line.
            header_.firstLine = parser_.LineNumber();
            ParseNetAccessor(!setterFirst);
        }
        if (parser_.Expect(Token::End) && parser_.Expect(Token::Property)) parser_.ParseTrailingComment();
        return first;
    }

    KV_UserBlock* ParseNetAccessor(bool setter)
    {
        if (!parser_.Expect(setter ? Token::Set : Token::Get)) return nullptr;
        // A copy, so that the value parameter and cleared result of a setter do not reach the
        // getter.
        ProcHeader accessor = header_;
        accessor.kind = setter ? ProcKind::Let : ProcKind::Get;
        if (setter) {
            // The copied header still points to the same variables, so the setter is given
            // duplicates of them.
            for (KV_Var*& parameter : accessor.parameters) parameter = NewDupMacroVar(parsing_, *parameter);
            KV_Var* value =
                parser_.ParseSetterParameter(header_.name ? header_.name->GetName() : L"", accessor.parameters);
            if (!value) return nullptr;
            // A write-only property has no Get to be compared with, so its value is checked
            // against the declared type here. Otherwise CheckSiblings compares the types.
            if (header_.form == ProcForm::NetWriteOnly && value->GetTypeMask().Differs(header_.resultType))
                RaiseError(Error::TypeMismatch);
            accessor.parameters.push_back(value);
            accessor.resultType = {};
        }
        KV_UserBlock* procedure = ReadToEnd(accessor);
        NextNonEmptyLine();
        return procedure;
    }

    void NextNonEmptyLine()
    {
        parser_.NextLine();
        parser_.SkipEmptyLines();
    }

    /// From the end of the header to that of the End line.
    KV_UserBlock* ReadToEnd(ProcHeader header)
    {
        // Runs before this procedure is built and linked, so the sibling's variants are still just
        // the earlier accessors.
        if (sibling_) CheckSiblings(header);
        if (const KV_Text* comment = parser_.ParseTrailingComment()) header.comment = comment;
        header.headerLine = parser_.LineNumber();
        SkipBody(header);
        header.lastIndex = parser_.LineNumber() - header.headerLine;
        parser_.ParseTrailingComment();

        auto* procedure = MakeNode<KV_UserBlock>(parsing_, parsing_, header);
        if (sibling_) procedure->LinkAccessor(*sibling_);
        parsing_.AddProcedure(*procedure);
        if (header.isDefaultMember) parsing_.SetDefaultProperty(*procedure);
        return procedure;
    }

    void CheckSiblings(const ProcHeader& header) const
    {
        // A temporary block, never added to the module, lets AreMatchingAccessors read the new
        // header through the same methods as a finished procedure.
        const KV_UserBlock candidate(parsing_, header);
        for (const ProcKind kind : {ProcKind::Get, ProcKind::Let, ProcKind::Set}) {
            const KV_UserBlock* other = sibling_->FindVariant(kind);
            if (other && !AreMatchingAccessors(parser_.Code(), candidate, *other))
                return RaiseError(Error::PropertyParametersDiffer);
        }
    }

    void SkipBody(ProcHeader& header)
    {
        const Token keyword = EndKeywordOf(header.kind, header.form);
        // Also ends the loop when errors pile up, as an unterminated body can raise one for many
        // of its lines.
        while (!parser_.ErrorLimitReached()) {
            if (!parser_.NextLine()) return RaiseError(Error::UnexpectedEndOfFile);
            // Both words must match. "End If" loses its End here and is then skipped like any
            // other line, whereas "End Function" inside a Sub leaves the parser at Function, which
            // the next test reports as an unterminated block.
            if (parser_.IsToken(Token::End) && parser_.IsToken(keyword)) return;
            if (AtStartOfDeclaration()) RaiseError(Error::UnterminatedBlock);
            // An attribute line in the body can make the procedure the default member, even if the
            // declaration did not say so.
            if (parser_.IsToken(Token::Attribute) && IsDefaultMemberAttribute()) header.isDefaultMember = true;
            parser_.SkipToComment();
            if (!parser_.At(Token::no)) parser_.SkipToEndOfLine();
        }
    }

    bool AtStartOfDeclaration() const
    {
        for (const Token token :
             {Token::Declare, Token::Function, Token::Private, Token::Property, Token::Public, Token::Sub})
            if (parser_.At(token)) return true;
        return false;
    }

    // name "." "VB_UserMemId" "=" "0"
    bool IsDefaultMemberAttribute()
    {
        if (!header_.name || !TakeWord(parser_, header_.name->GetName()) || !parser_.IsToken(Token::Dot) ||
            !TakeWord(parser_, L"VB_UserMemId") || !parser_.IsToken(Token::CmpEq))
            return false;
        const std::optional<Variant> id = ParseLiteralConstant(parser_, true);
        // "Attribute Item.VB_UserMemId = 0" inside Item gives true; an id of 1 gives false, as
        // does a value that is not numeric.
        return id && VariantIsNumeric(*id, false) && VariantIsZero(*id);
    }

    KV_Parse& parser_;
    Parsing& parsing_;
    // Filled in the order of the text. For a .NET property it is the pattern that ParseNetAccessor
    // copies.
    ProcHeader header_;
    /// An earlier accessor of the same property.
    KV_UserBlock* sibling_ = nullptr;
    // Once set it stays set for the rest of the list, which is how a later parameter without
    // Optional is noticed.
    bool optionalSeen_ = false;
};

} // namespace

KV_Block* ParseProcedure(KV_Parse& parser, const DeclarationHead& head)
{
    // A Sub marked as default is turned down before any token is taken, so the caller finds the
    // parser where it was.
    if (head.isDefault && parser.At(Token::Sub)) return nullptr;
    return ProcedureParser(parser, head).Parse();
}

} // namespace kvb
