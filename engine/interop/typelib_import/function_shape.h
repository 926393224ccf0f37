// A function's description, read the way a macro sees the function.
#pragma once

#include "engine/core/text.h"

#include <span>
#include <vector>

namespace kvb {

/// Valid as long as the description.
class FunctionShape {
public:
    explicit FunctionShape(const FUNCDESC& function);

    bool IsSetter() const { return function_.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF); }
    bool HasParamArray() const { return function_.cParamsOpt == -1 && !listed_.empty(); }
    /// Without the result and the assigned value.
    std::span<const ELEMDESC> Listed() const { return listed_; }
    /// The result or the assigned value; null when there is neither.
    const TYPEDESC* Value() const { return value_; }
    bool IsOptional(size_t position) const;

    /// The function's name, then one for each parameter of the description. A missing one is made up.
    std::vector<OwnedWString> Names(ITypeInfo* type) const;

private:
    const FUNCDESC& function_;
    std::span<const ELEMDESC> listed_;
    const TYPEDESC* value_ = nullptr;
};

/// For `ITypeComp::Bind`.
ULONG BindingHashOf(WideText name);

} // namespace kvb
