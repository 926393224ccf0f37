// Matching the arguments of a COM call to the parameters of a procedure, and pushing them.
#pragma once

#include "base/platform.h"

#include <span>
#include <vector>

namespace kvb {

class KV_CodeImp;
class KV_UserBlock;

class CallArguments {
public:
    explicit CallArguments(KV_UserBlock& procedure) : procedure_(procedure) {}

    /// `badArgument` may be null. The arguments must outlive this object.
    HRESULT Match(const DISPPARAMS& arguments, UINT* badArgument);
    /// Pushes a value for each parameter, which with `byRef` may write back. Errors are raised.
    void Push(KV_CodeImp& code, bool byRef) const;

private:
    bool HasParamArray() const;

    KV_UserBlock& procedure_;
    /// By parameter; null where the caller gave nothing.
    std::vector<VARIANT*> slots_;
    /// What goes into the ParamArray, last first.
    std::span<VARIANT> rest_;
};

/// Pushes the argument of one parameter, in the parameter's type. A null one was left out.
void PushComArgument(KV_CodeImp& code, const KV_UserBlock& procedure, int parameter, VARIANT* argument, bool byRef);

/// Pushes a Variant array from 0 of arguments that are given last first.
void PushArgumentArray(KV_CodeImp& code, std::span<VARIANT> arguments, bool byRef);

} // namespace kvb
