// What statements and declarations call where their syntax holds an expression, a target or a literal.
// Errors are raised and parsing goes on, so only the functions that say so answer null.
#pragma once

#include "base/variant.h"
#include "engine/compiler/nodes/operator_nodes.h"
#include "engine/compiler/parser.h"

#include <optional>
#include <string_view>

namespace kvb {

/// A call statement needs no parentheses, so a "(" before its first argument may be the list's or the argument's.
enum class ParenState {
    Settled = -1, ///< Every "(" from here on groups an expression.
    Undecided,    ///< A "(" that comes now may open the argument list.
    Open,         ///< The list's own "(" has been consumed; its ")" is for the caller to expect.
};

struct ExprOptions {
    bool required = true;
    /// Of a name that begins the expression.
    AssignKind use = AssignKind::Read;
    /// Leaves a last name that neither "(" nor "." follows to the caller, as that of a procedure or an event.
    bool stopBeforeLastName = false;
};

// Expressions

/// Null when there is none and none is required.
KV_Expr* ParseExpr(KV_Parse& parser, const ExprOptions& options);
/// The same for an argument of a statement whose parentheses are optional.
KV_Expr* ParseExpr(KV_Parse& parser, const ExprOptions& options, ParenState& parens);
inline KV_Expr* ParseRequiredExpr(KV_Parse& parser) { return ParseExpr(parser, {}); }
inline KV_Expr* ParseOptionalExpr(KV_Parse& parser) { return ParseExpr(parser, {.required = false}); }
/// Reports a value that cannot be assigned to `type`, unless that is none.
KV_Expr* ParseTypedExpr(KV_Parse& parser, TypeMask type);

/// The elements of a dynamic array, from after the "{" to after the "}".
KV_Expr* ParseBraceList(KV_Parse& parser, TypeMask arrayType);
/// What follows "New" and the type. A .NET object goes into `owner`, if there is one, instead of being pushed.
KV_Op* ParseNewOperand(KV_Parse& parser, KV_Var* owner, TypeMask type);

/// Appends the operands that `pattern` describes:
///
///     %  Int16    & ?  Int32    !  Single    #  Double    $  String    ~  Boolean    A a  an array variable
///     ( ) ,  that token         [ ]  an optional group
void ParseArgPattern(KV_Parse& parser, ExprList& operands, std::string_view pattern);

// Statements that begin with a name

/// A call, or a whole assignment. `use` is `Call`, `Let`, `Set`, or `CallOrLet` for a line without a keyword.
/// `resolved` is what the current name means, when the caller has looked it up.
KV_Op* ParseStatementExpr(KV_Parse& parser, AssignKind use, KV_* resolved = nullptr);

/// A variable, an element or a field, maybe behind the names of modules. With `bounds`, a last list in parentheses is
/// read into it, as the lower and the upper bound of each dimension.
KV_Op* ParseQualifiedTarget(KV_Parse& parser, AssignKind use, ExprList* bounds = nullptr);

/// Moves upper bounds into `bounds`, each behind a lower bound of Option Base or 0.
void MakeBoundPairs(KV_Parse& parser, ExprList& upperBounds, ExprList& bounds, bool useOptionBase);

// Tokens

/// The monadic operator at the current token, or null. A declared name hides it: that is for the caller to test.
const MonadicDescriptor* PeekPrefixOperator(const KV_Parse& parser);
/// Consumes that operator, with its "$".
PrefixOperator TakePrefixOperator(KV_Parse& parser, const MonadicDescriptor& descriptor);

/// Consumes a literal; nothing when there is none. With `allowMinus`, a number may have a sign.
std::optional<Variant> ParseLiteralConstant(KV_Parse& parser, bool allowMinus);
/// Evaluates a constant expression; 0 after an error.
int32_t EvaluateConstantInt16(KV_Parse& parser);

} // namespace kvb
