// The work of declarations at run time.
#include "engine/compiler/nodes/construct.h"

#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parser.h"
#include "engine/declarations/variables/var.h"

namespace kvb {
namespace {

/// Gives the variable what an expression yields.
class InitializingConstruct : public KV_Construct {
public:
    InitializingConstruct(KV_Var& variable, KV_Expr& expression) : KV_Construct(variable), expression_(expression) {}

    // The expression has to run each time, even if the variable's storage needs no preparation.
    bool IsTrivial() const final { return false; }
    bool Step(CodeUnit& code, RunEntry& entry) final
    {
        // Store runs only after the expression has completed, so an expression that fails leaves
        // the variable as Execute prepared it.
        return RunFirst(expression_, code, entry) && FinishWith(code, entry, [&] { Store(code); });
    }
    void WriteSource(TextBuffer& out) const final
    {
        KV_Construct::WriteSource(out);
        expression_.WriteSource(out.Append(L" = "));
    }

protected:
    // Called with the expression's value on top of the stack; the override has to take that value
    // off.
    virtual void Store(CodeUnit& code) const = 0;

    KV_Expr& expression_;
};

class KV_ValueConstruct final : public InitializingConstruct {
public:
    using InitializingConstruct::InitializingConstruct;

private:
    void Store(CodeUnit& code) const override
    {
        // The assignment comes before the pop, which gives up the value being read.
        variable_.GetValue(code).AssignFrom(code.TopValue());
        code.PopValue();
    }
};

class KV_NewConstruct final : public InitializingConstruct {
public:
    using InitializingConstruct::InitializingConstruct;

private:
    void Store(CodeUnit& code) const override
    {
        // The constructor of a .NET type has stored the object itself.
        const TypeMask created = expression_.GetTypeMask();
        // Leaves without a pop, so such a creation must not have left a value on the stack.
        if (created.IsNet() && created.IsScalar()) return;

        KV_Value& target = variable_.GetValue(code, true);
        // A variable of an object type takes over the object pointer itself, while any other
        // target goes through the general assignment.
        if (variable_.GetTypeMask().IsObject())
            target.SetDispatch(code.TopValue().GetDispatch());
        else
            target.AssignFrom(code.TopValue());
        code.PopValue();
    }
};

} // namespace

bool KV_Construct::IsTrivial() const { return !variable_.NeedsInit(); }

bool KV_Construct::Execute(CodeUnit& code)
{
    // The storage is prepared before the initial value is computed. If that brings up a stop
    // request, the initial value is not run. Since Execute is final, derived classes add their
    // work in Step and cannot skip the preparation.
    variable_.InitStorage(code, variable_.GetValue(code, true));
    return !code.StopRequested() && KV_::Execute(code);
}

void KV_Construct::WriteSource(TextBuffer& out) const { variable_.WriteDeclaration(out); }

KV_Construct* MakeConstruct(KV_Parse& parser, KV_Var& variable, KV_Expr* initialValue)
{
    // Without an initial value the plain node is enough, as it only prepares the storage.
    if (initialValue) return MakeNode<KV_ValueConstruct>(parser, variable, *initialValue);
    return MakeNode<KV_Construct>(parser, variable);
}

KV_Construct* MakeNewConstruct(KV_Parse& parser, KV_Var& variable, KV_Expr& creation)
{
    return MakeNode<KV_NewConstruct>(parser, variable, creation);
}

} // namespace kvb
