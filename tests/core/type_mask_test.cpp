// The rules of the built-in types.
#include "engine/core/operators.h"

#include <doctest.h>

using namespace kvb;

TEST_CASE("what may be assigned to what")
{
    constexpr TypeMask kRecord(TypeKind::Record, 1), kOtherRecord(TypeKind::Record, 2);
    constexpr TypeMask kEnum(TypeKind::Enum, 3), kFixed(TypeKind::FixedString, 10);
    const struct {
        TypeMask source, target;
        bool allowed;
    } cases[] = {
        {KV_INT32, KV_DBL, true},
        {KV_INT32, KV_STR, false},
        {KV_VARIANT, KV_INT32, true},
        {KV_EMPTY, KV_STR, true},
        {kEnum, KV_INT16, true},
        {kFixed, KV_STR, true},
        {KV_STR, KV_UINT8.WithDims(KV_UNKDIM), true},
        {KV_UINT8.WithDims(1), KV_STR, true},
        {KV_UINT8.WithDims(2), KV_STR, false},
        {KV_INT16.WithDims(1), KV_INT16.WithDims(-1), true},
        {KV_INT16.WithDims(1), KV_INT16.WithDims(2), false},
        {kEnum.WithDims(1), KV_INT32.WithDims(1), false},
        {KV_VARIANT, KV_ANYARRAY, true},
        {KV_OBJECT, KV_INT32.WithDims(-1), false},
        {kRecord, KV_VARIANT, true},
        {kRecord, kOtherRecord, false},
    };
    for (const auto& [source, target, allowed] : cases)
        CHECK_MESSAGE(source.IsAssignableTo(target) == allowed, source.Bits(), " to ", target.Bits());
}

TEST_CASE("the dialects differ in the type that an operator works in")
{
    const struct {
        DyadicOp op;
        VARTYPE left, right, classic, net;
    } cases[] = {
        {KV_OPNUM_ADD, VT_UI1, VT_I1, VT_I2, VT_I2},   {KV_OPNUM_ADD, VT_UI4, VT_UI2, VT_UI4, VT_UI4},
        {KV_OPNUM_ADD, VT_UI8, VT_I2, VT_I8, VT_I8},   {KV_OPNUM_MUL, VT_R4, VT_I4, VT_R8, VT_R4},
        {KV_OPNUM_MOD, VT_R8, VT_I2, VT_I4, VT_R8},    {KV_OPNUM_AND, VT_R8, VT_I2, VT_I4, VT_I8},
        {KV_OPNUM_SHL, VT_UI1, VT_I4, VT_UI1, VT_UI1}, {KV_OPNUM_ADD, VT_BSTR, VT_BSTR, VT_BSTR, VT_VARIANT},
    };
    for (const auto& [op, left, right, classic, net] : cases) {
        CHECK(DyadicResultVarType(Dialect::Com, op, left, right) == classic);
        CHECK(DyadicResultVarType(Dialect::Net, op, left, right) == net);
    }
}

TEST_CASE("a fixed string makes the trip to an external call and back")
{
    constexpr TypeMask kFixed(TypeKind::FixedString, 4);
    wchar_t text[] = L"ab  ";
    char ansi[] = "?????";
    kFixed.CopyToAnsi(ansi, text);
    CHECK(std::string(ansi) == "ab  ?");
    ansi[2] = 'c';
    kFixed.CopyFromAnsi(ansi, text);
    CHECK(OwnedWString(text) == L"abc ");
}
