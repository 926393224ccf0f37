// The engine's calls on one box.
#include "engine/core/boxes/box_calls.h"

#include "engine/core/arrays/array_ref.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/variant/access.h"

#include <algorithm>

namespace kvb {

namespace {

using BoxPredicate = HRESULT (STDMETHODCALLTYPE _Box::*)(VARIANT_BOOL*);

bool Ask(_Box* box, BoxPredicate predicate)
{
    VARIANT_BOOL answer = VARIANT_FALSE;
    return box && SUCCEEDED((box->*predicate)(&answer)) && answer;
}

/// Raises the failure, if any, of a call on `box`.
bool Succeeds(_Box* box, HRESULT result, _Box* exception = nullptr)
{
    if (FAILED(result)) HResultToError(box, result, exception);
    return SUCCEEDED(result);
}

int32_t GetBound(_Box* box, HRESULT (STDMETHODCALLTYPE _Box::*bound)(short, LONG*), int dimension)
{
    if (!box) return Failure<int32_t>(Error::TypeMismatch);
    LONG answer = 0;
    return Succeeds(box, (box->*bound)(static_cast<short>(dimension), &answer)) ? answer : 0;
}

/// An operand that is Nothing needs a box to be called on.
ComPtr<_Box> BoxOrEmpty(_Box* box) { return box ? ComPtr(box) : CreateNetBox(); }

template <class Call>
void AccessIndexed(_Box* box, std::span<const int32_t> indexes, Call call)
{
    if (!box) return RaiseError(Error::ObjectIsNothing);
    const SafeArray indexArray = MakeInt32Array(indexes);
    if (!indexArray) return;
    ComPtr<_Box> exception;
    const HRESULT result = call(indexArray.Get(), exception.Put());
    if (FAILED(result) || exception) HResultToError(box, result, exception.Get());
}

} // namespace

SafeArray MakeInt32Array(std::span<const int32_t> numbers)
{
    SafeArray array(SafeArrayCreateVector(VT_I4, 0, numbers.size()));
    if (const ArrayAccess access(array.Get()); access)
        std::ranges::copy(numbers, access.Data<int32_t>());
    else
        RaiseError(Error::OutOfMemory);
    return array;
}

Variant BoxGetValue(_Box* box)
{
    if (!box) return Variant(ComPtr<IDispatch>());
    Variant value;
    if (FAILED(box->GetValue(&value))) RaiseError(Error::TypeMismatch);
    return value;
}

HRESULT BoxSetValue(_Box*& variable, const VARIANT& value)
{
    if (!variable) variable = CreateNetBox().Detach();
    return variable ? variable->SetValue(const_cast<VARIANT*>(&value)) : S_OK;
}

void BoxAssignVariant(_Box*& variable, const VARIANT& value)
{
    if (VariantIsNothing(value)) return StoreBox(variable, nullptr);
    const ComPtr<_Box> source = VariantIsObject(value) ? QueryBox(VariantGetDispatch(value)) : nullptr;
    if (!source) {
        if (FAILED(BoxSetValue(variable, value))) RaiseError(Error::TypeMismatch);
        return;
    }
    ComPtr<_Box> copy;
    if (FAILED(source->Copy(copy.Put()))) RaiseError(Error::TypeMismatch);
    StoreBox(variable, std::move(copy));
}

bool BoxIsArray(_Box* box) { return Ask(box, &_Box::IsArray); }
bool BoxIsComObject(_Box* box) { return Ask(box, &_Box::IsComObject); }
bool BoxIsError(_Box* box) { return Ask(box, &_Box::IsError); }
bool BoxIsMissing(_Box* box) { return !box || Ask(box, &_Box::IsMissing); }
bool BoxIsNothing(_Box* box) { return !box || Ask(box, &_Box::IsNothing); }
bool BoxIsReference(_Box* box) { return Ask(box, &_Box::IsReference); }

ComPtr<IDispatch> BoxGetDispatch(_Box* box)
{
    Variant value;
    if (!BoxIsReference(box) || FAILED(box->GetValue(&value)) || !VariantIsObject(value)) return nullptr;
    return ComPtr(VariantGetDispatch(value));
}

Bstr BoxToString(_Box* box)
{
    if (!box) return ToBstr(L"Nothing");
    Bstr text;
    box->ToString2(text.Put());
    return text;
}

ComPtr<_Box> BoxGetEnumerator(_Box* box)
{
    ComPtr<_Box> enumerator;
    if (box) box->GetEnumerator(enumerator.Put());
    return enumerator;
}

HRESULT BoxEnumeratorReset(_Box* enumerator) { return enumerator ? enumerator->EnumeratorReset() : E_FAIL; }

bool BoxEnumeratorMoveNext(_Box* enumerator)
{
    VARIANT_BOOL moved = VARIANT_FALSE;
    return enumerator && Succeeds(enumerator, enumerator->EnumeratorMoveNext(&moved)) && moved;
}

ComPtr<_Box> BoxEnumeratorCurrent(_Box* enumerator)
{
    ComPtr<_Box> current;
    if (enumerator) Succeeds(enumerator, enumerator->EnumeratorCurrent(current.Put()));
    return current;
}

int32_t BoxGetLBound(_Box* box, int dimension) { return GetBound(box, &_Box::GetLBound, dimension); }
int32_t BoxGetUBound(_Box* box, int dimension) { return GetBound(box, &_Box::GetUBound, dimension); }

int BoxGetRank(_Box* box)
{
    LONG rank = 0;
    return box && Succeeds(box, box->GetRank(&rank)) ? rank : 0;
}

Variant BoxGetIndexed(_Box* box, std::span<const int32_t> indexes)
{
    Variant element;
    AccessIndexed(box, indexes,
                  [&](SAFEARRAY* array, _Box** exception) { return box->GetIndexed(array, exception, &element); });
    return element;
}

void BoxSetIndexed(_Box* box, std::span<const int32_t> indexes, const VARIANT& value)
{
    AccessIndexed(box, indexes, [&](SAFEARRAY* array, _Box** exception) {
        return box->SetIndexed(array, exception, const_cast<VARIANT*>(&value));
    });
}

ComPtr<_Box> NetBoxMonadicOp(_Box* box, MonadicOp op)
{
    if (op == KV_OPNUM_CVAR || op == KV_OPNUM_COBJ) return VariantGetBoxed(BoxGetValue(box));
    ComPtr<_Box> result;
    if (const ComPtr<_Box> operand = BoxOrEmpty(box))
        Succeeds(operand.Get(), operand->ExecMonadicOp(static_cast<short>(op), result.Put()));
    return result;
}

ComPtr<_Box> BoxDyadicOp(_Box* left, DyadicOp op, _Box* right)
{
    ComPtr<_Box> result;
    if (const ComPtr<_Box> operand = BoxOrEmpty(left))
        Succeeds(operand.Get(), operand->ExecDyadicOp(static_cast<short>(op), right, result.Put()));
    return result;
}

bool BoxBooleanOp(_Box* left, DyadicOp op, _Box* right)
{
    const ComPtr<_Box> operand = BoxOrEmpty(left);
    VARIANT_BOOL holds = VARIANT_FALSE;
    return operand && Succeeds(operand.Get(), operand->ExecBooleanOp(static_cast<short>(op), right, &holds)) && holds;
}

void NetBoxAssignOp(_Box*& variable, TypeMask type, AssignKind kind, _Box* operand)
{
    // The bridge changes a box in place, and other variables and constants may share this one.
    ComPtr<_Box> result;
    if (!variable)
        result = CreateNetBox();
    else if (!Succeeds(variable, variable->Copy(result.Put())))
        return;
    if (!result) return;
    if (!Succeeds(result.Get(), result->ExecAssignOp(static_cast<short>(CompoundNumber(kind)), operand))) return;
    if (type != KV_BOX && !NetBoxIsAVT(result.Get(), type)) return RaiseError(Error::TypeMismatch);
    StoreBox(variable, std::move(result));
}

void BoxDispose(_Box* box)
{
    if (!box) return;
    ComPtr<_Box> exception;
    const HRESULT result = box->Dispose(exception.Put());
    if (FAILED(result) || exception) HResultToError(box, result, exception.Get());
}

} // namespace kvb
