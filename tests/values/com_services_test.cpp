// The COM services, against real type libraries and objects.
#include "engine/core/boxes/box_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/enumerators.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/com/typelib_marks.h"
#include "examples/common/stand_in_bridge.h"

#include <doctest.h>

using namespace kvb;

namespace {

ComPtr<IDispatch> Create(const wchar_t* progId)
{
    ComPtr<IDispatch> object;
    REQUIRE_FALSE(CreateObjectDispatch(progId, object).has_value());
    return object;
}

} // namespace

TEST_CASE("an unknown name and a class without a server are different errors")
{
    ComPtr<IUnknown> object;
    CHECK(CreateObjectCore(L"", object) == Error::AutomationServerNotFound);
    CHECK(CreateObjectCore(L"No.Such.Thing", object) == Error::AutomationServerNotFound);
    CHECK(CreateObjectCore(L"{12345678-0000-0000-0000-000000000000}", object) == Error::AutomationCannotCreate);
    CHECK_FALSE(object);
}

TEST_CASE("an object leads to its coclass, its interfaces and its events")
{
    const ComPtr<IDispatch> document = Create(L"MSXML2.DOMDocument");
    const ComPtr<ITypeInfo> coclass = ObjectCoclass(document.Get(), true);
    REQUIRE(coclass);
    const ComPtr<ITypeInfo> incoming = CoclassDefaultInterface(coclass.Get(), false);
    CHECK(GetTypeMemberName(incoming.Get(), MEMBERID_NIL).starts_with(L"IXMLDOMDocument"));
    CHECK(SameTypeGuid(CoclassOf(incoming.Get()).Get(), coclass.Get()));
    const std::vector<GUID> bases = CollectBaseInterfaceIds(incoming.Get());
    REQUIRE(bases.size() >= 2);
    CHECK(GuidToText(bases.back()) == L"{2933BF80-7B36-11D2-B20E-00C04F983E60}"); // IXMLDOMNode
    CHECK(CollectInterfaceIds(coclass.Get(), GUID{}).size() == 1 + bases.size());
    CHECK(CollectInterfaceIds(coclass.Get(), GetTypeInfoGuid(incoming.Get())).empty());

    const ComPtr<ITypeInfo> events = GetObjectEventTypeInfo(document.Get());
    CHECK(GetTypeMemberName(events.Get(), MEMBERID_NIL) == L"XMLDOMDocumentEvents");
    CHECK(FindEventConnectionPoint(document.Get(), events.Get()));
}

TEST_CASE("a member is bound in the form that suits its use, or else in the other")
{
    const ComPtr<ITypeComp> members = GetTypeCompOf(GetDispatchTypeInfo(Create(L"Scripting.Dictionary").Get()).Get());
    const auto boundAs = [&](const wchar_t* name, AssignKind use) {
        const BoundMember bound = BindMemberForAccess(members.Get(), name, 0, use);
        return bound.function ? bound.function->invkind : 0;
    };
    CHECK(boundAs(L"Item", AssignKind::Read) == INVOKE_PROPERTYGET);
    CHECK(boundAs(L"Item", AssignKind::Concat) == INVOKE_PROPERTYPUT);
    CHECK(boundAs(L"Item", AssignKind::Set) == INVOKE_PROPERTYPUTREF);
    CHECK(boundAs(L"Count", AssignKind::Set) == INVOKE_PROPERTYGET);
    CHECK(boundAs(L"Absent", AssignKind::Read) == 0);
}

TEST_CASE("a reference to an interface marks its coclass, once")
{
    const ComPtr<ITypeInfo> dictionary = GetDispatchTypeInfo(Create(L"Scripting.Dictionary").Get());
    const ComPtr<ITypeLib> library = GetTypeLibOf(dictionary.Get());
    TypeLibMarks marks(library.Get());
    const UINT own = marks.IndexOfType(dictionary.Get()).value();
    const UINT coclass = marks.IndexOfType(FindCoclassByName(library.Get(), L"DICTIONARY").Get()).value();
    CHECK(marks.TypeKindAt(coclass) == TKIND_COCLASS);
    CHECK_FALSE(marks.IndexOfType(GetDispatchTypeInfo(Create(L"VBScript.RegExp").Get()).Get()).has_value());

    marks.Redirect(own, coclass);
    marks.SetMark(coclass, TypeMark::Available);
    marks.MarkReferenced(own);
    CHECK(marks.MarkAt(coclass) == TypeMark::Waiting);
    CHECK(marks.TakeMarksChanged());
    marks.MarkReferenced(own);
    CHECK_FALSE(marks.TakeMarksChanged());
}

TEST_CASE("type descriptions become type masks")
{
    const auto describe = [](const TYPEDESC& type, int maxDims = 0, bool variantAllowed = false) {
        return TypeDescToTypeMask(nullptr, nullptr, type, maxDims, variantAllowed);
    };
    TYPEDESC number{{}, VT_I4}, text{{}, VT_BSTR}, unsupported{{}, VT_LPSTR};
    CHECK(describe({{&number}, VT_PTR}).mask == KV_INT32);
    CHECK(describe({{&number}, VT_PTR}).byRef);
    CHECK(describe({{&text}, VT_SAFEARRAY}).mask == KV_STR.WithDims(KV_UNKDIM));
    CHECK(describe(unsupported).mask.IsNone());
    CHECK(describe(unsupported, 0, true).mask == KV_VARIANT);
    CHECK(describe({{&unsupported}, VT_SAFEARRAY}, 0, true).mask.IsNone());

    struct {
        ARRAYDESC first{{{}, VT_I4}, 2, {{3, 0}}};
        SAFEARRAYBOUND second{4, 1};
    } grid;
    TYPEDESC fixed{{}, VT_CARRAY};
    fixed.lpadesc = &grid.first;
    CHECK(describe(fixed, 1).mask.IsNone());
    const DescribedType described = describe(fixed, 2);
    CHECK(described.mask == KV_INT32.WithDims(2));
    CHECK((described.bounds.upper[0] == 2 && described.bounds.lower[1] == 1 && described.bounds.upper[1] == 4));
}

TEST_CASE("the enumerator of a .NET collection skips, clones and starts again")
{
    const sample::StandInBridge standIn;
    ComPtr<IDispatch> services;
    Query<_ComUtil2>(Create(L"{97E9FEBC-6A82-4AEA-9F58-B94A09970998}"))->CreateNetUtil(nullptr, services.Put());
    ComPtr<_Box> letters;
    Query<_NetUtil>(services)->CreateBox(letters.Put());
    Variant text(L"abc");
    letters->SetValue(&text);

    const auto rest = [](const ComPtr<IEnumVARIANT>& enumerator) {
        std::wstring found;
        for (Variant element; EnumNextVariant(enumerator.Get(), element);)
            found += BoxToString(QueryBox(element.pdispVal).Get()).View();
        return found;
    };
    const ComPtr<IEnumVARIANT> enumerator = CreateBoxEnumVariant(letters.Get());
    CHECK(enumerator->Skip(1) == S_OK);
    ComPtr<IEnumVARIANT> clone;
    REQUIRE(enumerator->Clone(clone.Put()) == S_OK);
    CHECK(rest(enumerator) == L"bc");
    CHECK(rest(clone) == L"bc");
    CHECK(enumerator->Reset() == S_OK);
    CHECK(rest(enumerator) == L"abc");
    CHECK(enumerator->Skip(1) == S_FALSE);
}
