// The variable that a For, For Each or Catch line names, and may declare.
#pragma once

#include "engine/core/errors.h"
#include "engine/declarations/variables/declaration_lists.h"
#include "engine/declarations/variables/var.h"

namespace kvb {

struct LineVariable {
    KV_Var& var;
    TypeMask asType; ///< That of the line's As clause, if it has one.

    static LineVariable Parse(KV_Parse& parser)
    {
        TypeMask asType;
        KV_Var& var = *ParseVarReference(parser, nullptr, {}, &asType);
        if (var.IsConstant() == Constness::Constant) RaiseError(Error::CannotAssignToConstant);
        return {var, asType};
    }

    void Write(TextBuffer& out) const
    {
        if (asType.IsNone()) return var.WriteSource(out);
        asType.AppendTypeName(out.Append(var.GetName()).Append(L" As "));
    }
};

} // namespace kvb
