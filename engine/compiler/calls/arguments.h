// Reads the arguments of calls and fits them to their parameters.
#pragma once

#include "engine/compiler/expressions/expression_parser.h"

namespace kvb {

class KV_Block;
class KV_Text;

/// What is known of an argument list from the arguments that were read so far.
struct ArgumentListState {
    ParenState parens = ParenState::Undecided;
    bool named = false;
};

/// Whether the "(" at the current token encloses the arguments of a call statement, as in `F (a, b)` and `F (a)`,
/// and not just the start of the first one, as in `F (a + 1) * 2, b`. Unless the callee `mayBeTarget`, the "=" of
/// `F (a) = b` is a comparison.
bool OpensArgumentList(KV_Parse& parser, bool mayBeTarget = true);
/// Settles an undecided state, and consumes the "(" of the list if it stands here.
void DecideParentheses(KV_Parse& parser, ParenState& parens);

struct CallArgument {
    /// Null when it is omitted, and after an error.
    KV_Expr* value = nullptr;
    /// Null for a positional one.
    KV_Text* name = nullptr;
    /// Of the parameter that it is for.
    int position = 0;
};

bool IsNamedArgumentAhead(const KV_Parse& parser);
/// One argument, positional or named. `block` is null when the parameters are not known.
CallArgument ParseArgument(KV_Parse& parser, const KV_Block* block, int position, ArgumentListState& state);
/// An argument of a member whose parameters are not known, with its name; null when it is omitted.
KV_Expr* ParseCallArgument(KV_Parse& parser, ArgumentListState& state);

/// The argument of an array parameter. `name` is that of a named argument, or null.
KV_Expr* ParseArrayArgument(KV_Parse& parser, KV_Text* name, TypeMask parameterType);

/// All remaining arguments, as one array. Sets `inParentheses` when the list proves to have its own; the closing ")"
/// is left to the caller.
KV_Op* ParseParamArrayArgs(KV_Parse& parser, bool& inParentheses, ParenState parens, TypeMask type);

/// Checks the argument's type, and wraps it when it must be copied or converted. False after raising.
bool CoerceArgument(KV_Parse& parser, KV_Expr*& argument, TypeMask type, bool byReference);

/// Presents the value in `type`: as a reference where that is possible and wanted, otherwise as a copy.
KV_Expr* MakeByArgExpr(KV_Parse& parser, KV_Expr& argument, TypeMask type, bool byReference);
KV_Expr* MakeNamedArgExpr(KV_Parse& parser, KV_Expr& argument, KV_Text& name);
/// Evaluates the expression with the instance of the running procedure current.
KV_Expr* MakeCallersExpr(KV_Parse& parser, KV_Expr& expression);
/// Pushes the default value or, without one, the marker of a missing argument.
KV_Expr* MakeOmittedArgExpr(KV_Parse& parser, KV_* defaultValue);

} // namespace kvb
