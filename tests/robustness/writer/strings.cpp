// Texts: String expressions, tests of single characters, appends that the class's default property changes as they
// are built, the Mid$ statement, and the fixed procedures that take Strings by reference.
#include "tests/robustness/writer/writer.h"

#include <string_view>

namespace test::writer {

/// Reads the class's default property, which also changes `Target`.
std::string Writer::ChangerPart()
{
    return Pick<std::string>({"CStr(gV)", "LCase(gV)", "UCase(gV)", "Trim(gV)", "Left(gV, 3)", "Mid(gV, 2)"});
}

Code Writer::StringExpression(int depth)
{
    switch (Below(10)) {
    case 0:
        // A number joined as it stands is written as CStr writes it.
        if (Chance(30)) return {"(" + Expression(Kind::String, depth).text + " & " + Variable(Kind::Double).text + ")"};
        [[fallthrough]];
    case 1: return {"(" + Expression(Kind::String, depth).text + " & " + Expression(Kind::String, depth).text + ")"};
    case 2: return Call("CStr", NotConstant(NumberKind(), depth));
    case 3: return {"Left(" + NotConstant(Kind::String, depth).text + ", " + Variable(Kind::Long).text + " And 7)"};
    case 4:
        return {"Mid(" + NotConstant(Kind::String, depth).text + ", 1 + (" + Variable(Kind::Long).text + " And 3), 2)"};
    case 5: // fails for a start below 1
        if (Chance(30)) return EdgeArgument(depth);
        return {"Mid(" + NotConstant(Kind::String, depth).text + ", " + Variable(Kind::Long).text + ")"};
    case 6:
        if (Chance(50)) return Call(Pick({"UCase", "LCase", "Trim"}), NotConstant(Kind::String, depth));
        return Call(Pick({"UCase$", "LCase$", "LTrim$", "RTrim$", "Trim$"}), Expression(Kind::String, depth));
    case 7:
        switch (Below(8)) {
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
        case 4: {
            // The code of a character given by a call, which may be refused after the call has shown its effects.
            const Code call = CallIn(Kind::Long);
            if (call.text.empty()) return {"ChrW$(" + Variable(Kind::Long).text + " And 1023)"};
            return {Pick<std::string>({"Chr$(", "ChrW$("}) + Pick<std::string>({"65 + (", "("}) + call.text +
                    Pick<std::string>({" And 63)", " Mod 70000)"}) + ")"};
        }
        case 5:
            return {"Format(" + NotConstant(NumberKind(), depth).text + ", " +
                    Pick<std::string>({"\"0.00\"", "\"#,##0\"", "\"00;(00);zero\"", "\"0.0%\"", "\"Fixed\""}) + ")"};
        case 6:
            // Both texts are read before the condition chooses one.
            return {"IIf(" + Variable(Kind::Long).text + Pick<std::string>({" > 0", " And 1", " < 3"}) + ", " +
                    NotConstant(Kind::String, depth).text + ", " + Pick<std::string>({"\"-\"", "\"\"", "gS"}) + ")"};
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
        // and a joined text is made before its parts are replaced, from a start and a number of times that can be
        // refused.
        if (Chance(50))
            return {"Replace(" + NotConstant(Kind::String, depth).text + " & " + Variable(Kind::String).text +
                    ", \"a\", \"Ab\")"};
        return {"Replace(" + NotConstant(Kind::String, depth).text + ", \"b\", \"\", " + Variable(Kind::Long).text +
                " And 3, " + Variable(Kind::Long).text + " Mod 3)"};
    }
}

/// A string built-in given a constant at or past the edge of a type: the register code must refuse what the nodes
/// refuse, and not take a number it cannot hold for an argument left out.
Code Writer::EdgeArgument(int depth)
{
    const std::string edge =
        Pick<std::string>({"0", "-1", "255", "256", "-32768", "-32769", "32767", "32768", "(-2147483647 - 1)",
                           "-2147483648", "-2147483649", "2147483647", "2147483648", "4294967297", "1E+300"});
    // A join of texts that are all constants is one too, whatever the writer marks it.
    const std::string variable = Variable(Kind::String).text;
    const std::string text =
        Chance(50) ? variable : "(" + NotConstant(Kind::String, depth).text + " & " + variable + ")";
    const std::string start = "1 + (" + Variable(Kind::Long).text + " And 3)";
    switch (Below(6)) {
    case 0: return {"Mid$(" + text + ", " + start + ", " + edge + ")"};
    case 1: return {"Mid(" + text + ", " + edge + Pick<std::string>({"", ", 2"}) + ")"};
    case 2: return {Pick<std::string>({"Left$(", "Right$(", "Left(", "Right("}) + text + ", " + edge + ")"};
    case 3: return {"CStr(InStr(" + edge + ", " + text + ", \"a\"))"};
    case 4:
        return {"CStr(" + Pick<std::string>({"Mid$(", "Left$("}) + text + ", " + edge + ") " +
                Pick<std::string>({"=", "<", ">="}) + " " + text + ")"};
    default: {
        // Only counts that give no text, or that are refused, for a long one would fill the program's output. A
        // built-in of constants alone is computed, and refused, by the compiler.
        const std::string count = Pick<std::string>({"0", "-1", "-32769", "-2147483649", "2147483648", "4294967297"});
        return {"String$(" + count + ", " + text + ")"};
    }
    }
}

/// One character of a String compared with another or with a short text, by a start that is sometimes below 1
/// or past the end; nothing without a String to read.
std::string Writer::CharacterTest()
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

void Writer::Capped(const std::string& text)
{
    Line("If Len(" + text + ") > 60 Then " + text + " = Right(" + text + ", 20)");
}

void Writer::AppendWithCode()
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
void Writer::OverwriteText()
{
    const std::string target = Assignable(Kind::String);
    const std::string length = Chance(50) ? ", " + Variable(Kind::Long).text + " And 3" : "";
    Line("Mid$(" + target + ", (" + Variable(Kind::Long).text + " And 7) - 1" + length +
         ") = " + Expression(Kind::String, 2).text);
}

/// String parameters by reference that callers may pass the same variable, or `gS`, which the callee also changes
/// by its name: appended to, overwritten in place and passed on while a statement reads them around the call.
void Writer::WriteTextAliases()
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
void Writer::WriteTextRelay()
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

/// String locals in a recursion of code that may run without frames: each call's start empty, and a cut that can
/// start before the first character raises at any depth, with the texts of the calls above still held.
void Writer::WriteTextLocals()
{
    Line("Function Keep(ByVal depth As Long, ByVal n As Long) As Long");
    Line("    Dim own As String, more As String");
    Line("    Keep = Len(own) + Len(more)");
    Line("    own = CStr(n And 1023) & Chr$(65 + (depth And 15))");
    Line("    If depth > 0 Then Keep = Keep(depth - 1, n + Len(own))");
    Line("    more = Mid$(own, " + std::to_string(Below(3)) + " + (depth And 3))");
    Line("    Keep = Keep + Len(more) * 3 + InStr(own, \"1\")");
    Line("End Function");
    Procedure keep{"Keep"};
    keep.parameters = {{Parameter::Form::ByValue, Kind::Long, "n"}};
    keep.isFunction = true;
    keep.numeric = true;
    keep.texts = true;
    keep.result = Kind::Long;
    keep.deepest = 31;
    keep.cost = 32 * 6;
    procedures_.push_back(keep);
}

/// A String by value that tells a String never given a text from "", as modules tell vbNullString: what callers give
/// it may be a variable that no one has stored into yet, or one stored from NoText, which gives none.
void Writer::WriteTextBlank()
{
    Line("Function Blank(ByVal depth As Long, ByVal t As String) As Long");
    Line("    Blank = (StrPtr(t) = 0) * -3 + Len(t) + depth");
    Line("End Function");
    Line("Function NoText() As String");
    Line("End Function");
    Procedure blank{"Blank"};
    blank.parameters = {{Parameter::Form::ByValue, Kind::String, "t"}};
    blank.isFunction = true;
    blank.numeric = true;
    blank.texts = true;
    blank.result = Kind::Long;
    blank.deepest = kDeepestDepth;
    blank.cost = 4;
    procedures_.push_back(blank);
}

} // namespace test::writer
