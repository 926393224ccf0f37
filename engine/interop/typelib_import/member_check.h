// Checking the use of a COM member against type information while compiling.
#pragma once

#include "engine/core/operators.h"
#include "engine/core/root.h"

namespace kvb {

class KV_Macrosite;

struct MemberUse {
    /// Empty for the default member.
    WideText name;
    AssignKind kind = AssignKind::Read;
    /// Each is a `KV_Expr`.
    std::span<KV_* const> arguments = {};
    /// For a .NET type: the names of the named arguments, and that the member is reached without an instance.
    std::span<KV_* const> argumentNames = {};
    bool throughType = false;
};

/// The type of the result; none for a call statement. Raises the compile errors of the use. `withoutDefault` is the
/// answer for reading the default member of a type that has none.
TypeMask ResolveComMemberUse(CodeUnit& code, KV_Macrosite* site, ITypeInfo* type, ITypeComp* binder,
                             const MemberUse& use, TypeMask withoutDefault);

} // namespace kvb
