// Evaluating texts in the frames of a paused macro.
#include "driving.h"
#include "examples/common/stand_in_bridge.h"

using namespace test;

namespace {

struct Paused : Host {
    Paused()
    {
        modules["Box.cls"] = "VERSION 1.0 CLASS\nBEGIN\nEND\nAttribute VB_Name = \"Box\"\n"
                             "Public Items\nPrivate size_ As Long\n"
                             "Public Property Get Size() As Long\nDebug.Print \"get\"\nSize = size_\nEnd Property\n"
                             "Public Property Let Size(n As Long)\nsize_ = n\nEnd Property\n";
        Run(R"('#Language "KVB-COM"
'#Uses "Box.cls"
Enum Color
    Red = 5
End Enum
Type Point
    x As Integer
    tags(1) As String
End Type
Dim calls As Long
Const Limit = 10
Property Get Tally() As Long
    Tally = calls
End Property
Property Let Tally(n As Long)
    calls = n
End Property
Function Twice(n)
    calls = calls + 1
    Twice = 2 * n
End Function
Function Broken()
    Err.Raise 11
End Function
Function Inner(depth As Long) As String
    Dim p As Point, list(3) As Integer, b As Box, d As Object, lazy As New Box, long100 As String
    Inner = "result"
    p.x = 3
    long100 = String(100, "y")
    Set b = New Box
    b.Items = Array(7, 8)
    Set d = CreateObject("Scripting.Dictionary")
    d("k") = 9
    With p
        Stop
    End With
End Function
Sub Main
    Dim outer As String
    On Error Resume Next
    outer = "caller"
    Inner 1
End Sub)");
        REQUIRE_MESSAGE(errors.empty(), errors[0].description, errors[0].lineText);
    }

    long ErrorOf(std::string_view text)
    {
        Evaluate(*this, text);
        return CU_ErrorNumber(*this);
    }

    std::string After(const wchar_t* target, const wchar_t* value, std::string_view read)
    {
        CU_EvaluatePutW(*this, target, 0, value);
        return CU_ErrorNumber(*this) ? Take(CU_ErrorDescW(*this)) : Evaluate(*this, read);
    }
};

} // namespace

TEST_CASE("expressions see what the frame sees")
{
    Paused host;
    const std::pair<std::string, std::string> cases[] = {
        {"1 + 2 * 3", "7&"},
        {"2 ^ 3 ^ 2 = 64", "True"},
        {"-2 ^ 2 = -4 And Not 1 = 2", "True"},
        {"Len(\"abc\") & UCase$(\"d\") ' comment", "\"3D\""},
        {"Inner", "\"result\""},
        {"CInt(Limit + Red + Color.Red + vbYes + UBound(list))", "29%"},
        {"p.x + .x", "6%"},
        {"b.Items(1)", "8&"},
        {"d(\"k\") + d!k + d.Item(Key:=\"k\")", "27&"},
        {"TypeOf b Is Box", "True"},
        {"TypeName(New Box)", "\"Box\""},
        {"Twice(Twice(n:=5))", "20&"},
        {"False AndAlso Twice(1) > 0 OrElse True OrElse Twice(1) > 0", "True"},
        {"calls", "2&"},
        {"Call Twice(1)", ""},
    };
    for (const auto& [text, value] : cases) {
        const std::string result = Evaluate(host, text);
        CHECK_MESSAGE(result == value, text, ": ", Take(CU_ErrorDescW(host)));
    }
    CHECK(Evaluate(host, "outer", 1) == "\"caller\"");
    CHECK(Evaluate(host, "outer", -1) == "\"caller\"");
    CHECK(Evaluate(host, "vbYes = 6", 9) == "True");
    CHECK(Adopt(CU_EvaluateObjectW(host, L"d", 0)));
}

TEST_CASE("an error ends only the evaluation, whatever handlers the macro has")
{
    Paused host;
    CHECK(host.ErrorOf("1 +") == 10537);
    CHECK(host.ErrorOf("1 2") == 10576);
    CHECK(host.ErrorOf("p.nope") == 10528);
    CHECK(host.ErrorOf("d.Nope") == 10550);
    CHECK(host.ErrorOf("Main") == 10581);
    CHECK(host.ErrorOf(std::string(5000, '(')) != 0);
    CHECK(host.ErrorOf("Broken()") != 0);
    CHECK(Take(CU_ErrorMacroNameW(host)) == "main");
    CHECK(CU_ErrorLineNum(host) == 23);
    CHECK(Take(CU_ErrorLineW(host)).starts_with("Err.Raise 11"));
    CHECK(host.errors.empty());
    CHECK(CU_IsStopped(host));
    CHECK(CU_StackDepth(host) == 2);
    CHECK(Evaluate(host, "Err.Number = 0") == "True");
}

TEST_CASE("assignments reach variables, elements, fields and properties")
{
    Paused host;
    CHECK(host.After(L"list(2)", L"p.x + 1", "list(2)") == "4%");
    CHECK(host.After(L"Let p.tags(1)", L"\"t\"", "p.tags(1)") == "\"t\"");
    CHECK(host.After(L"b.Size", L"12", "b.Size = 12") == "True");
    CHECK(host.After(L"Tally", L"Tally + 7", "calls") == "7&");
    CHECK(host.After(L"b.Items(0)", L"1", "b.Items(0)") == "1&");
    CHECK(host.After(L"d(\"new\")", L"5", "d!new") == "5&");
    CHECK(host.After(L"Set d", L"Nothing", "d Is Nothing") == "True");
    CHECK(host.After(L"1 + 1", L"2", "").starts_with("(10549)"));
    CHECK(host.After(L"Limit", L"2", "").starts_with("(10613)"));
}

TEST_CASE("pointing at a name never runs code")
{
    Paused host;
    CHECK(Evaluate(host, "{simple}long100") == "\"" + std::string(61, 'y') + "...\"");
    CHECK(Evaluate(host, "{simple}d.Count = 1") == "True");
    CHECK(Evaluate(host, "{simple}lazy Is Nothing") == "True");
    for (const char* text : {"Twice(1)", "b.Size", "New Box", "Shell(\"cmd\")", "d.RemoveAll", "d.Remove(\"k\")"})
        CHECK(Ask(host, std::string("?geth ") + text).ends_with("\nValue=\n"));
    CHECK(host.TakeOutput() == "");
    CHECK(Evaluate(host, "calls = 0 And d.Count = 1") == "True");
}

TEST_CASE("a halted macro's objects can be looked at")
{
    Paused host;
    CU_HaltAll(host);
    host.Run("'#Uses \"Box.cls\"\nSub Main\nDim b As New Box\nb.Size = 3\nError 5\nEnd Sub");
    CHECK(Evaluate(host, "b.Size") == "3&");
    CHECK_FALSE(CU_Continue(host));
}

TEST_CASE("in the .NET dialect, RunFile goes on past the initialisers, and texts reach the bridge")
{
    const sample::StandInBridge bridge;
    Host host;
    CHECK(host.Run("'#Language \"KVB.NET\"\nDim word As String = \"abc\"\nSub Main\nDim o As Object = 2\n"
                   "Debug.Print(word)\nStop\nEnd Sub") == "abc\n");
    for (const std::string text :
         {"word.Length + o = 5", "CType(o, String) = \"2\"", "New System.Exception(\"m\") IsNot Nothing",
          "UBound(New Integer() {1, 2, 3}) = 2"}) {
        const std::string result = Evaluate(host, text);
        CHECK_MESSAGE(result == "True", text, ": ", Take(CU_ErrorDescW(host)));
    }
    CU_EvaluatePutW(host, L"o", 0, L"word");
    CHECK(Evaluate(host, "o = \"abc\"") == "True");
}
