// The compiled body of a procedure.
#pragma once

#include "engine/core/containers.h"
#include "engine/core/root.h"

namespace kvb {

class KV_Parse;
class KV_Stmt;
class KV_UserBlock;
class KV_Var;
struct BodyState;

class KV_Userbody final : public KV_ {
public:
    KV_Userbody(NodePool& pool, const BodyState& compiled);

    /// One for each line of the procedure, from its header to its End line.
    const KV_IdxsImp<KV_Stmt>& Statements() const { return statements_; }
    /// With the hidden temporaries. Where there is a result, its variable comes first.
    const KV_IdxsImp<KV_Var>& Locals() const { return locals_; }
    /// Whether a local needs `ConstructVars`, and whether a local or a parameter needs `DestroyVars`.
    bool NeedsInit() const { return needsInit_; }
    bool NeedsTeardown() const { return needsTeardown_; }
    /// Whether all that the teardown releases is what String parameters by reference (`IsStringByReference`) hold:
    /// a copy of a String at most, whose release runs no code, so that a call may end inside the step that makes it.
    bool ReleasesOnlyTexts() const { return releasesOnlyTexts_; }
    /// Whether all that the teardown releases is Strings: those of ReleasesOnlyTexts, String locals, String
    /// parameters by value and a String Function's result, none of whose releases runs code.
    bool ReleasesOnlyStrings() const { return releasesOnlyStrings_; }
    /// A local, else a Static local.
    KV_Var* FindLocal(std::wstring_view name) const;
    /// Answers the index.
    int ReplaceStatement(KV_Stmt& old, KV_Stmt& replacement);
    /// Counts the breakpoints that stand in the body.
    void CountBreakpoints(int delta) { breakpoints_ += delta; }
    bool HasBreakpoints() const { return breakpoints_ != 0; }

    /// What the Attribute lines inside the procedure say.
    WideText GetDescription() const { return description_; }
    int32_t GetHelpContext() const { return helpContext_; }

    void WriteSource(TextBuffer& out) const override;

private:
    KV_IdxsImp<KV_Stmt> statements_;
    KV_IdxsImp<KV_Var> locals_;
    KV_IdxsImp<KV_Var> statics_;
    WideText description_;
    int32_t helpContext_;
    int breakpoints_ = 0;
    bool needsInit_;
    bool needsTeardown_;
    bool releasesOnlyTexts_ = false;
    bool releasesOnlyStrings_ = false;
};

/// Compiles the procedure's body from the parser's text, lays out its frame and attaches both to it.
void CompileProcBody(KV_Parse& parser, KV_UserBlock& procedure);

/// The same for a procedure whose statements have been parsed already: a module's initialisers.
void AssembleProcBody(KV_Parse& parser, KV_UserBlock& procedure, std::span<KV_Stmt* const> statements);

} // namespace kvb
