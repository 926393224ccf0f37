// The stand-in bridge as a COM server. What it does for the language is tested by the macros in tests/macros/net.
#include "examples/common/stand_in_bridge.h"
#include "tests/support/host.h"

#include <doctest.h>

using namespace kvb;

namespace {

constexpr CLSID kEntryClass{0x97E9FEBC, 0x6A82, 0x4AEA, {0x9F, 0x58, 0xB9, 0x4A, 0x09, 0x97, 0x09, 0x98}};

bool HasLiveObjects()
{
    return FindExport<LPFNCANUNLOADNOW>(GetModuleHandleW(L"kvb9_standin.dll"), "DllCanUnloadNow")() != S_OK;
}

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

} // namespace

TEST_CASE("its objects can be called by name")
{
    const sample::StandInBridge standIn;
    ComPtr<IDispatch> entry;
    REQUIRE(CoCreateInstance(kEntryClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, entry.PutVoid()) == S_OK);
    const Variant services = CallByName(entry.Get(), L"CreateNetUtil", Variant(L""));
    CHECK(BstrView(CallByName(services.pdispVal, L"GAC", Variant(L"")).bstrVal) == L"mscorlib\r\n");
    CHECK(CallByName(services.pdispVal, L"LoadAssembly", Variant(L"System.Xml")).pdispVal == nullptr);
    const Variant box = CallByName(services.pdispVal, L"CreateBox");
    CHECK(CallByName(box.pdispVal, L"IsNothing").boolVal);
    CHECK(HasLiveObjects());
}

TEST_CASE("no box outlives its code unit")
{
    const sample::StandInBridge standIn;
    {
        test::Host host;
        CHECK(host.Run(R"('#Language "KVB.NET"
            Imports Korvane.StandIn
            Dim WithEvents watched As Counter
            Dim kept(2) As Object
            Const Label As Object = "constant"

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
        REQUIRE(host.errors.size() == 1);
        CHECK(host.errors.back().description.ends_with("constant"));
        CHECK(HasLiveObjects());
    }
    CHECK_FALSE(HasLiveObjects());
}
