// Elements are found without the platform's help, because this is the inner loop of many macros.
#include "engine/core/arrays/elements.h"

#include "engine/core/arrays/array_ops.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/array_values.h"
#include "engine/core/values/storage.h"
#include "engine/core/variant/assignment.h"
#include "engine/core/variant/stores.h"

#include <vector>

namespace kvb {
namespace {

/// Only an array from outside can have more dimensions than fit on the stack.
class IndexList : Pinned {
public:
    /// The last index is on top.
    IndexList(CodeUnit& unit, int count)
    {
        if (count > KV_MAXDIM) many_.resize(count);
        indexes_ = {count > KV_MAXDIM ? many_.data() : few_, static_cast<size_t>(count)};
        while (count-- > 0) indexes_[count] = unit.PopAsInt32();
    }

    std::span<const int32_t> Indexes() const { return indexes_; }

private:
    int32_t few_[KV_MAXDIM];
    std::vector<int32_t> many_;
    std::span<int32_t> indexes_;
};

bool CheckIndexCount(const ArrayRef& array, size_t count)
{
    return array.GetDims() == static_cast<int>(count) || Failure(Error::WrongIndexCount);
}

/// Raises and answers null when there is no such element.
void* LocateElement(const ArrayRef& array, std::span<const int32_t> indexes)
{
    if (void* element = array.Get() ? FindElement(*array.Get(), indexes) : nullptr) return element;
    if (CheckIndexCount(array, indexes.size())) RaiseError(Error::IndexOutOfRange);
    return nullptr;
}

/// The array is the top of the stack, and so may be gone once that is popped.
void ReplaceArrayByElement(const ArrayRef& array, CodeUnit& unit, std::span<const int32_t> indexes)
{
    const TypeMask type = array.ElementMask();
    ComPtr<_Box> box;
    if (array.GetBoxedArray()) {
        if (CheckIndexCount(array, indexes.size())) box = ComPtr<_Box>(*array.GetBoxedArray());
    } else if (void* element = unit.StopRequested() ? nullptr : LocateElement(array, indexes)) {
        ReplaceTopByElement(unit, array, element);
        return;
    }
    unit.PopValue();
    if (box)
        unit.NewTempBoxedIndexed(std::move(box), type, indexes);
    else
        unit.NewTempDefault(type == KV_RECDEFTYPE ? KV_VARIANT : type);
}

/// Whether a reference in a VARIANT would forget something that the assignment needs: a length, a layout, an interface,
/// or that a file holds the element without a tag.
bool NeedsTypedValue(TypeMask type, AssignKind kind)
{
    if (type == KV_RECDEFTYPE || type == KV_OBJECT) return false;
    return type.IsFixedString() || type.IsRecord() || type.IsObject() || kind == AssignKind::Get ||
           kind == AssignKind::Put;
}

bool TryAssignNumber(TypeMask type, void* element, KV_Value& source)
{
    bool assigned = false;
    VisitNumberType(source.NumberType(), [&]<VARTYPE Type>() {
        assigned = type == NumberTraits<Type>::kMask;
        if (assigned) StoreNumber<Type>(*static_cast<NumberOf<Type>*>(element), source.Number<Type>());
    });
    return assigned;
}

} // namespace

void ArrayElementPtr(const ArrayRef& array, CodeUnit& unit, int indexCount, AssignKind kind)
{
    const IndexList list(unit, indexCount);
    if (!IsStore(kind)) return ReplaceArrayByElement(array, unit, list.Indexes());
    if (!unit.StopRequested()) ArrayElementAssign(array, {unit, list.Indexes(), unit.Values().FromTop(1), kind});
    unit.PopValues(2);
}

void ArrayElementPtr1(const ArrayRef& array, CodeUnit& unit, int32_t index, KV_Value* source, AssignKind kind)
{
    if (!IsStore(kind)) {
        unit.Values().Emplace<KV_RefArrayValue>(array, KV_UNKDIM);
        return ReplaceArrayByElement(array, unit, {&index, 1});
    }
    ArrayElementAssign(array, {unit, {&index, 1}, source ? *source : unit.TopValue(), kind});
    if (!source) unit.PopValue();
}

bool PushElementOfOneDimension(const ArrayRef& array, CodeUnit& unit, int32_t index)
{
    SAFEARRAY* data = array.Get();
    if (!data || array.GetBoxedArray() || unit.StopRequested()) return false;
    void* element = FindElement(*data, {&index, 1});
    if (!element) return false;
    const TypeMask type = array.ElementMask();
    // Most elements lent are numbers, whose references are made straight.
    if (const VARTYPE number = NumberTypeOf(type); number != VT_EMPTY) {
        MakeNumberReference(unit, data, element, number);
        return true;
    }
    // Only a reference to a record of any type asks for the record's information.
    MakeLockedElementValue(unit, data, {element, type, type == KV_RECDEFTYPE ? array.GetRecordInfo() : nullptr});
    return true;
}

bool PushElementOfOneDimension(SAFEARRAY& array, TypeMask element, CodeUnit& unit, int32_t index)
{
    if (element == KV_RECDEFTYPE || unit.StopRequested()) return false;
    void* found = FindElement(array, {&index, 1});
    if (!found) return false;
    MakeLockedElementValue(unit, &array, {found, element});
    return true;
}

void ArrayElementAssign(const ArrayRef& array, const ElementRequest& request)
{
    auto& [unit, indexes, source, kind] = request;
    const TypeMask type = array.ElementMask();
    if (_Box** box = array.GetBoxedArray()) {
        if (!CheckIndexCount(array, indexes.size())) return;
        unit.NewTempBoxedIndexed(ComPtr<_Box>(*box), type, indexes).CompoundAssign(unit, source, kind);
        return unit.PopValue();
    }

    void* element = LocateElement(array, indexes);
    if (!element || (IsLet(kind) && TryAssignNumber(type, element, source))) return;

    // Reading the source or releasing the old value may run code that tries to resize the array.
    const ArrayAccess locked(array);
    if (NeedsTypedValue(type, kind)) {
        unit.ValueFromVariant(element, type, array.GetRecordInfo()).CompoundAssign(unit, source, kind);
        return unit.PopValue();
    }
    VARIANT reference = VariantMakeByRef(TypeMaskToVarType(type), element, array.GetRecordInfo());
    VariantAssignOp(reference, unit, source, kind);
}

void FillArrayFromStack(const ArrayRef& array, CodeUnit& unit, int count)
{
    array.DestroyArray();
    if (array.Get() || !RedimArray(array, ArrayBounds::OfCount(count))) return unit.PopValues(count);

    const bool keepsReferences = array.ElementMask() == KV_VARIANT && !unit.IsNetDialect();
    std::vector<ValueAnchor> anchors;
    while (count-- > 0) {
        if (!keepsReferences) {
            ArrayElementPtr1(array, unit, count, nullptr, AssignKind::Let);
            continue;
        }
        ValueAnchor anchor = AnchorOf(unit.TopValue());
        const VARIANT& element = static_cast<VARIANT*>(array.Get()->pvData)[count] = unit.PopAsVariant().Detach();
        if (IsByRef(element) && (anchor.owner || anchor.lock)) anchors.push_back(std::move(anchor));
    }
    for (ValueAnchor& anchor : anchors) unit.Values().AnchorTop(std::move(anchor));
}

} // namespace kvb
