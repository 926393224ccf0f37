// The table of types, and the use of members by name.
#include "bridge/types.h"

#include "bridge/arrays.h"
#include "bridge/exceptions.h"

#include <algorithm>

namespace kvb::standin {

namespace {

constexpr Type kTypes[] = {
    {L"System.Object", KV_BOX, {}, ObjectMembers},
    {L"System.Boolean", KV_BOOL, KV_BOX, nullptr, VT_BOOL},
    {L"System.SByte", KV_INT8, KV_BOX, nullptr, VT_I1},
    {L"System.Byte", KV_UINT8, KV_BOX, nullptr, VT_UI1},
    {L"System.Int16", KV_INT16, KV_BOX, nullptr, VT_I2, L"Short"},
    {L"System.UInt16", KV_UINT16, KV_BOX, nullptr, VT_UI2, L"UShort"},
    {L"System.Int32", KV_INT32, KV_BOX, nullptr, VT_I4, L"Integer"},
    {L"System.UInt32", KV_UINT32, KV_BOX, nullptr, VT_UI4, L"UInteger"},
    {L"System.Int64", KV_INT64, KV_BOX, nullptr, VT_I8, L"Long"},
    {L"System.UInt64", KV_UINT64, KV_BOX, nullptr, VT_UI8, L"ULong"},
    {L"System.Single", KV_SNG, KV_BOX, nullptr, VT_R4},
    {L"System.Double", KV_DBL, KV_BOX, nullptr, VT_R8},
    {L"System.Decimal", KV_DEC, KV_BOX, nullptr, VT_DECIMAL},
    {L"System.DateTime", KV_DAT, KV_BOX, nullptr, VT_DATE, L"Date"},
    {L"System.String", KV_STR, KV_BOX, StringMembers, VT_BSTR},
    {L"System.Char", KV_CHAR},
    {L"System.DBNull", KV_NULL, KV_BOX, nullptr, VT_NULL},
    {L"System.__ComObject", KV_OBJECT, KV_BOX, nullptr, VT_DISPATCH, L"Object"},
    {L"System.Type", KV_NETTYPE, KV_BOX, TypeMembers},
    {L"System.TimeSpan", KV_NETTIMESPAN, KV_BOX, TimeSpanMembers},
    {L"System.Array", kArrayType, KV_BOX, ArrayMembers},
    {L"System.Collections.IEnumerator", kEnumeratorType},
    {L"System.Exception", KV_NETEXCEPTION, KV_BOX, ExceptionMembers},
    {L"System.SystemException", kSystemException, KV_NETEXCEPTION},
    {L"System.ApplicationException", kApplicationException, KV_NETEXCEPTION},
    {L"System.ArgumentException", kArgumentException, kSystemException},
    {L"System.ArithmeticException", kArithmeticException, kSystemException},
    {L"System.DivideByZeroException", kDivideByZeroException, kArithmeticException},
    {L"System.OverflowException", kOverflowException, kArithmeticException},
    {L"System.IndexOutOfRangeException", kIndexOutOfRangeException, kSystemException},
    {L"System.InvalidCastException", kInvalidCastException, kSystemException},
    {L"System.InvalidOperationException", kInvalidOperationException, kSystemException},
    {L"System.MissingMemberException", kMissingMemberException, kSystemException},
    {L"System.NullReferenceException", kNullReferenceException, kSystemException},
    {L"System.IO.IOException", kIOException, kSystemException},
    {L"System.Runtime.InteropServices.COMException", kCOMException, kSystemException},
    {L"Korvane.StandIn.Counter", kCounterType, KV_BOX, CounterMembers},
    {L"Korvane.StandIn.ChangedHandler", kChangedHandler, KV_BOX, DelegateMembers},
};

bool NeedsInstance(const Member& member)
{
    return member.kind == MemberKind::Method || member.kind == MemberKind::Property;
}

bool TakesArguments(const Member& member, size_t count)
{
    return count >= member.fewestArguments && count <= member.mostArguments;
}

/// Null unless the member can be used in that way.
const Member* FindUsableMember(const Type& type, std::wstring_view name, bool throughType, bool assigns)
{
    const Member* member = type.FindMember(name);
    if (!member || member->kind == MemberKind::Event || (throughType && NeedsInstance(*member))) return nullptr;
    return !assigns || member->assign ? member : nullptr;
}

/// The default member of an instance, or what a member without parameters answered, with indexes.
Value UseElement(const Value& collection, std::span<Value> indexValues, const Value* assigned)
{
    std::vector<int32_t> indexes;
    for (const Value& index : indexValues) indexes.push_back(ToInteger(index));
    if (!assigned) return GetElement(collection, indexes);
    SetElement(collection, indexes, *assigned);
    return {};
}

} // namespace

const Type* Type::Base() const { return base.IsNone() ? nullptr : FindType(base); }

bool Type::DerivesFrom(TypeMask ancestor) const
{
    for (const Type* type = this; type; type = type->Base()) {
        if (type->mask == ancestor) return true;
    }
    return false;
}

const Member* Type::FindMember(std::wstring_view name) const
{
    for (const Type* type = this; type; type = type->Base()) {
        if (!type->members) continue;
        for (const Member& member : type->members()) {
            if (SameName(member.name, name)) return &member;
        }
    }
    return nullptr;
}

std::span<const Type> AllTypes() { return kTypes; }

const Type* FindType(TypeMask mask)
{
    const auto found = std::ranges::find(kTypes, mask.IsArray() ? kArrayType : mask, &Type::mask);
    return found == std::end(kTypes) ? nullptr : found;
}

const Type& TypeOf(TypeMask mask)
{
    const Type* type = FindType(mask);
    return type ? *type : kTypes[0];
}

bool SameName(std::wstring_view left, std::wstring_view right)
{
    if (left.size() != right.size()) return false;
    return left.empty() ||
           CompareStringOrdinal(left.data(), left.size(), right.data(), right.size(), TRUE) == CSTR_EQUAL;
}

Value InvokeMember(const Value& self, TypeMask declared, std::wstring_view name, int kind, std::span<Value> arguments)
{
    const bool byCallType = kind & kInvokeByCallType;
    const bool throughType = !byCallType && (kind & kInvokeThroughType);
    const bool assigns = kind & (byCallType ? DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF : kInvokeAssign);
    if (!throughType && self.IsNothing()) Throw(Error::ObjectIsNothing);

    std::span<Value> assigned;
    if (assigns) {
        if (arguments.empty()) Throw(Error::AutomationWrongParameterCount);
        assigned = byCallType ? arguments.last(1) : arguments.first(1);
        arguments = arguments.subspan(byCallType ? 0 : 1, arguments.size() - 1);
    }

    const Type& type = throughType ? TypeOf(declared) : self.GetType();
    if (name.empty() && !throughType) {
        if (!self.As<Array>() && !self.IsString()) return InvokeMember(self, declared, L"Invoke", 0, arguments);
        return UseElement(self, arguments, assigns ? &assigned.front() : nullptr);
    }
    const Member* member = FindUsableMember(type, name, throughType, assigns);
    if (!member) Throw(Error::AutomationNoSuchMember);
    if (!TakesArguments(*member, arguments.size())) Throw(Error::AutomationWrongParameterCount);
    if (!assigns) return member->call({type, self, arguments});
    member->assign({type, self, assigned});
    return {};
}

TypeMask ValidateMember(TypeMask declared, std::wstring_view name, int kind, size_t argumentCount)
{
    const bool throughType = kind & kInvokeThroughType;
    const bool assigns = kind & kInvokeAssign;
    const bool isLateBound = !throughType && (declared == KV_BOX || declared == KV_VARIANT);
    if (isLateBound) return KV_BOX;
    if (name.empty() && !throughType) {
        if (declared.IsArray()) return declared.Element();
        if (declared == KV_STR) return KV_STR;
        if (declared == kArrayType) return KV_BOX;
        name = L"Invoke";
    }
    const Member* member = FindUsableMember(TypeOf(declared), name, throughType, assigns);
    if (!member || !TakesArguments(*member, argumentCount - assigns)) return {};
    if (member->kind == MemberKind::Constructor) return declared;
    return member->result.IsNone() ? KV_BOX : member->result;
}

} // namespace kvb::standin
