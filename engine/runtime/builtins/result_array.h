// Arrays that built-ins take and answer.
#pragma once

#include "base/function_ref.h"
#include "base/variant.h"
#include "engine/core/arrays/array_ops.h"
#include "engine/core/values/value.h"

#include <type_traits>

namespace kvb {

/// A new array with lower bounds of zero, whose elements are reached in storage order. Tests false after raising.
template <VARTYPE Type>
class ResultArray {
public:
    using Element = std::conditional_t<Type == VT_BSTR, BSTR, std::conditional_t<Type == VT_I2, int16_t, uint8_t>>;
    static_assert(Type == VT_BSTR || Type == VT_I2 || Type == VT_UI1);

    explicit ResultArray(uint32_t count) { Create(ArrayBounds::OfCount(count)); }
    ResultArray(int32_t rows, int32_t columns)
    {
        const int32_t lower[] = {0, 0}, upper[] = {rows - 1, columns - 1};
        Create(ArrayBounds(lower, upper));
    }

    explicit operator bool() const { return created_; }
    Element* Data() { return array_.parray ? static_cast<Element*>(array_.parray->pvData) : nullptr; }
    Element& operator[](size_t position) { return Data()[position]; }

    Variant Take() { return std::move(array_); }

    void MoveInto(KV_Value& result)
    {
        VARIANT* slot = result.GetVariantPtr();
        if (slot && slot->vt == VT_EMPTY)
            *slot = array_.Detach();
        else
            result.AssignFromVariant(array_);
    }

private:
    void Create(const ArrayBounds& bounds)
    {
        array_.vt = VT_ARRAY | Type;
        created_ = RedimArray(ArrayRef(&array_.parray, TypeMask::FromVarType(Type).WithDims(KV_UNKDIM)), bounds);
    }

    Variant array_;
    bool created_ = false;
};

/// Visits the elements of an array of one dimension, or of one that is not allocated. Raises for any other value, and
/// ends at the first error; answers whether there was none.
bool ForEachElement(CodeUnit& unit, const ArrayRef& array, FunctionRef<void(int32_t index, KV_Value& element)> visit);

} // namespace kvb
