// Random typed macros: Integer, Long, Double, Currency, Decimal and String values in loops, calls, recursion, ByRef
// arguments, arrays (of records and of each number type), records and appends, near the edges of their ranges, with the
// errors that follow trapped by On Error Resume Next and printed where they arise. Arguments and operands leave a trail
// of the order in which they were evaluated. This file writes the program's frame: its declarations, the procedures
// with their locals and parameters, and Main; each area's code is written by the files beside it.
#include "tests/robustness/writer/writer.h"

namespace test::writer {

TypedProgram Writer::Write()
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
    WriteTextLocals();
    WriteTextBlank();
    const int count = 3 + Below(4);
    for (int index = 0; index < count; ++index) WriteProcedure(index);
    WriteUntypedCallees();
    WriteUntyped();
    WriteElements();
    WriteMain();
    program.main = std::move(out_);
    return program;
}

void Writer::Header()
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
    Line("    w(1 To 3) As Long");
    Line("    b(0 To 3) As Byte");
    Line("End Type");
    Line("Private Declare Sub MoveBytes Lib \"kernel32\" Alias \"RtlMoveMemory\" (target As Any, source As Any, "
         "ByVal size As Long)");
    Line("Private Declare Function AddOne Lib \"kernel32\" Alias \"InterlockedIncrement\" (count As Long) As Long");
    Line("Private Declare Function ScaleBy Lib \"kernel32\" Alias \"MulDiv\" (ByVal n As Long, ByVal times As Long, "
         "ByVal by As Long) As Long");
    Line("Public Target As String");
    Line("Dim gL As Long, gI As Integer, gD As Double, gC As Currency, gM As Variant, gS As String");
    Line("Dim gV As Variant, gA(7) As Long, gB(7) As Double, gR As Rec, gT As Long");
    Line("Dim gQ(7) As Rec");
    Line("Dim gK As New Changer");
    Line("Dim gF() As Boolean, gY(7) As Byte, gN(-2 To 5) As Integer, gE() As Double, gG() As Integer");
    Line("Dim gB2() As Byte");
    Line("Dim gO As Boolean");
    Line("Dim gW(7) As String");
}

void Writer::BeginScope()
{
    variables_ = {{"gL", Kind::Long},     {"gI", Kind::Integer}, {"gD", Kind::Double},
                  {"gC", Kind::Currency}, {"gM", Kind::Decimal}, {"gS", Kind::String}};
    longArrays_ = {"gA"};
    records_ = {"gR"};
    recordArrays_ = {"gQ"};
    counters_.clear();
    withDepth_ = 0;
    cost_ = 0;
    multiplier_ = 1;
    selfCalls_ = 0;
    nesting_ = 0;
}

/// Declares the locals and gives each a value of its own. A procedure of plain numbers has no others.
void Writer::DeclareLocals(bool withArrays)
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

void Writer::InitialiseRecord(const std::string& name)
{
    Line(name + ".n = " + Literal(Kind::Long).text);
    Line(name + ".d = " + Literal(Kind::Double).text);
    Line(name + ".s = " + Literal(Kind::String).text);
    Line(name + ".i = " + Literal(Kind::Integer).text);
}

Parameter Writer::MakeParameter(int index)
{
    const std::string name = "p" + std::to_string(index);
    const int roll = Below(10);
    // An Integer by value is converted from the caller's Long at the call, which may overflow there.
    if (numeric_ && roll == 0) return {Parameter::Form::ByValue, Kind::Integer, name};
    if (numeric_) return {roll < 7 ? Parameter::Form::ByValue : Parameter::Form::ByReference, AnyKind(), name};
    if (roll < 4) return {Parameter::Form::ByValue, NumberKind(), name};
    if (roll < 7) return {Parameter::Form::ByReference, AnyKind(), name};
    if (roll < 8) return {Parameter::Form::ByValue, Kind::String, name};
    if (roll < 9) return {Parameter::Form::Array, Kind::Long, name};
    return {Parameter::Form::Record, Kind::Long, name};
}

std::string Writer::Declaration(const Parameter& parameter)
{
    switch (parameter.form) {
    case Parameter::Form::ByValue: return "ByVal " + parameter.name + " As " + TypeName(parameter.kind);
    case Parameter::Form::ByReference: return parameter.name + " As " + TypeName(parameter.kind);
    case Parameter::Form::Array: return parameter.name + "() As Long";
    case Parameter::Form::Record: return parameter.name + " As Rec";
    }
    return {};
}

void Writer::WriteProcedure(int index)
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
    // The body of plain numbers reads no Integer: the trail shows what such a parameter was given.
    for (const Parameter& parameter : procedure.parameters)
        if (numeric_ && parameter.kind == Kind::Integer)
            Line(Assignable(Kind::Long) + " = Mark(" + parameter.name + ")");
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

void Writer::WriteMain()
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
    Line("    gW(k1) = " + Literal(Kind::String).text + " & CStr(k1)");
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
    Line("Debug.Print \"texts \" & gW(0) & \" \" & gW(3) & \" \" & gW(7)");
    Line("Debug.Print \"instances \" & CStr(gK.Amount) & \" \" & CStr(gK.Weight) & \" \" & CStr(kc.Amount)");
    Line("Debug.Print \"members \" & CStr(gK.Count) & \" \" & CStr(gK.Level) & \" \" & CStr(kc.Level)");
    ErrorCheck();
    --indent_;
    Line("End Sub");
}

} // namespace test::writer

namespace test {

TypedProgram WriteTypedProgram(uint32_t seed) { return writer::Writer(seed).Write(); }

} // namespace test
