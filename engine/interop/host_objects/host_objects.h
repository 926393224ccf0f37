// The small objects that a code unit hands to its host.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/text.h"

namespace kvb {

class Errorstate;
class CodeUnit;

/// With `saved`, the object works on a copy of it; otherwise on whatever the code unit's error is at the time.
ComPtr<IDispatch> CreateErrObject(CodeUnit& code, const Errorstate* saved = nullptr);

/// The built-ins as the interface `KVB`.
ComPtr<IDispatch> CreateBasicObject(CodeUnit& code);

/// Calls procedures by name. It keeps the code unit alive.
ComPtr<IDispatch> CreateFireObject(CodeUnit& code, bool debugging);

/// An IDispatch over the object's `IReDispatch`; null when it has none.
ComPtr<IDispatch> WrapReDispatch(IUnknown* object);

/// Describes an error in the thread's error information, and answers its HRESULT.
HRESULT RaiseComErrorInfo(int32_t number, WideText description, WideText source, WideText helpFile, DWORD helpContext);

} // namespace kvb
