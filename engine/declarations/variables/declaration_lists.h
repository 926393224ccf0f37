// The grammar of declaration lists, and of the variables that statements name.
#pragma once

#include "engine/compiler/parser.h"
#include "engine/core/arrays/array_ref.h"
#include "engine/declarations/variables/var.h"

#include <vector>

namespace kvb {

class KV_Construct;

/// The constant bounds after a declared name. `dims` is that of a type mask: negative for a dynamic array.
ArrayBounds ParseArrayBounds(KV_Parse& parser, bool withOptionBase);

// These read the list after the keyword. A new name must be unique within `nameScope`.
std::vector<KV_Var*> CompileDimList(KV_Parse& parser, LookupScope nameScope, bool withEvents, VarScope scope);
/// With initialisers, and with a record for each variable that initialises it when the statement runs.
std::vector<KV_Construct*> CompileDim(KV_Parse& parser, LookupScope nameScope, bool withEvents, VarScope scope);
std::vector<KV_Var*> CompileConstList(KV_Parse& parser, LookupScope nameScope, VarScope scope);

/// The variable that a statement names, which may be declared by that. `given` has been looked up already, and its
/// name consumed. With `declared`, .NET lets the name have an As clause, whose type is stored there.
/// Null only outside a module's compile.
KV_Var* ParseVarReference(KV_Parse& parser, KV_Var* given = nullptr, TypeMask wanted = {},
                          TypeMask* declared = nullptr);

/// Consumes a name; null when it is not that of a variable.
KV_Var* ExpectVariable(KV_Parse& parser, LookupScope scope = LookupScope::Any);

/// "(" entries ")" after a variable of `dims` dimensions. Given `bounds`, the entries become pairs of a lower and an
/// upper bound there, unless they turn out to be indexes; `boundsMode` says that they cannot. True for bounds.
bool ParseIndexesOrBounds(KV_Parse& parser, std::vector<KV_Expr*>& indexes, std::vector<KV_Expr*>* bounds, int dims,
                          bool boundsMode, bool withOptionBase);

} // namespace kvb
