// Untyped code: locals whose subtypes change as they go, mixed Variant arithmetic in loops over a Variant counter, and
// the untyped procedures it calls, with parameters by reference that alias the caller's locals or copy its
// expressions, parameters by value, results of any subtype or left Empty, and recursion deeper than the calls that
// nest on the machine's stack.
#include "tests/robustness/writer/writer.h"

namespace test::writer {

namespace {
constexpr const char* kUntyped[] = {"v1", "v2", "v3", "v4"};
} // namespace

std::string Writer::UntypedLiteral()
{
    return Pick<std::string>({"CInt(32767)",   "CInt(-32768)", "CInt(7)", "CInt(0)",      "2147483647",
                              "(-2147483647)", "46341",        "3",       "(-1)",         "1.5",
                              "0.5",           "1E+300",       "(-2.75)", "\"12\"",       "\"ab\"",
                              "\"-5.5\"",      "Empty",        "Null",    "True",         "False",
                              "CByte(255)",    "CByte(2)",     "1.5@",    "CDate(36000)", "CDec(3)"});
}

Code Writer::UntypedOperand()
{
    const int roll = Below(100);
    // The length of whatever a local holds: a text's, a number's digits, or Null.
    if (roll < 5) return {"Len(" + std::string(kUntyped[Below(std::size(kUntyped))]) + ")"};
    if (roll < 55) return {kUntyped[Below(std::size(kUntyped))]};
    if (roll < 65) return {"vk"};
    // Typed beside a literal, the compiler checks the pair: these count as literals for that.
    if (roll < 73) return {Pick<std::string>({"gL", "gI", "gD", "gC"}), true};
    // A Boolean beside an Integer or a Byte constant is an Integer; typed, as those are.
    if (roll < 75)
        return {"((t1 " + Pick<std::string>({"<", ">=", "="}) + " t2) " + Pick<std::string>({"And", "Or", "Xor"}) +
                    " " + Pick<std::string>({"5%", "CByte(9)", "(-3%)", "gI"}) + ")",
                true};
    return {UntypedLiteral(), true};
}

/// No operator is given literals alone, which the compiler would compute.
Code Writer::UntypedExpression(int depth)
{
    if (depth == 0 || Chance(30)) return UntypedOperand();
    const std::string op = Pick<std::string>({"+", "+", "-", "*", "*", "/", "\\", "Mod", "And", "Or", "Xor", "^"});
    const Code left = UntypedExpression(depth - 1);
    Code right = UntypedExpression(depth - 1);
    if (left.constant && right.constant) right = {kUntyped[Below(std::size(kUntyped))]};
    return {"(" + left.text + " " + op + " " + right.text + ")"};
}

std::string Writer::UntypedCondition()
{
    const std::string op = Pick<std::string>({"<", "<=", ">", ">=", "=", "<>"});
    const Code left = UntypedExpression(1);
    const Code right = left.constant ? Code{kUntyped[Below(std::size(kUntyped))]} : UntypedExpression(1);
    return left.text + " " + op + " " + right.text;
}

void Writer::UntypedStatement()
{
    const std::string target = kUntyped[Below(std::size(kUntyped))];
    const int roll = Below(100);
    if (roll < 42) {
        Line(target + " = " + UntypedExpression(2).text);
    } else if (roll < 50) {
        // Elements of an untyped array, whose index may be a fraction, out of range or no number at all.
        const std::string index = Pick<std::string>({"vk Mod 4", "1", "v1", "(vk + 1) \\ 2", "3.5"});
        if (Chance(50))
            Line("va(" + index + ") = " + UntypedExpression(1).text);
        else
            Line(target + " = va(" + index + ") " + Pick<std::string>({"+", "*", "-"}) + " " +
                 UntypedExpression(1).text);
    } else if (roll < 70) {
        Line("If " + UntypedCondition() + " Then " + target + " = " + UntypedExpression(2).text + " Else " +
             kUntyped[Below(std::size(kUntyped))] + " = " + UntypedExpression(1).text);
    } else if (roll < 75) {
        // Typed tests that decide alone, and a right side that would fail if it were computed regardless.
        const bool also = Chance(50);
        Line(std::string("If t1 ") + (also ? "<> 0 AndAlso" : "= 0 OrElse") + " t2 \\ t1 " +
             Pick<std::string>({">", "<", "="}) + " 1 Then t2 = t2 - 1 Else t1 = t1 " + Pick<std::string>({"-", "+"}) +
             " 1");
    } else if (roll < 76) {
        ForEachLoop();
    } else if (roll < 78) {
        Line("If " + UntypedCondition() + " Then Exit For");
    } else if (roll < 81) {
        // Searched as the plain number the local holds, or by the nodes when it holds anything else.
        Line("Select Case " +
             (Chance(70) ? std::string(kUntyped[Below(std::size(kUntyped))]) : UntypedExpression(1).text));
        Line("Case Is < 0, 2 To 3.5: " + target + " = " + UntypedExpression(1).text);
        Line("Case 1, 46341: " + target + " = " + UntypedExpression(1).text);
        Line("Case Else: t1 = t1 + 1");
        Line("End Select");
    } else if (roll < 85) {
        // The Collatz step, over whatever the local holds.
        Line("If " + target + " Mod 2 = 0 Then " + target + " = " + target + " \\ 2 Else " + target + " = 3 * " +
             target + " + 1");
    } else {
        // A test that fails would be passed by, and the loop would never end: its counter is tested alone.
        Line("vw = 0");
        Line("Do While vw < " + std::to_string(1 + Below(3)));
        Line("    If " + UntypedCondition() + " Then " + target + " = " + UntypedExpression(2).text);
        Line("    vw = vw + 1");
        Line("Loop");
    }
    UntypedErrorCheck();
}

/// A For Each over an array of numbers or of untyped values, one of which may never have been dimensioned, and which
/// an Exit For may leave.
void Writer::ForEachLoop()
{
    const std::string element = Pick<std::string>({"v1", "v2"}), other = Pick<std::string>({"v3", "v4"});
    Line("For Each " + element + " In " + Pick<std::string>({"va", "gA", "gY", "gB", "gF", "gN", "gE"}));
    Line("    " + other + " = " + other + " " + Pick<std::string>({"+", "-", "Xor", "*"}) + " " + element);
    if (Chance(40)) Line("    If " + UntypedCondition() + " Then Exit For");
    Line("Next");
}

void Writer::UntypedErrorCheck()
{
    Line("If Err.Number <> 0 Then Debug.Print \"u" + std::to_string(++marks_) + " \" & CStr(Err.Number): Err.Clear");
}

void Writer::WriteUntyped()
{
    Line("Sub Untyped(ByVal pass As Long)");
    ++indent_;
    Line("Dim v1, v2, v3, v4, vk, vw, t1 As Long, t2 As Long, va(3)");
    Line("On Error Resume Next");
    Line("t1 = " + Pick<std::string>({"0", "1", "2", "(-1)", "(-2147483647)", "pass"}));
    Line("t2 = " + Pick<std::string>({"0", "3", "7", "2147483647", "pass"}));
    for (const char* name : kUntyped) Line(std::string(name) + " = " + (Chance(20) ? "pass" : UntypedLiteral()));
    const std::string step = Pick<std::string>({"", "", " Step 2", " Step CInt(1)", " Step 0.75", " Step -1"});
    Line("vw = " + Pick<std::string>({"1", "CInt(32765)", "0.5", "2147483646", "pass"}));
    Line("For vk = vw To vw " + std::string(step == " Step -1" ? "- 3" : "+ 3") + step);
    ++indent_;
    for (int count = 2 + Below(5); count > 0; --count) {
        UntypedStatement();
        if (Chance(40)) UntypedCall();
    }
    --indent_;
    Line("Next");
    std::string report = "Debug.Print \"untyped \" & t1 & \" \" & t2 & \" \" & TypeName(vk) & \" \" & vk";
    for (const char* name : kUntyped) report += std::string(" & \" \" & TypeName(") + name + ") & \" \" & " + name;
    for (const char* element : {"va(0)", "va(1)", "va(2)", "va(3)"})
        report += std::string(" & \" \" & TypeName(") + element + ") & \" \" & " + element;
    Line(report);
    UntypedErrorCheck();
    --indent_;
    Line("End Sub");
}

/// Mixed arithmetic over the untyped parameters `names`, with literals of every subtype.
std::string Writer::CalleeExpression(std::initializer_list<const char*> names, int depth)
{
    if (depth == 0 || Chance(30)) return Chance(70) ? std::string(Pick(names)) : UntypedLiteral();
    const std::string op = Pick<std::string>({"+", "+", "-", "*", "\\", "Mod", "And", "Xor"});
    return "(" + std::string(Pick(names)) + " " + op + " " + CalleeExpression(names, depth - 1) + ")";
}

void Writer::WriteUntypedCallees()
{
    Line("Function UMix(a, b)");
    Line("    UMix = " + CalleeExpression({"a", "b"}, 2));
    if (Chance(50)) Line("    a = " + CalleeExpression({"a", "b"}, 1));
    Line("End Function");

    Line("Function UPick(ByVal a, b)");
    if (Chance(30)) Line("    On Error Resume Next");
    Line("    If a " + Pick<std::string>({"<", ">", "=", "<>"}) + " b Then UPick = " + CalleeExpression({"a", "b"}, 1) +
         " Else b = " + CalleeExpression({"a", "b"}, 1));
    Line("End Function");

    Line("Sub UBump(a, ByVal b)");
    Line("    a = " + CalleeExpression({"a", "b"}, 2));
    Line("    b = b + 1");
    Line("End Sub");

    Line("Function UDepth(n, total)");
    Line("    If n > 0 Then");
    // Not total with itself, which would double a text at each level.
    Line("        total = total + " + CalleeExpression({"n"}, 1));
    Line("        UDepth = UDepth(n - 1, total)");
    Line("    Else");
    Line("        UDepth = total");
    Line("    End If");
    Line("End Function");
}

/// A call of an untyped procedure, whose arguments are the untyped locals themselves or expressions of them.
void Writer::UntypedCall()
{
    // Not the loop's counter, which a parameter by reference could change for good.
    const auto argument = [&] {
        const std::string expression = UntypedExpression(1).text;
        return Chance(60) || expression == "vk" ? std::string(kUntyped[Below(std::size(kUntyped))]) : expression;
    };
    const std::string target = kUntyped[Below(std::size(kUntyped))];
    // A typed number or a literal beside a result, which may be anything.
    const auto typed = [&] { return Pick<std::string>({"gL", "gI", "gD", "3", "1.5", "2147483647", "(-2)"}); };
    switch (Below(10)) {
    case 0: Line(target + " = UMix(" + argument() + ", " + argument() + ")"); break;
    case 1: Line(target + " = UPick(" + argument() + ", " + argument() + ")"); break;
    case 2: Line("UBump " + argument() + ", " + argument()); break;
    case 4: {
        // Now and then negated or inverted first, which after the call the nodes' kernel does too.
        const std::string call =
            Pick<std::string>({"", "", "-", "Not "}) + "UMix(" + argument() + ", " + argument() + ")";
        const std::string op = Pick<std::string>({" + ", " - ", " * ", " \\ ", " Mod ", " And ", " Xor "});
        Line(target + " = " + (Chance(50) ? call + op + typed() : typed() + op + call));
        break;
    }
    case 5:
        Line("If UPick(" + argument() + ", " + argument() + ") " +
             Pick<std::string>({"<", "<=", ">", ">=", "=", "<>"}) + " " + typed() + " Then");
        Line("    " + target + " = " + UntypedExpression(1).text);
        Line("End If");
        break;
    case 6: {
        // After the call, two untyped operands, one of them a local read after it.
        const std::string op = Pick<std::string>({" + ", " - ", " * ", " \\ ", " Mod ", " > "});
        const std::string local = kUntyped[Below(std::size(kUntyped))];
        if (Chance(50))
            Line(target + " = UMix(" + argument() + ", " + argument() + ")" + op + local);
        else
            Line(target + " = (UMix(" + argument() + ", " + argument() + ") \\ 3)" + op + "(" + local + " Mod 7)");
        break;
    }
    case 7:
        // A one-line If whose stores follow the call.
        Line("If UPick(" + argument() + ", " + argument() + ") " + Pick<std::string>({"<", ">", "="}) + " " +
             kUntyped[Below(std::size(kUntyped))] + " Then " + target + " = " + typed() + " Else " + target + " = " +
             kUntyped[Below(std::size(kUntyped))]);
        break;
    case 8:
        // An untyped result into a typed local, converted by the Let.
        Line(Pick<std::string>({"t1", "t2"}) + " = UMix(" + argument() + ", " + argument() + ")" +
             (Chance(50) ? "" : " \\ 2"));
        break;
    case 9: {
        // Two untyped results in one operator, or an untyped local before a call, which the nodes read after it.
        const std::string op = Pick<std::string>({" + ", " - ", " * ", " \\ ", " Mod ", " > ", " Xor "});
        const std::string first =
            Chance(50) ? "UMix(" + argument() + ", " + argument() + ")" : kUntyped[Below(std::size(kUntyped))];
        Line(target + " = " + first + op + Pick<std::string>({"UMix(", "UPick("}) + argument() + ", " + argument() +
             ")");
        break;
    }
    default: Line(target + " = UDepth(" + std::to_string(Pick({3, 31, 33, 40})) + ", " + argument() + ")"); break;
    }
    UntypedErrorCheck();
}

} // namespace test::writer
