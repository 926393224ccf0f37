// The type library in the DLL.
#include "base/type_descriptions.h"
#include "tests/support/texts.h"

#include <korvane/automation.h>
#include <korvane/interfaces.h>

#include <doctest.h>
#include <tuple>

using namespace test;

TEST_CASE("the constants of the language bind")
{
    ComPtr<ITypeComp> binder;
    Adopt(OA_LoadLib(nullptr))->GetTypeComp(binder.Put());
    const std::pair<const wchar_t*, const char*> constants[] = {
        {L"vbCrLf", "\r\n"},    {L"vbObjectError", "-2147221504"},    {L"vbYes", "6"},
        {L"vbDefault", "-2"},   {L"vbUTF8BOM", "\u00ef\u00bb\u00bf"}, {L"vbWhite", "16777215"},
        {L"KV_idToken", "474"},
    };
    for (const auto& [name, value] : constants) {
        ComPtr<ITypeInfo> owner;
        DESCKIND kind = DESCKIND_NONE;
        BINDPTR found;
        binder->Bind(Bstr(name).Get(), 0, 0, owner.Put(), &kind, &found);
        REQUIRE_MESSAGE(kind == DESCKIND_VARDESC, Narrow(name));
        CHECK(TextOf(*kvb::VarDesc(owner.Get(), *found.lpvardesc)->lpvarValue) == value);
    }
}

TEST_CASE("the interfaces have their places, identifiers and flags")
{
    constexpr WORD kClosed = TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FNONEXTENSIBLE, kDual = kClosed | TYPEFLAG_FDUAL;
    constexpr WORD kHiddenDual = kDual | TYPEFLAG_FHIDDEN;
    constexpr UINT kAnywhere = UINT_MAX;
    const std::tuple<UINT, IID, WORD> types[] = {
        {18, IID_ErrObject, kDual},
        {20, DIID_KVB, kClosed},
        {21, IID__Box, kHiddenDual},
        {22, DIID__Delegate, kClosed},
        {29, IID__NetUtil, kHiddenDual},
        {33, IID_IReDispatch, TYPEFLAG_FHIDDEN},
        {kAnywhere, IID__CallBack, kHiddenDual},
        {kAnywhere, IID__CodeUnit, kHiddenDual},
    };
    const auto library = Adopt(OA_LoadLib(nullptr));
    for (const auto& [place, id, flags] : types) {
        const auto type = Adopt(OA_LoadType(library.Get(), &id));
        INFO(Narrow(kvb::NameOf(type.Get()).View()));
        UINT index = 0;
        OA_Release(OA_GetTypeLib(type.Get(), &index));
        CHECK((place == kAnywhere || index == place));
        CHECK((kvb::TypeAttr(type.Get())->wTypeFlags & ~TYPEFLAG_FOLEAUTOMATION) == flags);
    }
}

TEST_CASE("_CodeUnit lists its methods in slot order")
{
    const auto dispatchHalf = Adopt(OA_LoadType(Adopt(OA_LoadLib(nullptr)).Get(), &IID__CodeUnit));
    const auto table = kvb::ImplementedType(dispatchHalf.Get(), -1);
    constexpr UINT kInherited = 7, kOwn = 103;
    REQUIRE(kvb::TypeAttr(table.Get())->cFuncs == kOwn);
    for (UINT index = 0; index < kOwn; ++index)
        CHECK(kvb::FuncDesc(table.Get(), index)->oVft == (kInherited + index) * sizeof(void*));

    const auto name = [&](UINT index) {
        return Narrow(kvb::NameOf(table.Get(), kvb::FuncDesc(table.Get(), index)->memid).View());
    };
    CHECK(_stricmp(name(0).c_str(), "Callback") == 0);
    CHECK(name(kOwn - 1) == "CreateBox");
}
