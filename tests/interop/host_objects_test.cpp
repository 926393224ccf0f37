// Handlers, the fire object, query results and the built-in object.
#include "base/type_descriptions.h"
#include "tests/interop/gadget.h"

#include <doctest.h>

namespace test {
namespace {

// Scale writes to its first parameter and returns one more than it wrote: 6 and 7 leave 42 in
// Number and return 43. Say overwrites its argument after printing, which shows whether a caller's
// variable was reached. Break supplies an error number to look for.
const std::string kLibrary = R"(
Function Scale(Number, ByVal Factor As Long) As Long
    Number = Number * Factor
    Scale = Number + 1
End Function
Sub Say(Text)
    Debug.Print Text
    Text = "changed"
End Sub
Sub Break
    Err.Raise 77
End Sub
)";

Variant ArrayOf(std::initializer_list<long> numbers)
{
    Variant array;
    array.vt = VT_ARRAY | VT_VARIANT;
    // The vector starts out zeroed, so the elements can be written in place with nothing to clear
    // first.
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, numbers.size());
    auto* element = static_cast<VARIANT*>(array.parray->pvData);
    // Detach gives each value up to the array, which from then on releases it.
    for (const long number : numbers) *element++ = Variant(number).Detach();
    return array;
}

TEST_CASE("a handler follows its module, and outlives its code unit")
{
    // Declared outside the block so that the handler is still held when the host has gone.
    ComPtr<_Handler> handler;
    {
        Host host;
        host.modules["lib"] = kLibrary;
        handler = Adopt(CU_CreateHandlerW(host, L"Function Scale(Number, ByVal Factor As Long) As Long"));
        REQUIRE(handler);
        // The handler is made from a declaration alone. Until a loaded module supplies the
        // procedure, it does not exist and its Call member is not even a known name.
        CHECK_FALSE(CU_HandlerExists(handler.Get()));
        CHECK(Call(handler.Get(), L"Call").status == DISP_E_UNKNOWNNAME);
        REQUIRE(CU_LoadW(host, L"lib"));
        CHECK(CU_HandlerExists(handler.Get()));

        // The arguments are lent, so the handler works on this very array, and the product 6 * 7
        // can be read back from its first element.
        const Variant array = ArrayOf({6, 7});
        CHECK(Call(handler.Get(), L"CallPA", {array}).status == S_OK);
        CHECK(TextOf(*static_cast<VARIANT*>(array.parray->pvData)) == "42");
        // 2 * 3 + 1 is 7. The lower-case spelling shows that member names ignore case.
        CHECK(Call(handler.Get(), L"evaluate", {Variant(2), Variant(3)}).Text() == "7");

        CHECK(Call(handler.Get(), L"Evaluate", {}, DISPATCH_METHOD, false).status == DISP_E_TYPEMISMATCH);
        // CallPA wants exactly one argument, and that an array: two arrays fail on the count, a
        // plain number on the type.
        CHECK(Call(handler.Get(), L"CallPA", {array, array}).status == DISP_E_BADPARAMCOUNT);
        CHECK(Call(handler.Get(), L"CallPA", {Variant(1)}).status == DISP_E_TYPEMISMATCH);
        CHECK(Call(handler.Get(), L"Start", {Variant(2), Variant(3)}).status == E_INVALIDARG);

        // Unloading only detaches the handler. Loading the module again brings the same object
        // back to life, with no new handler made.
        REQUIRE(CU_UnloadW(host, L"lib"));
        CHECK_FALSE(CU_HandlerExists(handler.Get()));
        REQUIRE(CU_LoadW(host, L"lib"));
        CHECK(CU_HandlerExists(handler.Get()));
    }
    // With the host destroyed, the object still answers, but with an error number in place of a
    // result.
    CHECK(Call(handler.Get(), L"Exists").errorNumber == 10202);
}

TEST_CASE("a handler passes on errors, starts with copies, and must be made before its module")
{
    Host host;
    host.modules["lib"] = kLibrary;
    // The declaration may stand alone or have its module named before a bar. Both handlers must be
    // made before the load, since afterwards the module accepts no new ones.
    const auto breaking = Adopt(CU_CreateHandlerW(host, L"Sub Break"));
    const auto saying = Adopt(CU_CreateHandlerW(host, L"lib|Sub Say(Text)"));
    REQUIRE(CU_LoadW(host, L"lib"));
    CHECK_FALSE(CU_CreateHandlerW(host, L"lib|Sub Late"));
    CHECK_FALSE(CU_CreateHandlerW(host, L"Sub 12"));
    // The name comes back as module and procedure, without the keyword or the parameter list.
    CHECK(Take(CU_HandlerProcNameW(saying.Get())) == "lib|Say");
    CHECK(Call(breaking.Get(), L"Call").errorNumber == 77);

    // The variable is passed by reference, yet Say's assignment of "changed" does not reach it,
    // because Start works on copies. The printed line proves that the procedure did run.
    Variant text(L"started");
    CHECK(Call(saying.Get(), L"Start", {ReferenceTo(text)}).status == S_OK);
    CHECK(host.TakeOutput() == "started\n");
    CHECK(TextOf(text) == "started");
}

TEST_CASE("the fire object calls by name")
{
    Host host;
    host.modules["lib"] = kLibrary;
    REQUIRE(CU_LoadW(host, L"lib"));
    // With VARIANT_FALSE a call runs to its end before returning; the object made further down
    // with VARIANT_TRUE returns while the procedure is still pending.
    const auto fire = Adopt(CU_Fire(host, VARIANT_FALSE));

    Variant number(2);
    // Eval answers whether the call succeeded, not what the function returned. That is fetched
    // through Result: 2 * 5 + 1 is 11, while the referenced variable holds the product, 10.
    CHECK(Call(fire.Get(), L"Eval", {Variant(L"Scale"), ReferenceTo(number), Variant(5)}).Text() == "True");
    CHECK(Call(fire.Get(), L"Result").Text() == "11");
    CHECK(TextOf(number) == "10");
    // Leaving out the procedure's name is a wrong argument count, whereas a name that matches
    // nothing is an ordinary call that answers False.
    CHECK(Call(fire.Get(), L"Call").status == DISP_E_BADPARAMCOUNT);
    CHECK(Call(fire.Get(), L"Call", {Variant(L"Missing")}).Text() == "False");
    // No result is asked for here, and the script's own error number comes back through the
    // exception.
    CHECK(Call(fire.Get(), L"Call", {Variant(L"Break")}, DISPATCH_METHOD, false).errorNumber == 77);
    CHECK_FALSE(CU_FireSucceeded(fire.Get()));

    const auto stepping = Adopt(CU_Fire(host, VARIANT_TRUE));
    Variant text(L"stepped");
    CHECK(Call(stepping.Get(), L"Call", {Variant(L"Say"), ReferenceTo(text)}).Text() == "True");
    // True came back before the procedure had finished, so the object is busy and has no result to
    // give yet.
    CHECK(CU_FireBusy(stepping.Get()));
    CHECK(Call(stepping.Get(), L"Result").status == E_FAIL);
    // Continuing and then running the host lets the pending procedure finish. Its assignment to
    // Text does not reach the caller's variable, which still reads "stepped".
    CU_Continue(host);
    CU_Run(host, 0);
    CHECK(CU_FireSucceeded(stepping.Get()));
    CHECK(host.TakeOutput() == "stepped\n");
    CHECK(TextOf(text) == "stepped");
}

TEST_CASE("a query result splits its command and keeps one row")
{
    Host host;
    Variant extra = ArrayOf({7});
    // The command holds a bare word, a double-quoted text with a blank, and a single-quoted text
    // in which a doubled apostrophe stands for one. The values of the extra array follow as
    // further arguments.
    const auto result = Adopt(CU_QueryW(host, LR"(?  bare "two words" 'it''s)", &extra.parray));
    REQUIRE(result);
    kvb::SafeArray arguments;
    REQUIRE(result->get_QueryArgs(arguments.Put()) == S_OK);
    std::string joined;
    for (ULONG index = 0; index < arguments->rgsabound->cElements; ++index)
        joined += TextOf(static_cast<VARIANT*>(arguments->pvData)[index]) + "|";
    CHECK(joined == "bare|two words|it's|7|");

    // The count taken before anything is added is also the index of the first row added, which the
    // checks below rely on.
    short before = 0;
    result->get_Count(&before);
    // Keys ignore case, so the second put replaces the value of the first row and keeps its
    // spelling, "Key". That is why index before + 1 is out of range.
    CHECK(result->put_Item(Variant(L"Key"), Variant(1)) == S_OK);
    CHECK(result->put_Item(Variant(L"KEY"), Variant(2)) == S_OK);
    // A number selects a row for reading but is refused as a key for writing.
    CHECK(result->put_Item(Variant(1), Variant(2)) == DISP_E_TYPEMISMATCH);
    CHECK(Call(result.Get(), L"Item", {Variant(L"key")}).Text() == "2");
    CHECK(Call(result.Get(), L"Item", {Variant(L"text")}).Text().ends_with("Key=2\r\n"));
    CHECK(Call(result.Get(), L"Item", {Variant(before)}).Text().ends_with("Key=2\r\n"));
    // An unknown name reads as empty without an error, unlike an index past the end.
    CHECK(Call(result.Get(), L"Item", {Variant(L"absent")}).value.vt == VT_EMPTY);
    Variant unused;
    CHECK(result->get_Item(Variant(before + 1), &unused) == DISP_E_BADINDEX);
}

TEST_CASE("the fetch functions of handlers and of results take no other object for theirs")
{
    Host host;
    const auto handlers = Adopt(CU_CreateHandlersW(host, L"D_\r\nStop()", nullptr));
    const auto result = Adopt(CU_QueryW(host, L"? a", nullptr));
    REQUIRE(handlers);
    REQUIRE(result);
    Variant item;
    CHECK(KV_HandlersGetItem(handlers.Get(), 0, item.Put()));
    CHECK(item.vt == VT_DISPATCH);
    CHECK(KV_ResultGetItem(result.Get(), 0, item.Put()));
    // The functions accept any IUnknown, so they are tried with live objects of other kinds. A
    // refusal must also leave the item empty, although it was used for a successful fetch before.
    for (IUnknown* foreign : {static_cast<IUnknown*>(result.Get()), static_cast<IUnknown*>(host.callback.Get())}) {
        CHECK_FALSE(KV_HandlersGetItem(foreign, 0, item.Put()));
        CHECK(item.vt == VT_EMPTY);
    }
    for (IUnknown* foreign : {static_cast<IUnknown*>(handlers.Get()), static_cast<IUnknown*>(host.callback.Get())}) {
        CHECK_FALSE(KV_ResultGetItem(foreign, 0, item.Put()));
        CHECK(item.vt == VT_EMPTY);
    }
}

TEST_CASE("every member that the built-in object publishes has its id in some dialect")
{
    // Held outside the block so that the object outlives its host for the last checks.
    ComPtr<IDispatch> basic;
    {
        Host host;
        basic = Adopt(CU_EvaluateObjectW(host, L"KVB", 0));
        REQUIRE(basic);
        CU_Special(host, 23, 0);
        CHECK(Call(basic.Get(), L"Abs", {Variant(-3)}).Text() == "3");
        // Choose counts from one: 3 picks the third of 7, 8 and 9.
        CHECK(Call(basic.Get(), L"Choose", {Variant(3), Variant(7), Variant(8), Variant(9)}).Text() == "9");
        CHECK(Call(basic.Get(), L"Sqr", {Variant(-1)}).status == DISP_E_EXCEPTION);
        CHECK(Call(basic.Get(), L"Left", {Variant(L"abc")}).errorNumber == 10019);
        CHECK(Call(basic.Get(), L"StrDup").status == DISP_E_MEMBERNOTFOUND);

        const auto type = Adopt(OA_GetType(basic.Get()));
        const kvb::TypeAttr attributes(type.Get());
        // IUnknown's three methods and IDispatch's four come first in the type information, so the
        // object's own members start at index 7.
        constexpr UINT kInherited = 7;
        CHECK(attributes->cFuncs == kInherited + 219);
        for (UINT index = kInherited; index < attributes->cFuncs; ++index) {
            const MEMBERID id = kvb::FuncDesc(type.Get(), index)->memid;
            const Bstr name = kvb::NameOf(type.Get(), id);
            bool known = false;
            // A name may be known in only one of the dialects, so one match is enough, but the id
            // found must equal the published one.
            for (const long dialect : {1, 2}) {
                CU_Special(host, 23, dialect);
                known |= OA_GetDispatchIDW(basic.Get(), name.Text()) == id;
            }
            CHECK_MESSAGE(known, Narrow(name.View()));
        }
    }
    DISPPARAMS none{};
    kvb::ExcepInfo exception;
    // The host is gone, so the member is called directly by id. The status only says that there
    // was an exception; the number is in wCode.
    CHECK(basic->Invoke(366, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &exception, nullptr) == DISP_E_EXCEPTION);
    CHECK(exception.wCode == 10202);
}

} // namespace
} // namespace test
