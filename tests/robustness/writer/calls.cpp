// Calls: arguments by value and by reference, depths that bound the recursion, the trail of the order of evaluation,
// and the fixed procedures that recurse and alias their parameters by reference.
#include "tests/robustness/writer/writer.h"

namespace test::writer {

bool Writer::Affords(const Procedure& callee) const { return cost_ + multiplier_ * callee.cost <= budget_; }

/// Procedures of plain numbers call only their like, so that their calls stay typed all the way.
bool Writer::Callable(const Procedure& callee) const
{
    return Affords(callee) && (!numeric_ || (callee.numeric && (texts_ || !callee.texts)));
}

std::string Writer::Argument(const Parameter& parameter)
{
    switch (parameter.form) {
    case Parameter::Form::ByValue: {
        // Code of plain numbers has no Integers of its own to give: a Long, now and then beyond an Integer.
        if (numeric_ && parameter.kind == Kind::Integer) return "(" + Expression(Kind::Long, 2).text + ") Mod 40000";
        const std::string value = Expression(parameter.kind, 2).text;
        return parameter.kind == Kind::Long ? Marked(value) : value;
    }
    case Parameter::Form::ByReference: {
        if (Chance(25)) {
            ++elementDepth_;
            const Code element = Element(parameter.kind);
            --elementDepth_;
            if (!element.text.empty()) return element.text;
        }
        // In parentheses it is an expression, of which the callee gets a copy.
        return Chance(10) ? "(" + Assignable(parameter.kind) + ")" : Assignable(parameter.kind);
    }
    case Parameter::Form::Array: return longArrays_[Below(longArrays_.size())];
    case Parameter::Form::Record: return Chance(30) ? RecordInArray() : records_[Below(records_.size())];
    }
    return {};
}

/// `F(a, b)`, or as a statement without Call, `F a, b`, where a "(" that begins `a` is its own.
std::string Writer::CallText(const Procedure& callee, const std::string& depth, bool statement)
{
    cost_ += multiplier_ * callee.cost;
    std::string text = callee.name + (statement ? " " : "(") + depth;
    for (const Parameter& parameter : callee.parameters) text += ", " + Argument(parameter);
    return statement ? text : text + ")";
}

std::string Writer::DepthArgument(const Procedure& callee)
{
    if (callee.deepest != kDeepestDepth)
        return "(" + Variable(Kind::Long).text + " And " + std::to_string(callee.deepest) + ") + 3";
    return Marked(Chance(50) ? std::to_string(Below(kDeepestDepth + 1)) : "(" + Variable(Kind::Long).text + " And 3)");
}

/// Often passes a Long through Mark, which keeps it and folds it into `gT`: where a call or an operator has several
/// such operands, `gT` shows the order in which they were evaluated.
std::string Writer::Marked(const std::string& value, int percent)
{
    if (!Chance(percent)) return value;
    cost_ += multiplier_ * 2;
    return "Mark(" + value + ")";
}

/// A call of a function of `kind` that the budget allows, or nothing; now and then one in an argument of another, as
/// modules that emulate unsigned arithmetic nest their small Functions.
Code Writer::CallIn(Kind kind)
{
    std::vector<const Procedure*> candidates;
    for (const Procedure& procedure : procedures_)
        if (procedure.isFunction && procedure.result == kind && Callable(procedure)) candidates.push_back(&procedure);
    if (candidates.empty() || callDepth_ > 1 || (callDepth_ == 1 && !Chance(30))) return {};
    ++callDepth_;
    const Procedure& callee = *candidates[Below(candidates.size())];
    Code call{CallText(callee, DepthArgument(callee))};
    --callDepth_;
    return call;
}

void Writer::CallStatement()
{
    std::vector<const Procedure*> candidates;
    for (const Procedure& procedure : procedures_)
        if (Callable(procedure)) candidates.push_back(&procedure);
    if (candidates.empty()) return Print();
    const Procedure& callee = *candidates[Below(candidates.size())];
    const std::string depth = DepthArgument(callee);
    if (callee.isFunction && Chance(70)) {
        const std::string target = Assignable(callee.result);
        Line(target + " = " + CallText(callee, depth));
        if (callee.result == Kind::String) Capped(target);
    } else {
        Line(Chance(30) ? CallText(callee, depth, true) : "Call " + CallText(callee, depth));
    }
}

/// Calls the procedure being written with a smaller depth, once the depth allows it.
void Writer::SelfCall()
{
    ++selfCalls_;
    Line("If depth > 0 Then");
    ++indent_;
    std::string call = self_->name + "(depth - 1";
    for (const Parameter& parameter : self_->parameters) call += ", " + Argument(parameter);
    call += ")";
    if (self_->isFunction && Chance(70)) {
        const std::string target = Assignable(self_->result);
        Line(target + " = " + call);
        if (self_->result == Kind::String) Capped(target);
    } else {
        Line("Call " + call);
    }
    --indent_;
    Line("End If");
}

/// Folds the order in which it is called into `gT`, which only it changes; and a Boolean Function of a Long.
void Writer::WriteMark()
{
    Line("Function Mark(ByVal n As Long) As Long");
    Line("    gT = ((gT * 31) Xor n) And &HFFFFFF");
    Line("    Mark = n");
    Line("End Function");
    Line("Function Odd(ByVal n As Long) As Boolean");
    Line("    Odd = (n And 1) = 1");
    Line("End Function");
}

/// A recursion that branches in two.
void Writer::WriteWalk()
{
    const std::string join = Pick<std::string>({"+", "Xor", "-"});
    Line("Function Walk(ByVal depth As Long) As Long");
    Line("    If depth < 2 Then");
    Line("        Walk = depth + " + std::to_string(Below(5)));
    Line("    Else");
    Line("        Walk = (Walk(depth - 1) " + join + " Walk(depth - 2)) And 65535");
    Line("    End If");
    Line("End Function");
    Procedure walk{"Walk"};
    walk.isFunction = true;
    walk.numeric = true;
    walk.deepest = 7;
    walk.cost = 2 * 233; // the calls of the deepest walk, with their statements
    procedures_.push_back(walk);
}

/// A recursion deeper than calls usually go, with an argument by reference that every frame changes, and may
/// overflow in any of them.
void Writer::WriteClimb()
{
    Line("Function Climb(ByVal depth As Long, total As Long) As Long");
    Line("    total = total + depth * " + Literal(Kind::Long).text);
    Line("    If depth > 0 Then");
    Line("        Climb = Climb(depth - 1, total) " + Pick<std::string>({"+", "Xor", "-"}) + " 1");
    Line("    Else");
    Line("        Climb = total");
    Line("    End If");
    Line("End Function");
    Procedure climb{"Climb"};
    climb.parameters.push_back({Parameter::Form::ByReference, Kind::Long, "total"});
    climb.isFunction = true;
    climb.numeric = true;
    climb.deepest = 63;
    climb.cost = 4 * 67;
    procedures_.push_back(climb);
}

/// Parameters by reference that callers may pass the same variable, or `gL`, which the callee also changes by its
/// name, while a statement reads them before and after calls that change them.
void Writer::WriteAliases()
{
    Line("Function Nudge(n As Long) As Long");
    Line("    gL = gL Xor " + std::to_string(1 + Below(15)));
    Line("    n = n + 1");
    Line("    Nudge = n And 15");
    Line("End Function");
    Line("Function Alias(ByVal depth As Long, a As Long, b As Long) As Long");
    Line("    a = a + depth * " + Literal(Kind::Long).text);
    Line("    b = b " + Pick<std::string>({"+", "Xor", "-"}) + " a");
    Line("    Alias = a + Nudge(b) + a " + Pick<std::string>({"+", "Xor", "-"}) + " Nudge(gL) - b");
    Line("End Function");
    Procedure alias{"Alias"};
    alias.parameters = {{Parameter::Form::ByReference, Kind::Long, "a"},
                        {Parameter::Form::ByReference, Kind::Long, "b"}};
    alias.isFunction = true;
    alias.numeric = true;
    alias.deepest = kDeepestDepth;
    alias.cost = 12;
    procedures_.push_back(alias);
}

} // namespace test::writer
