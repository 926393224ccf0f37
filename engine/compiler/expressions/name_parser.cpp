// The operands that begin with a name, by what the name means.
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/expressions/operand_parser.h"
#include "engine/compiler/nodes/instances.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/def_type.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/declaration_lists.h"
#include "engine/interop/extensions/def_const.h"
#include "engine/interop/extensions/def_ext.h"
#include "engine/interop/extensions/name_resolution.h"

namespace kvb {
namespace {

/// Whether the item is a declaration that an operand may begin with.
bool IsUsableDeclaration(const CodeUnit& code, const KV_* item)
{
    // A null item counts as None, so a failed lookup may be passed in. A procedure whose token is
    // blocked remains usable when it belongs to a module.
    switch (item ? item->GetSymbolKind() : SymbolKind::None) {
    case SymbolKind::Procedure: return !code.IsTokenBlocked(item->GetToken()) || item->GetMacro();
    case SymbolKind::Variable:
    case SymbolKind::EnumMember:
    case SymbolKind::ModuleObject: return true;
    default: return false;
    }
}

/// The Sub, Function or accessor that a use of the name calls or, for a store, binds its arguments to.
KV_Block& ChooseVariant(KV_Block& named, AssignKind use)
{
    // The exact accessor has priority. In `P(1).Name = 2` the use is a store, but P itself is just
    // read, so without a matching accessor the Get takes the arguments.
    if (KV_Block* variant = named.FindVariantForUse(use)) return *variant;
    // The use may turn out to be that of a member of the result.
    if (KV_Block* getter = named.FindVariant(ProcKind::Get)) return *getter;
    if (use == AssignKind::Call) RaiseError(Error::CannotCallProperty);
    if ((use == AssignKind::Read || use == AssignKind::Set) && !named.HasResult()) RaiseError(Error::SubInExpression);
    return named;
}

} // namespace

KV_Op* ParseStatementExpr(KV_Parse& parser, AssignKind use, KV_* resolved)
{
    return OperandParser(parser, use).ParseNameOperand(resolved ? resolved : parser.LookupIdentifier());
}

KV_Op* ParseQualifiedTarget(KV_Parse& parser, AssignKind use, ExprList* bounds)
{
    return OperandParser(parser, use).ParseTarget(bounds);
}

KV_Op* OperandParser::ParseTarget(ExprList* bounds)
{
    // A target is not a statement of its own, so its use is not inferred from a following operator
    // and arguments need parentheses. bounds_ is null except where the caller wants ReDim bounds
    // collected.
    isStatement_ = false;
    bounds_ = bounds;
    KV_* item = parser_.LookupIdentifier();
    // Unlike an operand, a target never takes the name of the function that it is in for a call.
    KV_Op* target = nullptr;
    // A name that resolves to a procedure goes on to ParseUndeclaredName, where it may still
    // become a variable.
    if (IsUsableDeclaration(parser_.Code(), item) && !AsBlock(item)) {
        parser_.NextToken();
        target = ParseItem(*item);
    } else {
        target = ParseUndeclaredName();
    }
    // The store is marked on the finished operand, because the parts before it, such as the object
    // of a member, are reads.
    if (IsStore(use_)) target->SetUseContext(use_);
    return target;
}

KV_Op* OperandParser::ParseNameOperand(KV_* item)
{
    if (IsUsableDeclaration(parser_.Code(), item)) {
        // In a function, its own name stands for the result, unless arguments follow.
        KV_UserBlock* procedure = parser_.Body().procedure;
        if (procedure && AsVariable(item) && EqualsNoCase(item->GetName(), procedure->GetName())) {
            // Builds the text of a call with a type character: for a suffix of "%" it is "%(", so
            // `F%(2)` inside F calls F again, as `F(2)` does. Without a suffix the string is
            // empty, and the test of callStart[0] keeps it from being searched for.
            const wchar_t callStart[] = {TypeMaskSuffix(item->GetTypeMask()), L'(', L'\0'};
            if (parser_.PeekChar() == L'(' || (callStart[0] && parser_.IsTextAhead(callStart))) item = procedure;
        }
        // ParseItem starts after the name, so the name is passed first.
        parser_.NextToken();
        return CompleteUse(*ParseItem(*item));
    }

    const bool isCall = use_ == AssignKind::Call;
    // Tells a call from an assignment while the use is still CallOrLet: `name(` or `name$(`
    // suggests a call, so a prefix operator is then parsed as an expression and its value dropped.
    const bool hasArguments = parser_.IsTextAhead(L"(") || parser_.IsTextAhead(L"$(");
    if (parser_.AtName() && PeekPrefixOperator(parser_) && (isCall || (use_ == AssignKind::CallOrLet && hasArguments)))
        return MakeDropOperand(parser_, *ParseRequiredExpr(parser_));
    if (parser_.At(Token::Dialog) && (isCall || use_ == AssignKind::Read) &&
        !parser_.Code().IsTokenBlocked(Token::Dialog))
        return ParseDialogFunction();
    return CompleteUse(*ParseUndeclaredName());
}

// undeclared-name := "." member | extension-name | type "." member | implicit-variable
KV_Op* OperandParser::ParseUndeclaredName()
{
    // The order decides what a name means. A leading dot refers to the With object, extensions and
    // type libraries precede type names, and an implicit variable is the last resort.
    if (parser_.At(Token::Dot)) return ParseWithMember();
    if (IsWordToken(parser_.CurrentToken()) && !parser_.Code().IsTokenBlocked(parser_.CurrentToken())) {
        if (KV_Op* operand = ParseExtensionName()) return operand;
        // A type has to be followed by a member, so without a qualifier the word is left to the
        // variable case.
        if (parser_.FollowingChar() == L'.' || (parser_.IsNet() && parser_.IsQualifierAhead()))
            return ParseTypeMember();
    }
    // Null means that no variable can be made from the token, as with punctuation.
    KV_Var* variable = ParseVarReference(parser_);
    return variable ? ParseVariableOperand(*variable) : StandIn(Error::ExpectingVarName);
}

/// Null, and nothing is consumed, when no extension or type library knows the name.
KV_Op* OperandParser::ParseExtensionName()
{
    // After a successful lookup the parser is past the name, and past the member's name if one was
    // found, so the branches below parse what comes next.
    const ResolvedIdentifier found = ResolveIdentifier(parser_, SiteBeingCompiled(parser_));
    if (!found) return nullptr;

    switch (found.item->GetSymbolKind()) {
    case SymbolKind::Extension: break;
    case SymbolKind::VariantDefinition: {
        if (use_ != AssignKind::Read) return StandIn(Error::CannotAssignToConstant);
        KV_Op* literal = MakeLiteralOperand(parser_, static_cast<KV_DefVariant*>(found.item)->GetVariant());
        return literal ? literal : StandIn(Error::TypeMismatch);
    }
    default: return ParseItem(*found.item);
    }

    KV_DefExt* extension = static_cast<KV_Ext*>(found.item)->AsDefExt();
    if (!extension) return StandIn(Error::NotAnObjectReference);
    // With a declaration for the member, its type and parameters guide the parsing. Without one,
    // the identifier and name of the member have to do, and the extension supplies the result
    // type.
    if (!found.member) return ParseExtensionMember(*extension, found.memberId, found.name);
    if (KV_Block* block = AsBlock(found.member); block && block->IsExternal())
        return MakeEarlyBoundOperand(parser_, *extension, *ParseProcedureUse(*block, true));
    // The member scope lets an assignment finish inside the extension operand, with the instance
    // found before the value.
    return MakeExtensionMemberOperand(parser_, *extension, *InMemberScope([&] { return ParseItem(*found.member); }));
}

// type-member := enumeration "." name | net-type "." name [arguments]
KV_Op* OperandParser::ParseTypeMember()
{
    OwnedWString name;
    // Parses the qualifier and the name after it in one go: for `Color.Red` the type is Color and
    // name receives Red.
    const TypeMask type = ParseAsType(parser_, L'\0', TypeClause::Name, &name);
    if (!type.IsEnum()) {
        if (type.IsNone() || !parser_.IsNet()) return StandIn(Error::NotAnObjectReference);
        return ParseStaticMemberCall(type, name);
    }

    // Either lookup can yield null, and both cases end in the same error about the element as an
    // unknown name does.
    KV_Type* enumeration = type.GetType(parser_.Code());
    KV_DefType* declared = enumeration ? enumeration->AsDefType() : nullptr;
    KV_Elem* member = declared ? declared->FindElem(name) : nullptr;
    if (!member) return StandIn(Error::ExpectingElementIdentifier);
    if (use_ != AssignKind::Read) return StandIn(Error::CannotAssignToConstant);
    return MakeEnumelemOperand(parser_, *member, type);
}

KV_Op* OperandParser::ParseStaticMemberCall(TypeMask type, std::wstring_view name)
{
    // The true tells ResolveMemberType that the call goes through the type, not an instance. The
    // result may have members of its own, so it passes through ParseMemberAccess.
    const MemberCall call = ParseMemberCall(name);
    return ParseMemberAccess(*MakeNetstaticcallOperand(parser_, type, call, ResolveMemberType(type, call, true)));
}

KV_Op* OperandParser::ParseItem(KV_& item)
{
    // Parsing an item can lead to members and arguments that contain further items, so the depth
    // is limited here as in ParseObjectMember.
    NestingGuard guard(parser_);
    if (!guard) return StandIn(Error::ModuleTooLarge);

    switch (item.GetSymbolKind()) {
    case SymbolKind::Procedure: return ParseProcedureUse(static_cast<KV_Block&>(item), true);
    case SymbolKind::Variable: return ParseVariableOperand(*ParseVarReference(parser_, AsVariable(&item)));
    case SymbolKind::ModuleObject: return ParseModuleObject(static_cast<KV_Macroobject&>(item));
    case SymbolKind::EnumMember:
        if (use_ != AssignKind::Read) return StandIn(Error::CannotAssignToConstant);
        return MakeEnumelemOperand(parser_, static_cast<KV_Elem&>(item));
    default: return StandIn(Error::NotAnObjectReference);
    }
}

// module-object := module ["." member | "(" arguments ")"]
KV_Op* OperandParser::ParseModuleObject(KV_Macroobject& module)
{
    // ParseModuleMember expects the name as the current token after a dot, so the dot is consumed
    // at this point; a "(" is left for the default member to parse.
    const bool afterDot = parser_.IsAdjacentDot();
    KV_Op* member = afterDot || parser_.At(Token::ParenOpen) ? ParseModuleMember(module.Macro(), afterDot) : nullptr;
    // A module alone can be read, for instance to pass it on, but a store or a call needs a
    // member.
    if (!member && use_ != AssignKind::Read) return StandIn(Error::MemberNotFound);
    return MakeModuleOperand(parser_, module, member);
}

// procedure-use := [type-character] [arguments] [indexes] [member-access]
KV_Op* OperandParser::ParseProcedureUse(KV_Block& named, bool hasName)
{
    // The accessor chosen here can differ from the one that the name found, so its parameters and
    // type are used from now on.
    KV_Block& block = ChooseVariant(named, use_);
    const TypeMask result = block.GetTypeMask();
    const TypeMask suffix = hasName ? ParseMemberTypeCharacter() : TypeMask();
    // A property setter has no result of its own, so a type character is compared with the type of
    // the property.
    const TypeMask declared = block.IsPropertySetter() ? block.GetPropertyTypeMask() : result;
    if (!suffix.IsNone() && NormalizeTypeMask(suffix) != NormalizeTypeMask(declared.Element()))
        RaiseError(Error::FunctionTypeDiffers);

    ExprList arguments;
    // Without listed parameters an empty pair of parentheses is skipped. A filled one stays in
    // place, so in `f(2)` the 2 indexes the array that f returns.
    if (block.GetListedArgCount() > 0) {
        block.BindCall(parser_, arguments, use_);
    } else if (parser_.At(Token::ParenOpen) && parser_.PeekChar() == L')') {
        parser_.NextToken();
        parser_.NextToken();
    }
    // Compiling waits until it is known what follows: the last item in a chain gets the use of the
    // whole, but one with members or indexes after it is read.
    const auto compile = [&](AssignKind use) { return block.CompileCall(parser_, arguments, suffix.IsNone(), use); };

    // A procedure without a result cannot have members, so it ends the operand whatever token
    // comes next.
    if (!block.HasResult() || !AtMemberAccess(parser_)) {
        if (use_ == AssignKind::Call && block.IsProperty()) RaiseError(Error::CannotCallProperty);
        return compile(use_);
    }
    if (result.IsArray() && parser_.At(Token::ParenOpen)) {
        KV_Op* call = compile(AssignKind::Read);
        ExprList indexes;
        // True means that the parentheses held bounds, not indexes, so the call itself is the
        // operand.
        if (ParseIndexesOrBounds(parser_, indexes, bounds_, result.GetDims(), false, false)) return call;
        return ParseMemberAccess(*MakeIndexOperand(parser_, *call, indexes));
    }
    const bool hasMembers = result.IsLateBound() || result.IsRecord() || result.IsNet() || parser_.IsNet();
    if (!hasMembers && (AtAttachedDot(parser_) || result.IsArray())) RaiseError(Error::NotAnObjectReference);
    return ParseMemberAccess(*compile(AssignKind::Read));
}

// variable-operand := ["(" [indexes] ")"] [member-access]
KV_Op* OperandParser::ParseVariableOperand(KV_Var& variable)
{
    // The kind of store does not matter; a constant is refused before its indexes or members are
    // looked at.
    if (IsStore(use_) && variable.IsConstant() == Constness::Constant) RaiseError(Error::CannotAssignToConstant);

    const TypeMask type = variable.GetTypeMask();
    if (!type.IsArray()) return ParseMemberAccess(*MakeVarOperand(parser_, variable));
    if (!parser_.At(Token::ParenOpen)) {
        // Outside .NET an array has no members, so something like `a.b` gets an error for the
        // missing "(".
        if (AtMemberAccess(parser_) && !parser_.IsNet()) parser_.Expect(Token::ParenOpen);
        return ParseMemberAccess(*MakeVarOperand(parser_, variable));
    }
    // `a()` stands for the array as a whole and gets an operand of its own kind; no member access
    // is parsed after it.
    if (parser_.PeekChar() == L')') {
        parser_.NextToken();
        parser_.NextToken();
        return MakePtrVarOperand(parser_, variable);
    }

    ExprList indexes;
    // For a ReDim target the bounds went into bounds_, so the array variable itself is the
    // operand. Otherwise the element is, and its members may follow.
    if (ParseIndexesOrBounds(parser_, indexes, bounds_, type.GetDims(), false, true))
        return MakeVarOperand(parser_, variable);
    return ParseMemberAccess(*MakeIndexOperand(parser_, variable, indexes));
}

} // namespace kvb
