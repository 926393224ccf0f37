// Objects over a host's functions: calls, errors, callbacks and enumerators.
#include "tests/support/host.h"

#include <korvane/automation.h>

#include <doctest.h>

#include <memory>

using namespace test;

namespace {

/// Serves for both forms: it keeps the bytes of its name as they come.
struct Calc {
    explicit Calc(bool ansi)
    {
        // Each line defines one member, in the order in which the virtual functions below stand.
        // Name has a getter and a setter and so takes two functions, GetName and PutName. A new
        // member must go into the text and into the class at the same place, or calls reach the
        // wrong function. The 5 fixes the id of Name, which the tests use as a number.
        constexpr char kText[] = "=Calc\nAdd&(a&,b&)\n5:Name$=NewName$\nFail\nHalf#(ByRef x!)\nNest\nTag?=";
        const auto type = Adopt(ansi ? OA_CreateTypeA(kText) : OA_CreateTypeW(Wide(kText).c_str()));
        // No function table is given, just this, so calls go through the virtual functions of this
        // very instance. A Calc must therefore stay at its address for as long as its object is in
        // use.
        object = Adopt(OA_CreateDispatch(type.Get(), nullptr, this, nullptr));
    }

    virtual long __stdcall Add(long a, long b) { return a + b; }
    // The caller gets a duplicate to free, and name keeps its own string.
    virtual BSTR __stdcall GetName() { return OA_SysDupString(name.Get()); }
    virtual void __stdcall PutName(BSTR value) { name = Bstr::Copy(value); }
    virtual void __stdcall Fail()
    {
        // The first error raised is the one that counts: callers see 1001 with help context 7, and
        // 1002 is dropped.
        OA_RaiseErrorA(1001, "Calc", "It failed.", nullptr, 7);
        OA_RaiseErrorA(1002, "Calc", "Ignored.", nullptr, 0);
    }
    virtual double __stdcall Half(float* x) { return *x /= 2; }
    virtual void __stdcall Nest()
    {
        // Fails inside a call that is itself running, with a record of its own. The error of Fail
        // must land in inner, and the one raised next in the record of the outer caller.
        OA_Invoke(object.Get(), Id("Fail"), nullptr, &inner);
        OA_RaiseError2W(0x800A01C2, L"Outer", L"Also failed.", nullptr, 0);
    }

    virtual VARIANT* __stdcall Tag(VARIANT* result)
    {
        // VariantInit sets the type without looking at what the memory held, so it has to come
        // before anything that reads the result.
        VariantInit(result);
        OA_VariantFromStringA(result, "tag");
        return result;
    }

    DISPID Id(const char* member) const { return OA_GetDispatchIDA(object.Get(), member); }

    ComPtr<IDispatch> object;
    Bstr name;
    kvb::ExcepInfo inner;
};

// Joins the items without a separator until Next returns something other than S_OK, so the items 2
// and 3 give "23".
std::string Drain(IEnumVARIANT& enumerator)
{
    std::string all;
    for (Variant item; enumerator.Next(1, item.Put(), nullptr) == S_OK;) all += TextOf(item);
    return all;
}

} // namespace

TEST_CASE("an object made from a definition answers calls in the W and the A form")
{
    for (const bool ansi : {false, true}) {
        CAPTURE(ansi);
        Calc calc(ansi);
        IDispatch* object = calc.object.Get();
        CHECK(OA_GetDispatchData(object) == &calc);
        CHECK(calc.Id("name") == 5);
        CHECK(calc.Id("Missing") == DISPID_UNKNOWN);
        // Parameters are counted from 0, so b of Add(a, b) is 1.
        CHECK(OA_GetDispatchID2W(object, L"Add", L"b") == 1);

        OA_ArgBlock block;
        OA_ArgStart(2, &block);
        // Neither argument has the type that Add declares. The string "2" and the 16-bit 40 are
        // both converted to Long, and the sum is converted again to the string "42".
        OA_ArgAddStringA(&block, "2");
        OA_ArgAddI2(&block, 40);
        CHECK(TakeBytes(OA_InvokeBSTRA(object, calc.Id("Add"), &block, nullptr)) == "42");

        OA_ArgStart(1, &block);
        OA_ArgAddI4(&block, 123);
        CHECK(OA_InvokePut(object, 5, &block, nullptr));
        // The number 123 reaches PutName as a string of the object's own form: three bytes in the
        // A form, three UTF-16 units or six bytes in the W form.
        CHECK(calc.name.Bytes().size() == (ansi ? 3 : 6));
        CHECK(Take(OA_InvokeBSTRW(object, 5, nullptr, nullptr)) == "123");
        CHECK(Take(OA_InvokeBSTRW(object, calc.Id("Tag"), nullptr, nullptr)) == "tag");

        float x = 5;
        OA_ArgStart(1, &block);
        OA_ArgAddR4Ref(&block, &x);
        CHECK(OA_InvokeR8(object, calc.Id("Half"), &block, nullptr) == 2.5);
        CHECK(x == 2.5);

        // The block is started for one argument but gets two, so the call has to fail before
        // PutName runs. The last check of the loop still reads 123 from Name.
        OA_ArgStart(1, &block);
        OA_ArgAddStringW(&block, L"kept out");
        OA_ArgAddStringW(&block, L"one too many");
        CHECK_FALSE(OA_InvokePut(object, 5, &block, nullptr));
        CHECK_FALSE(OA_Invoke(object, calc.Id("Add"), nullptr, nullptr));
        CHECK(OA_InvokeI4(object, 5, nullptr, nullptr) == 123);
    }
}

TEST_CASE("a macro indexes an object through the default member of its definition")
{
    // Declared before the host, so that it is destroyed after it: the extension calls into this
    // instance.
    struct Squares {
        virtual long __stdcall Item(long index) { return index * index; }
    } squares;
    // Item has no number and gets id 0, the default member. That is why the macro can write
    // Squares(4) and print 16, with the blank that BASIC puts in place of a plus sign.
    const auto type = Adopt(OA_CreateTypeW(L"=Squares|Item&(Index&)="));
    Host host;
    CU_AddExtensionW(host, L"Squares.", Adopt(OA_CreateDispatch(type.Get(), nullptr, &squares, nullptr)).Get());
    CHECK(host.Run("Sub Main\nDebug.Print Squares(4)\nEnd Sub") == " 16\n");
}

TEST_CASE("nested calls keep their own first error")
{
    Calc calc(false);
    kvb::ExcepInfo outer;
    CHECK_FALSE(OA_Invoke(calc.object.Get(), calc.Id("Nest"), nullptr, &outer));
    CHECK(calc.inner.wCode == 1001);
    CHECK(calc.inner.dwHelpContext == 7);
    CHECK(Narrow(calc.inner.bstrDescription) == "It failed.");
    // Nest raised a full SCODE and not a small error number, so scode is filled and wCode stays 0.
    CHECK(outer.wCode == 0);
    CHECK(outer.scode == static_cast<SCODE>(0x800A01C2));
    CHECK(Narrow(outer.bstrSource) == "Outer");

    outer.Reset();
    OA_PreInvokeError(&outer);
    // Fail is called directly here, between the two error functions instead of within OA_Invoke.
    // The failure code handed in comes back unchanged, and the texts raised by Fail don't reach
    // the emptied record.
    calc.Fail();
    CHECK(OA_PostInvokeError(E_FAIL) == E_FAIL);
    CHECK_FALSE(outer.bstrDescription);
    CHECK(OA_PostInvokeError(S_OK) == S_OK);
}

TEST_CASE("a callback object forwards what it lacks, and lets go at its end")
{
    const auto second = kvb::MakeCom<ScriptedObject>();
    second->Define(L"ReadMacro", [](auto& call) { call.result = Variant(Wide("text of " + call.Text(1))); });
    std::string printed;
    // Functions left null are the ones the callback lacks. Requests for them go to the second
    // object, which answers ReadMacro alone.
    CB_Functions2 functions{};
    functions.DebugPrint = [](IDispatch*, LPCSTR text, void* user) __stdcall
    {
        *static_cast<std::string*>(user) += text;
    };

    // The address of printed comes back as the user argument of DebugPrint, so the string has to
    // outlive the callback.
    auto callback = Adopt(CB_CreateCallBack2(second.Get(), &functions, &printed));
    CB_DebugPrintW(callback.Get(), nullptr, L"hello");
    CHECK(printed == "hello");
    CHECK(Take(CB_ReadMacroW(callback.Get(), nullptr, L"m")) == "text of m");
    // Neither the functions nor the second object map names, so the name comes back as it was
    // given.
    CHECK(Take(CB_MapMacroNameW(callback.Get(), nullptr, L"m", L"base")) == "m");
    CHECK(CB_Window(callback.Get()) == nullptr);

    CB_Functions five{};
    five.Window = [](void* user) __stdcall { return static_cast<HWND>(user); };
    // The new callback wraps the old one, whose reference the assignment then drops. The new one
    // must hold its own, since ReadMacro now passes through both layers to reach the second
    // object.
    callback = Adopt(CB_CreateCallBack(callback.Get(), &five, GetDesktopWindow()));
    CHECK(CB_Window(callback.Get()) == GetDesktopWindow());
    CHECK(TakeBytes(CB_ReadMacroA(callback.Get(), nullptr, "n")) == "text of n");
    callback.Reset();
    // Releasing the outer callback must release the whole chain, which leaves the one reference
    // held here.
    CHECK(ReferenceCountOf(second.Get()) == 1);

    // A release function given what is not its own object leaves it to its owner.
    const std::unique_ptr<char[]> foreign(new char[sizeof(void*) * 8]{});
    for (void* instance : {static_cast<void*>(foreign.get()), static_cast<void*>(nullptr)}) {
        OA_DestroyCallBack(instance, nullptr);
        OA_DestroyCallBack2(instance, nullptr);
    }
}

TEST_CASE("enumerators skip, clone and stay exhausted")
{
    // Yields 1, 2 and 3 for the indexes 0 to 2 and FALSE from 3 on. The item can be null, when the
    // question is just whether the index exists.
    const auto fetch = [](IUnknown*, long index, VARIANT* item) __stdcall->BOOL
    {
        CHECK(index >= 0);
        if (item && index < 3) OA_VariantFromI4(item, index + 1);
        return index < 3;
    };
    kvb::SafeArray array(SafeArrayCreateVector(VT_I4, 1, 3));
    for (LONG index = 1; index <= 3; ++index) SafeArrayPutElement(array.Get(), &index, &index);
    const ComPtr<IEnumVARIANT> enumerators[] = {Adopt(OA_CreateEnum(nullptr, fetch)),
                                                Adopt(OA_CreateEnum2(VT_I4, nullptr, array.Get(), TRUE))};
    // The array goes before the enumerators are used, so the second one can't depend on it.
    array.Reset();

    for (const auto& enumerator : enumerators) {
        CHECK(enumerator->Skip(1) == S_OK);
        ComPtr<IEnumVARIANT> clone;
        enumerator->Clone(clone.Put());
        // From position 1, adding ULONG_MAX in 32 bits would wrap round to 0 and start over. The
        // skip has to end behind the last item and stay there, while the clone keeps its place and
        // still yields 2 and 3.
        CHECK(enumerator->Skip(ULONG_MAX) == S_FALSE);
        CHECK(enumerator->Skip(1) == S_FALSE);
        CHECK(Drain(*enumerator) == "");
        CHECK(Drain(*clone) == "23");

        enumerator->Reset();
        Variant items[5];
        ULONG fetched = 0;
        CHECK(enumerator->Next(5, items, &fetched) == S_FALSE);
        CHECK(fetched == 3);
    }
    SAFEARRAY withoutDimensions{};
    CHECK(Drain(*Adopt(OA_CreateEnum2(VT_I4, nullptr, &withoutDimensions, FALSE))) == "");
}

TEST_CASE("a bound object has the type it was given and the behaviour it had")
{
    Calc calc(false);
    // Detach on a copied pointer hands over a reference of its own, so calc.object keeps the one
    // it has.
    const auto typed =
        Adopt(OA_BindMFC(ComPtr(calc.object).Detach(), "{B20ABCF0-3858-11D6-8F7F-0000861EF01D}", nullptr, nullptr));
    CHECK(Take(OA_GetDispatchNameW(Adopt(OA_GetType(typed.Get())).Get(), MEMBERID_NIL)) == "_IAutoFill");
    CHECK(OA_GetDispatchIDW(typed.Get(), L"Name") == 5);
    CHECK(OA_GetDispatchData(typed.Get()) == nullptr);

    // An unreadable class id still gives a usable object, just one without type information.
    const auto untyped = Adopt(OA_BindMFC(ComPtr(calc.object).Detach(), "nonsense", nullptr, nullptr));
    ComPtr<ITypeInfo> type;
    CHECK(FAILED(untyped->GetTypeInfo(0, 0, type.Put())));
    // One reference is held by calc and one by each of the two bound objects.
    CHECK(ReferenceCountOf(calc.object.Get()) == 3);
}
