// The names of a type's members as BASIC shows them.
#pragma once

#include "base/bstr.h"

#include <korvane/automation.h>

namespace kvb {

/// What a host has asked the texts of members to look like.
struct MemberStyle {
    enum DialectNumber { Legacy, Com, Net };

    MemberStyle() = default;
    MemberStyle(int dialect, bool netNames, OA_TypeNameProc adjust, void* user)
        : dialect(dialect == Com || dialect == Net ? static_cast<DialectNumber>(dialect) : Legacy), netNames(netNames),
          adjust(adjust), user(user)
    {
    }

    DialectNumber dialect = Legacy;
    bool netNames = false; ///< members of an enumeration from .NET go without its name in front
    OA_TypeNameProc adjust = nullptr;
    void* user = nullptr;
};

/// Null when the member has no name.
Bstr GetMemberName(ITypeInfo* type, MEMBERID member, const MemberStyle& style = {});

bool IsHiddenFunction(const FUNCDESC& function, const Bstr& name);
bool IsHiddenVariable(const VARDESC& variable, const Bstr& name);

} // namespace kvb
