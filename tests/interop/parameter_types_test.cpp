// The types of COM parameters and results, passed early and late.
#include "tests/interop/gadget.h"

#include <doctest.h>

namespace test {
namespace {

class Mirror final : public kvb::ComObject<IMirror, IBare> {
public:
    STDMETHODIMP Small(BYTE octet, VARIANT_BOOL flag, float real, float* sum) override
    {
        return *sum = octet + flag + real, S_OK;
    }
    STDMETHODIMP Money(CY value, LONG tail, CY* sum) override { return sum->int64 = value.int64 + tail, S_OK; }
    STDMETHODIMP Huge(hyper value, LONG tail, hyper* sum) override { return *sum = value + tail, S_OK; }
    STDMETHODIMP Exact(DECIMAL value, LONG tail, DECIMAL* sum) override
    {
        return value.Lo32 += tail, *sum = value, S_OK;
    }
    STDMETHODIMP Plain(int value, unsigned tail, unsigned* sum) override { return *sum = value + tail, S_OK; }
    STDMETHODIMP Mode(GadgetMode value, GadgetMode* copy, GadgetMode* same) override
    {
        return *same = *copy = value, S_OK;
    }
    STDMETHODIMP Unknown(IUnknown* value, IUnknown** same) override { return ComPtr(value).CopyTo(same), S_OK; }
    STDMETHODIMP Touch() override { return S_OK; }
    STDMETHODIMP Bare(IBare* value, IBare** same) override
    {
        ComPtr(value).CopyTo(same);
        return value == static_cast<IBare*>(this) ? S_OK : E_UNEXPECTED;
    }
    STDMETHODIMP Typed(IGadget* value, LONG* number) override { return value->get_Value(number); }
    STDMETHODIMP Locale(LONG value, LONG, LONG* sum) override { return *sum = value + 1, S_OK; }
    STDMETHODIMP Words(SAFEARRAY* given, SAFEARRAY** same) override { return SafeArrayCopy(given, same); }

    STDMETHODIMP Kinds(VARIANT value, VARIANT* other, BSTR* kinds) override
    {
        *kinds = Bstr(std::to_wstring(value.vt) + L"/" + std::to_wstring(other->vt)).Detach();
        return S_OK;
    }

    STDMETHODIMP Defaults(BSTR text, IDispatch* other, BSTR* same) override
    {
        return *same = SysAllocString(other ? L"object" : text), S_OK;
    }

    STDMETHODIMP Grow(SAFEARRAY** numbers) override
    {
        const ULONG count = *numbers ? (*numbers)->rgsabound->cElements : 0;
        if (const HRESULT status = SafeArrayDestroy(*numbers); FAILED(status)) return status;
        *numbers = SafeArrayCreateVector(VT_I4, 0, count + 1);
        return S_OK;
    }

    STDMETHODIMP Relabel(Label* value, Label* before) override
    {
        *before = std::exchange(*value, {2, 2.5, SysAllocString(L"new")});
        return S_OK;
    }

    STDMETHODIMP Myself(IMirror** typed, IDispatch** untyped) override
    {
        ComPtr(this).CopyTo(typed);
        ComPtr(this).CopyTo(untyped);
        return S_OK;
    }

    STDMETHODIMP Bump(SAFEARRAY** numbers, LONG* count) override
    {
        *count = *numbers ? (*numbers)->rgsabound->cElements : 0;
        for (LONG index = 0; index < *count; ++index) {
            const VARIANT& number = static_cast<VARIANT*>((*numbers)->pvData)[index];
            if (number.vt == (VT_BYREF | VT_I4)) ++*number.plVal;
        }
        return S_OK;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return *count = 1, S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** type) override { return type_.CopyTo(type), S_OK; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return type_->GetIDsOfNames(names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override
    {
        return type_->Invoke(static_cast<IMirror*>(this), member, flags, arguments, result, exception, badArgument);
    }

private:
    ComPtr<ITypeInfo> type_ = GadgetType(__uuidof(IMirror));
};

std::string RunWithMirror(bool early, const std::string& body)
{
    const auto mirror = kvb::MakeCom<Mirror>();
    std::string output;
    {
        Host host;
        if (!early) CU_AddExtensionW(host, L"$Feature EarlyBindingAllowed Off", nullptr);
        REQUIRE(CU_AddExtensionW(host, L"+M.", mirror.Get()));
        REQUIRE(CU_AddExtensionW(host, L"G.", kvb::MakeCom<TestGadget>().Get()));
        output = host.Run(R"(
            Type Holder
                numbers() As Long
            End Type
            Function NameOf(ByVal copied As Object, referred As Object)
                NameOf = TypeName(copied) & TypeName(referred)
            End Function
            Sub Main
                Dim n As Long, v, o As Object, typed As IMirror, bare As IBare, held(1) As Holder, words(1) As String
            )" + body + "\nEnd Sub\n");
        if (host.LastError()) output += std::to_string(host.LastError());
    }
    CHECK(ReferenceCountOf(static_cast<IMirror*>(mirror.Get())) == 1);
    return output;
}

TEST_CASE("every type arrives and comes back, early and late")
{
    const std::pair<const char*, const char*> cases[] = {
        {"Debug.Print M.Small(200, True, 1.5); M.Money(1.5, 2); M.Huge(5E9, 1); M.Plain(-1, 3)",
         " 200.5 1.5002 5000000001 2\n"},
        // These two cannot be called through the table.
        {"Debug.Print M.Exact(CDec(1.5), 1); M.Locale(1)", " 1.6 2\n"},
        {"Debug.Print M.Mode(gadgetLoud, n); n", " 2 2\n"},
        {"Set v = M.Unknown(G)\nDebug.Print v Is G; M.Unknown(Nothing) Is Nothing", "TrueTrue\n"},
        {"Debug.Print M.Kinds(); M.Kinds(Other:=G); M.Defaults(); M.Defaults(, G)", "10/1010/9textobject\n"},
        {"M.Grow held(1).numbers\nM.Grow held(1).numbers\nDebug.Print UBound(held(1).numbers)", " 1\n"},
        {"words(1) = \"x\"\nDebug.Print M.Words(words)(1)", "x\n"},
        {"M.Myself typed, o\nDebug.Print typed Is o; typed.Plain(1, 2)", "True 3\n"},
    };
    for (const bool early : {true, false}) {
        for (const auto& [body, output] : cases) {
            INFO(early, " ", std::string(body));
            CHECK(RunWithMirror(early, body) == output);
        }
    }
}

TEST_CASE("a call through the table passes records and lists by reference, and no object of the wrong type")
{
    CHECK(RunWithMirror(true, R"(
        Dim given As Label, before As Label
        given.Text = "old"
        before = M.Relabel(given)
        Debug.Print before.Text; given.Text; given.Weight; M.Bump(n, 2, n); n
        Set o = M
        M.Typed o)") == "oldnew 2.5 3 2\n10080");
}

TEST_CASE("an interface that does not derive from IDispatch is never called as one")
{
    CHECK(RunWithMirror(true, R"(
        Set o = M
        Set bare = M.Bare(o)
        Set o = bare
        Set v = bare
        Debug.Print TypeName(bare); NameOf(bare, bare); o.Plain(1, 2); v.Plain(1, 2); bare.Plain(1, 2); M.Bare(bare) Is M
        Debug.Print bare)") == "IMirrorIMirrorIMirror 3 3 3True\n10091");
}

TEST_CASE("the members of a library's application object are global names")
{
    const auto mirror = kvb::MakeCom<Mirror>();
    DWORD cookie = 0;
    REQUIRE(RegisterActiveObject(static_cast<IMirror*>(mirror.Get()), __uuidof(Looking), ACTIVEOBJECT_STRONG,
                                 &cookie) == S_OK);
    const std::string macro = "Sub Main\nDebug.Print Plain(1, 2); GadgetLib.Plain(3, 4)\nEnd Sub\n";
    CHECK(Host().Run(GadgetReference() + macro) == " 3 7\n");
    RevokeActiveObject(cookie, nullptr);

    Host late;
    late.Run(GadgetReference() + macro);
    CHECK(late.LastError() == 10092);

    // The host may name the object that is running.
    Host host;
    const auto offer = kvb::MakeCom<ScriptedObject>();
    offer->Define(L"_AppObject_", [](auto& call) { call.result = Variant(kvb::MakeCom<TestGadget>()->AsDispatch()); });
    REQUIRE(CU_AddExtensionW(host, Wide("{}" + ProgramPath()).c_str(), offer.Get()));
    CHECK(host.Run("Sub Main\nDebug.Print Add(1)\nEnd Sub\n") == " 11\n");
}

} // namespace
} // namespace test
