// The stand-in bridge as a COM server. What it does for the language is tested by the macros in tests/macros/net.
#include "base/bridge_class.h"
#include "examples/common/stand_in_bridge.h"
#include "tests/support/host.h"

#include <doctest.h>

using namespace kvb;

namespace {

bool HasLiveObjects()
{
    return FindExport<LPFNCANUNLOADNOW>(GetModuleHandleW(L"kvb9_standin.dll"), "DllCanUnloadNow")() != S_OK;
}

// An argument of type VT_EMPTY counts as none. Both invoke flags are set, so the same call runs a
// method or reads a property.
Variant CallByName(IDispatch* object, const wchar_t* name, Variant argument = {})
{
    DISPID member;
    REQUIRE(object->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(&name), 1, 0, &member) == S_OK);
    DISPPARAMS arguments{&argument, nullptr, argument.vt != VT_EMPTY, 0};
    Variant result;
    const WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    CHECK(object->Invoke(member, IID_NULL, 0, flags, &arguments, &result, nullptr, nullptr) == S_OK);
    return result;
}

ComPtr<_NetUtil> CreateServices()
{
    ComPtr<_ComUtil2> entry;
    // The class must be available when this runs, which is why the callers create a StandInBridge
    // first. The entry object is released on return, and the services have to live on without it.
    REQUIRE(CoCreateInstance(kBridgeEntryClass, nullptr, CLSCTX_INPROC_SERVER, IID__ComUtil2, entry.PutVoid()) == S_OK);
    ComPtr<IDispatch> services;
    entry->CreateNetUtil(nullptr, services.Put());
    return Query<_NetUtil>(services);
}

/// A bridge that gives its own answers to the two questions of the start, and is asked nothing else.
class FussyBridge {
public:
    FussyBridge(const wchar_t* version, bool compatible) : version_(version), compatible_(compatible) {}
    // The class derives from no interface. The cast works because its virtual functions stand in
    // the order of the interface's table: three of IUnknown, four of IDispatch, then the two
    // questions. Their order must not change, and a new virtual function may not come between
    // them.
    IUnknown* Get() { return reinterpret_cast<IUnknown*>(this); }

    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) { return *out = this, AddRef(), S_OK; }
    virtual ULONG STDMETHODCALLTYPE AddRef() { return ++references; }
    // Counts without deleting, because the object is a local variable and the count is read after
    // the host has let go.
    virtual ULONG STDMETHODCALLTYPE Release() { return --references; }
    // These four just keep the places of IDispatch in the table, so that get_Version comes eighth.
    virtual void GetTypeInfoCount() {}
    virtual void GetTypeInfo() {}
    virtual void GetIDsOfNames() {}
    virtual void Invoke() {}
    virtual HRESULT STDMETHODCALLTYPE get_Version(BSTR* out) { return *out = SysAllocString(version_), S_OK; }
    virtual HRESULT STDMETHODCALLTYPE CompatibilityCheck(BSTR, VARIANT_BOOL* out)
    {
        return *out = ToVariantBool(compatible_), S_OK;
    }

    ULONG references = 0;

private:
    const wchar_t* version_;
    bool compatible_;
};

/// Stands in the bridge's place for a bridge that the process has made itself, and counts what it is asked.
class CountingFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return ++asked, *out = this, S_OK; }
    // The counts are fixed because the factory lives on the stack. Calls to AddRef and Release are
    // not added to asked, since the registration itself makes them.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** out) override
    {
        return ++asked, *out = nullptr, CLASS_E_CLASSNOTAVAILABLE;
    }
    STDMETHODIMP LockServer(BOOL) override { return ++asked, S_OK; }

    int asked = 0;
};

void CheckOnlyNetIsRefused(test::Host& host)
{
    constexpr long kNetNotAvailable = 10644;
    // Both runs share this body and differ in the language line alone, so the refusal can't come
    // from anything else in the macro.
    const std::string body = "\nSub Main\nDebug.Print \"ran\"\nEnd Sub\n";
    CHECK(host.Run(R"('#Language "KVB.NET")" + body) == "");
    REQUIRE_FALSE(host.errors.empty());
    CHECK(host.errors.front().number == kNetNotAvailable);
    CHECK(host.Run(R"('#Language "KVB-COM")" + body) == "ran\n");
}

} // namespace

TEST_CASE("without a bridge only the .NET dialect is refused")
{
    test::Host host;
    CheckOnlyNetIsRefused(host);
}

TEST_CASE("a sample host's start asks for no bridge and loads no stand-in")
{
    CountingFactory counting;
    DWORD cookie = 0;
    // Takes the bridge's class for this process, so a request for a bridge during the start would
    // arrive at the counting factory.
    REQUIRE(CoRegisterClassObject(kBridgeEntryClass, &counting, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie) ==
            S_OK);
    {
        const sample::StandInBridge standIn;
    }
    // Revoked while counting still exists, since COM holds a pointer to it until then.
    CoRevokeClassObject(cookie);
    CHECK(counting.asked == 0);
    CHECK_FALSE(GetModuleHandleW(L"kvb9_standin.dll"));
}

TEST_CASE("a bridge that is too old or not compatible is released")
{
    // The first bridge calls itself compatible, and its version alone rules it out. Version parts
    // compare as numbers: as text 2.9 would rank above 2.10. The second fails by its answer to the
    // compatibility question.
    for (FussyBridge bridge : {FussyBridge(L"2.9.4.100", true), FussyBridge(L"2.10.0.0", false)}) {
        test::Host host(bridge.Get());
        CheckOnlyNetIsRefused(host);
        // The host is still alive here, so the bridge must have been released when it was refused
        // and not just at the host's end.
        CHECK(bridge.references == 0);
    }
}

TEST_CASE("its objects can be called by name")
{
    const sample::StandInBridge standIn;
    const ComPtr<_NetUtil> services = CreateServices();
    CHECK(BstrView(CallByName(services.Get(), L"GAC", Variant(L"")).bstrVal) == L"mscorlib\r\n");
    // An assembly that isn't there is no error: the call succeeds with a null object.
    CHECK(CallByName(services.Get(), L"LoadAssembly", Variant(L"System.Xml")).pdispVal == nullptr);
    const Variant box = CallByName(services.Get(), L"CreateBox");
    CHECK(CallByName(box.pdispVal, L"IsNothing").boolVal);
    // The box and the services are still held here, so the library has to report that it can't be
    // unloaded.
    CHECK(HasLiveObjects());
}

TEST_CASE("no box outlives its code unit")
{
    const sample::StandInBridge standIn;
    {
        test::Host host;
        // The macro leaves boxes in many places: a WithEvents variable, an added handler, array
        // elements, the variable of a For Each, a caught exception and one that ends the run. The
        // Handles procedure is attached when watched is assigned, ahead of AddHandler, so
        // "handled" is printed before "added".
        CHECK(host.Run(R"('#Language "KVB.NET"
            Imports Korvane.StandIn
            Dim WithEvents watched As Counter
            Dim kept(2) As Object
            Const Label = "constant"

            Sub Main
                watched = New Counter
                AddHandler watched.Changed, AddressOf Added
                kept(0) = watched
                watched.Increment()
                For Each item As Object In kept
                    kept(1) = item
                Next
                Try
                    Throw New System.Exception("caught")
                Catch failure As System.Exception
                    kept(2) = failure
                End Try
                Throw New System.Exception(Label)
            End Sub

            Sub Added(ByVal sender As Object, ByVal value As Integer)
                Debug.Print "added"
            End Sub

            Sub Handled(ByVal sender As Object, ByVal value As Integer) Handles watched.Changed
                Debug.Print "handled"
            End Sub)") == "handled\nadded\n");
        // The caught exception is not reported. The single error is the one thrown last, with the
        // text of the constant.
        REQUIRE(host.errors.size() == 1);
        CHECK(host.errors.back().description.ends_with("constant"));
        // The run is over, but the module's variables live as long as the host. Its end at the
        // brace has to free all of them.
        CHECK(HasLiveObjects());
    }
    CHECK_FALSE(HasLiveObjects());
}

TEST_CASE("a box serves as an extension, with its members and its events")
{
    const sample::StandInBridge bridge;
    {
        test::Host host;
        host.modules["maker"] = R"('#Language "KVB.NET"
            Function Make() As Object
                Return New Korvane.StandIn.Counter(3)
            End Function)";
        const Variant box = CallByName(Adopt(CU_MacroW(host, L"maker", VARIANT_FALSE)).Get(), L"Make");
        // The same box is added twice. As Laps it is an object with events, and as My it lends its
        // members a prefix, so that MyValue reads its Value.
        REQUIRE(CU_AddExtensionW(host, L"{WithEvents}Laps", box.pdispVal));
        REQUIRE(CU_AddExtensionW(host, L"My", box.pdispVal));
        CHECK(test::Take(CU_MacroNetNamesW(host, L"", 0x81, L"Laps", L"")) == "Korvane.StandIn.Counter M");

        // The counter starts at 3, so += 2 sets it to 5 and raises Changed before the next line
        // reads 5 through the other name.
        CHECK(host.Run(R"('#Language "KVB.NET"
            Sub Main
                Laps.Value += 2
                Debug.Print "read " & MyValue
            End Sub

            Sub Handled(ByVal sender As Object, ByVal value As Integer) Handles Laps.Changed
                Debug.Print "changed " & value
            End Sub)") == "changed 5\nread 5\n");
    }
    CHECK_FALSE(HasLiveObjects());
}
