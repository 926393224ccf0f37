// The one word that describes every type. Rules that depend on the dialect or on a declared type ask the thread's
// selected code unit, unless they are given one.
#pragma once

#include "base/platform.h"
#include "engine/core/text.h"

namespace kvb {

class DumpWriter;
class CodeUnit;
class KV_RecDefType;
class KV_Stream;
class KV_Type;
enum class DyadicOp : int;
enum class MonadicOp : int;

constexpr uint32_t KV_TYPEDESC = 0xFFFFF;
constexpr uint32_t KV_VALUEDESC = 0xFFFFFFF;
constexpr int KV_KINDSHIFT = 20;
constexpr int KV_DIMSHIFT = 28;
constexpr int KV_MAXDIM = 7;
/// The dimension count of a dynamic array whose rank is not known, and of an array that is not allocated.
constexpr int KV_UNKDIM = -8;

/// Bits 20 to 27 of a mask. The values are made of flags: 0x01 can hold a number, 0x02 can hold text, 0x40 declared,
/// 0x80 of .NET; the others only tell kinds apart.
enum class TypeKind : uint8_t {
    /// Empty, Null, Error and Unknown.
    Special = 0x00,
    Number = 0x01,
    String = 0x02,
    Variant = 0x1F,
    Enum = 0x41,
    FixedString = 0x42,
    Record = 0x48,
    Object = 0x5F,
    NetEnum = 0x81,
    NetRecord = 0x88,
    NetObject = 0x90,
    NetDelegate = 0xB0,
    Box = 0xBB,
};

enum class Transfer { Put, Get };

/// Bits 0 to 19 hold the numeric type, the type id or a fixed string's length; then comes the kind; the top four bits
/// are a signed dimension count: positive for an array declared with bounds, negative for a dynamic one.
class TypeMask {
public:
    constexpr TypeMask() = default;
    constexpr explicit TypeMask(uint32_t bits) : bits_(bits) {}
    constexpr TypeMask(TypeKind kind, uint32_t id) : bits_(static_cast<uint32_t>(kind) << KV_KINDSHIFT | id) {}
    constexpr bool operator==(const TypeMask&) const = default;

    // Fields.

    /// For the outside world and for `switch`: `case KV_INT32.Bits():`
    constexpr uint32_t Bits() const { return bits_; }
    /// That of the elements, for an array.
    constexpr TypeKind Kind() const { return static_cast<TypeKind>(bits_ >> KV_KINDSHIFT & 0xFF); }
    /// The type id, or the length of a fixed string.
    constexpr uint32_t Id() const { return bits_ & KV_TYPEDESC; }
    /// The mask without its id: `mask.GetKind() == KV_OBJECT` holds for scalars only.
    constexpr TypeMask GetKind() const { return TypeMask(bits_ & ~KV_TYPEDESC); }
    constexpr int GetDims() const { return static_cast<int32_t>(bits_) >> KV_DIMSHIFT; }
    /// The number of dimensions, or `KV_UNKDIM`.
    constexpr int GetRank() const { return GetDims() < 0 && GetDims() != KV_UNKDIM ? -GetDims() : GetDims(); }
    constexpr TypeMask Element() const { return TypeMask(bits_ & KV_VALUEDESC); }
    constexpr TypeMask WithDims(int dims) const
    {
        return TypeMask((bits_ & KV_VALUEDESC) | static_cast<uint32_t>(dims) << KV_DIMSHIFT);
    }
    constexpr TypeMask WithElement(TypeMask element) const { return element.WithDims(GetDims()); }

    // Shape.

    /// No type at all: Empty, or Any in a declaration.
    constexpr bool IsNone() const { return bits_ == 0; }
    constexpr bool IsScalar() const { return GetDims() == 0; }
    constexpr bool IsArray() const { return GetDims() != 0; }
    constexpr bool IsFixedArray() const { return GetDims() > 0; }
    constexpr bool IsDynamicArray() const { return GetDims() < 0; }

    // Kinds of scalars: all of these are false for an array.

    constexpr bool Is(TypeKind kind) const { return bits_ >> KV_KINDSHIFT == static_cast<uint32_t>(kind); }
    /// Boolean and Date are numbers too; enumerations are not.
    constexpr bool IsNumber() const { return Is(TypeKind::Number); }
    constexpr bool IsString() const { return Is(TypeKind::String); }
    constexpr bool IsVariant() const { return Is(TypeKind::Variant); }
    constexpr bool IsEnum() const { return Is(TypeKind::Enum); }
    constexpr bool IsFixedString() const { return Is(TypeKind::FixedString); }
    constexpr bool IsRecord() const { return Is(TypeKind::Record); }
    /// Object or a class.
    constexpr bool IsObject() const { return Is(TypeKind::Object); }
    /// An object or an IUnknown.
    constexpr bool IsObjectReference() const;
    constexpr bool CanHoldNumber() const { return IsScalar() && (bits_ & kNumberBit); }
    constexpr bool CanHoldText() const { return IsScalar() && (bits_ & kTextBit); }
    /// Variant, Object, a class or the box.
    constexpr bool IsLateBound() const { return CanHoldNumber() && CanHoldText(); }
    /// A class or a .NET class or delegate, as opposed to the generic Object.
    constexpr bool IsSpecificObjectType() const
    {
        return (IsObject() && Id() != 0) || Is(TypeKind::NetObject) || Is(TypeKind::NetDelegate);
    }

    // These look at the elements of an array.

    constexpr bool IsDeclared() const { return bits_ & kDeclaredBit; }
    constexpr bool IsNet() const { return bits_ & kNetBit; }
    constexpr bool IsByteOrCharArray() const;
    bool IsFractionalOrLateBound() const;

    // The type object behind a declared or .NET mask.

    KV_Type* GetType(CodeUnit& code) const;
    KV_RecDefType* GetRecDefType() const;
    GUID GetTypeGuid(CodeUnit& code) const;
    /// Lent; null for anything but a declared record.
    IRecordInfo* GetRecordInfo() const;
    bool IsCreatable(CodeUnit& code) const;
    /// The type of an object's default member, or the mask itself. With `lateBoundOnly`, the mask if it is late bound.
    TypeMask GetValueType(bool lateBoundOnly = false) const;

    /// `array` is where the array is kept, when `type` has VT_ARRAY.
    static TypeMask FromVarType(VARTYPE type, SAFEARRAY* const* array = nullptr, IRecordInfo* record = nullptr);

    // Text.

    void AppendTypeSuffix(TextBuffer& out) const;
    void AppendTypeName(TextBuffer& out) const;
    void WriteArraySuffix(TextBuffer& out) const;
    void AppendObjectText(TextBuffer& out, IUnknown* object) const;
    void Dump(DumpWriter& writer) const;

    // Sizes in bytes. The ANSI layout is that of the arguments of external calls.

    uint32_t GetStorageSize() const;
    uint32_t GetAnsiSize() const;
    uint32_t GetPackedSize() const;
    uint32_t GetAlignment() const;
    uint32_t GetAnsiAlignment() const;

    // Compatibility and the static types of operators.

    bool Differs(TypeMask other) const;
    bool IsAssignableTo(TypeMask target) const;
    TypeMask GetMonadicResultType(CodeUnit& code, MonadicOp op) const;
    TypeMask GetDyadicResultType(CodeUnit& code, DyadicOp op, TypeMask right) const;

    // Raw slots of this type. An array's slot begins with its SAFEARRAY pointer.

    bool IsBlittable() const;
    bool MayHoldText() const;
    bool CanBeInVariant() const;
    /// Releases what the destination held.
    void CopyData(void* destination, const void* source) const;
    void ClearData(void* slot) const;
    void ClearAnsiData(void* slot) const;
    /// The destination holds nothing yet.
    void CopyToAnsi(void* ansiDestination, const void* source) const;
    /// Moves the value back and leaves the source zeroed.
    void CopyFromAnsi(void* ansiSource, void* destination) const;
    /// `Get #` or `Put #`; false after raising.
    bool StreamGetPut(KV_Stream& stream, Transfer direction, void* slot) const;

private:
    static constexpr uint32_t kNumberBit = 0x01 << KV_KINDSHIFT;
    static constexpr uint32_t kTextBit = 0x02 << KV_KINDSHIFT;
    static constexpr uint32_t kDeclaredBit = 0x40 << KV_KINDSHIFT;
    static constexpr uint32_t kNetBit = 0x80 << KV_KINDSHIFT;

    uint32_t bits_ = 0;
};

constexpr TypeMask KV_EMPTY{TypeKind::Special, 0};
constexpr TypeMask KV_NULL{TypeKind::Special, 1};
constexpr TypeMask KV_ERRORCODE{TypeKind::Special, 2};
constexpr TypeMask KV_UNKNOWN{TypeKind::Special, 3};

constexpr TypeMask KV_NUM{TypeKind::Number, 0};
constexpr TypeMask KV_BOOL = KV_NUM;
constexpr TypeMask KV_INT8{TypeKind::Number, 0x002};
constexpr TypeMask KV_UINT8{TypeKind::Number, 0x003};
constexpr TypeMask KV_INT16{TypeKind::Number, 0x004};
constexpr TypeMask KV_UINT16{TypeKind::Number, 0x005};
constexpr TypeMask KV_INT32{TypeKind::Number, 0x008};
constexpr TypeMask KV_UINT32{TypeKind::Number, 0x009};
constexpr TypeMask KV_INT64{TypeKind::Number, 0x010};
constexpr TypeMask KV_UINT64{TypeKind::Number, 0x011};
constexpr TypeMask KV_SNG{TypeKind::Number, 0x020};
constexpr TypeMask KV_DBL{TypeKind::Number, 0x040};
constexpr TypeMask KV_CUR{TypeKind::Number, 0x080};
constexpr TypeMask KV_DAT{TypeKind::Number, 0x100};
constexpr TypeMask KV_DEC{TypeKind::Number, 0x200};
constexpr TypeMask KV_ANYNUM{TypeKind::Number, 0x3FF};

// `NormalizeTypeMask` resolves these. Integer and Long have 16 and 32 bits in the classic dialects, twice that in .NET.
constexpr TypeMask KV_INTEGER{TypeKind::Number, 0x14};
constexpr TypeMask KV_UINTEGER{TypeKind::Number, 0x15};
constexpr TypeMask KV_LONG{TypeKind::Number, 0x16};
constexpr TypeMask KV_ULONG{TypeKind::Number, 0x17};
/// Currency, or Decimal in .NET.
constexpr TypeMask KV_MONEY{TypeKind::Number, 0x18};
/// The widest integer that a VARIANT can hold.
constexpr TypeMask KV_WIDEINT{TypeKind::Number, 0x19};

constexpr TypeMask KV_STR{TypeKind::String, 0};
constexpr TypeMask KV_VARIANT{TypeKind::Variant, 0};
constexpr TypeMask KV_ENUMTYPE{TypeKind::Enum, 0};
constexpr TypeMask KV_FIXEDSTR{TypeKind::FixedString, 0};
constexpr TypeMask KV_CHAR{TypeKind::FixedString, 1};
/// Without an id: any record.
constexpr TypeMask KV_RECDEFTYPE{TypeKind::Record, 0};
constexpr TypeMask KV_OBJECT{TypeKind::Object, 0};

constexpr TypeMask KV_NETENUMTYPE{TypeKind::NetEnum, 0};
constexpr TypeMask KV_NETRECTYPE{TypeKind::NetRecord, 0};
constexpr TypeMask KV_NETOBJTYPE{TypeKind::NetObject, 0};
constexpr TypeMask KV_NETDELEGATETYPE{TypeKind::NetDelegate, 0};
constexpr TypeMask KV_BOX{TypeKind::Box, 0};
constexpr TypeMask KV_NETTYPE{TypeKind::NetObject, 1};
constexpr TypeMask KV_NETEXCEPTION{TypeKind::NetObject, 2};
constexpr TypeMask KV_NETTIMESPAN{TypeKind::NetRecord, 3};

/// For a parameter that takes arrays of every type.
constexpr TypeMask KV_ANYARRAY = KV_EMPTY.WithDims(KV_UNKDIM);

constexpr bool TypeMask::IsObjectReference() const { return IsObject() || *this == KV_UNKNOWN; }

constexpr bool TypeMask::IsByteOrCharArray() const
{
    return (GetRank() == 1 || GetRank() == KV_UNKDIM) && (Element() == KV_UINT8 || Element() == KV_CHAR);
}

/// Resolves the masks that depend on the dialect, and makes a scalar enumeration an Int32.
TypeMask NormalizeTypeMask(TypeMask mask);

/// Raises "Type mismatch." for a mask that has none.
VARTYPE TypeMaskToVarType(TypeMask mask);

/// No type for a character that declares none.
TypeMask TypeSuffixToMask(wchar_t suffix);
/// Zero for a type that has none.
wchar_t TypeMaskSuffix(TypeMask mask);

/// Of the elements, for an array.
WideText TypeMaskName(TypeMask mask);

/// The same type, but for enumerations against Int32 and for how an array's rank is declared.
bool TypeMasksCompatible(TypeMask left, TypeMask right);

} // namespace kvb
