// The names, sizes and VARTYPEs of types.
#include "engine/core/type_mask.h"

#include "engine/core/com/com_utilities.h"
#include "engine/core/dialect.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/access.h"
#include "engine/declarations/types/record_type.h"
#include "engine/interop/typelib_import/type_queries.h"

#include <korvane/interfaces.h>

#include <algorithm>

namespace kvb {
namespace {

struct BuiltinType {
    TypeMask mask;
    VARTYPE varType;
    const wchar_t* classicName;
    const wchar_t* netName;
};

/// The first one of a VARTYPE is the type that it stands for.
constexpr BuiltinType kBuiltinTypes[] = {
    {KV_VARIANT, VT_VARIANT, L"Variant", L"Object"},
    {KV_INT32, VT_I4, L"Long", L"Integer"},
    {KV_STR, VT_BSTR, L"String", L"String"},
    {KV_DBL, VT_R8, L"Double", L"Double"},
    {KV_INT16, VT_I2, L"Integer", L"Short"},
    {KV_BOOL, VT_BOOL, L"Boolean", L"Boolean"},
    {KV_OBJECT, VT_DISPATCH, L"Object", L"Object"},
    {KV_INT8, VT_I1, L"SByte", L"SByte"},
    {KV_UINT8, VT_UI1, L"Byte", L"Byte"},
    {KV_UINT16, VT_UI2, L"UInteger", L"UShort"},
    {KV_UINT32, VT_UI4, L"ULong", L"UInteger"},
    {KV_INT64, VT_I8, L"Huge_", L"Long"},
    {KV_UINT64, VT_UI8, L"UHuge_", L"ULong"},
    {KV_SNG, VT_R4, L"Single", L"Single"},
    {KV_CUR, VT_CY, L"Currency", L"Currency"},
    {KV_DAT, VT_DATE, L"Date", L"Date"},
    {KV_DEC, VT_DECIMAL, L"Decimal", L"Decimal"},
    {KV_EMPTY, VT_EMPTY, L"Empty", L"Empty"},
    {KV_NULL, VT_NULL, L"Null", L"DBNull"},
    {KV_ERRORCODE, VT_ERROR, L"Error", L"Error"},
    {KV_UNKNOWN, VT_UNKNOWN, L"Unknown", L"Unknown"},
    {KV_RECDEFTYPE, VT_RECORD, L"_UserDefinedType", L"_UserDefinedType"},
    {KV_BOX, VT_DISPATCH, L"Object", L"Object"},
    {KV_CHAR, VT_UI2, L"Char", L"Char"},
};

template <class Key>
const BuiltinType* FindBuiltinType(Key BuiltinType::*field, Key key)
{
    const BuiltinType* found = std::ranges::find(kBuiltinTypes, key, field);
    return found == std::end(kBuiltinTypes) ? nullptr : found;
}

constexpr std::pair<wchar_t, TypeMask> kTypeSuffixes[] = {
    {L'!', KV_SNG}, {L'#', KV_DBL}, {L'$', KV_STR}, {L'%', KV_INTEGER}, {L'&', KV_LONG}, {L'@', KV_MONEY},
};

/// Like `NormalizeTypeMask` for a scalar, but an enumeration stays one.
TypeMask ResolveDialectType(TypeMask mask)
{
    const auto choose = [](TypeMask classic, TypeMask net) {
        return SelectedDialect() == Dialect::Net ? net : classic;
    };
    switch (mask.Bits()) {
    case KV_INTEGER.Bits(): return choose(KV_INT16, KV_INT32);
    case KV_UINTEGER.Bits(): return choose(KV_UINT16, KV_UINT32);
    case KV_LONG.Bits(): return choose(KV_INT32, KV_INT64);
    case KV_ULONG.Bits(): return choose(KV_UINT32, KV_UINT64);
    case KV_MONEY.Bits(): return choose(KV_CUR, KV_DEC);
    case KV_WIDEINT.Bits(): return g_platform.int64Variants ? KV_INT64 : KV_INT32;
    default: return mask;
    }
}

KV_Type* TypeInSelectedUnit(TypeMask mask)
{
    CodeUnit* unit = PeekSelectedUnit();
    return unit ? mask.GetType(*unit) : nullptr;
}

TypeMask MaskOfRecord(IRecordInfo* record)
{
    CodeUnit* unit = record ? PeekSelectedUnit() : nullptr;
    const KV_Type* type = unit ? unit->FindTypeByGuid(RecordGuid(record)) : nullptr;
    return type ? type->GetTypeMask() : KV_RECDEFTYPE;
}

int DimsOfArray(const SAFEARRAY* array)
{
    if (!array || array->cDims == 0 || array->cDims > KV_MAXDIM) return KV_UNKDIM;
    return array->fFeatures & FADF_FIXEDSIZE ? array->cDims : -array->cDims;
}

uint32_t MeasureRecord(TypeMask mask, uint32_t (KV_RecDefType::*measure)() const)
{
    const KV_RecDefType* record = mask.GetRecDefType();
    return record ? (record->*measure)() : 0;
}

/// Nothing in a macro's record is aligned beyond four bytes.
uint32_t AlignmentForSize(uint32_t size) { return size <= 1 ? 1 : size == 2 ? 2 : 4; }

} // namespace

Dialect SelectedDialect()
{
    const CodeUnit* unit = PeekSelectedUnit();
    return unit ? unit->GetDialect() : Dialect::Legacy;
}

void DetectPlatformFacts()
{
    Variant probe(L"&h800000001");
    g_platform.int64Variants = SUCCEEDED(VariantChangeType(&probe, &probe, 0, VT_I8)) && probe.vt == VT_I8;
}

TypeMask NormalizeTypeMask(TypeMask mask)
{
    return mask.IsEnum() ? KV_INT32 : mask.WithElement(ResolveDialectType(mask.Element()));
}

bool TypeMask::IsFractionalOrLateBound() const
{
    const TypeMask type = ResolveDialectType(Element());
    if (type == KV_OBJECT) return SelectedDialect() != Dialect::Net;
    return type == KV_VARIANT || type == KV_BOX || type == KV_DEC || type == KV_SNG || type == KV_DBL || type == KV_CUR;
}

KV_Type* TypeMask::GetType(CodeUnit& code) const
{
    const bool hasTypeObject = IsNet() || (IsDeclared() && Kind() != TypeKind::FixedString);
    return hasTypeObject ? code.GetTypeByCode(Element()) : nullptr;
}

KV_RecDefType* TypeMask::GetRecDefType() const
{
    KV_Type* type = Kind() == TypeKind::Record ? TypeInSelectedUnit(*this) : nullptr;
    return type ? type->AsRecDefType() : nullptr;
}

GUID TypeMask::GetTypeGuid(CodeUnit& code) const
{
    if (IsNet()) return __uuidof(_Box);
    if (Element() == KV_UNKNOWN) return IID_IUnknown;
    if (Element() == KV_OBJECT) return IID_IDispatch;
    const KV_Type* type = GetType(code);
    return type ? type->TypeGuid() : GUID{};
}

IRecordInfo* TypeMask::GetRecordInfo() const
{
    KV_RecDefType* record = GetRecDefType();
    return record ? record->GetRecordInfo() : nullptr;
}

bool TypeMask::IsCreatable(CodeUnit& code) const
{
    if (IsArray()) return code.IsNetDialect();
    if (*this == KV_OBJECT || *this == KV_BOX || !(IsObject() || IsNet())) return false;
    const KV_Type* type = GetType(code);
    return type && type->IsCreatable();
}

TypeMask TypeMask::GetValueType(bool lateBoundOnly) const
{
    if (lateBoundOnly) return IsLateBound() ? *this : KV_EMPTY;
    const KV_Type* type = IsObject() ? TypeInSelectedUnit(*this) : nullptr;
    return type ? type->GetDefaultMemberTypeMask() : *this;
}

VARTYPE TypeMaskToVarType(TypeMask mask)
{
    if (mask.IsArray()) return VT_ARRAY | TypeMaskToVarType(mask.Element());
    if (const BuiltinType* builtin = FindBuiltinType(&BuiltinType::mask, NormalizeTypeMask(mask)))
        return builtin->varType;
    if (mask.IsFixedString()) return VT_BSTR;
    if (mask.IsObject() || mask.IsNet()) return VT_DISPATCH;
    if (mask.IsRecord()) return VT_RECORD;
    return Failure<VARTYPE>(Error::TypeMismatch);
}

TypeMask TypeMask::FromVarType(VARTYPE type, SAFEARRAY* const* array, IRecordInfo* record)
{
    const VARTYPE element = StandardVarType(type & ~(VT_BYREF | VT_ARRAY));
    const BuiltinType* builtin = FindBuiltinType(&BuiltinType::varType, element);
    const TypeMask mask = element == VT_RECORD ? MaskOfRecord(record) : builtin ? builtin->mask : KV_EMPTY;
    return type & VT_ARRAY ? mask.WithDims(DimsOfArray(array ? *array : nullptr)) : mask;
}

TypeMask TypeSuffixToMask(wchar_t suffix)
{
    for (const auto& [character, mask] : kTypeSuffixes)
        if (character == suffix) return mask;
    // This one is read but never written.
    return suffix == L'?' ? KV_INT32 : KV_EMPTY;
}

wchar_t TypeMaskSuffix(TypeMask mask)
{
    for (const auto& [character, type] : kTypeSuffixes)
        if (mask.Element() == type || mask.Element() == ResolveDialectType(type)) return character;
    return L'\0';
}

WideText TypeMaskName(TypeMask mask)
{
    mask = ResolveDialectType(mask.Element());
    const Dialect dialect = SelectedDialect();
    if (mask.IsFixedString() && (mask != KV_CHAR || dialect == Dialect::Legacy)) mask = KV_STR;
    if (const BuiltinType* builtin = FindBuiltinType(&BuiltinType::mask, mask))
        return dialect == Dialect::Net ? builtin->netName : builtin->classicName;
    const KV_Type* type = TypeInSelectedUnit(mask);
    return type ? type->GetName() : WideText();
}

void TypeMask::AppendTypeSuffix(TextBuffer& out) const
{
    if (const wchar_t suffix = TypeMaskSuffix(*this)) out.AppendChar(suffix);
}

void TypeMask::AppendTypeName(TextBuffer& out) const
{
    out.Append(IsNone() ? WideText(L"Any") : TypeMaskName(*this));
    if (IsFixedString() && *this != KV_CHAR) out.Append(L" * ").AppendDecimal(Id());
}

void TypeMask::WriteArraySuffix(TextBuffer& out) const
{
    if (IsArray()) out.AppendChar(L'(').AppendChar(L',', IsFixedArray() ? GetDims() - 1 : 0).AppendChar(L')');
}

void TypeMask::AppendObjectText(TextBuffer& out, IUnknown* object) const
{
    out.AppendChar(L'[');
    if (object && (*this == KV_OBJECT || *this == KV_BOX))
        out.Append(ObjectTypeName(Query<IDispatch>(object).Get()));
    else
        out.Append(TypeMaskName(*this));
    out.AppendChar(L'@');
    (object ? out.AppendPrefixedHex(object) : out.Append(L"Nothing")).AppendChar(L']');
}

void TypeMask::Dump(DumpWriter& writer) const
{
    writer.Field(L"vt").AppendHex(bits_);
    AppendTypeName(writer.Field(L"typename"));
}

uint32_t TypeMask::GetStorageSize() const
{
    constexpr uint32_t kArraySlotSize = 16;
    if (IsArray()) return kArraySlotSize;
    if (IsFixedString()) return Id() * sizeof(wchar_t);
    if (IsRecord()) return MeasureRecord(*this, &KV_RecDefType::GetSize);
    return *this == KV_ANYNUM ? 0 : VarTypeSize(TypeMaskToVarType(*this));
}

uint32_t TypeMask::GetAnsiSize() const
{
    if (IsRecord()) return MeasureRecord(*this, &KV_RecDefType::GetAnsiSize);
    return IsFixedString() ? Id() : GetStorageSize();
}

uint32_t TypeMask::GetPackedSize() const
{
    if (IsRecord()) return MeasureRecord(*this, &KV_RecDefType::SumElemSizes);
    return IsFixedString() ? Id() : GetStorageSize();
}

uint32_t TypeMask::GetAlignment() const
{
    if (IsRecord()) return MeasureRecord(*this, &KV_RecDefType::GetAlignment);
    return IsFixedString() ? sizeof(wchar_t) : AlignmentForSize(GetStorageSize());
}

uint32_t TypeMask::GetAnsiAlignment() const
{
    if (IsRecord()) return MeasureRecord(*this, &KV_RecDefType::GetAnsiAlignment);
    return IsFixedString() ? sizeof(char) : AlignmentForSize(GetAnsiSize());
}

} // namespace kvb
