// What follows a value: the fields of a record, the members of an instance, and members bound early or late.
#include "base/scope.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/calls/arguments.h"
#include "engine/compiler/expressions/operand_parser.h"
#include "engine/compiler/lexer/characters.h"
#include "engine/compiler/nodes/instances.h"
#include "engine/compiler/nodes/literals.h"
#include "engine/compiler/nodes/operands.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/module/block.h"
#include "engine/declarations/types/object_types.h"
#include "engine/declarations/types/record_type.h"
#include "engine/declarations/types/type_clause.h"
#include "engine/declarations/variables/declaration_lists.h"
#include "engine/interop/extensions/def_ext.h"

namespace kvb {
namespace {

bool IsObjectLike(TypeMask type) { return type.IsLateBound() || type.IsSpecificObjectType(); }

// A module that has a Parsing answers from it, any other from its own record. Null means that
// there is no default member, which ParseModuleMember reports.
KV_* DefaultMemberOf(const KV_Macro& module)
{
    const Parsing* parsing = module.GetParsing();
    return parsing ? parsing->DefaultProperty() : module.GetDefaultProperty();
}

} // namespace

KV_Op* OperandParser::ParseMemberAccess(KV_Op& operand)
{
    // Once a ReDim target has its bounds, a further "." or "(" is not part of it, so the operand
    // is returned as it is.
    if (!AtMemberAccess(parser_) || HasBounds()) return &operand;
    const TypeMask type = operand.GetTypeMask();
    // Fields are reached through an attached dot. Anything else after a record, such as "(", is
    // left for the caller to judge.
    if (type.IsRecord()) return AtAttachedDot(parser_) ? ParseElementChain(operand) : &operand;
    if (IsObjectLike(type)) return ParseObjectMember(operand);
    if (!parser_.IsNet() || type.IsNone()) return &operand;

    // In .NET every value has members.
    if (!type.IsNet() || type.IsArray()) return ParseObjectMember(operand);
    // The cast is added just where resolving changed the type, so that the member is looked up on
    // the resolved .NET type.
    const TypeMask netType = ResolveNetTypeOfMask(parser_, SiteBeingCompiled(parser_), type);
    if (!netType.IsNet()) return StandIn(Error::NotAnObjectReference);
    return ParseObjectMember(netType == type ? operand : *MakeCastOperand(parser_, Token::CType, operand, netType));
}

KV_Op* OperandParser::ParseWithMember()
{
    const std::optional<TypeMask> type = FindWithObjectType(parser_);
    if (!type) return StandIn(Error::NotInWith);
    // The "." is still the current token here: ParseElementChain and ParseObjectMember both expect
    // to start on it.
    KV_Op& object = *MakeWithOperand(parser_, *type);
    return type->IsRecord() ? ParseElementChain(object) : ParseObjectMember(object);
}

// element-chain := {"." field [type-character] ["(" indexes ")"]} [member-access]
KV_Op* OperandParser::ParseElementChain(KV_Op& record)
{
    // The first entry is the record, and each field adds one more. For `a.b.c`, b is looked up in
    // the type of a, and c in the type of b, because the lookup uses the last entry.
    std::vector<KV_Op*> chain{&record};
    do {
        parser_.NextToken();
        KV_RecDefType* declared = chain.back()->GetTypeMask().GetRecDefType();
        KV_Elem* field =
            declared && IsWordToken(parser_.CurrentToken()) ? declared->FindElem(parser_.TokenText()) : nullptr;
        if (!field || field->GetTypeMask().IsNone()) return StandIn(Error::InvalidElementName);
        parser_.NextToken();

        const TypeMask type = field->GetTypeMask();
        // A late-bound field takes no type character, so in `r.v!Name` the "!" remains for the
        // member access that follows the chain.
        const TypeMask suffix = type.IsLateBound() ? TypeMask() : ParseTypeCharacter(parser_);
        // The character names the type of an element, so an array field is compared by its element
        // type.
        if (!suffix.IsNone() && NormalizeTypeMask(suffix) != NormalizeTypeMask(type.Element()))
            RaiseError(Error::ElementTypeDiffers);

        chain.push_back(MakeFieldOp(parser_, *field));
        // In a do-while loop, continue goes to the condition, so a record field without indexes
        // still gets its next "." examined.
        if (!type.IsArray() || !parser_.At(Token::ParenOpen)) continue;
        ExprList indexes;
        // Empty parentheses mean the whole array: both are consumed and the entry keeps its array
        // type.
        if (parser_.PeekChar() == L')') {
            parser_.NextToken();
            parser_.NextToken();
        } else if (!ParseIndexesOrBounds(parser_, indexes, bounds_, type.GetDims(), false, false)) {
            chain.back() = MakeIndexOperand(parser_, *chain.back(), indexes);
        }
    } while (chain.back()->GetTypeMask().IsRecord() && AtAttachedDot(parser_));
    return ParseMemberAccess(*MakeFieldChainOperand(parser_, chain));
}

/// At the ".", "!" or "(" after the object.
KV_Op* OperandParser::ParseObjectMember(KV_Op& object)
{
    // Members of members come back here recursively, so the guard limits the depth of a long
    // chain.
    NestingGuard guard(parser_);
    if (!guard) return StandIn(Error::ModuleTooLarge);

    const TypeMask type = object.GetTypeMask();
    // For an instance of a module, "." finds a named member and "(" the default one. "!" is
    // excluded and goes to the late-bound path below.
    if (KV_Macro* module = ModuleOfType(parser_.Code(), type); module && !parser_.At(Token::Bang)) {
        KV_Op* member = ParseModuleMember(*module, parser_.IsToken(Token::Dot));
        // Null means that the name is left to the caller, who then gets the object alone, with the
        // "." already consumed.
        return member ? MakeInstanceMemberOperand(parser_, object, *member) : &object;
    }

    KV_Type* declared = type.IsSpecificObjectType() ? type.GetType(parser_.Code()) : nullptr;
    // KVB.NET calls a delegate by its own name as well: `f(x)` is `f.Invoke(x)`. Elsewhere "(" after an object asks
    // for its default member, which a delegate does not have.
    KV_DelegateObjectType* delegate = declared && parser_.IsNet() ? declared->AsDelegateObjectType() : nullptr;
    // No name was written before the "(", hence the false: ParseProcedureUse must not look for a
    // type character.
    if (KV_Block* invoke = delegate ? delegate->Declaration() : nullptr; invoke && parser_.At(Token::ParenOpen))
        return MakeEarlyBoundOperand(parser_, object, *ParseProcedureUse(*invoke, false));
    if (declared && parser_.At(Token::Dot)) {
        // Looking up the name means passing the dot. If the name is no procedure of the declared
        // type, the parser goes back, because ParseLateBoundMembers has to see the "." itself.
        const KV_ParseBase::Position dot = parser_.GetPosition();
        parser_.NextToken();
        const bool isName = IsWordToken(parser_.CurrentToken()) && !LeavesNameToCaller();
        if (KV_Block* member = isName ? AsBlock(declared->FindMember(parser_.TokenText())) : nullptr) {
            parser_.NextToken();
            return MakeEarlyBoundOperand(parser_, object, *ParseProcedureUse(*member, true));
        }
        parser_.SetPosition(dot);
    }
    return ParseLateBoundMembers({&object}, type);
}

KV_Op* OperandParser::ParseModuleMember(KV_Macro& module, bool afterDot)
{
    // Without a dot the parser is at "(", which belongs to the default member. A procedure takes
    // it as arguments, a variable as indexes or as an access to its value; other kinds of member
    // are refused.
    if (!afterDot) {
        KV_* member = DefaultMemberOf(module);
        if (!member) return StandIn(Error::AutomationNoSuchMember);
        return InMemberScope([&] {
            if (KV_Block* procedure = AsBlock(member)) return ParseProcedureUse(*procedure, false);
            if (KV_Var* variable = AsVariable(member)) return ParseVariableOperand(*variable);
            return StandIn(Error::InvalidDefaultPropertyUsage);
        });
    }

    if (LeavesNameToCaller()) return nullptr;
    Parsing* parsing = parser_.GetParsing();
    KV_* member = nullptr;
    // While code is being parsed, its Parsing does the lookup with the module as an argument;
    // without one, just the public members are found.
    if (IsWordToken(parser_.CurrentToken()))
        member = parsing ? parsing->FindModuleMember(module, parser_.TokenText())
                         : module.FindPublicMember(parser_.TokenText());
    if (!member) return StandIn(Error::MemberNotFound);
    parser_.NextToken();
    return InMemberScope([&] { return ParseItem(*member); });
}

/// An assignment is completed inside, so that the instance is found before the value is computed.
KV_Op* OperandParser::InMemberScope(FunctionRef<KV_Op*()> parseMember)
{
    // The flag holds for the callback and for CompleteUse, and returns to its former value
    // afterwards. The callback must return an operand, not null, since its result is dereferenced
    // at once.
    ScopedValue scope(parser_.InMemberScope(), true);
    return CompleteUse(*parseMember());
}

KV_Op* OperandParser::ParseExtensionMember(KV_DefExt& extension, DISPID member, std::wstring_view name)
{
    // A Concat token stays an operator here instead of being read as a type character.
    const TypeMask suffix = parser_.At(Token::Concat) ? TypeMask() : ParseMemberTypeCharacter();
    const MemberCall call = ParseMemberCall(name);
    const TypeMask type = extension.MemberResultType({call.name, call.use, call.arguments.Items()});
    CheckMemberType(call, type, suffix);

    KV_Op* node = MakeExtDispOp(parser_, extension, member, call, type);
    // Outside .NET, an array result counts as having members just before a "(", which indexes it.
    const bool hasMembers = IsObjectLike(type) || parser_.IsNet() || (type.IsArray() && parser_.At(Token::ParenOpen));
    // A store or a call ends the chain, so further members are parsed after a read.
    if (!hasMembers || call.use != AssignKind::Read || !AtMemberAccess(parser_) || HasBounds()) return node;
    return ParseLateBoundMembers({node}, type);
}

// late-bound-member := "." name [type-character] [arguments] | "!" name | "(" arguments ")"
KV_Op* OperandParser::ParseLateBoundMembers(std::vector<KV_Op*> chain, TypeMask type)
{
    // Each round adds one link, and its type becomes the object type of the next.
    // `o.Items(1)!Name` gives two links: Items with its argument, then the "!" member. A "("
    // directly after the object gives a link with an empty name, which is the default member.
    do {
        if (parser_.IsToken(Token::Bang)) {
            chain.push_back(ParseBangMember(type));
        } else {
            std::wstring name;
            TypeMask suffix;
            if (parser_.IsToken(Token::Dot)) {
                if (LeavesNameToCaller()) break;
                if (!IsWordToken(parser_.CurrentToken())) return StandIn(Error::MemberNotFound);
                name = parser_.TokenText();
                parser_.NextToken();
                suffix = ParseMemberTypeCharacter();
            }
            const MemberCall call = ParseMemberCall(name);
            // The parentheses turned out to hold ReDim bounds, which are already in bounds_, so
            // they make no link of their own.
            if (name.empty() && HasBounds()) break;
            const TypeMask result = ResolveMemberType(type, call, false);
            CheckMemberType(call, result, suffix);
            chain.push_back(MakeDispOp(parser_, call, result));
        }
        type = chain.back()->GetTypeMask();
    } while (chain.back()->GetUseContext() == AssignKind::Read && AtMemberAccess(parser_) && !HasBounds() &&
             !parser_.IsLineBad());
    return MakeChainOperand(parser_, chain);
}

KV_Op* OperandParser::ParseBangMember(TypeMask objectType)
{
    if (!IsWordToken(parser_.CurrentToken())) return StandIn(Error::ExpectingFieldIdentifier);
    // The name is copied into the pool because NextToken replaces the text of the token.
    MemberCall call{parser_.Pool().CopyText(parser_.TokenText()), {}};
    parser_.NextToken();
    call.use = UseOfMember();
    if (call.use == AssignKind::Call || !objectType.IsLateBound()) return StandIn(Error::TypeMismatch);

    // For its type, `o!Name` is treated like `o("Name")`: the default member with the name as its
    // one string argument.
    const ExprList name{MakeStringOperand(parser_, call.name)};
    const TypeMask type = ResolveMemberType(objectType, {{}, {parser_.Pool(), name}, call.use}, false);
    CheckMemberType(call, type, {});
    return MakeBangOp(parser_, call, type);
}

// arguments := "(" list ")" | list
MemberCall OperandParser::ParseMemberCall(std::wstring_view name)
{
    const bool mayBeCall = isStatement_ && (use_ == AssignKind::Call || use_ == AssignKind::CallOrLet);
    ExprList arguments;
    // In a statement that may be a call, a "(" after a name can also begin the first argument of a
    // list without parentheses, as in `o.Show (a), b`. OpensArgumentList decides which it is.
    // After an empty name it opens the list.
    if (parser_.At(Token::ParenOpen) && (!mayBeCall || name.empty() || OpensArgumentList(parser_))) {
        parser_.NextToken();
        ParseMemberArguments(arguments, ParenState::Settled);
        if (bounds_ && parser_.At(Token::To)) ParseBoundsAfterTo(arguments);
        parser_.Expect(Token::ParenClose);
        // If a member follows, these were ordinary arguments: in `ReDim o.Item(2).Data(5)` the 2
        // selects an item, and the 5 is a bound. Bounds have no names and must convert to an
        // Int32.
        if (bounds_ && !AtMemberAccess(parser_)) {
            for (KV_Expr* bound : arguments)
                if (bound->IsNamedArg() || !bound->GetTypeMask().IsAssignableTo(KV_INT32))
                    RaiseError(Error::TypeMismatch);
            MakeBoundPairs(parser_, arguments, *bounds_, false);
        }
    } else if (mayBeCall && AtStatementArguments(parser_)) {
        if (name.empty()) RaiseError(Error::InvalidDefaultPropertyUsage);
        ParseMemberArguments(arguments, ParenState::Undecided);
        // Arguments without parentheses settle an undecided statement as a call, so UseOfMember
        // sees that below.
        use_ = AssignKind::Call;
    }
    // UseOfMember looks at the token after the arguments, so it has to run once they are parsed;
    // the braces evaluate from left to right.
    return {parser_.Pool().CopyText(name), {parser_.Pool(), arguments}, UseOfMember()};
}

// list := [[argument] {"," [argument]}]
void OperandParser::ParseMemberArguments(ExprList& arguments, ParenState parens)
{
    ArgumentListState state{parens};
    do {
        KV_Expr* argument = ParseCallArgument(parser_, state);
        // An omitted argument is filled in when a comma follows it and no named argument came
        // before. `(a, , b)` gives a, missing, b, while `(a, )` gives a alone.
        if (!argument && !state.named && parser_.At(Token::Comma)) argument = MakeMissingOperand(parser_);
        if (argument) arguments.push_back(argument);
    } while (parser_.IsToken(Token::Comma));
}

/// At the first "To" of a ReDim target: the last of the arguments is a lower bound, those before it upper ones.
void OperandParser::ParseBoundsAfterTo(ExprList& arguments)
{
    if (arguments.empty()) return RaiseError(Error::ExpectingExpression);
    // In `(3, 1 To 5, 7)` the arguments are 3 and 1 on arrival. The 1 is taken back, the 3 gets a
    // default lower bound, and the loop adds 1 and 5, then a default lower bound and 7. Lower
    // bounds precede their upper ones in bounds_.
    KV_Expr* bound = arguments.back();
    arguments.pop_back();
    MakeBoundPairs(parser_, arguments, *bounds_, false);
    for (;; bound = ParseTypedExpr(parser_, KV_INT32)) {
        const bool isLower = parser_.IsToken(Token::To);
        bounds_->push_back(isLower ? bound : NewLowerBoundLiteral(parser_, false));
        bounds_->push_back(isLower ? ParseTypedExpr(parser_, KV_INT32) : bound);
        if (!parser_.IsToken(Token::Comma)) return;
    }
}

/// After a member and its arguments: only the last member of a chain has the use of the whole.
AssignKind OperandParser::UseOfMember() const
{
    // In `o.A.B = 1`, A is read and B is stored to. For a statement that is not yet settled, the
    // operator after the member picks the kind of store, and no operator means a call.
    if (AtMemberAccess(parser_) && !HasBounds()) return AssignKind::Read;
    return isStatement_ && IsLet(use_) ? parser_.GetAssignOpKind().value_or(AssignKind::Call) : use_;
}

/// A "!" that a name follows is not a type character.
TypeMask OperandParser::ParseMemberTypeCharacter()
{
    const wchar_t next = parser_.FollowingChar();
    // In `o.Items!Name` the "!" starts a member, whereas in `o.Total! + 1` it is a type character.
    // A "[" opens a bracketed name and counts as a name too.
    if (parser_.At(Token::Bang) && (IsIdentifierStart(next) || next == L'[')) return {};
    return ParseTypeCharacter(parser_);
}

void OperandParser::CheckMemberType(const MemberCall& call, TypeMask type, TypeMask suffix) const
{
    // A call in a statement discards its result, so there is no type to compare.
    if (call.use == AssignKind::Call) return;
    if (!suffix.IsNone() && !TypeMasksCompatible(suffix, type)) RaiseError(Error::TypeMismatch);
    if (call.use == AssignKind::Set && !type.IsLateBound()) RaiseError(Error::NotAnObjectReference);
}

/// The static type of a member that is bound late.
TypeMask OperandParser::ResolveMemberType(TypeMask objectType, const MemberCall& call, bool throughType) const
{
    CodeUnit& code = parser_.Code();
    if (objectType == KV_BOX) return KV_BOX;
    // An object of no particular type says nothing about its members, so they are Variants. A
    // static call names its type and skips this shortcut.
    if (!throughType && !objectType.IsSpecificObjectType()) return KV_VARIANT;

    if (objectType.IsObject() || objectType.IsRecord() || objectType.IsEnum()) {
        KV_Type* declared = objectType.GetType(code);
        if (!declared) return Failure<TypeMask>(Error::TypeMismatch);
        return declared->ResolveMemberType(code, {call.name, call.use, call.arguments.Items()});
    }

    // Types left over from the cases above are checked by NetValidate against the argument types.
    // A member without a type is accepted for a call, which needs no result, and is an error for
    // other uses.
    std::vector<TypeMask> argumentTypes;
    for (const KV_Expr* argument : call.arguments) argumentTypes.push_back(argument->GetTypeMask());
    const TypeMask type =
        NetValidate(objectType, call.name, call.use, throughType, argumentTypes, call.NamedArguments());
    if (type.IsNone() && call.use != AssignKind::Call) RaiseError(Error::TypeMismatch);
    return type;
}

} // namespace kvb
