// Modules as COM objects: their members, their type information and their events.
#include "base/type_descriptions.h"
#include "tests/interop/gadget.h"

#include <doctest.h>
#include <olectl.h>

namespace test {
namespace {

using kvb::FuncDesc;
using kvb::NameOf;
using kvb::Query;
using kvb::TypeAttr;

// Move passes its local note to the event by reference, so the line it prints afterwards shows
// whether a sink changed it. Steps has a default and Extra has none, which type information
// describes differently. Class_Terminate prints, making the end of an instance visible in the
// output.
const std::string kCounter = ClassHeader("Counter") + R"(
Public Event Changed(ByVal Value As Long, Note As String)
Public Enum Direction
    Up = 1
    Down = -1
End Enum
Public Total As Long
Private title_ As String
Public Sub Move(ByVal Way As Direction, Optional ByVal Steps As Long = 3, Optional Extra)
    Dim note As String
    Total = Total + Way * Steps
    RaiseEvent Changed(Total, note)
    Debug.Print "note " & note
End Sub
Public Property Get Title() As String
    Title = title_
End Property
Public Property Let Title(ByVal Value As String)
    title_ = Value
End Property
Private Sub Class_Terminate()
    Debug.Print "ended"
End Sub
)";

// Asks for a new instance at each call and gives the caller its only counted reference here.
// Storing the same source again changes nothing.
ComPtr<IDispatch> NewCounter(Host& host)
{
    host.modules["counter"] = kCounter;
    return Adopt(CU_MacroW(host, L"counter", VARIANT_TRUE));
}

/// Answers for whatever event interface it is asked for.
class Listener final : public ScriptedObject {
    // The sink must answer to the module's own event interface, whose id is known only at run
    // time; other ids take the usual path.
    IUnknown* FindInterface(REFIID iid) override { return iid == events ? this : ScriptedObject::FindInterface(iid); }

public:
    // Must be filled in from the connection point before Advise, which needs the sink to offer
    // this interface.
    IID events{};
};

TEST_CASE("the kind of a module decides which objects it gives")
{
    // Outlives the host, to show what a module object does once its code has gone.
    ComPtr<IDispatch> survivor;
    {
        Host host;
        host.modules["plain"] = "Public Number As Long\n";
        const auto counter = NewCounter(host);
        REQUIRE(counter);
        // The second instance is a temporary that dies with the check, which is where the "ended"
        // in the output comes from.
        CHECK(NewCounter(host) != counter);
        CHECK(host.TakeOutput() == "ended\n");
        // A class module gives new instances only, a plain module only its one shared object, and
        // a missing module nothing.
        CHECK_FALSE(CU_MacroW(host, L"counter", VARIANT_FALSE));
        CHECK_FALSE(CU_MacroW(host, L"plain", VARIANT_TRUE));
        CHECK_FALSE(CU_MacroW(host, L"missing", VARIANT_FALSE));

        survivor = Adopt(CU_MacroW(host, L"plain", VARIANT_FALSE));
        REQUIRE(survivor);
        CHECK(Adopt(CU_MacroW(host, L"plain", VARIANT_FALSE)) == survivor);
        // The plain module declares no events, so it offers no connection points.
        CHECK_FALSE(Query<IConnectionPointContainer>(survivor));

        // The private variable cannot be reached by name, though the property that stores into it
        // can be written and read.
        CHECK(Call(counter.Get(), L"Title", {Variant(L"laps")}, DISPATCH_PROPERTYPUT).status == S_OK);
        CHECK(Call(counter.Get(), L"Title").Text() == "laps");
        CHECK(Call(counter.Get(), L"title_").status == DISP_E_MEMBERNOTFOUND);
    }
    // The object is still valid to call, but its variable went with the host.
    CHECK(Call(survivor.Get(), L"Number").status == E_FAIL);
}

TEST_CASE("generated type information describes a module until it is unloaded")
{
    Host host;
    ComPtr<IDispatch> counter = NewCounter(host);
    REQUIRE(counter);
    const auto type = Query<ITypeInfo2>(Adopt(OA_GetType(counter.Get())));
    REQUIRE(type);

    ComPtr<ITypeLib> library;
    UINT position = 0;
    REQUIRE(type->GetContainingTypeLib(library.Put(), &position) == S_OK);
    // Positions count from zero: the event interface is 0, the enumeration 1, the module's own
    // interface 2 and the class 3.
    CHECK(position == 2);
    std::string names;
    ComPtr<ITypeInfo> entry;
    // After the loop, entry holds the last type, the class, and the checks that follow depend on
    // that.
    for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
        library->GetTypeInfo(index, entry.Put());
        names += Narrow(NameOf(entry.Get()).View()) + " ";
    }
    CHECK(names == "__Counter Direction _Counter Counter ");
    // The class implements two interfaces, its own first and the event interface at index 1.
    CHECK(TypeAttr(entry.Get())->cImplTypes == 2);
    CHECK(NameOf(kvb::ImplementedType(entry.Get(), 1).Get()).View() == L"__Counter");

    ComPtr<IDispatch> created;
    CHECK(entry->CreateInstance(nullptr, IID_IDispatch, created.PutVoid()) == S_OK);
    created.Reset();

    UINT index = 0;
    REQUIRE(type->GetFuncIndexOfMemId(OA_GetDispatchIDW(counter.Get(), L"Move"), INVOKE_FUNC, &index) == S_OK);
    {
        // The block releases the description before the module is unloaded further down.
        const FuncDesc move(type.Get(), index);
        REQUIRE(move->cParams == 3);
        // Only Extra is counted, since cParamsOpt covers optional parameters without a default.
        // Steps shows that it can be left out through its default value, 3.
        CHECK(move->cParamsOpt == 1);
        CHECK(TextOf(move->lprgelemdescParam[1].paramdesc.pparamdescex->varDefaultValue) == "3");
        CHECK(move->lprgelemdescParam[2].tdesc.vt == VT_PTR);
        // Way has the enumeration as its type, so its reference leads to Direction, where index 1
        // is Down.
        const auto direction = kvb::ReferencedType(type.Get(), move->lprgelemdescParam[0].tdesc.hreftype);
        CHECK(TextOf(*kvb::VarDesc(direction.Get(), 1)->lpvarValue) == "-1");
    }

    const DISPID title = OA_GetDispatchIDW(counter.Get(), L"Title");
    // Getter and setter share one id, so the kind of call has to pick between them; asking for
    // both at once is ambiguous.
    REQUIRE(type->GetFuncIndexOfMemId(title, INVOKE_PROPERTYPUT, &index) == S_OK);
    CHECK(FuncDesc(type.Get(), index)->invkind == INVOKE_PROPERTYPUT);
    const auto both = static_cast<INVOKEKIND>(INVOKE_PROPERTYGET | INVOKE_PROPERTYPUT);
    CHECK(type->GetFuncIndexOfMemId(title, both, &index) == TYPE_E_AMBIGUOUSNAME);
    CHECK(NameOf(type.Get(), OA_GetDispatchIDW(counter.Get(), L"Total")).View() == L"Total");

    // The instance is let go before the module is unloaded. The type and the library are still
    // held, but have nothing left to describe.
    counter.Reset();
    REQUIRE(CU_UnloadW(host, L"counter"));
    FUNCDESC* gone = nullptr;
    CHECK(type->GetFuncDesc(0, &gone) == E_FAIL);
    CHECK(library->GetTypeInfoCount() == 0);
}

TEST_CASE("a native sink hears a module's events")
{
    Host host;
    ComPtr<IDispatch> counter = NewCounter(host);
    auto container = Query<IConnectionPointContainer>(counter);
    REQUIRE(container);
    ComPtr<IConnectionPoint> points[2];
    CHECK(container->FindConnectionPoint(IID_IDispatch, points[0].Put()) == E_FAIL);
    ComPtr<IEnumConnectionPoints> enumerator;
    container->EnumConnectionPoints(enumerator.Put());
    ULONG fetched = 0;
    // Two points are asked for and one exists, hence S_FALSE with a count of one.
    CHECK(enumerator->Next(2, points[0].Put(), &fetched) == S_FALSE);
    REQUIRE(fetched == 1);
    // Only a reference, so points[0] must keep holding the connection point to the end of the
    // test.
    IConnectionPoint& point = *points[0];

    const auto listener = kvb::MakeCom<Listener>();
    // Has to come before Advise: the listener takes on the interface that the point asks for.
    point.GetConnectionInterface(&listener->events);
    // Argument 1 is the note by reference. Writing to it changes the local variable in Move, which
    // prints it after the event.
    listener->Define(L"Changed", [](ScriptedObject::Call& call) {
        SysReAllocString(call[1].pbstrVal, Wide("saw " + call.Text(0)).c_str());
    });
    DWORD cookie = 0;
    REQUIRE(point.Advise(listener.Get(), &cookie) == S_OK);
    // Steps is left out and becomes 3, so the total is 0 + 1 * 3 and the note reads "saw 3".
    Call(counter.Get(), L"Move", {Variant(1)}, DISPATCH_METHOD, false);
    CHECK(host.TakeOutput() == "note saw 3\n");
    CHECK(point.Unadvise(cookie) == S_OK);
    CHECK(point.Unadvise(cookie) == CONNECT_E_NOCONNECTION);

    // The point outlives its module object and now refuses connections. The final count of 1 shows
    // that neither the closed connection nor the refused one kept a reference to the listener.
    container.Reset();
    counter.Reset();
    CHECK(point.Advise(listener.Get(), &cookie) == CONNECT_E_NOCONNECTION);
    CHECK(point.GetConnectionPointContainer(container.Put()) == E_UNEXPECTED);
    CHECK(ReferenceCountOf(listener.Get()) == 1);
}

TEST_CASE("a host calls a delegate, and a module object serves as an extension")
{
    Host host;
    const auto object = kvb::MakeCom<ScriptedObject>();
    object->Define(L"Apply", [](ScriptedObject::Call& call) {
        Variant delegate;
        delegate.CopyValueFrom(call[0]);
        // The script's function arrives as an object with an Invoke member; 20 goes in and 21
        // becomes the result of Apply.
        call.result = Call(delegate.pdispVal, L"Invoke", {Variant(20)}).value;
    });
    REQUIRE(CU_AddExtensionW(host, L"App.", object.Get()));
    REQUIRE(CU_AddExtensionW(host, L"Laps.", NewCounter(host).Get()));
    // Total is set to 21, and the move adds 1 * 2 to make 23. No sink is connected, so the note
    // stays empty. The total is then printed twice, once read directly and once by name.
    CHECK(host.Run(R"(
        Private Function Successor(ByVal n As Long) As Long
            Successor = n + 1
        End Function
        Sub Main
            Laps.Total = App.Apply(AddressOf Successor)
            Laps.Move 1, 2
            Debug.Print TypeName(Laps) & Laps.Total & CallByName(Laps, "Total", vbGet)
        End Sub)") == "note \nCounter2323\n");
}

TEST_CASE("a long chain of objects ends without exhausting the stack")
{
    Host host;
    host.modules["node"] = ClassHeader("Node") + "Public Rest As Node\n";
    // Each node holds the one made before it. Clearing fresh first leaves head with the last
    // reference, so clearing head ends 30000 nodes at once; one nested release per node could use
    // up the stack.
    CHECK(host.Run(R"('#Uses "node"
        Sub Main
            Dim head As Node, fresh As Node
            For i = 1 To 30000
                Set fresh = New Node
                Set fresh.Rest = head
                Set head = fresh
            Next
            Set fresh = Nothing
            Set head = Nothing
            Debug.Print "done"
        End Sub)") == "done\n");
}

} // namespace
} // namespace test
