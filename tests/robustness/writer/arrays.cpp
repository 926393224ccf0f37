// Arrays and records: elements and fields read and assigned; and the procedure Elements, with arrays of Booleans,
// Bytes, Integers, Longs and Doubles, of one dimension and of two, local and of the module, some of them dynamic and
// resized or erased by a procedure that the loop calls, with numbers stored near the edges of their elements.
#include "tests/robustness/writer/writer.h"

namespace test::writer {

namespace {
constexpr NumberArray kNumberArrays[] = {{"lF", 0}, {"lY", 0}, {"lN", 1}, {"lL", 0},  {"lE", 0}, {"lS", 0},
                                         {"lC", 0}, {"gF", 0}, {"gY", 0}, {"gN", -2}, {"gE", 0}};
} // namespace

/// An element or a field of `kind`, or nothing.
Code Writer::Element(Kind kind)
{
    if (Chance(30)) return RecordElement(kind);
    switch (kind) {
    case Kind::Long:
        if (Chance(50)) return {longArrays_[Below(longArrays_.size())] + "(" + Index() + ")"};
        // An element of the record's fixed array, whose index 0 is below its bounds; at a loop's counter too, a
        // plain variable, at which a call later in the statement has the element read again.
        if (!counters_.empty() && Chance(40)) return {HeldRecord() + ".w(" + counters_[Below(counters_.size())] + ")"};
        if (Chance(25)) return {HeldRecord() + ".w(" + Variable(Kind::Long).text + " And 3)"};
        return {HeldRecord() + ".n"};
    case Kind::Double:
        if (Chance(50)) return {"gB(" + Index() + ")"};
        return {HeldRecord() + ".d"};
    case Kind::Integer:
        // A Byte, which overflows below 0 and above 255.
        if (Chance(20)) return {HeldRecord() + ".b(" + Variable(Kind::Long).text + " And 3)"};
        return {HeldRecord() + ".i"};
    case Kind::String:
        if (Chance(50)) return {"gW(" + Index() + ")"};
        return {HeldRecord() + ".s"};
    case Kind::Currency: return {HeldRecord() + ".c"};
    default: return {};
    }
}

/// A record whose field is named after it: a local, a parameter or the module's, or in a With block now and then the
/// block's, which the dot alone names.
std::string Writer::HeldRecord()
{
    if (withDepth_ > 0 && Chance(50)) return "";
    return records_[Below(records_.size())];
}

/// A field of a record in an array, by an index that is often a plain variable, or nothing.
Code Writer::RecordElement(Kind kind)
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

std::string Writer::ElementIndex(const NumberArray& array)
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
Code Writer::NumberElement(bool booleans)
{
    const NumberArray* array;
    do {
        array = &kNumberArrays[Below(std::size(kNumberArrays))];
    } while (!booleans && array->name[1] == 'F' && Chance(90));
    return {std::string(array->name) + "(" + ElementIndex(*array) + ")"};
}

/// An element of an array of two dimensions, whose indexes are past its bounds now and then.
std::string Writer::GridElement()
{
    return Pick<std::string>({"lM", "gG"}) + "(" + Pick<std::string>({"1 + (ek And 1)", "(ek And 3)", "2"}) + ", " +
           Pick<std::string>({"(e1 And 1)", "(e2 And 3)", "ek Mod 2"}) + ")";
}

Code Writer::ElementLeaf()
{
    const int roll = Below(100);
    if (roll < 45) return NumberElement();
    if (roll < 50) return {GridElement()};
    if (roll < 75) return {Pick<std::string>({"e1", "e2", "e3", "ek"})};
    return {Pick<std::string>({"0", "1", "2", "7", "255", "256", "(-1)", "32767", "(-32768)", "65535", "0.5", "2.5",
                               "254.5", "1E+10", "(-0.25)", "CByte(200)", "CInt(300)"}),
            true};
}

Code Writer::ElementExpression(int depth)
{
    if (depth <= 0 || Chance(25)) return ElementLeaf();
    if (Chance(5)) return {"(-" + NumberElement().text + ")"};
    const Code left = ElementExpression(depth - 1);
    Code right = ElementExpression(depth - 1);
    if (left.constant && right.constant) right = NumberElement();
    const std::string op = Pick<std::string>({"+", "+", "-", "*", "\\", "Mod", "/", "And", "Or", "Xor"});
    return {"(" + left.text + " " + op + " " + right.text + ")"};
}

std::string Writer::ElementCondition()
{
    if (Chance(30)) return (Chance(50) ? "Not " : "") + NumberElement(true).text;
    return ElementExpression(1).text + Pick<std::string>({" < ", " >= ", " = ", " <> "}) + ElementExpression(1).text;
}

void Writer::ElementStatement()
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
    } else if (roll < 85) {
        Line("If " + ElementCondition() + " Then e1 = e1 + 1");
    } else if (roll < 88) {
        Line("Reshape e" + std::to_string(1 + Below(2)) + " + ek");
    } else if (roll < 94) {
        DeclaredCall();
    } else {
        WholeArrayStatement();
    }
    Line("If Err.Number <> 0 Then Debug.Print \"a" + std::to_string(++marks_) + " \" & CStr(Err.Number): Err.Clear");
}

/// A statement on an array as a whole: resized, given to a procedure, assigned from another or from a Function, its
/// bounds read; or an element of what Array has made, which holds a text and a Boolean among its numbers.
void Writer::WholeArrayStatement()
{
    switch (Below(6)) {
    case 0:
        Line(std::string(Chance(50) ? "ReDim Preserve" : "ReDim") + " lY(" +
             Pick<std::string>({"7", "ek + 7", "(e1 And 15)", "e2 + 6"}) + ")");
        break;
    case 1: Line("Regrow lY, " + Pick<std::string>({"ek", "e2", "8"})); break;
    case 2: Line(Pick<std::string>({"lY = gY", "lY = Widened(gY, ek)", "gB2 = lY"})); break;
    case 3: Line("e1 = e1 + UBound(lY) - LBound(lY) + UBound(gE)"); break;
    default: Line(NumberElement().text + " = eV(" + Pick<std::string>({"ek Mod 6", "ek", "(e1 And 3)"}) + ")");
    }
}

/// A call of a Declare with elements and locals: copies of whole elements, which never reach past one, and counts and
/// products that a native function makes.
void Writer::DeclaredCall()
{
    const NumberArray& longs = kNumberArrays[3];
    const NumberArray& bytes = kNumberArrays[Pick({1, 8})];
    const std::string longElement = "lL(" + ElementIndex(longs) + ")";
    switch (Below(6)) {
    case 0: Line("MoveBytes " + longElement + ", lL(" + ElementIndex(longs) + "), 4"); break;
    case 1:
        Line("MoveBytes " + std::string(bytes.name) + "(" + ElementIndex(bytes) + "), " +
             kNumberArrays[Pick({1, 8})].name + "(" + ElementIndex(bytes) + "), 1");
        break;
    case 2: Line(Chance(50) ? "MoveBytes e1, " + longElement + ", 4" : "MoveBytes " + longElement + ", e2, 4"); break;
    case 3: Line(Pick<std::string>({"e1", "e2"}) + " = AddOne(" + longElement + ")"); break;
    case 4: Line("AddOne " + Pick<std::string>({"e1", "e2", longElement})); break;
    default:
        Line("If ScaleBy(" + Pick<std::string>({"e1", "e2", longElement}) + ", " + Pick<std::string>({"3", "(-7)"}) +
             ", " + Pick<std::string>({"2", "e2", "ek"}) + ") > e1 Then e1 = e1 + 1");
    }
}

void Writer::WriteElements()
{
    Line("Sub Regrow(a() As Byte, ByVal n As Long)");
    Line("    ReDim Preserve a(UBound(a) + n)");
    Line("    a(UBound(a)) = n And 255");
    Line("End Sub");
    Line("Function Widened(a() As Byte, ByVal n As Long) As Byte()");
    Line("    Dim b() As Byte");
    Line("    b = a");
    Line("    ReDim Preserve b(UBound(a) + n)");
    Line("    Widened = b");
    Line("End Function");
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
    Line("Dim e1 As Long, e2 As Long, e3 As Double, ek As Long, lM(1 To 2, 1) As Double, eV As Variant");
    Line("On Error Resume Next");
    Line("ReDim lY(7)");
    Line("eV = Array(1, 2.5, 40000, \"7\", True, " + Pick<std::string>({"300", "-1", "1E+10"}) + ")");
    Line("If pass = 1 Then ReDim gF(7): ReDim gE(7): ReDim gB2(7): ReDim gG(1 To 2, " + Pick<std::string>({"1", "2"}) +
         ")");
    Line("e1 = pass * " + Pick<std::string>({"3", "37", "1000", "65536"}));
    Line("e2 = " + Pick<std::string>({"0", "5", "(-3)", "pass"}));
    Line("e3 = " + Pick<std::string>({"0.5", "(-2.5)", "pass / 4"}));
    Line("For ek = 0 To 7");
    ++indent_;
    for (int count = 3 + Below(6); count > 0; --count) ElementStatement();
    --indent_;
    Line("Next");
    Line("For ek = 0 To 7");
    Line("    e3 = e3 + lY(ek) + gB2(ek) + lN(ek + 1) + lL(ek) + lE(ek) + gY(ek) + gN(ek - 2) + gE(ek) + lS(ek) + "
         "lC(ek)");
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

} // namespace test::writer
