// Evaluates text without compiling it: in a chosen frame for the debugger, and for the compiler's constants.
#pragma once

#include "base/variant.h"
#include "engine/core/dialect.h"
#include "engine/core/operators.h"
#include "engine/core/unit/error_state.h"

#include <climits>
#include <optional>

namespace kvb {

class DumpWriter;
class KV_;
class CodeUnit;
class KV_Macro;
class KV_Macroobject;
class KV_Parse;
class KV_Project;
class KV_UserBlock;
class KV_UserBlockHelp;

enum class EvalErrors {
    Untrapped = -1, ///< They are errors of the running macro.
    Trapped,        ///< They end the evaluation and are left in the error report.
    Forgotten,      ///< They end the evaluation and are gone with the scope.
};

struct EvalOptions {
    static constexpr int kNoFrame = INT_MIN / 2;

    /// 0 is the current frame and n the one n calls further out; -n is the frame at call depth n.
    int depth = 0;
    /// For when no frame is chosen. By default the application's.
    std::optional<Dialect> dialect = std::nullopt;
    EvalErrors errors = EvalErrors::Trapped;
    /// Runs no macro code and leaves the error report alone.
    bool quiet = false;
    /// Does not empty the error report to begin with.
    bool keepsReport = false;
};

class [[nodiscard]] EvalScope : Pinned {
public:
    /// Becomes the code unit's evaluation until it ends.
    explicit EvalScope(CodeUnit& code, EvalOptions options = {});
    /// A quiet scope for a constant at the parser's position.
    explicit EvalScope(KV_Parse& parser);
    ~EvalScope();

    CodeUnit& Code() const { return code_; }
    KV_Parse& Parser() const;
    bool IsQuiet() const { return quiet_; }
    bool IsForParse() const { return parser_ != nullptr; }
    bool TrapsErrors() const { return errors_ != EvalErrors::Untrapped; }

    // Each may be null.
    KV_UserBlockHelp* Frame() const { return frame_; }
    /// The frame that was current when the scope began.
    KV_UserBlockHelp* InitialFrame() const { return initialFrame_; }
    KV_Macroobject* GetMacroobject() const;
    KV_Macro* GetMacro() const;
    KV_Project* GetProject() const;

    /// What the parser's current word means here, or null. Consumes nothing.
    KV_* LookupIdentifier() const;

    /// Evaluates a whole text. `Read` leaves its value on the value stack and `Call` an empty string; an assignment
    /// takes the value that is on top and stores it in what the text names. False after an error.
    bool EvaluateText(std::wstring_view text, AssignKind use = AssignKind::Read);

    /// Whether the last text was a call statement.
    bool WasCall() const { return wasCall_; }
    bool Failed() const;

    // These read from the parser's position. After an error, what they have pushed is for the caller to pop.

    /// Pushes one value.
    void EvaluateExpression();
    /// Pushes one value, which is empty after an error.
    void EvaluateOrEmpty();
    /// All remaining arguments, gathered into a Variant array that starts at 0. Null after an error.
    SafeArray EvaluateList();

    void RestoreDialect();
    void Dump(DumpWriter& parent) const;

private:
    CodeUnit& code_;
    KV_Parse* parser_ = nullptr;
    EvalErrors errors_ = EvalErrors::Trapped;
    bool quiet_ = true;
    std::optional<Dialect> savedDialect_;
    KV_UserBlockHelp* frame_ = nullptr;
    KV_UserBlockHelp* initialFrame_;
    std::optional<ErrorScope> ownError_;
    EvalScope* previous_ = nullptr;
    /// An error was pending when the scope began, and has to be so afterwards.
    bool hidesError_ = false;
    bool wasCall_ = false;
};

/// The constant expression at the parser's position; empty after an error.
Variant EvaluateConstant(KV_Parse& parser);

} // namespace kvb
