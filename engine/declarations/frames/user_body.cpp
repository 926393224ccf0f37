// Compiles the lines of a procedure into its body.
#include "engine/declarations/frames/user_body.h"

#include "base/scope.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/wrappers.h"
#include "engine/core/errors.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type.h"
#include "engine/declarations/variables/var.h"

namespace kvb {
namespace {

/// Keeps the rule that a statement's index is its line's distance from the header line.
class BodyCompiler {
public:
    // The member order matters: body_ must be bound to the parser's state before outerBody_ is
    // built from it, and the procedure is entered only after both.
    BodyCompiler(KV_Parse& parser, KV_UserBlock& procedure)
        : parser_(parser), procedure_(procedure), body_(parser.Body()), outerBody_(body_, {})
    {
        body_.procedure = &procedure;
    }

    void Compile();
    void Assemble(std::span<KV_Stmt* const> statements);

private:
    // Also the index that the next statement will get.
    int Count() const { return static_cast<int>(body_.statements.size()); }
    bool HasMoreLines() const
    {
        // Stops one short, because the last index belongs to the end statement that Finish
        // appends. With a LastIndex of 4, the lines fill indexes 0 to 3.
        return Count() < procedure_.LastIndex() && !parser_.ErrorLimitReached() && !parser_.IsAtEndOfText();
    }

    KV_Stmt& MakeLine(KV_UserBlockStmt::Line line) { return *MakeNode<KV_UserBlockStmt>(parser_, procedure_, line); }
    void DeclareParametersAndResult();
    void CompileLines();
    void CloseOpenBlocks();
    void Finish(KV_Stmt& end, const KV_Stmt* quietEnd);

    KV_Parse& parser_;
    KV_UserBlock& procedure_;
    // Stays null in Assemble, so Finish then reports no quiet header.
    KV_Stmt* header_ = nullptr;
    BodyState& body_;
    ScopedValue<BodyState> outerBody_;
};

void BodyCompiler::DeclareParametersAndResult()
{
    // The parameters exist already and only become findable by name, whereas the result is a new
    // local named like the procedure, made only when the procedure has a type.
    for (KV_Var* parameter : procedure_.Parameters()) body_.names.Append(parameter);
    if (const TypeMask type = procedure_.GetTypeMask(); !type.IsNone()) {
        NewMacroVar(*parser_.GetParsing(), KV_Text::Create(parser_.Pool(), procedure_.GetName()), type,
                    VarScope::Local);
    }
}

void BodyCompiler::CompileLines()
{
    while (HasMoreLines()) {
        parser_.SkipToLine(procedure_.GetLineOf(Count()));
        ParseStatement(parser_).ParseBody(parser_);
        while (Count() < procedure_.LastIndex() && procedure_.GetLineOf(Count()) <= parser_.LineNumber()) {
            body_.statements.push_back(MakeNode<KV_NopStmt>(parser_));
        }
        parser_.NextLine();
    }
    CloseOpenBlocks();
}

void BodyCompiler::CloseOpenBlocks()
{
    // However many blocks are open, one error is raised, naming the one opened last.
    if (!body_.openBlocks.empty()) RaiseErrorEx(Error::UnterminatedBlock, body_.openBlocks.back()->GetName());
    body_.openBlocks.clear();
    // These depths belong to the parsing and not to body_, so they must be reset here, or an
    // unclosed block would still count after this body.
    parser_.GetParsing()->tryDepth = 0;
    parser_.GetParsing()->withDepth = 0;
}

void BodyCompiler::Compile()
{
    DeclareParametersAndResult();
    header_ = &MakeLine(KV_UserBlockStmt::Line::Header);
    // Takes index 0, so CompileLines starts with a count of 1, the line below the header.
    body_.statements.push_back(header_);

    if (parser_.LineNumber() > procedure_.HeaderLine()) parser_.Rewind();
    parser_.SkipToLine(procedure_.HeaderLine());
    parser_.GetProject()->BindHandlerPrototype(procedure_);

    parser_.SkipToLine(procedure_.HeaderLine() + 1);
    CompileLines();

    // Made before the closing tokens are read, so the body gets an end statement even when the
    // error limit has cut the parsing short.
    KV_Stmt* const quietEnd = &MakeLine(KV_UserBlockStmt::Line::End);
    KV_Stmt* end = quietEnd;
    if (!parser_.ErrorLimitReached()) {
        parser_.Expect(Token::End);
        parser_.Expect(procedure_.GetAccessorToken());
        end = &WrapInTrailingComment(parser_, *end);
    }
    Finish(*end, quietEnd);
}

// Parses nothing and declares no names. The given statements must leave out the end, which is
// added here.
void BodyCompiler::Assemble(std::span<KV_Stmt* const> statements)
{
    body_.statements.assign(statements.begin(), statements.end());
    KV_Stmt& end = MakeLine(KV_UserBlockStmt::Line::End);
    Finish(end, &end);
}

void BodyCompiler::Finish(KV_Stmt& end, const KV_Stmt* quietEnd)
{
    // Each end is passed on only if it is still the bare node made here; one that has been
    // replaced or wrapped in a comment gives null. The test for an empty list must come first,
    // since front() needs an element.
    procedure_.SetQuietEnds(body_.statements.empty() || body_.statements.front() != header_ ? nullptr : header_,
                            &end == quietEnd ? quietEnd : nullptr);
    body_.statements.push_back(&end);
    for (KV_Stmt* statement : body_.statements) statement->CheckLabels();

    KV_Userbody& body = *MakeNode<KV_Userbody>(parser_, parser_.Pool(), body_);
    // Parameters are laid out from offset 0 and locals directly behind them: if the parameters end
    // at 48, the locals start at 48.
    const uint32_t parametersEnd = LayoutVars(procedure_.Parameters(), 0);
    procedure_.AttachBody(body, LayoutVars(body.Locals(), parametersEnd));
    const std::vector<FrameSlot> slots = PlanFrameSlots(procedure_.Parameters(), body.Locals());
    // The vector dies with this function, so the procedure gets a copy in the pool.
    procedure_.SetFrameSlots(parser_.Pool().CopyArray<FrameSlot>(slots));
}

} // namespace

KV_Userbody::KV_Userbody(NodePool& pool, const BodyState& compiled)
    : statements_(pool, compiled.statements), locals_(pool, compiled.locals), statics_(pool, compiled.statics),
      description_(pool.CopyText(compiled.helpDescription)), helpContext_(compiled.helpContext)
{
    const auto any = [](const VarList& variables, bool (KV_Var::*needs)() const) {
        for (const KV_Var* variable : variables)
            if ((variable->*needs)()) return true;
        return false;
    };
    const VarList& parameters = compiled.procedure->Parameters();
    needsInit_ = any(locals_, &KV_Var::NeedsInit);
    const bool localsNeedTeardown = any(locals_, &KV_Var::NeedsTeardown);
    needsTeardown_ = localsNeedTeardown || any(parameters, &KV_Var::NeedsTeardown);
    // The narrower of the two flags: one local that needs teardown makes it false, while
    // releasesOnlyStrings_ can still hold if that local is a string. Both are false when nothing
    // needs teardown.
    releasesOnlyTexts_ = needsTeardown_ && !localsNeedTeardown && TearsDownOnly(parameters, IsStringByReference);
    const auto isString = [](const KV_Var& variable) {
        return IsStringByReference(variable) || IsStringValue(variable);
    };
    releasesOnlyStrings_ = needsTeardown_ && TearsDownOnly(locals_, isString) && TearsDownOnly(parameters, isString);
}

KV_Var* KV_Userbody::FindLocal(std::wstring_view name) const
{
    // A local hides a static of the same name.
    if (name.empty()) return nullptr;
    KV_Var* local = locals_.FindByName(name);
    return local ? local : statics_.FindByName(name);
}

int KV_Userbody::ReplaceStatement(KV_Stmt& old, KV_Stmt& replacement)
{
    return statements_.Replace(&old, &replacement);
}

void KV_Userbody::WriteSource(TextBuffer& out) const { statements_.WriteChildren(out, L"\n"); }

// The compiler is a temporary, so its hold on the parser's body state ends with this statement.
void CompileProcBody(KV_Parse& parser, KV_UserBlock& procedure) { BodyCompiler(parser, procedure).Compile(); }

void AssembleProcBody(KV_Parse& parser, KV_UserBlock& procedure, std::span<KV_Stmt* const> statements)
{
    BodyCompiler(parser, procedure).Assemble(statements);
}

} // namespace kvb
