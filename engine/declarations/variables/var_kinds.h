// The variables that differ from the ordinary one in how their value is made, found or declared.
#pragma once

#include "engine/core/arrays/array_ref.h"
#include "engine/declarations/variables/var.h"

namespace kvb {

/// `defaultValue` is a literal operand, or null.
KV_Var* NewArgMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, bool byValue, ArgKind kind,
                       KV_* defaultValue);
/// A parameter like `original`, for the other accessor of a .NET property.
KV_Var* NewDupMacroVar(Parsing& parsing, const KV_Var& original);
/// A scalar or an array, by the dimensions of `type`; `bounds` counts for an array declared with bounds.
KV_Var* NewDimVar(Parsing& parsing, const KV_Text* name, TypeMask type, const ArrayBounds& bounds, VarScope scope);
KV_Var* NewAutonewMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope);
/// `source` is the event interface; a .NET type has none.
KV_Var* CreateWitheventsMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, ITypeInfo* source,
                                 VarScope scope);

/// Null for a type that no constant can have.
KV_Var* ConstVarFromVariant(Parsing& parsing, const KV_Text* name, TypeMask type, const VARIANT& value, VarScope scope);

} // namespace kvb
