// The engine's calls on one box. A null box is Nothing; a box variable holds one reference, or null.
// A failure is raised unless a function says otherwise, and the answer is then neutral.
#pragma once

#include "base/variant.h"
#include "engine/core/operators.h"

#include <korvane/interfaces.h>

#include <span>

namespace kvb {

inline ComPtr<_Box> QueryBox(IUnknown* object) { return Query<_Box>(object); }

/// Stores a box into a box variable and releases the old one.
inline void StoreBox(_Box*& variable, ComPtr<_Box> box) { Adopt(std::exchange(variable, box.Detach())).Reset(); }

Variant BoxGetValue(_Box* box);
/// Changes the variable's box in place, after creating it if need be. Raises nothing.
HRESULT BoxSetValue(_Box*& variable, const VARIANT& value);
/// Nothing empties the variable, a box is copied, and anything else goes to `BoxSetValue`.
void BoxAssignVariant(_Box*& variable, const VARIANT& value);

// These raise nothing. A null box is Missing and Nothing.
bool BoxIsArray(_Box* box);
bool BoxIsComObject(_Box* box);
bool BoxIsError(_Box* box);
bool BoxIsMissing(_Box* box);
bool BoxIsNothing(_Box* box);
bool BoxIsReference(_Box* box);
ComPtr<IDispatch> BoxGetDispatch(_Box* box);
Bstr BoxToString(_Box* box);
ComPtr<_Box> BoxGetEnumerator(_Box* box);
HRESULT BoxEnumeratorReset(_Box* enumerator);

bool BoxEnumeratorMoveNext(_Box* enumerator);
ComPtr<_Box> BoxEnumeratorCurrent(_Box* enumerator);

/// Dimensions count from 0.
int32_t BoxGetLBound(_Box* box, int dimension);
int32_t BoxGetUBound(_Box* box, int dimension);
int BoxGetRank(_Box* box);
Variant BoxGetIndexed(_Box* box, std::span<const int32_t> indexes);
void BoxSetIndexed(_Box* box, std::span<const int32_t> indexes, const VARIANT& value);

ComPtr<_Box> NetBoxMonadicOp(_Box* box, MonadicOp op);
ComPtr<_Box> BoxDyadicOp(_Box* left, DyadicOp op, _Box* right);
bool BoxBooleanOp(_Box* left, DyadicOp op, _Box* right);
/// A compound assignment on the variable's box, whose result must still be of `type`.
void NetBoxAssignOp(_Box*& variable, TypeMask type, AssignKind kind, _Box* operand);
void BoxDispose(_Box* box);

/// A vector of VT_I4 from 0, as the bridge takes indexes, lengths and type masks; null when memory is short.
SafeArray MakeInt32Array(std::span<const int32_t> numbers);

} // namespace kvb
