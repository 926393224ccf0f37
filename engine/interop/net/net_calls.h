// Members, events and delegates of .NET values, reached through the bridge. Every failure is raised.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/operators.h"
#include "engine/core/text.h"

#include <optional>
#include <span>

struct _Box;
struct _NetContext;
struct _NetType;

namespace kvb {

class CodeUnit;

/// The arguments lie on the stack in source order, above the value when one is assigned; all are popped.
struct NetMemberUse {
    /// Empty for the default member or, through the type, for the constructor.
    WideText name;
    AssignKind kind = AssignKind::Read;
    /// There is no instance.
    bool throughType = false;
    /// Without an assigned value.
    int argumentCount = 0;
    /// Of the named arguments.
    std::span<KV_* const> argumentNames = {};
    /// The call type of `CallByName`, which then counts instead of `kind`.
    std::optional<int16_t> callType = {};
};

ComPtr<_Box> NetInvokeMember(CodeUnit& code, _Box* box, TypeMask type, const NetMemberUse& use);
ComPtr<_Box> NetTypeInvokeMember(CodeUnit& code, _NetType& type, _Box* box, const NetMemberUse& use);

/// The .NET delegate of that type for one of the code unit's own delegates.
ComPtr<_Box> MakeNetDelegateBox(CodeUnit& code, IDispatch* macroDelegate, TypeMask type);
/// The handler is `delegate` or, without one, `macroDelegate`.
void NetAddRemoveHandler(CodeUnit& code, _Box* source, WideText event, _Box* delegate, IDispatch* macroDelegate,
                         bool add);

// These raise nothing.

/// With `raw`, the name that .NET uses.
OwnedWString BoxTypeName(_Box* box, bool raw);
OwnedWString NetTypeGetName(_NetType* type);
OwnedWString NetTypeKeywords(_NetType* type);

/// Flags of `NetContextNames`.
constexpr int32_t kNetMemberNames = 3;
constexpr int32_t kNetEventSignatures = 0x603;
OwnedWString NetContextNames(_NetContext* context, int32_t flags, WideText prefix, WideText imports);

/// `_CodeUnit.MacroNetNames`.
OwnedWString MacroNetNamesWorker(CodeUnit& code, WideText macroName, int32_t flags, WideText prefix, WideText imports);

} // namespace kvb
