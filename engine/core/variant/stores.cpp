// Every store first completes its copy of the source, which may well lie inside the target.
#include "engine/core/variant/stores.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/variant/conversion.h"
#include "engine/core/variant/strings.h"
#include "engine/interop/late_binding/invoke.h"

#include <algorithm>
#include <cstring>

namespace kvb {
namespace {

Variant VariantOfType(VARTYPE type)
{
    Variant variant;
    variant.vt = type;
    return variant;
}

/// Element by element, because those of a ParamArray refer to the arguments, which the copy may outlive.
Variant CopyArrayOfVariants(SAFEARRAY& source)
{
    Variant copy;
    if (FAILED(SafeArrayAllocDescriptorEx(VT_VARIANT, source.cDims, &copy.parray)))
        return Failure<Variant>(Error::ArrayTooLarge);
    copy.vt = VT_ARRAY | VT_VARIANT;
    copy.parray->fFeatures |= FADF_VARIANT;
    std::memcpy(copy.parray->rgsabound, source.rgsabound, source.cDims * sizeof(SAFEARRAYBOUND));
    if (FAILED(SafeArrayAllocData(copy.parray))) return Failure<Variant>(Error::ArrayTooLarge);

    const ArrayAccess access(&source);
    auto* target = static_cast<VARIANT*>(copy.parray->pvData);
    for (const VARIANT& element : std::span(access.Data<VARIANT>(), ElementCountOf(source))) {
        *target = VariantCopyByValue(element).Detach();
        if (target++->vt == VT_EMPTY && !VariantIsEmpty(element)) return {};
    }
    return copy;
}

/// The levels of arrays of Variants in the value, counting no further than `most` + 1.
int NestingOf(const VARIANT& value, int most)
{
    const VARIANT& holder = LastInChain(value);
    if ((holder.vt & ~VT_BYREF) != (VT_ARRAY | VT_VARIANT)) return 0;
    const SAFEARRAY* array = VariantData<SAFEARRAY*>(holder);
    int deepest = 0;
    if (array && array->pvData && most > 0) {
        const auto* elements = static_cast<const VARIANT*>(array->pvData);
        for (uint32_t i = 0, count = ElementCountOf(*array); i < count && deepest < most; ++i)
            deepest = std::max(deepest, NestingOf(elements[i], most - 1));
    }
    return deepest + 1;
}

/// Counts the levels of a copy in progress on this thread.
class CopyLevel : Pinned {
public:
    CopyLevel() : thread_(PeekThreadInfo())
    {
        if (thread_) ++thread_->copyNesting;
    }
    ~CopyLevel()
    {
        if (thread_) --thread_->copyNesting;
    }
    bool IsTooDeep() const { return thread_ && thread_->copyNesting > kMostVariantNesting; }

private:
    ThreadInfo* thread_;
};

/// For all that is no number, string or object.
Variant CopyCompound(const VARIANT& source)
{
    const CopyLevel level;
    if (level.IsTooDeep()) return Failure<Variant>(Error::Overflow);
    if (!CheckStackToCopy()) return {};
    if ((source.vt & ~VT_BYREF) == (VT_ARRAY | VT_VARIANT)) {
        if (SAFEARRAY* array = VariantData<SAFEARRAY*>(source); array && array->pvData)
            return CopyArrayOfVariants(*array);
    }
    Variant copy;
    if (FAILED(copy.CopyValueFrom(source))) {
        copy.vt = VT_EMPTY;
        RaiseError(Error::Automation);
    }
    return copy;
}

template <class Interface>
void ReplaceInterface(Interface*& slot, ComPtr<Interface> object)
{
    Adopt(std::exchange(slot, object.Detach())).Reset();
}

void StoreArrayThrough(VARIANT& reference, const VARIANT& source)
{
    if (VariantContentType(source) != VariantContentType(reference)) return RaiseError(Error::TypeMismatch);
    const ArrayRef array = VariantGetArray(source);
    // An array that is not allocated cannot tell the type of its records or objects.
    ArrayAssign(*reference.pparray ? VariantGetArray(reference)
                                   : ArrayRef(reference.pparray, array.ElementMask(), array.GetRecordInfo()),
                array);
}

/// `reference` refers to a typed variable.
void StoreThrough(VARIANT& reference, const VARIANT& source)
{
    const VARTYPE type = StandardVarType(VariantContentType(reference));
    if (type & VT_ARRAY) return StoreArrayThrough(reference, source);
    if (IsNumberVarType(type)) {
        if (VARIANT number; VariantReadNumber(source, type, number))
            std::memcpy(reference.byref, VariantGetDataPtr(number), VarTypeSize(type));
        return;
    }

    const bool isInterface = VariantIsObject(source) || VariantIsUnknown(source);
    switch (type) {
    case VT_BSTR:
    case VT_ERROR: {
        Variant value = VariantCopyByValue(source);
        if (VariantConvertInPlace(value, type) != Error::None) return;
        if (type == VT_BSTR) return ReplaceBstr(*reference.pbstrVal, Bstr::Adopt(value.Detach().bstrVal));
        *reference.pscode = value.scode;
        return;
    }
    case VT_DISPATCH:
        if (!isInterface) return RaiseError(Error::NotAnObjectReference);
        return ReplaceInterface(*reference.ppdispVal, VariantGetDispatchRef(source));
    case VT_UNKNOWN:
        if (!isInterface) return RaiseError(Error::Automation);
        return ReplaceInterface(*reference.ppunkVal, ComPtr<IUnknown>(VariantGetUnknown(source)));
    case VT_RECORD:
        if (!VariantIsRecord(source)) return RaiseError(Error::TypeMismatch);
        return VariantGetRecord(reference).Assign(VariantGetRecord(source));
    default: return RaiseError(Error::TypeMismatch);
    }
}

} // namespace

bool CheckVariantNesting(const VARIANT& value)
{
    return NestingOf(value, kMostVariantNesting) <= kMostVariantNesting || Failure(Error::Overflow);
}

bool CheckVariantNesting(std::span<const VARIANT> values)
{
    return std::ranges::all_of(values, [](const VARIANT& value) { return CheckVariantNesting(value); });
}

Variant VariantCopyByValue(const VARIANT& source)
{
    const VARIANT& holder = LastInChain(source);
    const VARTYPE type = holder.vt & ~VT_BYREF;
    if (type == VT_BSTR) return Variant(DupBstr(VariantData<BSTR>(holder)));
    if (type == VT_BOOL)
        return Variant::Adopt(NumberAsVariant<VT_BOOL>(FixBooleanValue(VariantData<VARIANT_BOOL>(holder))));
    if (type == VT_DISPATCH) return Variant(VariantData<IDispatch*>(holder));
    if (OwnsResource(type)) return CopyCompound(holder);
    if (!IsByRef(holder)) return Variant::Adopt(holder);

    Variant copy;
    const bool isNumber = VisitNumberType(type, [&]<VARTYPE Type>() {
        static_cast<VARIANT&>(copy) = NumberAsVariant<Type>(VariantData<NumberOf<Type>>(holder));
    });
    return isNumber ? std::move(copy) : CopyCompound(holder);
}

Variant VariantCopyResolved(const VARIANT& source)
{
    Variant copy = VariantCopyByValue(source);
    if (copy.vt == VT_DISPATCH) ResolveDefaultMember(copy);
    return copy;
}

void VariantDerefInPlace(VARIANT& variant)
{
    if (IsByRef(variant)) variant = VariantCopyByValue(variant).Detach();
}

void ResolveDefaultMember(VARIANT& variant, CodeUnit& unit)
{
    VariantDerefInPlace(variant);
    if (variant.vt != VT_DISPATCH) return;

    Variant value;
    GetDefaultMemberValue(unit, ComPtr<IDispatch>(variant.pdispVal).Get(), value);
    if (unit.IsNetDialect()) VariantUnbox(value);
    VariantDerefInPlace(value);
    if (value.vt == VT_DISPATCH) {
        if (unit.IsNetDialect() && !value.pdispVal) {
            value.Reset();
        } else if (!unit.Quiet().AreOpen()) {
            value.Reset();
            RaiseError(Error::TypeMismatch);
        }
    }
    ReplaceContents(variant, value.Detach());
}

void ResolveDefaultMember(VARIANT& variant)
{
    VariantDerefInPlace(variant);
    if (variant.vt == VT_DISPATCH) ResolveDefaultMember(variant, SelectedUnit());
}

void VariantUnbox(VARIANT& variant)
{
    if (!VariantIsObject(variant)) return;
    if (const ComPtr<_Box> box = QueryBox(VariantGetDispatch(variant)))
        ReplaceContents(variant, BoxGetValue(box.Get()).Detach());
}

VARIANT VariantMakeByRef(VARTYPE type, void* data, IRecordInfo* record)
{
    VARIANT reference{};
    reference.vt = type | VT_BYREF;
    reference.byref = data;
    reference.pRecInfo = record;
    while (reference.vt == kVariantReference && IsByRef(*reference.pvarVal)) reference = *reference.pvarVal;
    return reference;
}

void VariantInitTyped(VARIANT& variant, VARTYPE type, IRecordInfo* record)
{
    ClearVariant(variant);
    if (type == VT_RECORD) {
        if (!record) return RaiseError(Error::TypeMismatch);
        variant.pvRecord = record->RecordCreate();
        if (!variant.pvRecord) return RaiseError(Error::OutOfMemory);
        variant.pRecInfo = ComPtr<IRecordInfo>(record).Detach();
    }
    if (type != VT_VARIANT) variant.vt = type;
}

void VariantStore(VARIANT& target, Variant value)
{
    VARIANT& holder = LastInChain(target);
    if (!IsByRef(holder)) return ReplaceContents(holder, value.Detach());
    if (holder.vt == (VT_BYREF | VT_BSTR) && value.vt == VT_BSTR)
        return ReplaceBstr(*holder.pbstrVal, Bstr::Adopt(value.Detach().bstrVal));
    StoreThrough(holder, value);
}

void VariantSetNull(VARIANT& target) { VariantStore(target, VariantOfType(VT_NULL)); }

void VariantSetError(VARIANT& target, SCODE code)
{
    Variant value = VariantOfType(VT_ERROR);
    value.scode = code;
    VariantStore(target, std::move(value));
}

void VariantSetUnknown(VARIANT& target, IUnknown* lent)
{
    Variant value = VariantOfType(VT_UNKNOWN);
    value.punkVal = ComPtr<IUnknown>(lent).Detach();
    VariantStore(target, std::move(value));
}

void VariantSetBoxed(VARIANT& target, _Box* lent) { VariantStore(target, BoxGetValue(lent)); }

void VariantSetRecord(VARIANT& target, const RecordRef& record)
{
    VARIANT& holder = LastInChain(target);
    if (IsByRef(holder)) return StoreThrough(holder, VariantMakeByRef(VT_RECORD, record.data, record.info.Get()));

    VARIANT copy{};
    copy.pvRecord = record.CreateCopy();
    if (!copy.pvRecord) return RaiseError(Error::BuiltinNotImplemented);
    copy.vt = VT_RECORD;
    record.info.CopyTo(&copy.pRecInfo);
    ReplaceContents(holder, copy);
}

void VariantSetArray(VARIANT& target, const ArrayRef& array)
{
    if (!array.HasArray() || !array.ElementMask().CanBeInVariant()) return RaiseError(Error::TypeMismatch);
    if (array.IsNet()) return RaiseError(Error::BuiltinNotImplemented);
    const VARTYPE type = VT_ARRAY | TypeMaskToVarType(array.ElementMask());

    VARIANT& holder = LastInChain(target);
    if (IsByRef(holder)) {
        if (const VARIANT source = VariantRefToArray(array); source.vt != VT_EMPTY) StoreArrayThrough(holder, source);
        return;
    }
    VARIANT copy{};
    const ArrayRef copied(&copy.parray, array.ElementMask(), array.GetRecordInfo());
    ArrayCopy(array, copied);
    if (array.Get() && !copy.parray) return;
    EnsureRecordArray(copied);
    copy.vt = type;
    ReplaceContents(holder, copy);
}

void VariantSetTyped(VARIANT& target, const VARIANT& source)
{
    VARIANT& holder = LastInChain(target);
    if (IsByRef(holder)) return StoreThrough(holder, source);
    Variant copy = VariantCopyByValue(source);
    if (copy.vt != VT_EMPTY || VariantIsEmpty(source)) ReplaceContents(holder, copy.Detach());
}

void VariantAssign(VARIANT& target, const VARIANT& source)
{
    VARIANT& holder = LastInChain(target);
    if (&holder == &source) return;
    if (holder.vt == (VT_BYREF | VT_DISPATCH)) return LetDefaultMember(SelectedUnit(), *holder.ppdispVal, &source);
    if (IsByRef(holder) || !VariantIsObject(source)) return VariantSetTyped(holder, source);
    Variant value = VariantCopyResolved(source);
    if (!IsStopRequested()) ReplaceContents(holder, value.Detach());
}

} // namespace kvb
