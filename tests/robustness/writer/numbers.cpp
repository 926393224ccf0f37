// Expressions of numbers: literals near the edges of their types, the variables, parameters, counters, elements and
// fields that may be read, and the operators, conversions and functions of each number type.
#include "tests/robustness/writer/writer.h"

namespace test::writer {

Code Writer::Literal(Kind kind)
{
    switch (kind) {
    case Kind::Integer:
        return {Pick<std::string>({"0%", "1%", "2%", "7%", "100%", "16384%", "32767%", "(-32767%)", "(-1%)"}), true};
    case Kind::Long:
        return {Pick<std::string>({"0", "1", "2", "3", "7", "10", "100", "1000", "65536", "46341", "1073741824",
                                   "2147483647", "(-2147483647)", "(-1)", "(-7)"}),
                true};
    case Kind::Double:
        return {Pick<std::string>(
                    {"0.5", "1.25", "3#", "(-2.75)", "0.1", "1E+300", "1E-300", "1E+15", "2147483648#", "32767.5"}),
                true};
    case Kind::Currency:
        return {Pick<std::string>({"1.5@", "0.0001@", "100@", "(-3.25@)", "922337203685477@", "7@"}), true};
    case Kind::Decimal:
        return {
            Pick<std::string>({"CDec(1)", "CDec(3)", "CDec(\"0.1\")", "CDec(-7)",
                               "CDec(\"79228162514264337593543950335\")", "CDec(\"1.0000000000000000000000000001\")"}),
            true};
    case Kind::String:
        return {Pick<std::string>({"\"ab\"", "\" x \"", "\"\"", "\"Q\"", "\"3\"", "\"12\"", "\"-5.5\"", "\"zz top\""}),
                true};
    }
    return {"0", true};
}

std::string Writer::Index()
{
    if (!counters_.empty() && Chance(15)) return counters_[Below(counters_.size())];
    // An index past the array's end now and then raises an error of its own.
    return "(" + Variable(Kind::Long).text + (Chance(90) ? " And 7)" : " And 15)");
}

Code Writer::Variable(Kind kind)
{
    if (kind == Kind::Long) {
        if (self_ && Chance(10)) return {"depth"};
        if (!counters_.empty() && Chance(15)) return {counters_[Below(counters_.size())]};
    }
    if (elementDepth_ < 1 && Chance(20)) {
        ++elementDepth_;
        const Code element = Element(kind);
        --elementDepth_;
        if (!element.text.empty()) return element;
    }
    return {Assignable(kind)};
}

std::string Writer::Assignable(Kind kind)
{
    std::vector<std::string> names;
    for (const auto& [name, of] : variables_)
        if (of == kind) names.push_back(name);
    return names[Below(names.size())];
}

Code Writer::Leaf(Kind kind) { return Chance(30) ? Literal(kind) : Variable(kind); }

Code Writer::NotConstant(Kind kind, int depth)
{
    Code code = Expression(kind, depth);
    return code.constant ? Variable(kind) : code;
}

Code Writer::Binary(Code left, const std::string& op, Code right, Kind rightKind)
{
    if (left.constant && right.constant) right = Variable(rightKind);
    return {"(" + left.text + " " + op + " " + right.text + ")"};
}

Code Writer::Call(const char* function, const Code& argument)
{
    return {std::string(function) + "(" + argument.text + ")"};
}

Code Writer::Expression(Kind kind, int depth)
{
    if (depth <= 0 || Chance(20)) return Leaf(kind);
    --depth;
    if (Chance(8)) {
        const Code call = CallIn(kind);
        if (!call.text.empty()) return call;
    }
    if (kind == Kind::Long && Chance(5)) return {Marked(Expression(Kind::Long, depth).text, 100)};
    switch (kind) {
    case Kind::Integer: return IntegerExpression(depth);
    case Kind::Long: return LongExpression(depth);
    case Kind::Double: return DoubleExpression(depth);
    case Kind::Currency: return CurrencyExpression(depth);
    case Kind::Decimal: return DecimalExpression(depth);
    case Kind::String: return StringExpression(depth);
    }
    return Leaf(kind);
}

Code Writer::IntegerExpression(int depth)
{
    if (Chance(6))
        if (Code minus = MinusOfCall(Kind::Integer, depth); !minus.text.empty()) return minus;
    switch (Below(4)) {
    case 0:
    case 1:
        return Binary(Expression(Kind::Integer, depth), Pick<std::string>({"+", "-", "*", "\\", "Mod", "And", "Xor"}),
                      Expression(Kind::Integer, depth), Kind::Integer);
    case 2: {
        const Kind from = Pick({Kind::Long, Kind::Double, Kind::Currency});
        if (Chance(25)) {
            // A Boolean beside an Integer is an Integer, in arithmetic and in And, Or and Xor.
            return {"((" + Condition(depth) + ") " + Pick<std::string>({"And", "Or", "Xor", "+", "*"}) + " " +
                    (Chance(50) ? Literal(Kind::Integer).text : Variable(Kind::Integer).text) + ")"};
        }
        // The low byte of a number, which fails beyond a Byte's range as a negative remainder does.
        if (Chance(20)) return {"CByte(" + NotConstant(from, depth).text + " Mod 256)"};
        return Call("CInt", NotConstant(from, depth));
    }
    default: return {"(-" + NotConstant(Kind::Integer, depth).text + ")"};
    }
}

/// A minus of a call's result beside a whole number: the nodes hold the minus untyped, and widen the sum where typed
/// numbers would overflow, so that only its store raises.
Code Writer::MinusOfCall(Kind kind, int depth)
{
    const Code call = kind == Kind::Long ? Code{Marked(Expression(Kind::Long, depth).text, 100)} : CallIn(kind);
    if (call.text.empty()) return {};
    const Kind beside = Chance(25) ? Kind::Integer : kind;
    const std::string other = Expression(beside, depth).text;
    switch (Below(4)) {
    case 0: return {"((-" + call.text + ") + " + other + ")"};
    case 1: return {"(" + other + " - (-" + call.text + "))"};
    case 2: return {"(-" + call.text + " - " + other + " + " + Literal(beside).text + ")"};
    default: return {"((-" + call.text + ") * " + Literal(Kind::Integer).text + " - " + other + ")"};
    }
}

/// A comparison used as a number, as code that emulates unsigned arithmetic uses it: its minus is 1 or 0, itself -1
/// or 0, and its product with a Long is a Long that may overflow.
Code Writer::ComparisonAsNumber(int depth)
{
    const std::string test = "(" + Condition(depth) + ")";
    switch (Below(4)) {
    case 0: return {"(-" + test + " * " + Expression(Kind::Long, depth).text + ")"};
    case 1: return {"(" + test + " * " + Expression(Kind::Long, depth).text + ")"};
    case 2:
        return {"(-((" + Variable(Kind::Long).text + " And " + Pick<std::string>({"&H80", "&H40000000", "1"}) +
                ") <> 0) * &H80000000)"};
    default: return {"(" + Variable(Kind::Long).text + " Or (-" + test + " * " + Literal(Kind::Long).text + "))"};
    }
}

Code Writer::LongExpression(int depth)
{
    if (Chance(6))
        if (Code minus = MinusOfCall(Kind::Long, depth); !minus.text.empty()) return minus;
    if (Chance(5)) return ComparisonAsNumber(depth);
    // A Currency rounded half to even into a Long on each side, which overflows beyond a Long.
    if (Chance(3))
        return Binary(NotConstant(Kind::Currency, depth), Pick<std::string>({"Mod", "\\"}),
                      Expression(Kind::Long, depth), Kind::Long);
    // A power of two or another Double, which \, Mod, And, Or and Xor round half to even into a Long first: 2 ^ 31
    // is beyond one.
    if (Chance(4)) {
        const Code power =
            Chance(60) ? Code{"(2 ^ (" + Variable(Kind::Long).text + " And 31))"} : NotConstant(Kind::Double, depth);
        const std::string op = Pick<std::string>({"\\", "Mod", "And", "Or", "Xor"});
        return Chance(70) ? Binary(Expression(Kind::Long, depth), op, power, Kind::Double)
                          : Binary(power, op, Expression(Kind::Long, depth), Kind::Long);
    }
    int form = Below(12);
    if (numeric_ && !texts_ && (form == 7 || form == 8)) form = 0; // no texts
    switch (form) {
    case 0:
    case 1:
    case 2: {
        const Kind right = Chance(20) && !numeric_ ? Kind::Integer : Kind::Long;
        return Binary(Expression(Kind::Long, depth),
                      Pick<std::string>({"+", "-", "*", "\\", "Mod", "And", "Or", "Xor", "+", "-"}),
                      Expression(right, depth), right);
    }
    case 3: return {"(-" + NotConstant(Kind::Long, depth).text + ")"};
    case 4: return {"(Not " + NotConstant(Kind::Long, depth).text + ")"};
    case 5: return Call(Pick({"Abs", "CInt"}), NotConstant(Pick({Kind::Long, Kind::Long, Kind::Double}), depth));
    case 6: {
        const Kind from = Plain({Kind::Double, Kind::Currency, Kind::Decimal, Kind::String, Kind::Integer});
        return Call("CLng", NotConstant(from, depth));
    }
    case 7: {
        // Asc of "" is 0; StrComp compares by units, ignoring case, or as the module does.
        const std::string text = NotConstant(Kind::String, depth).text;
        switch (Below(4)) {
        case 0: return Call("Len", {text});
        case 1: return Call(Pick({"Asc", "AscW"}), {text});
        case 2: return {"Asc(Mid$(" + text + ", 1 + (" + Variable(Kind::Long).text + " And 3), 1))"};
        default:
            return {"StrComp(" + text + ", " + NotConstant(Kind::String, depth).text +
                    Pick<std::string>({")", ", 1)", ", 0)"})};
        }
    }
    case 8: {
        // A start below 1 is refused; the texts may be joins, and the sought one may span their pieces.
        const std::string start = Chance(50) ? "" : "(" + Variable(Kind::Long).text + " And 7), ";
        const std::string text = NotConstant(Kind::String, depth).text;
        return {"InStr(" + start + (Chance(40) ? text + " & " + NotConstant(Kind::String, depth).text : text) + ", " +
                NotConstant(Kind::String, depth).text + ")"};
    }
    case 9: return Call("CLng", {Condition(depth)});
    case 10:
        return {"(" + NotConstant(Kind::Long, depth).text + (Chance(50) ? " << (" : " >> (") +
                Variable(Kind::Long).text + " And 15))"};
    default: return Call("Sgn", NotConstant(Kind::Double, depth));
    }
}

Code Writer::DoubleExpression(int depth)
{
    // Products and quotients of Currency with Doubles, and its quotients, are Doubles.
    if (Chance(8)) {
        const Kind right = Plain({Kind::Double, Kind::Currency, Kind::Long});
        return Binary(Expression(Kind::Currency, depth), Pick<std::string>({"*", "/"}), Expression(right, depth),
                      right);
    }
    switch (Below(8)) {
    case 0:
    case 1:
    case 2: {
        const Kind right = Plain({Kind::Double, Kind::Double, Kind::Long, Kind::Integer});
        return Binary(Expression(Kind::Double, depth), Pick<std::string>({"+", "-", "*", "/"}),
                      Expression(right, depth), right);
    }
    case 3:
        // Now and then out of the function's domain, which raises.
        if (Chance(50))
            return Call(Pick({"Sqr", "Sin", "Cos", "Atn", "Log", "Exp", "Abs", "Sgn"}),
                        NotConstant(Kind::Double, depth));
        return {"Sqr(Abs(" + NotConstant(Kind::Double, depth).text + "))"};
    case 4: return Call(Pick({"Int", "Fix"}), NotConstant(Kind::Double, depth));
    case 5: return {"Round(" + NotConstant(Kind::Double, depth).text + ", 2)"};
    case 6:
        // The number that a text begins with, which may be beyond a Double's.
        if (Chance(30)) return Call("Val", NotConstant(Kind::String, depth));
        return Call("CDbl", NotConstant(Plain({Kind::Long, Kind::Currency, Kind::Decimal, Kind::String}), depth));
    default: return Binary(Expression(Kind::Double, depth), "^", {"2", true}, Kind::Double);
    }
}

Code Writer::CurrencyExpression(int depth)
{
    switch (Below(6)) {
    case 0:
    case 1: {
        const Kind right = Pick({Kind::Currency, Kind::Long, Kind::Integer, Kind::Double});
        // A sum or a difference with a Double is Currency, a product a Double.
        return Binary(Expression(Kind::Currency, depth),
                      right == Kind::Double ? Pick<std::string>({"+", "-"}) : Pick<std::string>({"+", "-", "*"}),
                      Expression(right, depth), right);
    }
    case 2: return Binary(Expression(Kind::Currency, depth), "/", Expression(Kind::Long, depth), Kind::Long);
    case 3: return Call(Pick({"Int", "Fix"}), NotConstant(Kind::Currency, depth));
    case 4:
        // A comparison beside a Currency is its -1 or 0, as a ledger counts its fees.
        return {"(" + NotConstant(Kind::Currency, depth).text + " " + Pick<std::string>({"+", "-", "*"}) + " (" +
                Condition(depth) + "))"};
    default: return Call("CCur", NotConstant(Pick({Kind::Double, Kind::Long, Kind::Decimal}), depth));
    }
}

Code Writer::DecimalExpression(int depth)
{
    if (Chance(30))
        return Call("CDec", NotConstant(Pick({Kind::Long, Kind::Double, Kind::Currency, Kind::String}), depth));
    const Kind right = Pick({Kind::Decimal, Kind::Long, Kind::Currency, Kind::Integer});
    return Binary(Expression(Kind::Decimal, depth), Pick<std::string>({"+", "-", "*", "/"}), Expression(right, depth),
                  right);
}

} // namespace test::writer
