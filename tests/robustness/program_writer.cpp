// Random typed macros: Integer, Long, Double, Currency, Decimal and String values in loops, calls, recursion, ByRef
// arguments, arrays (of records and of each number type), records and appends, near the edges of their ranges, with the
// errors that follow trapped by On Error Resume Next and printed where they arise. Arguments and operands leave a trail
// of the order in which they were evaluated.
#include "tests/robustness/program_writer.h"

#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {
namespace {

enum class Kind { Integer, Long, Double, Currency, Decimal, String };
constexpr Kind kKinds[] = {Kind::Integer, Kind::Long, Kind::Double, Kind::Currency, Kind::Decimal, Kind::String};

const char* TypeName(Kind kind)
{
    switch (kind) {
    case Kind::Integer: return "Integer";
    case Kind::Long: return "Long";
    case Kind::Double: return "Double";
    case Kind::Currency: return "Currency";
    case Kind::Decimal: return "Variant"; // holding a Decimal, for the classic dialects have no Decimal variables
    case Kind::String: return "String";
    }
    return "Variant";
}

/// A piece of an expression. Constant pieces are computed while compiling, where an error would stop the compiler,
/// so no operator or conversion that can fail is given constants alone.
struct Code {
    std::string text;
    bool constant = false;
};

/// Statements that one call of a procedure may run at most, and the whole program.
constexpr long kProcedureBudget = 3000;
constexpr long kMainBudget = 40000;
constexpr int kMostSelfCalls = 2;
constexpr int kDeepestDepth = 3;

struct Parameter {
    enum class Form { ByValue, ByReference, Array, Record };
    Form form;
    Kind kind; ///< of a scalar
    std::string name;
};

struct Procedure {
    std::string name;
    std::vector<Parameter> parameters; ///< after `depth`, which bounds the recursion
    bool isFunction = false;
    Kind result = Kind::Long;
    bool numeric = false; ///< of plain Long and Double numbers only, and Strings when `texts`
    bool texts = false;
    int deepest = kDeepestDepth; ///< the largest depth that callers pass, a mask: larger for the fixed recursions
    long cost = 0;               ///< roughly the most statements that one call runs
};

class Writer {
public:
    explicit Writer(uint32_t seed) : random_(seed) {}

    TypedProgram Write()
    {
        TypedProgram program;
        program.changer = Changer() + ChangerMembers() + ChangerOwnMembers();
        Header();
        WriteMark();
        WriteWalk();
        WriteClimb();
        WriteAliases();
        WriteTextAliases();
        WriteTextRelay();
        const int count = 3 + Below(4);
        for (int index = 0; index < count; ++index) WriteProcedure(index);
        WriteUntypedCallees();
        WriteUntyped();
        WriteElements();
        WriteMain();
        program.main = std::move(out_);
        return program;
    }

private:
    // Chances
    int Below(int limit) { return static_cast<int>(random_() % static_cast<unsigned>(limit)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T>
    T Pick(std::initializer_list<T> items)
    {
        return items.begin()[Below(static_cast<int>(items.size()))];
    }
    Kind AnyKind()
    {
        return numeric_ ? Plain({Kind::Long, Kind::Double, Kind::String}) : kKinds[Below(std::size(kKinds))];
    }
    Kind NumberKind() { return numeric_ ? Plain({Kind::Long, Kind::Double}) : kKinds[Below(std::size(kKinds) - 1)]; }

    /// One of `kinds`, and in a procedure of plain numbers only a Long or a Double, or a String where it allows them.
    Kind Plain(std::initializer_list<Kind> kinds)
    {
        if (!numeric_) return Pick(kinds);
        std::vector<Kind> plain;
        for (const Kind kind : kinds)
            if (kind == Kind::Long || kind == Kind::Double || (kind == Kind::String && texts_)) plain.push_back(kind);
        return plain.empty() ? Kind::Long : plain[Below(plain.size())];
    }

    void Line(const std::string& text) { out_ += std::string(4 * indent_, ' ') + text + "\r\n"; }

    std::string Changer()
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
    std::string ChangerMembers()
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

    /// Members that reach the instance's own through Me and by bare names, and a public variable of numbers.
    std::string ChangerOwnMembers()
    {
        return "Public Level As Double\r\n"
               "Public Function Settle(ByVal n As Long) As Long\r\n"
               "    Amount = Amount + n\r\n"
               "    Me.Weight = Me.Weight * 0.5 + n\r\n"
               "    Me.Level = Level + Me.Amount\r\n"
               "    Settle = Me.Twice(n) - Amount\r\n"
               "End Function\r\n";
    }

    /// The instance that a member is called on: the module's, or in Main its own or one kept in its array, whose third
    /// element is Nothing where errors are trapped, at times through a variable Set from the element first.
    std::string InstanceName()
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
    void MemberStatement()
    {
        cost_ += multiplier_ * 3;
        const std::string object = InstanceName();
        switch (Below(4)) {
        case 0: Line(object + ".Count = " + object + ".Count + " + Expression(Kind::Long, 2).text); break;
        case 3:
            Line("With " + object);
            ++indent_;
            Line(".Feed " + Expression(Kind::Long, 1).text + ", .Level");
            Line(".Count = .Count - .Amount \\ 7");
            Line(Assignable(Kind::Double) + " = .Weight + .Twice(" + Expression(Kind::Long, 1).text + ")");
            --indent_;
            Line("End With");
            break;
        case 1: Line(object + ".Level = " + object + ".Level * 0.5 + " + Expression(Kind::Double, 2).text); break;
        default:
            Line(Assignable(Kind::Long) + " = " + object + ".Settle(" + Marked(Expression(Kind::Long, 1).text) + ")");
        }
    }

    /// A call of a typed member on the module's instance, or on Main's own.
    void InstanceStatement()
    {
        cost_ += multiplier_ * 3;
        const std::string object = InstanceName();
        switch (Below(6)) {
        case 0:
            Line(object + ".Feed " + Marked(Expression(Kind::Long, 2).text) + ", " + Expression(Kind::Double, 2).text);
            break;
        case 4: {
            // The caller's own variables or copies of expressions, and the same instance called twice. A loop's
            // counter alone would be the variable itself, which the method must not change.
            const std::vector<std::string> counters = std::exchange(counters_, {});
            const std::string total = Chance(70) ? Assignable(Kind::Long) : Expression(Kind::Long, 1).text;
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
            Line(Assignable(Kind::Long) + " = " + object + ".Twice(" + Expression(Kind::Long, 2).text + ") + " +
                 object + ".Amount");
            break;
        case 2: Line(object + ".Amount = " + Expression(Plain({Kind::Long, Kind::Double}), 2).text); break;
        default: Line(object + ".Weight = " + object + ".Weight * 0.5 + " + Expression(Kind::Double, 2).text);
        }
    }

    void Header()
    {
        Line("'#Language \"KVB-COM\"");
        Line(std::string("'#Uses \"") + kChangerModule + '"');
        Line("Option Explicit");
        Line("Type Rec");
        Line("    n As Long");
        Line("    d As Double");
        Line("    s As String");
        Line("    i As Integer");
        Line("    c As Currency");
        Line("End Type");
        Line("Public Target As String");
        Line("Dim gL As Long, gI As Integer, gD As Double, gC As Currency, gM As Variant, gS As String");
        Line("Dim gV As Variant, gA(7) As Long, gB(7) As Double, gR As Rec, gT As Long");
        Line("Dim gQ(7) As Rec");
        Line("Dim gK As New Changer");
        Line("Dim gF() As Boolean, gY(7) As Byte, gN(-2 To 5) As Integer, gE() As Double, gG() As Integer");
    }

    // Literals, near the edges of their types too
    Code Literal(Kind kind)
    {
        switch (kind) {
        case Kind::Integer:
            return {Pick<std::string>({"0%", "1%", "2%", "7%", "100%", "16384%", "32767%", "(-32767%)", "(-1%)"}),
                    true};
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
            return {Pick<std::string>({"CDec(1)", "CDec(3)", "CDec(\"0.1\")", "CDec(-7)",
                                       "CDec(\"79228162514264337593543950335\")",
                                       "CDec(\"1.0000000000000000000000000001\")"}),
                    true};
        case Kind::String:
            return {
                Pick<std::string>({"\"ab\"", "\" x \"", "\"\"", "\"Q\"", "\"3\"", "\"12\"", "\"-5.5\"", "\"zz top\""}),
                true};
        }
        return {"0", true};
    }

    // What may be read: variables, parameters, counters, elements and fields
    std::string Index()
    {
        if (!counters_.empty() && Chance(15)) return counters_[Below(counters_.size())];
        // An index past the array's end now and then raises an error of its own.
        return "(" + Variable(Kind::Long).text + (Chance(90) ? " And 7)" : " And 15)");
    }

    Code Variable(Kind kind)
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

    /// An element or a field of `kind`, or nothing.
    Code Element(Kind kind)
    {
        if (Chance(30)) return RecordElement(kind);
        switch (kind) {
        case Kind::Long:
            if (Chance(50)) return {longArrays_[Below(longArrays_.size())] + "(" + Index() + ")"};
            return {records_[Below(records_.size())] + ".n"};
        case Kind::Double:
            if (Chance(50)) return {"gB(" + Index() + ")"};
            return {records_[Below(records_.size())] + ".d"};
        case Kind::Integer: return {records_[Below(records_.size())] + ".i"};
        case Kind::String: return {records_[Below(records_.size())] + ".s"};
        case Kind::Currency: return {records_[Below(records_.size())] + ".c"};
        default: return {};
        }
    }

    /// A field of a record in an array, by an index that is often a plain variable, or nothing.
    Code RecordElement(Kind kind)
    {
        const char* field = kind == Kind::Long       ? ".n"
                            : kind == Kind::Double   ? ".d"
                            : kind == Kind::Integer  ? ".i"
                            : kind == Kind::String   ? ".s"
                            : kind == Kind::Currency ? ".c"
                                                     : nullptr;
        if (!field) return {};
        // A plain variable, which the register code takes; a scalar may well be past the array's end.
        std::string index = Chance(20) ? Assignable(Kind::Long) : Index();
        if (!counters_.empty() && Chance(40)) index = counters_[Below(counters_.size())];
        return {recordArrays_[Below(recordArrays_.size())] + "(" + index + ")" + field};
    }

    std::string Assignable(Kind kind)
    {
        std::vector<std::string> names;
        for (const auto& [name, of] : variables_)
            if (of == kind) names.push_back(name);
        return names[Below(names.size())];
    }

    Code Leaf(Kind kind) { return Chance(30) ? Literal(kind) : Variable(kind); }

    Code NotConstant(Kind kind, int depth)
    {
        Code code = Expression(kind, depth);
        return code.constant ? Variable(kind) : code;
    }

    Code Binary(Code left, const std::string& op, Code right, Kind rightKind)
    {
        if (left.constant && right.constant) right = Variable(rightKind);
        return {"(" + left.text + " " + op + " " + right.text + ")"};
    }

    Code Call(const char* function, const Code& argument)
    {
        return {std::string(function) + "(" + argument.text + ")"};
    }

    Code Expression(Kind kind, int depth)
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

    Code IntegerExpression(int depth)
    {
        switch (Below(4)) {
        case 0:
        case 1:
            return Binary(Expression(Kind::Integer, depth),
                          Pick<std::string>({"+", "-", "*", "\\", "Mod", "And", "Xor"}),
                          Expression(Kind::Integer, depth), Kind::Integer);
        case 2: {
            const Kind from = Pick({Kind::Long, Kind::Double, Kind::Currency});
            return Call("CInt", NotConstant(from, depth));
        }
        default: return {"(-" + NotConstant(Kind::Integer, depth).text + ")"};
        }
    }

    Code LongExpression(int depth)
    {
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
            return {"InStr(" + start + (Chance(40) ? text + " & " + NotConstant(Kind::String, depth).text : text) +
                    ", " + NotConstant(Kind::String, depth).text + ")"};
        }
        case 9: return Call("CLng", {Condition(depth)});
        case 10:
            return {"(" + NotConstant(Kind::Long, depth).text + (Chance(50) ? " << (" : " >> (") +
                    Variable(Kind::Long).text + " And 15))"};
        default: return Call("Sgn", NotConstant(Kind::Double, depth));
        }
    }

    Code DoubleExpression(int depth)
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
            return Call("CDbl", NotConstant(Plain({Kind::Long, Kind::Currency, Kind::Decimal, Kind::String}), depth));
        default: return Binary(Expression(Kind::Double, depth), "^", {"2", true}, Kind::Double);
        }
    }

    Code CurrencyExpression(int depth)
    {
        switch (Below(4)) {
        case 0:
        case 1: {
            const Kind right = Pick({Kind::Currency, Kind::Long, Kind::Integer, Kind::Double});
            // A sum or a difference with a Double is Currency, a product a Double.
            return Binary(Expression(Kind::Currency, depth),
                          right == Kind::Double ? Pick<std::string>({"+", "-"}) : Pick<std::string>({"+", "-", "*"}),
                          Expression(right, depth), right);
        }
        case 2: return Binary(Expression(Kind::Currency, depth), "/", Expression(Kind::Long, depth), Kind::Long);
        default: return Call("CCur", NotConstant(Pick({Kind::Double, Kind::Long, Kind::Decimal}), depth));
        }
    }

    Code DecimalExpression(int depth)
    {
        if (Chance(30))
            return Call("CDec", NotConstant(Pick({Kind::Long, Kind::Double, Kind::Currency, Kind::String}), depth));
        const Kind right = Pick({Kind::Decimal, Kind::Long, Kind::Currency, Kind::Integer});
        return Binary(Expression(Kind::Decimal, depth), Pick<std::string>({"+", "-", "*", "/"}),
                      Expression(right, depth), right);
    }

    /// Reads the class's default property, which also changes `Target`.
    std::string ChangerPart()
    {
        return Pick<std::string>({"CStr(gV)", "LCase(gV)", "UCase(gV)", "Trim(gV)", "Left(gV, 3)", "Mid(gV, 2)"});
    }

    Code StringExpression(int depth)
    {
        switch (Below(10)) {
        case 0:
            // A number joined as it stands is written as CStr writes it.
            if (Chance(30))
                return {"(" + Expression(Kind::String, depth).text + " & " + Variable(Kind::Double).text + ")"};
            [[fallthrough]];
        case 1:
            return {"(" + Expression(Kind::String, depth).text + " & " + Expression(Kind::String, depth).text + ")"};
        case 2: return Call("CStr", NotConstant(NumberKind(), depth));
        case 3: return {"Left(" + NotConstant(Kind::String, depth).text + ", " + Variable(Kind::Long).text + " And 7)"};
        case 4:
            return {"Mid(" + NotConstant(Kind::String, depth).text + ", 1 + (" + Variable(Kind::Long).text +
                    " And 3), 2)"};
        case 5: // fails for a start below 1
            return {"Mid(" + NotConstant(Kind::String, depth).text + ", " + Variable(Kind::Long).text + ")"};
        case 6:
            if (Chance(50)) return Call(Pick({"UCase", "LCase", "Trim"}), NotConstant(Kind::String, depth));
            return Call(Pick({"UCase$", "LCase$", "LTrim$", "RTrim$", "Trim$"}), Expression(Kind::String, depth));
        case 7:
            switch (Below(5)) {
            case 0: return {"Right(" + NotConstant(Kind::String, depth).text + ", 2)"};
            // Codes beyond a character's overflow, and negative counts are refused.
            case 1: return {Pick<std::string>({"Chr$(", "ChrW$("}) + Variable(Kind::Long).text + " And 255)"};
            case 2: {
                const char* function = Pick({"Chr$", "ChrW", "Space$", "Str$"});
                const Code number = Variable(Kind::Long);
                // Blanks are counted below 16, either way, so that a program's texts stay small.
                if (std::string_view(function) == "Space$") return {"Space$(" + number.text + " Mod 16)"};
                return Call(function, number);
            }
            case 3:
                return {"String$(" + Variable(Kind::Long).text + " And 7, " +
                        Pick<std::string>({"\"-\"", "\"ab\"", "\"\""}) + ")"};
            default:
                if (Chance(50)) return {"Str$(" + NotConstant(Kind::Double, depth).text + ")"};
                return {"LTrim$(Str$(" + Variable(Kind::Long).text + "))"};
            }
        case 8:
            if (numeric_) return Call("CStr", NotConstant(NumberKind(), depth));
            return {ChangerPart()};
        default:
            // An empty text sought is never found,
            if (Chance(50))
                return {"Replace(" + NotConstant(Kind::String, depth).text + ", " +
                        Pick<std::string>({"\"a\"", "\"\"", "\"ab\""}) + ", " + Variable(Kind::String).text + ")"};
            // and a joined text is made before its parts are replaced.
            return {"Replace(" + NotConstant(Kind::String, depth).text + " & " + Variable(Kind::String).text +
                    ", \"a\", \"Ab\")"};
        }
    }

    std::string Condition(int depth)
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
            const std::string pattern = Chance(20)
                                            ? Variable(Kind::String).text
                                            : Pick<std::string>({"\"*a*\"", "\"?b*\"", "\"#*\"", "\"[a-c]*\"", "\"\"",
                                                                 "\"*[!a-c]#\"", "\"[c-a]*\"", "\"?[b\""});
            return "(" + Expression(Kind::String, depth).text + " Like " + pattern + ")";
        }
        const Kind kind = Plain({Kind::Long, Kind::Long, Kind::Integer, Kind::Double, Kind::Currency, Kind::String});
        // Currency beside a Double compares as Currency.
        const Kind other = kind == Kind::Currency && Chance(30) ? Kind::Double : kind;
        return Binary(Expression(kind, depth), Pick<std::string>({"<", "<=", ">", ">=", "=", "<>"}),
                      Expression(other, depth), other)
            .text;
    }

    /// One character of a String compared with another or with a short text, by a start that is sometimes below 1
    /// or past the end; nothing without a String to read.
    std::string CharacterTest()
    {
        std::vector<std::string> texts;
        for (const auto& [name, of] : variables_)
            if (of == Kind::String) texts.push_back(name);
        if (texts.empty()) return {};
        const auto character = [&] {
            std::string start = "(" + Variable(Kind::Long).text + " And 7) - 1";
            if (!counters_.empty() && Chance(50)) start = counters_[Below(counters_.size())];
            return "Mid$(" + texts[Below(texts.size())] + ", " + start + ", 1)";
        };
        const std::string other =
            Chance(30) ? character() : Pick<std::string>({"\"a\"", "\"A\"", "\"1\"", "\"\"", "\"-\""});
        return "(" + character() + " " + Pick<std::string>({"<", "<=", ">", ">=", "=", "<>"}) + " " + other + ")";
    }

    // Calls
    bool Affords(const Procedure& callee) const { return cost_ + multiplier_ * callee.cost <= budget_; }

    /// Procedures of plain numbers call only their like, so that their calls stay typed all the way.
    bool Callable(const Procedure& callee) const
    {
        return Affords(callee) && (!numeric_ || (callee.numeric && (texts_ || !callee.texts)));
    }

    std::string Argument(const Parameter& parameter)
    {
        switch (parameter.form) {
        case Parameter::Form::ByValue: {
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
        case Parameter::Form::Record: return records_[Below(records_.size())];
        }
        return {};
    }

    /// `F(a, b)`, or as a statement without Call, `F a, b`, where a "(" that begins `a` is its own.
    std::string CallText(const Procedure& callee, const std::string& depth, bool statement = false)
    {
        cost_ += multiplier_ * callee.cost;
        std::string text = callee.name + (statement ? " " : "(") + depth;
        for (const Parameter& parameter : callee.parameters) text += ", " + Argument(parameter);
        return statement ? text : text + ")";
    }

    std::string DepthArgument(const Procedure& callee)
    {
        if (callee.deepest != kDeepestDepth)
            return "(" + Variable(Kind::Long).text + " And " + std::to_string(callee.deepest) + ") + 3";
        return Marked(Chance(50) ? std::to_string(Below(kDeepestDepth + 1))
                                 : "(" + Variable(Kind::Long).text + " And 3)");
    }

    /// Often passes a Long through Mark, which keeps it and folds it into `gT`: where a call or an operator has several
    /// such operands, `gT` shows the order in which they were evaluated.
    std::string Marked(const std::string& value, int percent = 40)
    {
        if (!Chance(percent)) return value;
        cost_ += multiplier_ * 2;
        return "Mark(" + value + ")";
    }

    /// A call of a function of `kind` that the budget allows, or nothing.
    Code CallIn(Kind kind)
    {
        std::vector<const Procedure*> candidates;
        for (const Procedure& procedure : procedures_)
            if (procedure.isFunction && procedure.result == kind && Callable(procedure))
                candidates.push_back(&procedure);
        if (candidates.empty() || callDepth_ > 0) return {};
        ++callDepth_;
        const Procedure& callee = *candidates[Below(candidates.size())];
        Code call{CallText(callee, DepthArgument(callee))};
        --callDepth_;
        return call;
    }

    // Statements
    void ErrorCheck()
    {
        if (!trapsErrors_) return;
        Line("If Err.Number <> 0 Then Debug.Print \"e" + std::to_string(++marks_) +
             " \" & CStr(Err.Number): Err.Clear");
    }

    void Capped(const std::string& text)
    {
        Line("If Len(" + text + ") > 60 Then " + text + " = Right(" + text + ", 20)");
    }

    void Assign(const std::string& target, Kind kind)
    {
        Line((kind == Kind::Decimal || kind == Kind::String || Chance(80) ? target + " = " : target + " += ") +
             Expression(kind, 3).text);
        if (kind == Kind::String) Capped(target);
    }

    void AppendWithCode()
    {
        const bool toTarget = Chance(70);
        const std::string target = toTarget ? "Target" : Assignable(Kind::String);
        std::string line = target + " = " + target;
        for (int parts = 1 + Below(4); parts > 0; --parts)
            line += " & " + (Chance(50)   ? ChangerPart()
                             : Chance(50) ? NotConstant(Kind::String, 1).text
                                          : "CStr(" + Variable(Kind::Long).text + ")");
        Line(line);
        Capped(target);
    }

    /// The Mid$ statement, whose start is sometimes below 1.
    void OverwriteText()
    {
        const std::string target = Assignable(Kind::String);
        const std::string length = Chance(50) ? ", " + Variable(Kind::Long).text + " And 3" : "";
        Line("Mid$(" + target + ", (" + Variable(Kind::Long).text + " And 7) - 1" + length +
             ") = " + Expression(Kind::String, 2).text);
    }

    void Print()
    {
        const Kind kind = AnyKind();
        const Code value = Expression(kind, 2);
        Line("Debug.Print \"p" + std::to_string(++marks_) + " \"; " +
             (kind == Kind::String ? value.text : "CStr(" + value.text + ")"));
    }

    void CallStatement()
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
    void SelfCall()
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

    void Block(int count)
    {
        ++indent_;
        ++nesting_;
        for (int index = 0; index < count; ++index) Statement();
        --nesting_;
        --indent_;
    }

    void Loop(int most, const std::function<void()>& body)
    {
        const long outer = multiplier_;
        multiplier_ *= most;
        body();
        multiplier_ = outer;
    }

    void ForLoop()
    {
        const std::string counter = (numeric_ || Chance(70) ? "k" : "j") + std::to_string(counters_.size() + 1);
        const bool fixed = Chance(60);
        const int bound = fixed ? 1 + Below(4) : 4;
        const std::string limit = fixed ? std::to_string(bound) : "1 + (" + Assignable(Kind::Long) + " And 3)";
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
    void EdgeForLoop()
    {
        const std::string counter = "k" + std::to_string(counters_.size() + 1);
        const bool up = Chance(50);
        const std::string start = up ? "2147483640" : "-2147483640";
        const std::string limit = up ? Pick<std::string>({"2147483647", "2147483645"})
                                     : Pick<std::string>({"(-2147483647 - 1)", "-2147483645"});
        Line("For " + counter + " = " + start + " To " + limit + " Step " + (up ? "" : "-") +
             std::to_string(1 + Below(3)));
        counters_.push_back(counter);
        ++inFor_;
        if (Chance(70)) Loop(8, [&] { Block(1 + Below(2)); });
        --inFor_;
        counters_.pop_back();
        Line("Next");
    }

    void DoLoop()
    {
        const std::string counter = "w" + std::to_string(counters_.size() + 1);
        const int bound = 1 + Below(3);
        Line(counter + " = 0");
        const bool testsFirst = Chance(50);
        Line(testsFirst ? "Do While " + counter + " < " + std::to_string(bound) : "Do");
        counters_.push_back(counter);
        Loop(bound, [&] { Block(1 + Below(3)); });
        counters_.pop_back();
        ++indent_;
        Line(counter + " = " + counter + " + 1");
        --indent_;
        Line(testsFirst ? "Loop" : "Loop Until " + counter + " >= " + std::to_string(bound));
    }

    void IfBlock()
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

    void SelectBlock()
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
    void SelectOverVariable()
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

    void Statement()
    {
        cost_ += multiplier_;
        const bool blocks = nesting_ < 2;
        const int roll = Below(100);
        if (roll < 26) {
            const Kind kind = AnyKind();
            Assign(Assignable(kind), kind);
        } else if (roll < 34) {
            const Kind kind = Plain({Kind::Long, Kind::Long, Kind::Double, Kind::Integer, Kind::String});
            ++elementDepth_;
            const Code element = Element(kind);
            --elementDepth_;
            Assign(element.text, kind);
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
        } else {
            const Kind kind = AnyKind();
            Assign(Assignable(kind), kind);
        }
        if (Chance(60)) ErrorCheck();
    }

    // Procedures
    /// Declares the locals and gives each a value of its own. A procedure of plain numbers has no others.
    void DeclareLocals(bool withArrays)
    {
        static constexpr std::pair<const char*, Kind> kLocals[] = {
            {"l1", Kind::Long},    {"l2", Kind::Long},    {"d1", Kind::Double},
            {"d2", Kind::Double},  {"i1", Kind::Integer}, {"c1", Kind::Currency},
            {"m1", Kind::Decimal}, {"s1", Kind::String},  {"s2", Kind::String}};
        std::string declaration;
        std::vector<std::pair<const char*, Kind>> declared;
        for (const auto& [name, kind] : kLocals) {
            if (numeric_ && kind != Kind::Long && kind != Kind::Double && (kind != Kind::String || !texts_)) continue;
            declaration += (declaration.empty() ? "Dim " : ", ") + std::string(name) + " As " + TypeName(kind);
            declared.emplace_back(name, kind);
        }
        Line(declaration);
        Line("Dim k1 As Long, k2 As Long, k3 As Long, w1 As Long, w2 As Long, w3 As Long");
        if (!numeric_) Line("Dim j1 As Integer, j2 As Integer, j3 As Integer");
        if (!numeric_) Line("Dim rl As Rec");
        if (withArrays) Line("Dim aL(7) As Long, rq(7) As Rec");
        if (trapsErrors_) Line("On Error Resume Next");
        for (const auto& [name, kind] : declared) {
            Line(name + std::string(" = ") + Literal(kind).text);
            variables_.emplace_back(name, kind);
        }
        if (!numeric_) {
            InitialiseRecord("rl");
            records_.push_back("rl");
        }
        if (withArrays) longArrays_.push_back("aL");
        if (withArrays) recordArrays_.push_back("rq");
    }

    void InitialiseRecord(const std::string& name)
    {
        Line(name + ".n = " + Literal(Kind::Long).text);
        Line(name + ".d = " + Literal(Kind::Double).text);
        Line(name + ".s = " + Literal(Kind::String).text);
        Line(name + ".i = " + Literal(Kind::Integer).text);
    }

    void BeginScope()
    {
        variables_ = {{"gL", Kind::Long},     {"gI", Kind::Integer}, {"gD", Kind::Double},
                      {"gC", Kind::Currency}, {"gM", Kind::Decimal}, {"gS", Kind::String}};
        longArrays_ = {"gA"};
        records_ = {"gR"};
        recordArrays_ = {"gQ"};
        counters_.clear();
        cost_ = 0;
        multiplier_ = 1;
        selfCalls_ = 0;
        nesting_ = 0;
    }

    Parameter MakeParameter(int index)
    {
        const std::string name = "p" + std::to_string(index);
        const int roll = Below(10);
        if (numeric_) return {roll < 7 ? Parameter::Form::ByValue : Parameter::Form::ByReference, AnyKind(), name};
        if (roll < 4) return {Parameter::Form::ByValue, NumberKind(), name};
        if (roll < 7) return {Parameter::Form::ByReference, AnyKind(), name};
        if (roll < 8) return {Parameter::Form::ByValue, Kind::String, name};
        if (roll < 9) return {Parameter::Form::Array, Kind::Long, name};
        return {Parameter::Form::Record, Kind::Long, name};
    }

    static std::string Declaration(const Parameter& parameter)
    {
        switch (parameter.form) {
        case Parameter::Form::ByValue: return "ByVal " + parameter.name + " As " + TypeName(parameter.kind);
        case Parameter::Form::ByReference: return parameter.name + " As " + TypeName(parameter.kind);
        case Parameter::Form::Array: return parameter.name + "() As Long";
        case Parameter::Form::Record: return parameter.name + " As Rec";
        }
        return {};
    }

    /// Folds the order in which it is called into `gT`, which only it changes; and a Boolean Function of a Long.
    void WriteMark()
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
    void WriteWalk()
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
    void WriteClimb()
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
    void WriteAliases()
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

    /// String parameters by reference that callers may pass the same variable, or `gS`, which the callee also changes
    /// by its name: appended to, overwritten in place and passed on while a statement reads them around the call.
    void WriteTextAliases()
    {
        Line("Function Shift(t As String) As Long");
        Line("    t = UCase$(Left$(t, 2)) & Mid$(t, 2)");
        Line("    If Len(t) > 40 Then t = Right$(t, 9)");
        Line("    gS = gS & \"" + std::string(1, static_cast<char>('a' + Below(26))) + "\"");
        Line("    If Len(gS) > 40 Then gS = Left$(gS, 7)");
        Line("    Shift = Len(t) + InStr(t, \"A\")");
        Line("End Function");
        Line("Function Splice(ByVal depth As Long, a As String, b As String) As Long");
        Line("    a = a & Mid$(b, 1 + (depth And 3), 3) & " + Literal(Kind::String).text);
        Line("    If Len(a) > 40 Then a = Right$(a, 12)");
        Line("    If Len(b) > 1 Then Mid$(b, 1 + (depth And 1)) = a");
        Line("    b = b & Shift(a)");
        Line("    If Mid$(a, 1, 1) " + Pick<std::string>({"=", "<>", "<"}) +
             " Mid$(b, 2, 1) Then depth = depth + Shift(b)");
        Line("    Splice = Len(a) * 3 + InStr(b, \"a\") + depth");
        Line("End Function");
        Procedure splice{"Splice"};
        splice.parameters = {{Parameter::Form::ByReference, Kind::String, "a"},
                             {Parameter::Form::ByReference, Kind::String, "b"}};
        splice.isFunction = true;
        splice.numeric = true;
        splice.texts = true;
        splice.result = Kind::Long;
        splice.deepest = kDeepestDepth;
        splice.cost = 16;
        procedures_.push_back(splice);
    }

    /// Two Strings by reference passed on, the other way round, through a recursion of code that reads and writes
    /// them through its slots alone; a cut that can start before the first character raises at any depth.
    void WriteTextRelay()
    {
        Line("Function Relay(ByVal depth As Long, t As String, u As String) As Long");
        Line("    Dim n As Long");
        Line("    t = t & Chr$(65 + (depth And 15))");
        Line("    If Len(t) > 24 Then t = Mid$(t, " + std::to_string(Below(3)) + " + (depth And 3))");
        Line("    If depth > 0 Then n = Relay(depth - 1, u, t)");
        Line("    u = Left$(u & Mid$(t, 1, 2), " + std::to_string(12 + Below(20)) + ")");
        Line("    Relay = n + Len(u) * 2 + InStr(t, \"C\")");
        Line("End Function");
        Procedure relay{"Relay"};
        relay.parameters = {{Parameter::Form::ByReference, Kind::String, "t"},
                            {Parameter::Form::ByReference, Kind::String, "u"}};
        relay.isFunction = true;
        relay.numeric = true;
        relay.texts = true;
        relay.result = Kind::Long;
        relay.deepest = 31;
        relay.cost = 32 * 6;
        procedures_.push_back(relay);
    }

    void WriteProcedure(int index)
    {
        Procedure procedure;
        procedure.name = "F" + std::to_string(index);
        procedure.isFunction = Chance(75);
        // Half the procedures hold plain Long and Double numbers only, as typed code at its fastest does.
        numeric_ = procedure.numeric = Chance(50);
        // Some of them hold Strings too, which typed code keeps in slots of their own.
        texts_ = procedure.texts = numeric_ && Chance(40);
        procedure.result = AnyKind();
        for (int count = Below(4), at = 1; at <= count; ++at) procedure.parameters.push_back(MakeParameter(at));

        std::string head = (procedure.isFunction ? "Function " : "Sub ") + procedure.name + "(ByVal depth As Long";
        for (const Parameter& parameter : procedure.parameters) head += ", " + Declaration(parameter);
        head += procedure.isFunction ? std::string(") As ") + TypeName(procedure.result) : ")";
        Line(head);

        BeginScope();
        trapsErrors_ = Chance(numeric_ ? 30 : 75);
        budget_ = kProcedureBudget / 8; // before the recursion multiplies it
        self_ = &procedure;
        ++indent_;
        DeclareLocals(Chance(50));
        for (const Parameter& parameter : procedure.parameters) {
            if (parameter.form == Parameter::Form::Array)
                longArrays_.push_back(parameter.name);
            else if (parameter.form == Parameter::Form::Record)
                records_.push_back(parameter.name);
            else
                variables_.emplace_back(parameter.name, parameter.kind);
        }
        if (procedure.isFunction) Line(procedure.name + " = " + Literal(procedure.result).text);
        for (int count = 4 + Below(10); count > 0; --count) Statement();
        if (procedure.isFunction) Line(procedure.name + " = " + Expression(procedure.result, 3).text);
        ErrorCheck();
        --indent_;
        Line(procedure.isFunction ? "End Function" : "End Sub");
        self_ = nullptr;
        numeric_ = texts_ = false;

        long calls = 1;
        for (int level = 1, width = 1; level <= kDeepestDepth; ++level) calls += width *= selfCalls_;
        procedure.cost = (cost_ + 12) * calls;
        procedures_.push_back(std::move(procedure));
    }

    void WriteMain()
    {
        Line("Sub Main");
        BeginScope();
        trapsErrors_ = Chance(90);
        budget_ = kMainBudget;
        ++indent_;
        DeclareLocals(true);
        Line("Dim kr As Long");
        Line("Dim kc As New Changer, ka(2) As Changer, kb As Changer");
        Line("Set ka(0) = New Changer: Set ka(1) = kc");
        localInstance_ = true;
        Line("Set gV = New Changer");
        for (const auto& [name, kind] : std::initializer_list<std::pair<const char*, Kind>>{{"gL", Kind::Long},
                                                                                            {"gI", Kind::Integer},
                                                                                            {"gD", Kind::Double},
                                                                                            {"gC", Kind::Currency},
                                                                                            {"gM", Kind::Decimal},
                                                                                            {"gS", Kind::String}})
            Line(std::string(name) + " = " + Literal(kind).text);
        InitialiseRecord("gR");
        Line("For k1 = 0 To 7");
        Line("    gA(k1) = k1 * " + Literal(Kind::Long).text + " + 1");
        Line("    gB(k1) = k1 / 3 - " + Literal(Kind::Double).text);
        Line("    gQ(k1).n = k1 - " + Literal(Kind::Long).text);
        Line("    gQ(k1).d = k1 * " + Literal(Kind::Double).text);
        Line("Next");
        const int rounds = 4 + Below(7);
        Line("For kr = 1 To " + std::to_string(rounds));
        counters_.push_back("kr");
        multiplier_ = rounds;
        Block(6 + Below(8));
        ++indent_;
        Line("Untyped kr");
        Line("Elements kr");
        Line("Debug.Print \"round \" & CStr(kr) & \" \" & CStr(gL) & \" \" & CStr(gI) & \" \" & CStr(gD) & \" \" & "
             "CStr(gC) & \" \" & CStr(gM) & \" \" & gS & \" \" & Target & \" \" & CStr(gT)");
        --indent_;
        Line("Next");
        Line("Debug.Print \"end \" & CStr(gA(0) + gA(3) + gA(7)) & \" \" & CStr(gB(1)) & \" \" & CStr(gR.n) & \" \" & "
             "CStr(gR.d) & \" \" & gR.s & \" \" & CStr(gR.i) & \" \" & CStr(gV.Count)");
        Line("Debug.Print \"records \" & CStr(gQ(0).n) & \" \" & CStr(gQ(5).n) & \" \" & CStr(gQ(3).d) & \" \" & "
             "gQ(7).s");
        Line("Debug.Print \"instances \" & CStr(gK.Amount) & \" \" & CStr(gK.Weight) & \" \" & CStr(kc.Amount)");
        Line("Debug.Print \"members \" & CStr(gK.Count) & \" \" & CStr(gK.Level) & \" \" & CStr(kc.Level)");
        ErrorCheck();
        --indent_;
        Line("End Sub");
    }

    // Untyped locals, whose subtypes change as they go: mixed Variant arithmetic in loops over a Variant counter.
    static constexpr const char* kUntyped[] = {"v1", "v2", "v3", "v4"};

    std::string UntypedLiteral()
    {
        return Pick<std::string>({"CInt(32767)",   "CInt(-32768)", "CInt(7)", "CInt(0)",      "2147483647",
                                  "(-2147483647)", "46341",        "3",       "(-1)",         "1.5",
                                  "0.5",           "1E+300",       "(-2.75)", "\"12\"",       "\"ab\"",
                                  "\"-5.5\"",      "Empty",        "Null",    "True",         "False",
                                  "CByte(255)",    "CByte(2)",     "1.5@",    "CDate(36000)", "CDec(3)"});
    }

    Code UntypedOperand()
    {
        const int roll = Below(100);
        if (roll < 55) return {kUntyped[Below(std::size(kUntyped))]};
        if (roll < 65) return {"vk"};
        // Typed beside a literal, the compiler checks the pair: these count as literals for that.
        if (roll < 75) return {Pick<std::string>({"gL", "gI", "gD", "gC"}), true};
        return {UntypedLiteral(), true};
    }

    /// No operator is given literals alone, which the compiler would compute.
    Code UntypedExpression(int depth)
    {
        if (depth == 0 || Chance(30)) return UntypedOperand();
        const std::string op = Pick<std::string>({"+", "+", "-", "*", "*", "/", "\\", "Mod", "And", "Or", "Xor", "^"});
        const Code left = UntypedExpression(depth - 1);
        Code right = UntypedExpression(depth - 1);
        if (left.constant && right.constant) right = {kUntyped[Below(std::size(kUntyped))]};
        return {"(" + left.text + " " + op + " " + right.text + ")"};
    }

    std::string UntypedCondition()
    {
        const std::string op = Pick<std::string>({"<", "<=", ">", ">=", "=", "<>"});
        const Code left = UntypedExpression(1);
        const Code right = left.constant ? Code{kUntyped[Below(std::size(kUntyped))]} : UntypedExpression(1);
        return left.text + " " + op + " " + right.text;
    }

    void UntypedStatement()
    {
        const std::string target = kUntyped[Below(std::size(kUntyped))];
        const int roll = Below(100);
        if (roll < 50) {
            Line(target + " = " + UntypedExpression(2).text);
        } else if (roll < 70) {
            Line("If " + UntypedCondition() + " Then " + target + " = " + UntypedExpression(2).text + " Else " +
                 kUntyped[Below(std::size(kUntyped))] + " = " + UntypedExpression(1).text);
        } else if (roll < 75) {
            // Typed tests that decide alone, and a right side that would fail if it were computed regardless.
            const bool also = Chance(50);
            Line(std::string("If t1 ") + (also ? "<> 0 AndAlso" : "= 0 OrElse") + " t2 \\ t1 " +
                 Pick<std::string>({">", "<", "="}) + " 1 Then t2 = t2 - 1 Else t1 = t1 " +
                 Pick<std::string>({"-", "+"}) + " 1");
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

    void UntypedErrorCheck()
    {
        Line("If Err.Number <> 0 Then Debug.Print \"u" + std::to_string(++marks_) +
             " \" & CStr(Err.Number): Err.Clear");
    }

    void WriteUntyped()
    {
        Line("Sub Untyped(ByVal pass As Long)");
        ++indent_;
        Line("Dim v1, v2, v3, v4, vk, vw, t1 As Long, t2 As Long");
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
        Line(report);
        UntypedErrorCheck();
        --indent_;
        Line("End Sub");
    }

    // Arrays of Booleans, Bytes, Integers, Longs and Doubles, of one dimension and of two, local and of the module,
    // some of them dynamic and resized or erased by a procedure that the loop calls, with numbers stored near the edges
    // of their elements.
    struct NumberArray {
        const char* name;
        int lower; ///< of an index that is in range
    };
    static constexpr NumberArray kNumberArrays[] = {{"lF", 0}, {"lY", 0}, {"lN", 1}, {"lL", 0},  {"lE", 0}, {"lS", 0},
                                                    {"lC", 0}, {"gF", 0}, {"gY", 0}, {"gN", -2}, {"gE", 0}};

    std::string ElementIndex(const NumberArray& array)
    {
        const std::string lower = array.lower == 0 ? "" : array.lower > 0 ? " + 1" : " - 2";
        switch (Below(6)) {
        case 0:
        case 1: return "ek" + lower;
        case 2: return "(e1 And 7)" + lower;
        case 3: return "(ek + 1)" + lower; // past the end at the last pass
        case 4: return "(e2 And 15) - 3";  // out of range as often as not
        default: return std::to_string(array.lower + Below(8));
        }
    }

    /// An element of any of the arrays; a Boolean only with `booleans`, for a Boolean in arithmetic is an Integer,
    /// which the register code leaves to the nodes.
    Code NumberElement(bool booleans = false)
    {
        const NumberArray* array;
        do {
            array = &kNumberArrays[Below(std::size(kNumberArrays))];
        } while (!booleans && array->name[1] == 'F' && Chance(90));
        return {std::string(array->name) + "(" + ElementIndex(*array) + ")"};
    }

    /// An element of an array of two dimensions, whose indexes are past its bounds now and then.
    std::string GridElement()
    {
        return Pick<std::string>({"lM", "gG"}) + "(" + Pick<std::string>({"1 + (ek And 1)", "(ek And 3)", "2"}) + ", " +
               Pick<std::string>({"(e1 And 1)", "(e2 And 3)", "ek Mod 2"}) + ")";
    }

    Code ElementLeaf()
    {
        const int roll = Below(100);
        if (roll < 45) return NumberElement();
        if (roll < 50) return {GridElement()};
        if (roll < 75) return {Pick<std::string>({"e1", "e2", "e3", "ek"})};
        return {Pick<std::string>({"0", "1", "2", "7", "255", "256", "(-1)", "32767", "(-32768)", "65535", "0.5", "2.5",
                                   "254.5", "1E+10", "(-0.25)", "CByte(200)", "CInt(300)"}),
                true};
    }

    Code ElementExpression(int depth)
    {
        if (depth <= 0 || Chance(25)) return ElementLeaf();
        if (Chance(5)) return {"(-" + NumberElement().text + ")"};
        const Code left = ElementExpression(depth - 1);
        Code right = ElementExpression(depth - 1);
        if (left.constant && right.constant) right = NumberElement();
        const std::string op = Pick<std::string>({"+", "+", "-", "*", "\\", "Mod", "/", "And", "Or", "Xor"});
        return {"(" + left.text + " " + op + " " + right.text + ")"};
    }

    std::string ElementCondition()
    {
        if (Chance(30)) return (Chance(50) ? "Not " : "") + NumberElement(true).text;
        return ElementExpression(1).text + Pick<std::string>({" < ", " >= ", " = ", " <> "}) +
               ElementExpression(1).text;
    }

    void ElementStatement()
    {
        const int roll = Below(100);
        if (roll < 40) {
            Line(NumberElement(true).text + " = " + ElementExpression(2).text);
        } else if (roll < 48) {
            Line(GridElement() + " = " + ElementExpression(2).text);
        } else if (roll < 60) {
            Line(Pick<std::string>({"e1", "e2", "e3"}) + " = " + ElementExpression(2).text);
        } else if (roll < 80) {
            Line("If " + ElementCondition() + " Then " + NumberElement(true).text + " = " + ElementExpression(1).text +
                 " Else e2 = e2 + 1");
        } else if (roll < 88) {
            Line("If " + ElementCondition() + " Then e1 = e1 + 1");
        } else {
            Line("Reshape e" + std::to_string(1 + Below(2)) + " + ek");
        }
        Line("If Err.Number <> 0 Then Debug.Print \"a" + std::to_string(++marks_) +
             " \" & CStr(Err.Number): Err.Clear");
    }

    void WriteElements()
    {
        Line("Sub Reshape(ByVal how As Long)");
        Line("    Select Case how And 3");
        Line("    Case 0: ReDim Preserve gF(" + Pick<std::string>({"1 To 9", "5", "0 To 3"}) + ")");
        Line("    Case 1: Erase gE");
        Line("    Case 2: ReDim gE(" + Pick<std::string>({"3 To 10", "7", "1"}) + ")");
        Line("    Case Else: ReDim Preserve gE(" + Pick<std::string>({"8", "0 To 2"}) + ")");
        Line("    End Select");
        Line("End Sub");
        Line("Sub Elements(ByVal pass As Long)");
        ++indent_;
        Line("Dim lF(7) As Boolean, lY() As Byte, lN(1 To 8) As Integer, lL(7) As Long, lE(7) As Double");
        Line("Dim lS(7) As Single, lC(7) As Currency");
        Line("Dim e1 As Long, e2 As Long, e3 As Double, ek As Long, lM(1 To 2, 1) As Double");
        Line("On Error Resume Next");
        Line("ReDim lY(7)");
        Line("If pass = 1 Then ReDim gF(7): ReDim gE(7): ReDim gG(1 To 2, " + Pick<std::string>({"1", "2"}) + ")");
        Line("e1 = pass * " + Pick<std::string>({"3", "37", "1000", "65536"}));
        Line("e2 = " + Pick<std::string>({"0", "5", "(-3)", "pass"}));
        Line("e3 = " + Pick<std::string>({"0.5", "(-2.5)", "pass / 4"}));
        Line("For ek = 0 To 7");
        ++indent_;
        for (int count = 3 + Below(6); count > 0; --count) ElementStatement();
        --indent_;
        Line("Next");
        Line("For ek = 0 To 7");
        Line("    e3 = e3 + lY(ek) + lN(ek + 1) + lL(ek) + lE(ek) + gY(ek) + gN(ek - 2) + gE(ek) + lS(ek) + lC(ek)");
        Line("    If lF(ek) Then e1 = e1 + 1");
        Line("    If Not gF(ek) Then e1 = e1 - 3");
        Line("    e2 = e2 Xor (ek * lN(ek + 1))");
        Line("Next");
        Line("Debug.Print \"elements \" & CStr(e1) & \" \" & CStr(e2) & \" \" & CStr(e3) & \" \" & CStr(lM(2, 1)) & "
             "\" \" & CStr(gG(1, 1))");
        Line("If Err.Number <> 0 Then Debug.Print \"a" + std::to_string(++marks_) + " \" & CStr(Err.Number)");
        --indent_;
        Line("End Sub");
    }

    // Untyped procedures, which untyped code calls: parameters by reference that alias the caller's locals or copy
    // its expressions, parameters by value, results of any subtype or left Empty, and recursion deeper than the
    // calls that nest on the machine's stack.

    /// Mixed arithmetic over the untyped parameters `names`, with literals of every subtype.
    std::string CalleeExpression(std::initializer_list<const char*> names, int depth)
    {
        if (depth == 0 || Chance(30)) return Chance(70) ? std::string(Pick(names)) : UntypedLiteral();
        const std::string op = Pick<std::string>({"+", "+", "-", "*", "\\", "Mod", "And", "Xor"});
        return "(" + std::string(Pick(names)) + " " + op + " " + CalleeExpression(names, depth - 1) + ")";
    }

    void WriteUntypedCallees()
    {
        Line("Function UMix(a, b)");
        Line("    UMix = " + CalleeExpression({"a", "b"}, 2));
        if (Chance(50)) Line("    a = " + CalleeExpression({"a", "b"}, 1));
        Line("End Function");

        Line("Function UPick(ByVal a, b)");
        if (Chance(30)) Line("    On Error Resume Next");
        Line("    If a " + Pick<std::string>({"<", ">", "=", "<>"}) +
             " b Then UPick = " + CalleeExpression({"a", "b"}, 1) + " Else b = " + CalleeExpression({"a", "b"}, 1));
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
    void UntypedCall()
    {
        // Not the loop's counter, which a parameter by reference could change for good.
        const auto argument = [&] {
            const std::string expression = UntypedExpression(1).text;
            return Chance(60) || expression == "vk" ? std::string(kUntyped[Below(std::size(kUntyped))]) : expression;
        };
        const std::string target = kUntyped[Below(std::size(kUntyped))];
        // A typed number or a literal beside a result, which may be anything.
        const auto typed = [&] { return Pick<std::string>({"gL", "gI", "gD", "3", "1.5", "2147483647", "(-2)"}); };
        switch (Below(6)) {
        case 0: Line(target + " = UMix(" + argument() + ", " + argument() + ")"); break;
        case 1: Line(target + " = UPick(" + argument() + ", " + argument() + ")"); break;
        case 2: Line("UBump " + argument() + ", " + argument()); break;
        case 4: {
            const std::string call = "UMix(" + argument() + ", " + argument() + ")";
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
        default: Line(target + " = UDepth(" + std::to_string(Pick({3, 31, 33, 40})) + ", " + argument() + ")"); break;
        }
        UntypedErrorCheck();
    }

    std::mt19937 random_; ///< the standard fixes its sequence, so a seed means the same program everywhere
    std::string out_;
    int indent_ = 0;
    std::vector<Procedure> procedures_;

    // The procedure being written
    const Procedure* self_ = nullptr;
    std::vector<std::pair<std::string, Kind>> variables_; ///< the scalars that may be assigned
    std::vector<std::string> longArrays_, records_, recordArrays_;
    std::vector<std::string> counters_; ///< of the loops around the statement, which only their loops change
    bool trapsErrors_ = false;
    bool numeric_ = false;       ///< plain Long and Double numbers only
    bool texts_ = false;         ///< and Strings
    bool localInstance_ = false; ///< Main's own instance, kc
    long cost_ = 0, multiplier_ = 1, budget_ = 0;
    int selfCalls_ = 0, nesting_ = 0, inFor_ = 0, elementDepth_ = 0, callDepth_ = 0, marks_ = 0, labels_ = 0;
};

} // namespace

TypedProgram WriteTypedProgram(uint32_t seed) { return Writer(seed).Write(); }

} // namespace test
