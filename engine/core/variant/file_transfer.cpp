// Strings, Variants and arrays in Binary and Random files. Nothing that is read from a file is trusted.
#include "engine/core/variant/file_transfer.h"

#include "base/native_stack.h"
#include "engine/core/arithmetic/number_conversion.h"
#include "engine/core/arrays/array_ops.h"
#include "engine/core/errors.h"
#include "engine/core/variant/assignment.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/strings.h"
#include "engine/runtime/files/stream.h"

namespace kvb {
namespace {

/// Variants and arrays can nest without end, in a file too.
constexpr size_t kStackForNesting = 64 * 1024;

template <class T>
bool TransferItem(KV_Stream& stream, Transfer direction, T& item)
{
    return stream.Transfer(direction, &item, sizeof(item));
}

/// Whether the next item must say how large it is, because the reader cannot know.
bool NeedsDescriptor(const KV_Stream& stream) { return stream.IsRandom() || stream.IsNested(); }

Bstr ReadAnsiText(KV_Stream& stream, size_t byteCount)
{
    const Bstr bytes = AllocAnsiBstrLen(byteCount);
    if (!bytes || !stream.Transfer(Transfer::Get, bytes.Get(), 1, byteCount)) return {};
    return BstrFromAnsiBstr(bytes.Get());
}

bool WriteAnsiText(KV_Stream& stream, std::wstring_view text, bool withLength)
{
    const Bstr bytes = ToAnsiBstr(text);
    if (!bytes) return false;
    if (int16_t length; withLength) {
        if (!NarrowInteger(bytes.Bytes().size(), length)) return Failure(Error::FileOperationFailed);
        if (!TransferItem(stream, Transfer::Put, length)) return false;
    }
    return stream.Transfer(Transfer::Put, bytes.Get(), 1, bytes.Bytes().size());
}

// A descriptor is the 16-bit number of dimensions, then the bounds as a SAFEARRAY holds them: last dimension first.

bool WriteDescriptor(KV_Stream& stream, SAFEARRAY* array)
{
    USHORT dims = array ? array->cDims : 0;
    if (!TransferItem(stream, Transfer::Put, dims)) return false;
    return dims == 0 || stream.Transfer(Transfer::Put, array->rgsabound, sizeof(SAFEARRAYBOUND), dims);
}

/// The fewest bytes that an element of an array with a descriptor takes in the file: such a text, and a Variant,
/// begin with a 16-bit length or tag.
uint64_t SmallestStoredSize(TypeMask element)
{
    if (element.IsBlittable() && !element.CanHoldText()) return element.GetStorageSize();
    return element.IsString() || element.IsVariant() ? sizeof(int16_t) : 1;
}

/// `element` tells how few bytes an element can take: a damaged descriptor must not choose how much is allocated.
std::optional<ArrayBounds> ReadDescriptor(KV_Stream& stream, TypeMask element)
{
    USHORT dims;
    if (!TransferItem(stream, Transfer::Get, dims)) return std::nullopt;
    if (dims > KV_MAXDIM) return Failure<std::optional<ArrayBounds>>(Error::FileOperationFailed);

    ArrayBounds bounds;
    bounds.dims = dims;
    uint64_t count = 1;
    for (int dimension = dims; dimension-- > 0;) {
        SAFEARRAYBOUND bound;
        if (!TransferItem(stream, Transfer::Get, bound)) return std::nullopt;
        if (dims == 1 && bound.cElements == 0) return ArrayBounds::NoElements();
        count *= bound.cElements;
        bounds.lower[dimension] = bound.lLbound;
        if (count == 0 || count > INT32_MAX ||
            __builtin_add_overflow(bound.lLbound, bound.cElements - 1, &bounds.upper[dimension]))
            return Failure<std::optional<ArrayBounds>>(Error::FileOperationFailed);
    }
    if (count * SmallestStoredSize(element) > stream.BytesLeft())
        return Failure<std::optional<ArrayBounds>>(Error::FileOperationFailed);
    return bounds;
}

bool TransferDescriptor(const ArrayRef& array, KV_Stream& stream, Transfer direction)
{
    if (direction == Transfer::Put) return WriteDescriptor(stream, array.Get());
    const std::optional<ArrayBounds> bounds = ReadDescriptor(stream, array.ElementMask());
    if (!bounds) return false;
    array.DestroyArray();
    return !array.Get() && RedimArray(array, *bounds);
}

bool HasFixedSize(VARTYPE type) { return type == VT_ERROR || IsNumberVarType(type); }

bool IsObjectOrRecord(VARTYPE type) { return type == VT_DISPATCH || type == VT_UNKNOWN || type == VT_RECORD; }

/// What follows the tag, which the VARIANT already has.
bool TransferContents(VARIANT& variant, KV_Stream& stream, Transfer direction)
{
    const VARTYPE type = StandardVarType(VariantContentType(variant));
    const VARTYPE element = type & ~VT_ARRAY;
    if (type == VT_EMPTY || type == VT_NULL) return true;
    if (IsObjectOrRecord(element)) return Failure(Error::TypeMismatch);
    if (type == VT_BSTR) return StringGetPut(stream, direction, VariantData<BSTR>(variant));
    if (HasFixedSize(type)) {
        // A Decimal overlays the tag, which is not for the file to choose a second time.
        const VARTYPE tag = variant.vt;
        const bool done = stream.Transfer(direction, VariantGetDataPtr(variant), VarTypeSize(type));
        variant.vt = tag;
        return done;
    }
    if (type == element || !(HasFixedSize(element) || element == VT_BSTR || element == VT_VARIANT))
        return Failure(Error::FileOperationFailed);

    // The reader cannot know that the array once had a fixed size.
    const ArrayRef array = VariantGetArray(variant);
    if (!array.IsResizable() && !WriteDescriptor(stream, array.Get())) return false;
    return ArrayGetPut(array, stream, direction);
}

} // namespace

bool StringGetPut(KV_Stream& stream, Transfer direction, BSTR& text)
{
    const bool withLength = NeedsDescriptor(stream);
    const StreamRecordScope record(stream);
    if (!record) return false;
    if (direction == Transfer::Put) return WriteAnsiText(stream, BstrView(text), withLength);

    int16_t length = 0;
    if (withLength && !TransferItem(stream, direction, length)) return false;
    if (length < 0) return Failure(Error::FileOperationFailed);
    Bstr read = ReadAnsiText(stream, withLength ? length : SysStringLen(text));
    if (!read) return false;
    ReplaceBstr(text, std::move(read));
    return true;
}

bool FixedStringGetPut(KV_Stream& stream, Transfer direction, std::span<wchar_t> text)
{
    if (direction == Transfer::Put) return WriteAnsiText(stream, {text.data(), text.size()}, false);
    const Bstr read = ReadAnsiText(stream, text.size());
    if (read) AlignText(text, read.View(), AssignKind::LSet);
    return static_cast<bool>(read);
}

bool VariantStreamIO(VARIANT& variant, KV_Stream& stream, Transfer direction)
{
    VARTYPE tag = StandardVarType(VariantContentType(variant));
    if (direction == Transfer::Put) {
        if ((tag & ~VT_ARRAY) == VT_RECORD) return Failure(Error::BuiltinNotImplemented);
        if (IsObjectOrRecord(tag & ~VT_ARRAY)) return Failure(Error::TypeMismatch);
    }
    if (NativeStackLeft() < kStackForNesting) return Failure(Error::FileOperationFailed);

    const StreamRecordScope record(stream);
    if (!record || !TransferItem(stream, direction, tag)) return false;
    if (direction == Transfer::Put) return TransferContents(LastInChain(variant), stream, direction);
    if (tag & VT_BYREF) return Failure(Error::FileOperationFailed);

    Variant read;
    read.vt = tag;
    if (!TransferContents(read, stream, direction)) return false;
    if (VariantIsObject(variant))
        VariantAssign(variant, read);
    else
        VariantStore(variant, std::move(read));
    return true;
}

bool ArrayGetPut(const ArrayRef& array, KV_Stream& stream, Transfer direction)
{
    const TypeMask element = array.ElementMask();
    if (array.IsNet()) return Failure(Error::BuiltinNotImplemented);
    if (element.IsObjectReference() || element == KV_RECDEFTYPE) return Failure(Error::TypeMismatch);

    const bool withDescriptor = array.IsResizable() && NeedsDescriptor(stream);
    const StreamRecordScope record(stream);
    if (!record || (withDescriptor && !TransferDescriptor(array, stream, direction))) return false;
    if (array.IsEmpty()) return true;

    const ArrayAccess access(array);
    if (!access) return Failure(Error::FileOperationFailed);
    const uint32_t count = array.ElementCount();
    // Plain records go as their image in memory, gaps included.
    if (element.IsBlittable() && !element.CanHoldText())
        return stream.Transfer(direction, access.Data(), array.Get()->cbElements, count);
    for (uint32_t i = 0; i < count; ++i)
        if (!element.StreamGetPut(stream, direction, access.Element(i))) return false;
    return true;
}

} // namespace kvb
