// The operands that make instances of modules and reach their members.
// A member runs with its instance current; whatever the caller wrote as its arguments, indexes or assigned value is
// wrapped so that it runs with the caller's instance current again.
#pragma once

#include "base/com_ptr.h"
#include "engine/compiler/nodes/op.h"

namespace kvb {

class KV_DefExt;
class KV_Macroobject;
class KV_Parse;
class KV_UserBlock;

/// The class or object module whose instances are of that type; otherwise null.
KV_Macro* ModuleOfType(CodeUnit& code, TypeMask type);

/// Runs `node` with `instance` current, and answers as `Execute` does. `keeper` may be what keeps the instance alive.
bool RunInInstance(CodeUnit& code, KV_Macroobject* instance, KV_& node, ComPtr<IDispatch> keeper = {});
/// The same for a node that the running call has written, in that call's instance, which the call keeps alive: it
/// needs a frame only when the node has to wait.
bool RunInCallersInstance(CodeUnit& code, KV_Macroobject* caller, KV_& node);
/// Pushes an initialised instance of the class module of that type, and answers as `Execute` does.
bool PushNewInstance(CodeUnit& code, TypeMask type);

KV_Op* MakeNewOperand(KV_Parse& parser, TypeMask type);
/// "Me", or a module by its name: its object or, with `member`, that member.
KV_Op* MakeModuleOperand(KV_Parse& parser, KV_Macroobject& module, KV_Op* member);
/// A member of the instance that `object` gives.
KV_Op* MakeInstanceMemberOperand(KV_Parse& parser, KV_Op& object, KV_Op& member);
/// A member of the instance that is the object of an extension.
KV_Op* MakeExtensionMemberOperand(KV_Parse& parser, KV_DefExt& extension, KV_Op& member);
/// Without `object`, the procedure of the running instance.
KV_Op* MakeAddressofOperand(KV_Parse& parser, KV_Expr* object, KV_UserBlock& procedure);

} // namespace kvb
