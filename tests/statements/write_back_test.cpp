// Compiled statements write themselves back as source that compiles to the same again.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/unit_scope.h"
#include "engine/compiler/statements/stmt.h"
#include "engine/declarations/frames/user_body.h"
#include "engine/declarations/procedures/user_block.h"
#include "tests/support/host.h"

#include <doctest.h>

namespace {

using namespace kvb;

/// The lines between the header and the End line of a function with this body.
std::string WriteBack(const std::string& heading, const std::string& body)
{
    test::Host host;
    host.modules["m"] = heading + "Function F() As Long\n" + body + "End Function\n";
    CU_LoadW(host, L"m");
    REQUIRE(host.LastError() == 0);

    KV_CodeImp& code = static_cast<KV_Code*>(host.unit.Get())->Imp();
    CodeUnitScope scope(code);
    const auto& statements = code.FindProjectMacro(L"m")->GetMacroImp()->procedures.Last()->Body()->Statements();
    TextBuffer text;
    for (int index = 1; index < statements.Count() - 1; ++index) {
        statements[index]->WriteSource(text);
        text.AppendChar(L'\n');
    }
    return test::Narrow(text.View());
}

struct Line {
    std::string written;
    std::string normal = written;
};

void CheckWriteBack(const std::string& heading, std::initializer_list<Line> lines)
{
    std::string written, normal;
    for (const Line& line : lines) {
        written += line.written + "\n";
        normal += line.normal + "\n";
    }
    CHECK(WriteBack(heading, written) == normal);
    CHECK(WriteBack(heading, normal) == normal);
}

} // namespace

TEST_CASE("classic statements are written back in their normal form")
{
    CheckWriteBack("", {
                           {"dim v,s$,a()", "Dim v As Variant, s As String, a() As Variant"},
                           {"Static n As Long"},
                           {"rem   a note", "Rem a note"},
                           {"top:let v=v+v:v+=v ' two", "top: v = v + v : v += v ' two"},
                           {"If v Then GoTo top Else Exit Function"},
                           {"If v Then :"},
                           {"If v Then"},
                           {"ElseIf Not v Then"},
                           {"Else"},
                           {"End If"},
                           {"Select Case v"},
                           {"case is=v,is<>v,v to v:stop", "Case v, Is <> v, v To v: Stop "},
                           {"Case Else"},
                           {"End Select"},
                           {"For v = v To v Step v"},
                           {"Do Until v"},
                           {"Exit For"},
                           {"Loop"},
                           {"next", "Next v"},
                           {"For Each v In a()"},
                           {"Next v"},
                           {"While v"},
                           {"Wend"},
                           {"Do"},
                           {"Loop While v"},
                           {"With v"},
                           {"End With"},
                           {"On Error GoTo top", "On Error Goto top"},
                           {"On Error Resume Next"},
                           {"Resume top"},
                           {"Set v = v"},
                           {"RSet s$ = v"},
                           {"mid(s,v)=v", "Mid$(s$, v) = v"},
                           {"ReDim Preserve a(v To v)"},
                           {"Line Input #v, s$"},
                           {"Debug.Print v; v;"},
                           {"Debug.Clear"},
                       });
}

TEST_CASE("expressions and calls are written back as they were meant")
{
    const std::string heading = "'#Language \"KVB-COM\"\nDim v, w, a(2)\nSub S(x, Optional y, Optional z)\nEnd Sub\n";
    CheckWriteBack(heading, {
                                {"v = -v ^ w + (v - w) * -a(v) & v"},
                                {"v = Not v = w AndAlso Not a(w) OrElse v < w And w"},
                                {"v = Trim$ v & w", "v = Trim$(v & w)"},
                                {"v = v & \"a\" & \"b\"", "v = v & \"ab\""},
                                {"v = Left(v, w) & Left$(v, w)"},
                                {"v.M w, , b:=v.N(w)!x", "v.M w, , b:=v.N(w)![x]"},
                                {"v(w).P <<= TypeOf v Is Object"},
                                {"S z:=w, x:=a()", "S a(), , w"},
                                {"v = Array(1, 1.5, -2%, Empty, Null, Nothing, #1/2/2003#)",
                                 "v = Array(1&, 1.5#, -2%, Empty, Null, Nothing, #1/2/2003#)"},
                                {R"(v = "a""b" & vbCrLf)", R"(v = ("a""b" & ChrW$(13&) & ChrW$(10&)))"},
                                {"v = (-2%) ^ w"},
                            });
}

TEST_CASE("an assigned property keeps its indexes, and a converted constant its name")
{
    CheckWriteBack("Const Big As Long = 100000\nProperty Let Cell(row, column, value)\nEnd Property\n",
                   {{"Cell(1, 2) = CInt(Big)", "Cell(1&, 2&) = CInt(Big&)"}});
}
