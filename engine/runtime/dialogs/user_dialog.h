// What the compiler needs of user dialogs.
#pragma once

namespace kvb {

class KV_;
class CodeUnit;
class KV_Var;

enum class DialogUse {
    Statement, ///< Cancel raises an error
    Value,     ///< the result is pushed
    Discarded,
};

/// Shows the dialog that the running procedure has defined, with the values of `variable`. `defaultButton` is an
/// expression, or null. Answers as `KV_::Execute` does.
bool ExecuteUserDialog(CodeUnit& code, KV_Var& variable, KV_* defaultButton, DialogUse use);

} // namespace kvb
