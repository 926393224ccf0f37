// The life of modules, instances and projects, as a host sees it.
#include "tests/support/host.h"
#include "tests/support/memory.h"

#include <doctest.h>

namespace {

using namespace kvb;

std::string ClassModule(const std::string& name, const std::string& body)
{
    return "VERSION 1.0 CLASS\nAttribute VB_Name = \"" + name + "\"\n" + body;
}

std::string Evaluate(test::Host& host, const wchar_t* text) { return test::Take(CU_EvaluateW(host, text, 0)); }

/// Empty when the call fails.
Variant CallMember(IDispatch* object, const wchar_t* name)
{
    DISPID member = DISPID_UNKNOWN;
    DISPPARAMS none{};
    Variant result;
    if (SUCCEEDED(object->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(&name), 1, 0, &member)))
        object->Invoke(member, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    return result;
}

TEST_CASE("a diamond of modules reads, initialises and frees each once")
{
    test::Host host;
    host.modules["base"] = "Public n As Long\nPrivate Sub Main\nDebug.Print \"base\"\nEnd Sub\n";
    host.modules["left"] = "'#Uses \"base\"\nSub L\nn = n + 1\nEnd Sub\n";
    host.modules["right"] = "'#Uses \"base\"\nSub R\nDebug.Print n + 10\nEnd Sub\n";
    for (int run = 0; run < 2; ++run) {
        CHECK(host.Run("'#Uses \"left\"\n'#Uses \"right\"\nSub Main\nL\nR\nEnd Sub\n") == "base\n 11\n");
        CHECK_FALSE(CU_IsMacroW(host, L"base"));
    }
}

TEST_CASE("a failed load leaves no module behind")
{
    test::Host host;
    host.modules["good"] = "'#Uses \"bad\"\nSub G\nEnd Sub\n";
    const std::pair<const char*, long> cases[] = {
        {"Dim x As Unheard\n", 10606},
        {"Sub B\nDo\nEnd Sub\n", 10587},
        {"'#Uses \"main\"\n", 10009},
        {"VERSION 1.0 CLASS\n", 10636},
        {"VERSION 1.0 CLASS\nAttribute VB_Name = \"For\"\n", 10596},
        {"VERSION 1.0 CLASS\nAttribute VB_Name = \"C\"\nPublic a(1)\n", 10635},
        {"VERSION 1.0 CLASS\nAttribute VB_Name = \"C\"\nSub Class_Initialize\nEnd Sub\n", 10634},
    };
    for (const auto& [source, error] : cases) {
        CAPTURE(source);
        host.modules["bad"] = source;
        host.Run("'#Uses \"good\"\nSub Main\nEnd Sub\n");
        CHECK(host.LastError() == error);
        CHECK(host.errors.back().module == "bad");
        for (const wchar_t* name : {L"main", L"good", L"bad"}) CHECK_FALSE(CU_IsMacroW(host, name));
    }
    host.Run("Sub Other\nEnd Sub\n");
    CHECK(host.LastError() == 10577);
}

TEST_CASE("a loaded module is global, and outlasts the macros that use it")
{
    test::Host host;
    host.modules["library"] = "Public Type T\nn As Long\nEnd Type\nDim calls\nFunction Tick\ncalls = calls + 1\n"
                              "Tick = calls\nEnd Function\nSub Main\nDebug.Print \"not run\"\nEnd Sub\n";
    REQUIRE(CU_LoadW(host, L"library"));
    CHECK(host.Run("Sub Main\nDim v As T\nDebug.Print Tick + v.n\nEnd Sub\n") == " 1\n");
    CHECK(host.Run("'#Uses \"library\"\nSub Main\nDebug.Print Tick\nEnd Sub\n") == " 2\n");
    CHECK(host.Run("Sub Main\nDebug.Print Tick\nEnd Sub\n") == " 3\n");

    // A module that names it keeps its code alive after the host has let go.
    host.modules["user"] = "Function Again\nAgain = Tick\nEnd Function\n";
    REQUIRE(CU_LoadW(host, L"user"));
    CU_UnloadW(host, L"library");
    CHECK(host.Run("Sub Main\nDebug.Print Again\nEnd Sub\n") == " 4\n");
    CHECK(CU_UnloadW(host, L"user"));
    CHECK_FALSE(CU_IsMacroW(host, L"library"));
    CHECK(host.errors.empty());
}

TEST_CASE("modules that use each other go when the loaded one is unloaded")
{
    test::Host host;
    host.modules["root"] = "'#Uses \"helper\"\n'#Uses \"c\"\nDim kept As C\nFunction F\nSet kept = New C\nF = H\n"
                           "End Function\nFunction Back\nBack = \"back\"\nEnd Function\n";
    host.modules["helper"] = "Function H\nH = Back\nEnd Function\n";
    host.modules["c"] = ClassModule("C", "'#Uses \"helper\"\nPrivate Sub Class_Terminate\nDebug.Print H\nEnd Sub\n");
    REQUIRE(CU_LoadW(host, L"root"));
    CHECK(Evaluate(host, L"F") == "\"back\"");
    CHECK(CU_UnloadW(host, L"root"));
    CHECK(host.TakeOutput() == "back\n");
    for (const wchar_t* name : {L"root", L"helper", L"c"}) CHECK_FALSE(CU_IsMacroW(host, name));
}

TEST_CASE("deep recursion needs no more than a small machine stack")
{
    const auto recurse = [](void*) WINAPI -> DWORD {
        CoInitialize(nullptr);
        const std::string output = test::Host().Run("Function D(n)\nIf n Then D = D(n - 1) + 1\nEnd Function\n"
                                                    "Sub Main\nDebug.Print D(30000)\nEnd Sub\n");
        CoUninitialize();
        return output == " 30000\n";
    };
    const HANDLE thread = CreateThread(nullptr, 1 << 20, recurse, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    DWORD returned = 0;
    WaitForSingleObject(thread, INFINITE);
    GetExitCodeThread(thread, &returned);
    CloseHandle(thread);
    CHECK(returned == 1);
}

TEST_CASE("the modules that a loaded one uses stay usable")
{
    test::Host host;
    host.modules["helper"] = "Dim calls\nFunction Tick\ncalls = calls + 1\nTick = calls\nEnd Function\n";

    SUBCASE("between two instances of a class")
    {
        host.modules["c"] = ClassModule("C", "'#Uses \"helper\"\nFunction F\nF = Tick & Tick\nEnd Function\n");
        for (int i = 0; i < 2; ++i) {
            const auto instance = Adopt(CU_MacroW(host, L"c", VARIANT_TRUE));
            REQUIRE(instance);
            CHECK(test::TextOf(CallMember(instance.Get(), L"F")) == "12");
        }
        CHECK(host.Run("'#Uses \"helper\"\nSub Main\nDebug.Print Tick\nEnd Sub\n") == " 1\n");
    }
    SUBCASE("after a macro has used them too")
    {
        host.modules["c"] = ClassModule("C", "Public n\n");
        host.modules["keeper"] = "'#Uses \"c\"\nDim kept As New C\nFunction F\nkept.n = kept.n + 1\nF = kept.n\n"
                                 "End Function\n";
        REQUIRE(CU_LoadW(host, L"keeper"));
        for (const char* printed : {" 1\n", " 2\n"})
            CHECK(host.Run("'#Uses \"c\"\nSub Main\nDebug.Print F\nEnd Sub\n") == printed);
    }
    SUBCASE("when the module that first brought them in is unloaded")
    {
        host.modules["first"] = "'#Uses \"second\"\nFunction Twice\nTwice = 2 * Tick\nEnd Function\n"
                                "'#Uses \"helper\"\n";
        host.modules["second"] = "'#Uses \"first\"\nFunction F\nF = Twice\nEnd Function\n";
        REQUIRE(CU_LoadW(host, L"first"));
        REQUIRE(CU_LoadW(host, L"second"));
        CU_UnloadW(host, L"first");
        CHECK(host.Run("Sub Main\nDebug.Print F\nEnd Sub\n") == " 2\n");
        CHECK(CU_UnloadW(host, L"second"));
        for (const wchar_t* name : {L"first", L"helper"}) CHECK_FALSE(CU_IsMacroW(host, name));
    }
    CHECK(host.errors.empty());
}

TEST_CASE("a module that names the running macro's procedures ends with that macro, even when loaded")
{
    test::Host host;
    host.modules["used"] = "Sub U\nFromMain\nEnd Sub\n";
    host.Run("'#Uses \"used\"\nSub FromMain\nEnd Sub\nSub Main\nStop\nEnd Sub\n");
    REQUIRE(CU_LoadW(host, L"used"));
    CU_Halt(host);
    CHECK_FALSE(CU_IsMacroW(host, L"used"));
}

TEST_CASE("a Terminate sub that calls into a finished macro does not run its Main again")
{
    test::Host host;
    host.modules["c"] = ClassModule("C", "Public Other As C\nPrivate Sub Class_Terminate\nFarewell\nEnd Sub\n");
    CHECK(host.Run("'#Uses \"c\"\nSub Farewell\nDebug.Print \"gone\"\nEnd Sub\nSub Main\nDebug.Print \"main\"\n"
                   "For i = 1 To 2\nSet a = New C\nSet a.Other = a\nNext\nEnd Sub\n") == "main\ngone\ngone\n");
    CHECK(host.errors.empty());
}

TEST_CASE("evaluated text calls procedures as compiled code does")
{
    test::Host host;
    host.modules["m"] = "Public n As Long, log\n"
                        "Function F(a, Optional b As Long = 7, Optional c)\nF = a & b & IsMissing(c)\nEnd Function\n"
                        "Function Count(first, ParamArray rest())\nCount = first & UBound(rest)\nEnd Function\n"
                        "Function Bump(x As Long)\nx = x + 1\nBump = \"\" & x\nEnd Function\n"
                        "Property Let P(i, v)\nlog = i & \"=\" & v\nEnd Property\n";
    REQUIRE(CU_LoadW(host, L"m"));
    const std::pair<const wchar_t*, const char*> values[] = {
        {L"F(1)", "\"17True\""},  {L"F(1, , 3)", "\"17False\""}, {L"F(b:=2, a:=1)", "\"12True\""},
        {L"Count(5)", "\"5-1\""}, {L"Count(5, 1, 2)", "\"51\""}, {L"Bump(n) & Bump(n) & Bump(8)", "\"129\""},
    };
    for (const auto& [text, value] : values) CHECK(Evaluate(host, text) == value);
    CU_EvaluatePutW(host, L"P(2)", 0, L"7");
    CHECK(Evaluate(host, L"log") == "\"2=7\"");

    const std::pair<const wchar_t*, long> errors[] = {
        {L"F()", 10019},        {L"F(1, 2, 3, 4)", 10019}, {L"F(, 2)", 10539},    {L"F(z:=1)", 10628},
        {L"F(1, a:=1)", 10629}, {L"F(a:=1, 2)", 10512},    {L"Bump(log)", 10080}, {L"F%(1)", 10523},
    };
    for (const auto& [text, error] : errors) {
        CAPTURE(test::Narrow(text));
        Evaluate(host, text);
        CHECK(CU_ErrorNumber(host) == error);
    }
}

TEST_CASE("breakpoints wait at the site of a module that is not loaded")
{
    test::Host host;
    host.modules["used"] = "Sub U\n' nothing\nDebug.Print 1\nEnd Sub\n";
    CHECK(CU_ToggleBreakW(host, L"used", 3));
    CHECK(CU_BreakLineNumW(host, L"used", 0) == 3);
    CHECK(host.Run("'#Uses \"used\"\nSub Main\nU\nEnd Sub\n").empty());
    CHECK(host.LastError() == 0);
    CHECK(CU_IsStopped(host));
    CU_ToggleBreakW(host, L"used", 2);
    CHECK(CU_BreakLineNumW(host, L"used", 1) == 0);
    CU_Halt(host);
    CHECK(CU_BreakLineNumW(host, L"used", 0) == 3);
    CU_ToggleBreakW(host, L"used", 3);
    CHECK(CU_BreakLineNumW(host, L"used", 0) == 0);
}

TEST_CASE("the modules of a named project know each other, and go with it")
{
    test::Host host;
    host.modules["p>"] = "' the first module starts\nstart\nshape\ntools\n";
    host.modules["p>start"] = "Sub Main\nDim s As New Shape\nDebug.Print s.Area\nEnd Sub\n";
    host.modules["p>shape"] = ClassModule("Shape", "Function Area\nArea = Twice(4)\nEnd Function\n");
    host.modules["p>tools"] = "Function Twice(n)\nTwice = 2 * n\nEnd Function\n";
    REQUIRE(CU_ProjectCreateW(host, L"p"));
    CHECK_FALSE(CU_ProjectCreateW(host, L"<p>"));

    SUBCASE("when its run ends")
    {
        CHECK(CU_RunFileW(host, L"p>"));
        CHECK(host.TakeOutput() == " 8\n");
        CHECK(host.errors.empty());
    }
    SUBCASE("when one of them does not compile")
    {
        host.modules["p>tools"] = "'#Uses \"other\"\n";
        CHECK_FALSE(CU_RunFileW(host, L"p>"));
        CHECK(host.LastError() == 10540);
    }
    CHECK_FALSE(CU_IsProjectW(host, L"p"));
}

TEST_CASE("a project sees the public names of those that it refers to, and loads them")
{
    test::Host host;
    host.modules["lib>"] = "tools\ninner\n";
    host.modules["lib>tools"] = "Public Type T\nn As Long\nEnd Type\nFunction Open_\nOpen_ = Secret\nEnd Function\n";
    host.modules["lib>inner"] = "Option Private Module\nFunction Secret\nSecret = 3\nEnd Function\n";
    host.modules["app>"] = "start\n";
    REQUIRE(CU_ProjectCreateW(host, L"lib"));
    REQUIRE(CU_ProjectCreateW(host, L"app"));
    REQUIRE(CU_AddExtensionW(host, L"app>lib>", nullptr));
    CHECK_FALSE(CU_AddExtensionW(host, L"lib>app>", nullptr));

    SUBCASE("public")
    {
        host.modules["app>start"] = "Sub Main\nDim a As T, b As lib.T\na.n = Open_\nb = a\nDebug.Print b.n\nEnd Sub\n";
        CHECK(CU_RunFileW(host, L"app>"));
        CHECK(host.TakeOutput() == " 3\n");
    }
    SUBCASE("of a private module")
    {
        host.modules["app>start"] = "Option Explicit\nSub Main\nDebug.Print Secret\nEnd Sub\n";
        CHECK_FALSE(CU_RunFileW(host, L"app>"));
        CHECK(host.LastError() == 10608);
    }
}

TEST_CASE("the host reads the properties of a designed module, and decides on further instances")
{
    using Call = test::ScriptedObject::Call;
    test::Host host;
    const std::string header = "VERSION 5.00\nBegin Form F\n  Begin Button B\n  End\nEnd\nAttribute VB_Name = \"F\"\n";
    host.modules["f"] = header + "Private Sub Form_Initialize\nDebug.Print \"shown\"\nEnd Sub\nSub Show\nEnd Sub\n";
    const auto control = Adopt(new test::ScriptedObject);
    std::vector<std::string> properties;
    host.callback->Define(L"ParseMacroProperties", [&](Call& call) {
        properties.push_back(call.Text(2));
        if (!properties.back().empty()) CU_AddExtensionW(host, L"f|B", control.Get());
        call.result = Variant(true);
    });
    host.callback->Define(L"NewMacroInstance", [](Call&) {});

    CHECK(host.Run("'#Uses \"f\"\nSub Main\nF.Show\nSet other = New F\nEnd Sub\n") == "shown\n");
    CHECK(host.LastError() == 10637);
    CU_Halt(host);
    REQUIRE(properties.size() == 2);
    CHECK(properties[0].starts_with("VERSION 5.00"));
    CHECK(properties[0].ends_with("\"F\"\r\n"));
    CHECK(properties[1].empty());
}

TEST_CASE("what a host keeps outlives the module and the code unit")
{
    Variant record;
    ComPtr<IDispatch> instance;
    {
        test::Host host;
        host.modules["c"] = ClassModule("C", "Public Type Inner\ns As String\nEnd Type\n"
                                             "Public Type Outer\nn As Long\none As Inner\nmany() As Inner\nEnd Type\n"
                                             "Function Make\nDim o As Outer\no.n = 5\no.one.s = \"one\"\n"
                                             "ReDim o.many(1)\no.many(1).s = \"many\"\nMake = o\nEnd Function\n");
        instance = Adopt(CU_MacroW(host, L"c", VARIANT_TRUE));
        REQUIRE(instance);
        record = CallMember(instance.Get(), L"Make");
    }
    CHECK(CallMember(instance.Get(), L"Make").vt == VT_EMPTY);

    REQUIRE(record.vt == VT_RECORD);
    Variant copy, inner, text;
    REQUIRE(copy.CopyFrom(record) == S_OK);
    record.Reset();
    REQUIRE(copy.pRecInfo->GetField(copy.pvRecord, L"one", inner.Put()) == S_OK);
    REQUIRE(inner.pRecInfo->GetField(inner.pvRecord, L"s", text.Put()) == S_OK);
    CHECK(test::TextOf(text) == "one");
    Variant number(L"12");
    CHECK(copy.pRecInfo->PutField(INVOKE_PROPERTYPUT, copy.pvRecord, L"n", &number) == S_OK);
    CHECK(*static_cast<long*>(copy.pvRecord) == 12);
    CHECK(copy.pRecInfo->PutField(INVOKE_PROPERTYPUT, copy.pvRecord, L"one", &copy) == DISP_E_TYPEMISMATCH);
}

TEST_CASE("running a macro again and again takes no more memory")
{
    test::Host host;
    host.modules["c"] = ClassModule("C", "Public Other As C\nEvent Done\nFunction F\nStatic a(9) As String\n"
                                         "a(1) = \"kept\"\nRaiseEvent Done\nEnd Function\n");
    const auto run = [&] {
        host.Run("'#Uses \"c\"\nType T\ns As String\na(1) As String\nd() As Long\nEnd Type\nEnum E\nOne\nEnd Enum\n"
                 "Dim WithEvents w As C\nDim g(3) As T\nConst K = \"constant\"\nSub w_Done\nEnd Sub\n"
                 "Sub Take(s As String, r As T)\nReDim r.d(9)\nr.a(1) = s\nEnd Sub\n"
                 "Sub Main\nDim v, r As T\nSet w = New C\nSet w.Other = w\nw.F\nTake K, g(1)\nv = g(1)\nr = v\n"
                 "r.s = v.a(1)\nEnd Sub\n");
        host.notifications.clear();
    };
    for (int i = 0; i < 3; ++i) run();
    const size_t before = test::HeapBytesInUse();
    for (int i = 0; i < 50; ++i) run();
    CHECK(host.LastError() == 0);
    CHECK(test::HeapBytesInUse() < before + 50 * 8);
}

} // namespace
