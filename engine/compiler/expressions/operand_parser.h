// Reads one operand: a literal, a special form, or a name with the members, arguments and indexes that follow it.
// The same grammar gives the targets of statements, and whole assignments and call statements.
#pragma once

#include "base/function_ref.h"
#include "engine/compiler/calls/member_calls.h"
#include "engine/compiler/expressions/expression_parser.h"

namespace kvb {

class KV_Block;
class KV_DefExt;
class KV_Macro;

/// A "." that touches what stands before it. One after a blank refers to the object of a With block.
inline bool AtAttachedDot(const KV_Parse& parser)
{
    return parser.At(Token::Dot) && parser.PreviousFollowingChar() == L'.';
}

/// Whether a member, or the arguments of a default member, follow.
inline bool AtMemberAccess(const KV_Parse& parser)
{
    return AtAttachedDot(parser) || parser.At(Token::Bang) || parser.At(Token::ParenOpen);
}

/// After the name that begins a statement: whether the rest is arguments without parentheses.
inline bool AtStatementArguments(const KV_Parse& parser)
{
    return !parser.AtEndOfStatement() && !parser.GetAssignOpKind() && !parser.At(Token::Bang) &&
           !parser.At(Token::Rem) && !AtAttachedDot(parser);
}

/// Serves one operand. After an error the answer is a stand-in, never null.
class OperandParser {
public:
    /// With any use but `Read`, a name is taken as the start of a statement.
    OperandParser(KV_Parse& parser, AssignKind use, bool stopBeforeLastName = false)
        : parser_(parser), use_(use), stopBeforeLastName_(stopBeforeLastName), isStatement_(use != AssignKind::Read)
    {
    }

    /// Null when the operand is a last name that is left to the caller.
    KV_Op* ParseFactor();
    /// `item` is what the current name means, or null when it is not declared.
    KV_Op* ParseNameOperand(KV_* item);
    KV_Op* ParseTarget(ExprList* bounds);

private:
    // Special forms
    KV_Op* ParseAddressOf();
    KV_Op* ParseTypeOf();
    KV_Op* ParseCast();
    KV_Op* ParseGetType();
    KV_Op* ParseDialogFunction();
    KV_Op* ParseLiteralOperand();
    TypeMask ExpectType();

    // Names. `ParseItem` and those after it are called when the name has been consumed.
    KV_Op* ParseUndeclaredName();
    KV_Op* ParseExtensionName();
    KV_Op* ParseTypeMember();
    KV_Op* ParseItem(KV_& item);
    KV_Op* ParseModuleObject(KV_Macroobject& module);
    KV_Op* ParseProcedureUse(KV_Block& named, bool hasName);
    KV_Op* ParseVariableOperand(KV_Var& variable);
    KV_Op* ParseStaticMemberCall(TypeMask type, std::wstring_view name);

    // Members
    /// Whatever follows a value: fields, members, or nothing.
    KV_Op* ParseMemberAccess(KV_Op& operand);
    KV_Op* ParseWithMember();
    KV_Op* ParseElementChain(KV_Op& record);
    KV_Op* ParseObjectMember(KV_Op& object);
    /// After the "." or at the "(" that follows an instance of `module`; null when the name is left to the caller.
    KV_Op* ParseModuleMember(KV_Macro& module, bool afterDot);
    KV_Op* InMemberScope(FunctionRef<KV_Op*()> parseMember);
    KV_Op* ParseExtensionMember(KV_DefExt& extension, DISPID member, std::wstring_view name);
    /// Continues a chain whose last node yields `type`.
    KV_Op* ParseLateBoundMembers(std::vector<KV_Op*> chain, TypeMask type);
    KV_Op* ParseBangMember(TypeMask objectType);
    /// The arguments and the use of a member whose name has been consumed.
    MemberCall ParseMemberCall(std::wstring_view name);
    void ParseMemberArguments(ExprList& arguments, ParenState parens);
    void ParseBoundsAfterTo(ExprList& arguments);
    AssignKind UseOfMember() const;
    TypeMask ParseMemberTypeCharacter();
    void CheckMemberType(const MemberCall& call, TypeMask type, TypeMask suffix) const;
    TypeMask ResolveMemberType(TypeMask objectType, const MemberCall& call, bool throughType) const;
    bool LeavesNameToCaller() const { return stopBeforeLastName_ && parser_.IsSimpleName(); }
    bool HasBounds() const { return bounds_ && !bounds_->empty(); }

    // Statements
    /// Gives the node its use and, for an assignment, reads the rest of it. Works once.
    KV_Op* CompleteUse(KV_Op& node);
    KV_Op* ParseAssignment(KV_Op& target);

    /// Raises the error.
    KV_Op* StandIn(Error error);

    KV_Parse& parser_;
    AssignKind use_;
    bool stopBeforeLastName_;
    /// Whether the use is still to be completed as a statement.
    bool isStatement_;
    /// Of a ReDim target.
    ExprList* bounds_ = nullptr;
};

} // namespace kvb
