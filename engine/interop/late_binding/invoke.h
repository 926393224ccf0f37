// Calls through IDispatch::Invoke with arguments from the operand stack. Every failure is raised.
#pragma once

#include "base/variant.h"
#include "engine/core/operators.h"
#include "engine/interop/late_binding/member_ids.h"

#include <span>

namespace kvb {

class CodeUnit;
class KV_Value;

/// The arguments lie on the stack in source order, above the value when one is assigned; all are popped, whatever
/// happens. `namedIds` belong to the last arguments, last first. A read replaces `result`, which may be null.
bool LateBoundInvoke(CodeUnit& code, IDispatch* object, DISPID member, int argumentCount,
                     std::span<const DISPID> namedIds, AssignKind use, VARIANT* result);

/// The stack holds the result's slot or the assigned value, if there is either, then the object and the arguments. It
/// is left as it is. `argumentCount` does not count the value.
bool InvokeByDispId(CodeUnit& code, DISPID member, int argumentCount, AssignKind use);

/// Puts what a call answered into its slot on the stack; an object stays an object.
void StoreCallResult(Variant result, KV_Value& slot);

/// Replaces `result`. In the .NET dialect the object must be a box, and stands for itself.
void GetDefaultMemberValue(CodeUnit& code, IDispatch* object, VARIANT& result);
/// Without `value`, the top of the stack is assigned and popped.
void LetDefaultMember(CodeUnit& code, IDispatch* object, const VARIANT* value);

/// Tells one listener; `arguments` run from the last to the first. False when the raising macro must stop.
bool InvokeEventTarget(CodeUnit& code, IDispatch* listener, DISPID event, std::span<VARIANT> arguments);

/// For For Each, over a COM object or a box. Null after raising.
ComPtr<IEnumVARIANT> GetEnumerator(IDispatch* collection);
/// The same through the object's _NewEnum member.
ComPtr<IEnumVARIANT> GetNewEnum(IDispatch* collection);

} // namespace kvb
