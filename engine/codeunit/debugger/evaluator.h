// Reads an expression and computes it as it goes, on the code unit's value stack. No tree is built.
#pragma once

#include "base/variant.h"
#include "engine/codeunit/debugger/eval_scope.h"
#include "engine/compiler/lexer/tokens.h"
#include "engine/core/text.h"
#include "engine/core/type_mask.h"

#include <vector>

namespace kvb {

class KV_Block;
class KV_CodeImp;
class KV_Macrosite;
class KV_Type;
class KV_Value;
class KV_Var;
struct PrefixOperator;
struct ResolvedIdentifier;

/// Each step stops at the first error, and leaves what it has pushed for the scope to pop.
class Evaluator : Pinned {
public:
    explicit Evaluator(EvalScope& scope);

    /// A read pushes one value. A store takes its source from the top of the stack, and leaves it there.
    void Evaluate(AssignKind use);

private:
    struct Arguments {
        int count = 0;
        /// Of the last arguments.
        std::vector<OwnedWString> names;
    };

    bool Failed() const { return scope_.Failed(); }
    void Fail(Error error) const;

    // Operators. While `skipping`, the text is only read and nothing is pushed.
    void Expression(int lowestPrecedence = 0, bool skipping = false);
    void Term(bool skipping);
    void ApplyMonadic(const PrefixOperator& op);

    // Operands
    void Operand();
    void Literal(const VARIANT& value);
    void AddressOf();
    void New();
    void NewArray(TypeMask type);
    void TypeOf();
    void Cast(Token keyword);
    void GetType();
    TypeMask ExpectType();
    KV_Macrosite* Site() const;

    // Names, and the members and indexes that follow them. Only the last link is used as the chain's use says.
    void Chain(AssignKind use, bool stopBeforeLastName = false);
    bool Head();
    void Symbol(KV_& symbol);
    void Variable(KV_Var& variable, KV_Macroobject* instance);
    void Constant(KV_& constant);
    void Module(KV_Macroobject& instance);
    void Procedure(KV_Block& block);
    bool EnumMember();
    void External(const ResolvedIdentifier& name);
    void Member(const OwnedWString& name);
    void Field(const OwnedWString& name);
    void Index();
    void Bang();
    void LateBound(const OwnedWString& name, DISPID id = DISPID_UNKNOWN, const OwnedWString* key = nullptr);
    void ComMember(IDispatch& object, const OwnedWString& name, DISPID id, const Arguments& arguments, AssignKind use);
    void NetMember(_Box* box, TypeMask type, const OwnedWString& name, const OwnedWString* key = nullptr);
    Arguments ArgumentList(AssignKind use);
    void StoreIntoTop();
    OwnedWString ExpectMemberName();
    bool AtBlockedKeyword() const;
    bool AtBang() const;
    bool AtLink() const;
    /// The chain's use if no further link follows the argument list at the parser's position, else a read.
    AssignKind UseOfLink() const;

    EvalScope& scope_;
    KV_CodeImp& code_;
    KV_Parse& parser_;

    /// The chain that is being read.
    struct ChainState {
        AssignKind use = AssignKind::Read;
        KV_Value* source = nullptr;
        /// The last link has made the call or stored the source.
        bool done = false;
        /// The instance whose variable the top value may refer to.
        ComPtr<IDispatch> keeper = {};
    } chain_;
};

/// A type of a compiled module or of one that it uses; null when there is none.
KV_Type* FindTypeSeenBy(KV_Macro& macro, std::wstring_view name);

/// Reads it as a property and never calls it as a method.
Variant ReadProperty(IDispatch& object, DISPID member);

} // namespace kvb
