// The class module, and typed code that calls its members and reads its public variables on an instance.
#include "tests/robustness/writer/writer.h"

namespace test::writer {

std::string Writer::Changer()
{
    const std::string mark = Pick({"#", "*", "+-"});
    return "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1\r\nEND\r\nAttribute VB_Name = \"Changer\"\r\n"
           "Public Count As Long\r\n"
           "Public Property Get Value() As String\r\n"
           "Attribute Value.VB_UserMemId = 0\r\n"
           "    Count = Count + 1\r\n"
           "    Target = Target & \"" +
           mark +
           "\"\r\n"
           "    Value = \" v\" & CStr(Count) & \" \"\r\n"
           "End Property\r\n";
}

/// Typed members, which typed code calls on the instance that a typed variable holds.
std::string Writer::ChangerMembers()
{
    return "Private held As Long\r\n"
           "Private mass As Double\r\n"
           "Public Sub Feed(ByVal n As Long, ByVal d As Double)\r\n"
           "    held = held + n\r\n"
           "    mass = mass * 0.5 + d\r\n"
           "End Sub\r\n"
           "Public Function Twice(ByVal n As Long) As Long\r\n"
           "    Twice = n * 2 + held\r\n"
           "End Function\r\n"
           "Public Property Get Amount() As Long\r\n"
           "    Amount = held\r\n"
           "End Property\r\n"
           "Public Property Let Amount(ByVal value As Long)\r\n"
           "    held = value\r\n"
           "End Property\r\n"
           "Public Property Get Weight() As Double\r\n"
           "    Weight = mass\r\n"
           "End Property\r\n"
           "Public Property Let Weight(ByVal value As Double)\r\n"
           "    mass = value\r\n"
           "End Property\r\n"
           // Parameters by reference of methods, which write back to the caller's variables.
           "Public Sub Gather(total As Long, share As Double, ByVal n As Long)\r\n"
           "    total = total + n\r\n"
           "    share = share * 0.5 + held\r\n"
           "    held = held + 1\r\n"
           "End Sub\r\n"
           "Public Function Tally(flag As Boolean, count As Integer) As Long\r\n"
           "    flag = Not flag\r\n"
           "    If flag Then count = count + 1\r\n"
           "    Tally = count + held\r\n"
           "End Function\r\n"
           "Public Function Crossed(ByVal n As Long) As Boolean\r\n"
           "    held = held + 1\r\n"
           "    Crossed = ((n Xor held) And 3) = 0\r\n"
           "End Function\r\n";
}

/// Members that reach the instance's own through Me and by bare names, and public variables of a number and a text.
std::string Writer::ChangerOwnMembers()
{
    return "Public Level As Double\r\n"
           "Public Note As String\r\n"
           "Public Function Settle(ByVal n As Long) As Long\r\n"
           "    Amount = Amount + n\r\n"
           "    Me.Weight = Me.Weight * 0.5 + n\r\n"
           "    Me.Level = Level + Me.Amount\r\n"
           "    Settle = Me.Twice(n) - Amount\r\n"
           "End Function\r\n";
}

/// The instance that a member is called on: the module's, or in Main its own or one kept in its array, whose third
/// element is Nothing where errors are trapped, at times through a variable Set from the element first.
std::string Writer::InstanceName()
{
    if (!localInstance_) return "gK";
    switch (Below(4)) {
    case 0: return "kc";
    case 1: {
        const std::string element = trapsErrors_ ? "ka(kr Mod 3)" : "ka(kr And 1)";
        if (!Chance(30)) return element;
        Line("Set kb = " + element);
        return "kb";
    }
    default: return "gK";
    }
}

/// The public variables of an instance, read and written through the typed variable that holds it.
void Writer::MemberStatement()
{
    cost_ += multiplier_ * 3;
    const std::string object = InstanceName();
    switch (Below(5)) {
    case 0: Line(object + ".Count = " + object + ".Count + " + Expression(Kind::Long, 2).text); break;
    case 4:
        // The text is read where it lies, in a sum and a join.
        if (Chance(40)) {
            Line(object + ".Note = " + Expression(Kind::String, 1).text);
            break;
        }
        Line(Assignable(Kind::Long) + " = Len(" + object + ".Note) + InStr(1, " + object + ".Note & " +
             Variable(Kind::String).text + ", \"a\")");
        break;
    case 3: {
        // Inside, a dot names the object's members, not a record's fields.
        const int recordWiths = std::exchange(withDepth_, 0);
        Line("With " + object);
        ++indent_;
        Line(".Feed " + Expression(Kind::Long, 1).text + ", .Level");
        Line(".Count = .Count - .Amount \\ 7");
        Line(Assignable(Kind::Double) + " = .Weight + .Twice(" + Expression(Kind::Long, 1).text + ")");
        --indent_;
        Line("End With");
        withDepth_ = recordWiths;
        break;
    }
    case 1: Line(object + ".Level = " + object + ".Level * 0.5 + " + Expression(Kind::Double, 2).text); break;
    default: Line(Assignable(Kind::Long) + " = " + object + ".Settle(" + Marked(Expression(Kind::Long, 1).text) + ")");
    }
}

/// A call of a typed member on the module's instance, or on Main's own.
void Writer::InstanceStatement()
{
    cost_ += multiplier_ * 3;
    const std::string object = InstanceName();
    switch (Below(6)) {
    case 0:
        Line(object + ".Feed " + Marked(Expression(Kind::Long, 2).text) + ", " + Expression(Kind::Double, 2).text);
        break;
    case 4: {
        // The caller's own variables or copies of expressions, and the same instance called twice. Neither a loop's
        // counter nor the recursion's depth may be the variable itself, which the method changes: the loop or the
        // recursion might never end. The depth goes as a sum, for a first argument in parentheses would still be the
        // variable.
        const std::vector<std::string> counters = std::exchange(counters_, {});
        std::string total = Chance(70) ? Assignable(Kind::Long) : Expression(Kind::Long, 1).text;
        if (total == "depth") total = "depth + 0";
        counters_ = counters;
        const std::string share = Chance(70) ? Assignable(Kind::Double) : Expression(Kind::Double, 1).text;
        Line(object + ".Gather " + total + ", " + share + ", " + object + ".Amount");
        break;
    }
    case 5:
        if (!numeric_) {
            Line(Assignable(Kind::Long) + " = " + object + ".Tally(" + Condition(1) + ", " +
                 (Chance(70) ? Assignable(Kind::Integer) : Expression(Kind::Integer, 1).text) + ") + " + object +
                 ".Twice(" + Assignable(Kind::Long) + ")");
            break;
        }
        [[fallthrough]];
    case 1:
        if (Chance(30)) {
            // Calls on instances after a call in the statement: the one of the condition, and another's.
            const std::string other = InstanceName();
            Line("If " + object + ".Twice(" + Expression(Kind::Long, 1).text + ") > " + Expression(Kind::Long, 1).text +
                 " Then " + Assignable(Kind::Long) + " = " + object + ".Amount + " + other + ".Twice(" +
                 Expression(Kind::Long, 1).text + ")");
            break;
        }
        Line(Assignable(Kind::Long) + " = " + object + ".Twice(" + Expression(Kind::Long, 2).text + ") + " + object +
             ".Amount");
        break;
    case 2: Line(object + ".Amount = " + Expression(Plain({Kind::Long, Kind::Double}), 2).text); break;
    default: Line(object + ".Weight = " + object + ".Weight * 0.5 + " + Expression(Kind::Double, 2).text);
    }
}

} // namespace test::writer
