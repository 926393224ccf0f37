// Calls from the host into macro procedures.
#include "driving.h"

using namespace test;

namespace {

struct Library : Host {
    Library()
    {
        modules["lib"] = R"(Public Total As Long
Public Sub Swap(a, b As Long)
    t = a: a = b: b = t
End Sub
Public Function Join2(a As String, Optional b As String = "-", Optional c)
    Join2 = a & b & IsMissing(c)
End Function
Public Function Count(first, ParamArray rest())
    Count = UBound(rest) + 1
End Function
Public Sub Fail
    Err.Raise 1234, "lib", "no good"
End Sub
Public Sub Pause
    Stop
    Debug.Print "resumed"
End Sub)";
        REQUIRE(CU_LoadW(*this, L"lib"));
        module = Adopt(CU_MacroW(*this, L"lib", VARIANT_FALSE));
        REQUIRE(module);
    }

    /// `arguments` are given last first, as are the `names` of the last ones.
    HRESULT Call(const wchar_t* member, std::vector<VARIANT> arguments = {}, std::vector<DISPID> names = {},
                 WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET)
    {
        DISPPARAMS parameters{arguments.data(), names.data(), arguments.size(), names.size()};
        exception.Reset();
        return module->Invoke(OA_GetDispatchIDW(module.Get(), member), IID_NULL, 0, flags, &parameters,
                              flags == DISPATCH_PROPERTYPUT ? nullptr : result.Put(), &exception, nullptr);
    }

    ComPtr<IDispatch> module;
    Variant result;
    kvb::ExcepInfo exception;
};

const Variant kOne(1);

} // namespace

TEST_CASE("Call2 writes its arguments back, and reports what does not fit")
{
    Library host;
    Variant a(1), b(2);
    VARIANT_BOOL called;
    host.unit->Call2(Bstr(L"Swap").Get(), &a, &b, &called);
    CHECK(called);
    CHECK(TextOf(a) + TextOf(b) == "21");

    const auto errorOfCall = [&](const wchar_t* name) {
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddStringW(&block, name);
        return CU_Call(host, &block) ? 0 : CU_ErrorNumber(host);
    };
    CHECK(errorOfCall(L"Nope") == 10018);
    CHECK(errorOfCall(L"Swap") == 10019);
    CHECK(errorOfCall(L"Fail") == 1234);
    CHECK(CU_IsIdle(host));
}

TEST_CASE("an error that a host's call takes back is announced to no one, and the error properties say where it was")
{
    Library host;
    const ComPtr<_Handler> handler = Adopt(CU_CreateHandlerW(host, L"Sub Fail()"));
    const ComPtr<IDispatch> fire = Adopt(CU_Fire(host, VARIANT_FALSE));
    const auto byName = [](auto call) {
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddStringW(&block, L"Fail");
        return call(&block);
    };
    const std::function<int()> calls[] = {
        [&] { return byName([&](OA_ArgBlock* block) { return CU_Call(host, block); }); },
        [&] { return byName([&](OA_ArgBlock* block) { return CU_FireCall(fire.Get(), block); }); },
        [&] {
            OA_ArgBlock none;
            OA_ArgStart(0, &none);
            kvb::ExcepInfo error;
            return CU_HandlerCall(handler.Get(), &none, &error);
        },
    };
    for (size_t index = 0; index < std::size(calls); ++index) {
        CAPTURE(index);
        CU_ErrorDescPutW(host, L"");
        host.notifications.clear();
        CHECK_FALSE(calls[index]());
        CHECK(host.errors.empty());
        CHECK(std::count(host.notifications.begin(), host.notifications.end(), KV_NOTIFY_ERROR_LOG) == 0);
        CHECK(CU_ErrorNumber(host) == 1234);
        CHECK(Take(CU_ErrorDescW(host)) == "(1234) no good");
        CHECK(Take(CU_ErrorMacroNameW(host)) == "lib");
        CHECK(CU_ErrorLineNum(host) == 12);
        CHECK(Take(CU_ErrorLineW(host)).starts_with("Err.Raise 1234"));
        CHECK(CU_IsIdle(host));
    }
}

TEST_CASE("a module object matches arguments to parameters")
{
    Library host;
    CHECK(host.Call(L"Join2", {kOne}) == S_OK);
    CHECK(TextOf(host.result) == "1-True");
    CHECK(host.Call(L"Join2", {kOne, Variant(5)}, {2}) == S_OK);
    CHECK(TextOf(host.result) == "5-False");
    CHECK(host.Call(L"Count", {kOne, kOne, kOne, kOne, kOne}) == S_OK);
    CHECK(TextOf(host.result) == "4");
    CHECK(host.Call(L"Total", {Variant(8)}, {DISPID_PROPERTYPUT}, DISPATCH_PROPERTYPUT) == S_OK);
    CHECK(host.Call(L"Total") == S_OK);
    CHECK(TextOf(host.result) == "8");

    CHECK(host.Call(L"Join2") == DISP_E_PARAMNOTOPTIONAL);
    CHECK(host.Call(L"Join2", {kOne, kOne, kOne, kOne}) == DISP_E_BADPARAMCOUNT);
    CHECK(host.Call(L"Join2", {kOne, kOne}, {1, 1}) == E_INVALIDARG);
    CHECK(host.Call(L"Count") == DISP_E_BADPARAMCOUNT);
    CHECK(host.Call(L"Total", {kOne, kOne}, {DISPID_PROPERTYPUT}, DISPATCH_PROPERTYPUT) == DISP_E_BADPARAMCOUNT);
    CHECK(host.Call(L"Swap", {Variant(L"text"), kOne}) == DISP_E_EXCEPTION);
    CHECK(CU_IsIdle(host));
}

TEST_CASE("an error goes to the caller with its place, and a halted code unit refuses calls")
{
    Library host;
    CHECK(host.Call(L"Fail") == DISP_E_EXCEPTION);
    CHECK(host.exception.scode == static_cast<SCODE>(0x800A0000 + 1234));
    CHECK(Narrow(host.exception.bstrSource) == "lib");
    CHECK(Narrow(host.exception.bstrDescription).starts_with("no good\r\n[lib|Fail#"));
    CHECK(host.errors.empty());
    CHECK(CU_IsIdle(host));

    host.Run("Sub Main\nError 5\nEnd Sub");
    CHECK(host.Call(L"Join2", {kOne}) == DISP_E_EXCEPTION);
    CHECK(host.exception.wCode == 10200);
}

TEST_CASE("short calls are not announced")
{
    Library host;
    TakeCourse(host);
    for (int i = 0; i < 3; ++i) host.Call(L"Join2", {kOne});
    CHECK(CU_IsIdle(host));
    CHECK(TakeCourse(host) == "");
}

TEST_CASE("a call from inside a run leaves that run and its error alone")
{
    Library host;
    host.callback->Define(L"DebugPrint", [&](ScriptedObject::Call& call) {
        host.output += call.Text(1);
        CHECK(host.Call(L"Fail") == DISP_E_EXCEPTION);
        CHECK(host.Call(L"Join2", {kOne}) == S_OK);
    });
    CHECK(host.Run(
              "Sub Main\nOn Error Resume Next\nError 77\nDebug.Print \"a\"\nDebug.Print \"e\" & Err.Number\nEnd Sub") ==
          "a\ne77\n");
}

TEST_CASE("a call that pauses returns when the host lets it run on, or ends it")
{
    Library host;
    SUBCASE("run on")
    {
        host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) { CU_PausedPut(host, VARIANT_FALSE); });
        CHECK(host.Call(L"Pause") == S_OK);
        CHECK(host.TakeOutput() == "resumed\n");
    }
    SUBCASE("ended")
    {
        host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) {
            CU_Halt(host);
            CHECK(host.Call(L"Join2", {kOne}) == E_ABORT);
        });
        CHECK(host.Call(L"Pause") == DISP_E_EXCEPTION);
        CHECK(host.exception.wCode == 10202);
        CHECK(host.TakeOutput() == "");
    }
    CHECK(CU_IsIdle(host));
}

TEST_CASE("a procedure that runs without a Main keeps its root loaded, and any ending takes it")
{
    for (const auto end : {CU_Halt, CU_HaltAll, CU_Shutdown}) {
        Host host;
        host.modules["root"] = "'#Uses \"used\"";
        host.modules["used"] = "Public Sub Pause\nStop\nEnd Sub";
        const ComPtr<_Handler> handler = Adopt(CU_CreateHandlerW(host, L"Sub Pause()"));
        REQUIRE(CU_LoadW(host, L"root"));
        CU_HandlerStart(handler.Get(), nullptr, nullptr);
        REQUIRE(CU_IsStopped(host));
        CHECK_FALSE(CU_UnloadW(host, L"root"));
        end(host);
        CHECK(CU_IsIdle(host));
        CHECK(CU_StackDepth(host) == 0);
        CHECK(CU_UnloadW(host, L"root"));
    }
}

TEST_CASE("a step while nothing runs steps into the next call")
{
    Library host;
    long line = 0;
    host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) {
        if (!CU_IsStopped(host)) return;
        line = CU_LineNum(host);
        CU_PausedPut(host, VARIANT_FALSE);
    });
    CHECK_FALSE(CU_Step(host));
    CHECK(host.Call(L"Join2", {kOne}) == S_OK);
    CHECK(line == 5);
    CHECK(TextOf(host.result) == "1-True");
}

TEST_CASE("once the host has heard of a call, its end is told a little later")
{
    Library host;
    host.callback->Define(L"DebugPrint", [&](ScriptedObject::Call&) { CHECK(CU_IsActive(host)); });
    host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) { CU_PausedPut(host, VARIANT_FALSE); });
    TakeCourse(host);
    host.Call(L"Pause");
    host.Call(L"Join2", {kOne});
    CHECK(TakeCourse(host) == "Begin Pause Resume");
    CHECK(PumpUntil([&] { return !host.notifications.empty(); }));
    CHECK(TakeCourse(host) == "End");
}

TEST_CASE("an error in an event halts the code unit, and goes to the event's source when the host continues")
{
    Host host;
    host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) {
        if (CU_IsStopped(host)) CU_Continue(host);
    });
    host.Run("'#Language \"KVB-COM\"\nSub Main\nDim d As Object\nSet d = AddressOf Broken\nOn Error Resume Next\n"
             "CallByName d, \"Invoke\", vbMethod\nDebug.Print \"e\" & Err.Number\nStop\nEnd Sub\n"
             "Sub Broken\nErr.Raise 99\nEnd Sub");
    CHECK(host.LastError() == 99);
    CHECK(CU_LineNum(host) == 8);
    CHECK(Evaluate(host, "Err.Number") == "99&");
}

TEST_CASE("the debugger cannot touch the statement that a paused call has interrupted")
{
    Library host;
    host.callback->Define(L"DebugPrint", [&](ScriptedObject::Call& call) {
        host.output += call.Text(1);
        if (call.Text(1).starts_with("first")) CHECK(host.Call(L"Pause") == S_OK);
    });
    host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) {
        if (!CU_IsStopped(host)) return;
        Ask(host, "jump \"main\" 0 0");
        CHECK(CU_StackDepth(host) == 2);
        CU_PausedPut(host, VARIANT_FALSE);
        CHECK_FALSE(CU_Step(host));
        Ask(host, "jump \"main\" 0 0");
        CHECK(CU_StackDepth(host) == 1);
    });
    CHECK(host.Run("Sub Main\nDebug.Print \"first\";\nDebug.Print \"second\"\nEnd Sub") == "firstresumed\nsecond\n");
}

TEST_CASE("a handler called while the macro is paused steps into its procedure, and waits for the host's word")
{
    Host host;
    host.modules["main"] = "Sub Main\nStop\nEnd Sub\nFunction Twice(n As Long) As Long\nTwice = 2 * n\nEnd Function\n";
    const ComPtr<_Handler> handler = Adopt(CU_CreateHandlerW(host, L"Function Twice(n As Long) As Long"));
    REQUIRE(CU_RunFileW(host, L"main"));
    REQUIRE(CU_IsStopped(host));
    int polls = 0;
    long line = 0;
    DWORD start = 0;
    host.callback->Define(L"DoEvents", [&](ScriptedObject::Call&) {
        ++polls;
        line = CU_LineNum(host);
        // Someone at a debugger takes a while to go on.
        if (GetTickCount() - start >= 1000) CU_PausedPut(host, VARIANT_FALSE);
    });
    for (const bool evaluate : {false, true}) {
        CAPTURE(evaluate);
        polls = 0;
        start = GetTickCount();
        OA_ArgBlock arguments;
        OA_ArgStart(1, &arguments);
        OA_ArgAddI4(&arguments, 21);
        EXCEPINFO error;
        Variant result;
        CHECK((evaluate ? CU_HandlerEvaluate(handler.Get(), &arguments, &error, result.Put())
                        : CU_HandlerCall(handler.Get(), &arguments, &error)));
        CHECK(TextOf(result) == (evaluate ? "42" : ""));
        CHECK(line == 4);
        // It waits for messages, about 100 ms at a time, between the host's turns.
        CHECK(polls < 30);
        CHECK(CU_IsStopped(host));
    }
}

TEST_CASE("a handler finds its procedure whether it is made before the module loads or after")
{
    constexpr const char* kPrototype = "Function Twice(n As Long) As Long";
    for (const bool afterLoad : {false, true}) {
        CAPTURE(afterLoad);
        Host host;
        host.modules["lib"] = "Function Twice(n As Long) As Long\nTwice = 2 * n\nEnd Function\n";
        ComPtr<_Handler> handler;
        if (!afterLoad) handler = Adopt(CU_CreateHandlerA(host, kPrototype));
        REQUIRE(CU_LoadA(host, "lib"));
        if (afterLoad) handler = Adopt(CU_CreateHandlerA(host, kPrototype));
        REQUIRE(handler);
        CHECK(CU_HandlerExists(handler.Get()));
        OA_ArgBlock arguments;
        OA_ArgStart(1, &arguments);
        OA_ArgAddI4(&arguments, 21);
        Variant result;
        CHECK(CU_HandlerEvaluate(handler.Get(), &arguments, nullptr, result.Put()));
        CHECK(TextOf(result) == "42");
        REQUIRE(CU_UnloadA(host, "lib"));
        CHECK_FALSE(CU_HandlerExists(handler.Get()));
    }
    // A name that means something else is still refused.
    CHECK_FALSE(Adopt(CU_CreateHandlerA(Host(), "Function Len(n As Long) As Long")));
}
