// Statements: the choice of each, assignments, prints and error checks, blocks, loops (some at the edges of the Long
// range), If and Select blocks, and the conditions they test.
#include "tests/robustness/writer/writer.h"

namespace test::writer {

std::string Writer::Condition(int depth)
{
    if (depth > 0 && Chance(25)) {
        const std::string left = Condition(depth - 1), right = Condition(depth - 1);
        if (Chance(20)) return "(Not " + left + ")";
        return "(" + left + Pick<std::string>({" And ", " Or ", " AndAlso ", " OrElse ", " Xor "}) + right + ")";
    }
    if (Chance(6)) {
        // A Boolean result of a Function or of a method.
        cost_ += multiplier_ * 3;
        const std::string argument = Expression(Kind::Long, depth).text;
        if (Chance(50)) return "Odd(" + argument + ")";
        return (localInstance_ && Chance(50) ? "kc" : "gK") + std::string(".Crossed(") + argument + ")";
    }
    if (Chance(10)) {
        const std::string test = CharacterTest();
        if (!test.empty()) return test;
    }
    if (Chance(5) && (!numeric_ || texts_)) {
        // A list of characters that the match reaches may be malformed, which raises.
        const std::string pattern = Chance(20) ? Variable(Kind::String).text
                                               : Pick<std::string>({"\"*a*\"", "\"?b*\"", "\"#*\"", "\"[a-c]*\"",
                                                                    "\"\"", "\"*[!a-c]#\"", "\"[c-a]*\"", "\"?[b\""});
        return "(" + Expression(Kind::String, depth).text + " Like " + pattern + ")";
    }
    const Kind kind = Plain({Kind::Long, Kind::Long, Kind::Integer, Kind::Double, Kind::Currency, Kind::String});
    // Currency beside a Double compares as Currency.
    const Kind other = kind == Kind::Currency && Chance(30) ? Kind::Double : kind;
    return Binary(Expression(kind, depth), Pick<std::string>({"<", "<=", ">", ">=", "=", "<>"}),
                  Expression(other, depth), other)
        .text;
}

void Writer::ErrorCheck()
{
    if (!trapsErrors_) return;
    Line("If Err.Number <> 0 Then Debug.Print \"e" + std::to_string(++marks_) + " \" & CStr(Err.Number): Err.Clear");
}

void Writer::Assign(const std::string& target, Kind kind)
{
    Line((kind == Kind::Decimal || kind == Kind::String || Chance(80) ? target + " = " : target + " += ") +
         Expression(kind, 3).text);
    if (kind == Kind::String) Capped(target);
}

void Writer::Print()
{
    const Kind kind = AnyKind();
    const Code value = Expression(kind, 2);
    Line("Debug.Print \"p" + std::to_string(++marks_) + " \"; " +
         (kind == Kind::String ? value.text : "CStr(" + value.text + ")"));
}

void Writer::Block(int count)
{
    ++indent_;
    ++nesting_;
    for (int index = 0; index < count; ++index) Statement();
    --nesting_;
    --indent_;
}

void Writer::Loop(int most, const std::function<void()>& body)
{
    const long outer = multiplier_;
    multiplier_ *= most;
    body();
    multiplier_ = outer;
}

void Writer::ForLoop()
{
    const std::string counter = (numeric_ || Chance(70) ? "k" : "j") + std::to_string(counters_.size() + 1);
    const bool fixed = Chance(60);
    const int bound = fixed ? 1 + Below(4) : 4;
    std::string limit = fixed ? std::to_string(bound) : "1 + (" + Assignable(Kind::Long) + " And 3)";
    // A length, or a square root that is now and then of -1, which raises at the head.
    if (!fixed && Chance(30))
        limit = (!numeric_ || texts_) && Chance(50) ? "1 + (Len(" + Assignable(Kind::String) + ") And 3)"
                                                    : "Sqr((" + Assignable(Kind::Long) + " And 15) - 1)";
    Line(Chance(80) ? "For " + counter + " = 1 To " + limit : "For " + counter + " = " + limit + " To 1 Step -1");
    counters_.push_back(counter);
    ++inFor_;
    Loop(bound, [&] { Block(1 + Below(4)); });
    // Out of the loop by Exit For, or by GoTo to the line after it.
    const bool jumps = Chance(10);
    const std::string label = "past" + std::to_string(++labels_);
    if (jumps || Chance(20)) {
        ++indent_;
        Line("If " + Condition(1) + (jumps ? " Then GoTo " + label : " Then Exit For"));
        --indent_;
    }
    --inFor_;
    counters_.pop_back();
    Line("Next");
    if (jumps) Line(label + ":");
}

/// A For loop at an edge of the Long range, counting by a step: its counter overflows at the Next, or the loop
/// ends on the edge itself. Its body is empty at times.
void Writer::EdgeForLoop()
{
    const std::string counter = "k" + std::to_string(counters_.size() + 1);
    const bool up = Chance(50);
    const std::string start = up ? "2147483640" : "-2147483640";
    const std::string limit =
        up ? Pick<std::string>({"2147483647", "2147483645"}) : Pick<std::string>({"(-2147483647 - 1)", "-2147483645"});
    Line("For " + counter + " = " + start + " To " + limit + " Step " + (up ? "" : "-") + std::to_string(1 + Below(3)));
    counters_.push_back(counter);
    ++inFor_;
    if (Chance(70)) Loop(8, [&] { Block(1 + Below(2)); });
    --inFor_;
    counters_.pop_back();
    Line("Next");
}

void Writer::DoLoop()
{
    const std::string counter = "w" + std::to_string(counters_.size() + 1);
    const int bound = 1 + Below(3);
    Line(counter + " = 0");
    // Now and then until the module's flag is set, which the body may set too; the counter sets it at the bound.
    const bool flagged = Chance(25);
    const bool testsFirst = Chance(50);
    if (flagged) Line("gO = False");
    Line(testsFirst ? (flagged ? "Do While Not gO" : "Do While " + counter + " < " + std::to_string(bound)) : "Do");
    counters_.push_back(counter);
    Loop(bound, [&] { Block(1 + Below(3)); });
    counters_.pop_back();
    ++indent_;
    Line(counter + " = " + counter + " + 1");
    if (flagged) Line("If " + counter + " >= " + std::to_string(bound) + " Then gO = True");
    --indent_;
    if (!testsFirst)
        Line(flagged ? "Loop Until gO" : "Loop Until " + counter + " >= " + std::to_string(bound));
    else
        Line("Loop");
}

/// The module's Boolean flag, set from a condition or a number, and read by a condition.
void Writer::FlagStatement()
{
    if (Chance(40)) {
        Line("gO = " +
             (Chance(70) ? Condition(1) : Expression(Plain({Kind::Long, Kind::Double, Kind::Integer}), 1).text));
        return;
    }
    const Kind kind = Plain({Kind::Long, Kind::Integer});
    Line("If " + Pick<std::string>({"gO", "Not gO", "gO And " + Condition(0)}) + " Then " + Assignable(kind) + " = " +
         Expression(kind, 1).text);
}

void Writer::IfBlock()
{
    Line("If " + Condition(2) + " Then");
    Block(1 + Below(3));
    if (Chance(30)) {
        Line("ElseIf " + Condition(1) + " Then");
        Block(1 + Below(2));
    }
    if (Chance(50)) {
        Line("Else");
        Block(1 + Below(2));
    }
    Line("End If");
}

void Writer::SelectBlock()
{
    // A selector that may overflow or divide by zero raises at the Select line, and Resume Next leaves the block.
    if (Chance(30)) {
        Line("Select Case " + Binary(Expression(Kind::Long, 2), Pick<std::string>({"\\", "Mod", "+"}),
                                     Expression(Kind::Long, 1), Kind::Long)
                                  .text);
        Line("Case Is < 0, 3 To 5");
        Block(1);
        Line("Case 1");
        Block(1);
        Line("End Select");
        return;
    }
    // A character cut from a text, at a start that may be below 1, or made from its code, compared with characters.
    if (Chance(25)) {
        const std::string at = "(" + Expression(Kind::Long, 1).text + " And 7)";
        Line("Select Case " + (Chance(60) ? "Mid$(" + Variable(Kind::String).text + ", " + at + " - 1, 1)"
                                          : Pick<std::string>({"Chr$", "ChrW$"}) + "(97 + " + at + ")"));
        Line("Case \"a\", \"\"");
        Block(1);
        Line("Case \"b\" To \"d\", Is > \"g\"");
        Block(1 + Below(2));
        Line("Case Else");
        Block(1);
        Line("End Select");
        return;
    }
    Line("Select Case " + Expression(Kind::Long, 2).text + " And 3");
    Line("Case 0");
    Block(1);
    Line("Case 1, 2");
    Block(1 + Below(2));
    Line("Case Else");
    Block(1);
    Line("End Select");
}

/// A Select over a variable, whose Case lines compare it with constants and variables, alone, in ranges and by Is.
void Writer::SelectOverVariable()
{
    const Kind kind = Plain({Kind::Long, Kind::Double, Kind::String});
    const auto value = [&] { return Chance(70) ? Literal(kind).text : Assignable(kind); };
    Line("Select Case " + Assignable(kind));
    Line("Case " + value() + ", " + value());
    Block(1);
    Line("Case " + value() + " To " + value() + ", Is " + Pick<std::string>({"<", ">=", "<>"}) + " " + value());
    Block(1 + Below(2));
    if (Chance(60)) {
        Line("Case Else");
        Block(1);
    }
    Line("End Select");
}

std::string Writer::RecordInArray()
{
    const std::string& array = recordArrays_[Below(recordArrays_.size())];
    switch (Below(4)) {
    case 0: return array + "(" + std::to_string(Below(8)) + ")";
    case 1: return array + "(" + Variable(Kind::Long).text + ")";
    default: return array + "((" + Expression(Kind::Long, 1).text + ") And 7)";
    }
}

void Writer::RecordCopy()
{
    const auto record = [&] { return Chance(50) ? RecordInArray() : records_[Below(records_.size())]; };
    const std::string target = record();
    Line(target + " = " + record());
}

/// A With block over a record, or over a record in an array, whose statements name its fields by their dots too.
void Writer::WithBlock()
{
    const bool element = !recordArrays_.empty() && Chance(30);
    Line("With " + (element ? recordArrays_[Below(recordArrays_.size())] + "(" + Variable(Kind::Long).text + " And 7)"
                            : records_[Below(records_.size())]));
    ++withDepth_;
    Block(1 + Below(3));
    --withDepth_;
    Line("End With");
}

void Writer::Statement()
{
    cost_ += multiplier_;
    const bool blocks = nesting_ < 2;
    const int roll = Below(100);
    if (roll < 26) {
        const Kind kind = AnyKind();
        if (!numeric_ && Chance(8))
            RecordCopy();
        else
            Assign(Assignable(kind), kind);
    } else if (roll < 34) {
        const Kind kind = Plain({Kind::Long, Kind::Long, Kind::Double, Kind::Integer, Kind::String});
        ++elementDepth_;
        const Code element = Element(kind);
        --elementDepth_;
        if (kind == Kind::String && Chance(30)) {
            // A String copied whole keeps no text where its source has none.
            Line(element.text + " = " + Leaf(kind).text);
            Line("Debug.Print \"b" + std::to_string(++marks_) + " \" & CStr(Blank(0, " + element.text + "))");
        } else {
            Assign(element.text, kind);
        }
    } else if (roll < 41 && !numeric_) {
        if (Chance(80))
            AppendWithCode();
        else
            OverwriteText();
    } else if (roll < 55) {
        CallStatement();
    } else if (roll < 62) {
        Print();
    } else if (roll < 70 && blocks) {
        IfBlock();
    } else if (roll < 78 && blocks && counters_.size() < 3) {
        if (Chance(15))
            EdgeForLoop();
        else
            ForLoop();
    } else if (roll < 82 && blocks && counters_.size() < 3) {
        DoLoop();
    } else if (roll < 85 && blocks) {
        if (Chance(50))
            SelectBlock();
        else
            SelectOverVariable();
    } else if (roll < 88 && inFor_ > 0) {
        Line("If " + Condition(1) + " Then Exit For");
    } else if (roll < 92 && self_ && nesting_ == 0 && selfCalls_ < kMostSelfCalls) {
        SelfCall();
    } else if (roll < 96) {
        Chance(50) ? InstanceStatement() : MemberStatement();
    } else if (roll < 98) {
        FlagStatement();
    } else if (blocks && !numeric_ && Chance(40)) {
        WithBlock();
    } else {
        const Kind kind = AnyKind();
        Assign(Assignable(kind), kind);
    }
    if (Chance(60)) ErrorCheck();
}

} // namespace test::writer
