// Members that are found by name when the code runs: of COM objects, of the code unit's own instances, and of .NET.
#pragma once

#include "base/com_ptr.h"
#include "engine/compiler/nodes/op.h"

struct _Box;

namespace kvb {

class KV_DefExt;
class KV_Macroobject;
class KV_Parse;

/// One use of a member, as the source has it.
struct MemberCall {
    /// Pooled; empty for the default member.
    WideText name;
    ExprChildren arguments;
    AssignKind use = AssignKind::Read;

    /// The arguments that have names, which are the last ones.
    std::span<KV_* const> NamedArguments() const;
    void WriteArguments(TextBuffer& out) const;
};

// The nodes. `type` is that of the member's value.

/// These two take their object from the top of the stack.
KV_Op* MakeDispOp(KV_Parse& parser, const MemberCall& call, TypeMask type);
KV_Op* MakeBangOp(KV_Parse& parser, const MemberCall& call, TypeMask type);
KV_Op* MakeExtDispOp(KV_Parse& parser, KV_DefExt& extension, DISPID member, const MemberCall& call, TypeMask type);
KV_Op* MakeNetstaticcallOperand(KV_Parse& parser, TypeMask netType, const MemberCall& call, TypeMask type);
/// The object goes into `owner`, if there is one, instead of being pushed.
KV_Op* MakeConstructNewOperand(KV_Parse& parser, TypeMask netType, KV_Var* owner, const ExprList& arguments);

// The calls. Each evaluates the arguments and answers as `Execute` does. A read pushes the result, and a store takes
// its value from the top of the stack. `node` is what a dump shows for the call; it and `call` must outlive it.

/// Without `member`, the object is asked for the id of the name.
bool CallComMember(CodeUnit& code, const KV_& node, const MemberCall& call, ComPtr<IDispatch> object,
                   DISPID member = DISPID_UNKNOWN);
bool CallInstanceMember(CodeUnit& code, const KV_& node, const MemberCall& call, ComPtr<IDispatch> object,
                        KV_Macroobject& instance);

struct NetTarget {
    ComPtr<_Box> box;
    TypeMask type;
    /// A static member or the constructor.
    bool throughType = false;
    /// Takes the result in place of the stack.
    KV_Var* resultVariable = nullptr;
};
bool CallNetMember(CodeUnit& code, const KV_& node, const MemberCall& call, NetTarget target);

} // namespace kvb
