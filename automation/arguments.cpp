// Filling VARIANTs, singly and as the arguments of a call.
#include "automation/strings.h"
#include "base/variant.h"

namespace kvb {
namespace {

/// Takes the value last, so that it may come from what the VARIANT held.
void Store(VARIANT* target, Variant value)
{
    if (!target) return;
    OA_VariantClear(target);
    *target = value.Detach();
}

/// A VARIANT of a type that owns nothing.
template <class T>
Variant Plain(VARTYPE type, T value)
{
    Variant result;
    result.vt = type;
    memcpy(&result.llVal, &value, sizeof value);
    return result;
}

/// The slot for the next argument, or null when there is none. IDispatch wants the first argument last.
VARIANT* NextSlot(OA_ArgBlock* block)
{
    if (!block) return nullptr;
    if (block->remaining != 0) return &block->items[--block->remaining];
    block->error = TRUE;
    return nullptr;
}

/// A text that could not be copied fails the call, rather than going as an empty one.
void AddText(OA_ArgBlock* block, bool given, Variant text)
{
    if (given && text.vt == VT_BSTR && !text.bstrVal && block) block->error = TRUE;
    Store(NextSlot(block), std::move(text));
}

void AddReference(OA_ArgBlock* block, VARTYPE type, void* variable)
{
    Store(NextSlot(block), Plain(VT_BYREF | type, variable));
}

} // namespace

KVB_API(void) OA_VariantClear(VARIANT* variant)
{
    if (variant && variant->vt != VT_EMPTY) VariantClear(variant);
}

KVB_API(void) OA_VariantFromBOOL(VARIANT* variant, VARIANT_BOOL value) { Store(variant, Plain(VT_BOOL, value)); }
KVB_API(void) OA_VariantFromI2(VARIANT* variant, short value) { Store(variant, Variant(value)); }
KVB_API(void) OA_VariantFromI4(VARIANT* variant, long value) { Store(variant, Variant(value)); }
KVB_API(void) OA_VariantFromR4(VARIANT* variant, float value) { Store(variant, Plain(VT_R4, value)); }
KVB_API(void) OA_VariantFromR8(VARIANT* variant, double value) { Store(variant, Variant(value)); }
KVB_API(void) OA_VariantFromStringA(VARIANT* variant, LPCSTR value) { Store(variant, Variant(ToWide(value))); }
KVB_API(void) OA_VariantFromStringW(VARIANT* variant, LPCWSTR value) { Store(variant, Variant(value ? value : L"")); }
KVB_API(void) OA_VariantFromBSTR(VARIANT* variant, BSTR value) { Store(variant, Variant(Bstr::Copy(value))); }
KVB_API(void) OA_VariantFromDisp(VARIANT* variant, IDispatch* value) { Store(variant, Variant(value)); }

KVB_API(void) OA_DispFromVariant(IDispatch** object, const VARIANT* variant)
{
    if (!object) return;
    IDispatch* found = nullptr;
    if (variant && variant->vt == VT_DISPATCH) found = variant->pdispVal;
    if (variant && variant->vt == (VT_BYREF | VT_DISPATCH) && variant->ppdispVal) found = *variant->ppdispVal;
    ComPtr(found).CopyTo(object);
}

KVB_API(void) OA_ArgStart(UINT count, OA_ArgBlock* block)
{
    if (!block) return;
    auto* items = count == 0 ? nullptr : static_cast<VARIANT*>(calloc(count, sizeof(VARIANT)));
    *block = items ? OA_ArgBlock{FALSE, count, count, items} : OA_ArgBlock{.error = count != 0};
}

KVB_API(void) OA_ArgRelease(OA_ArgBlock* block)
{
    if (!block || block->count == 0) return;
    for (UINT index = 0; index < block->count; ++index) OA_VariantClear(&block->items[index]);
    free(block->items);
    *block = {.error = block->error};
}

KVB_API(void) OA_ArgAddBOOL(OA_ArgBlock* block, VARIANT_BOOL value) { OA_VariantFromBOOL(NextSlot(block), value); }
KVB_API(void) OA_ArgAddI2(OA_ArgBlock* block, short value) { OA_VariantFromI2(NextSlot(block), value); }
KVB_API(void) OA_ArgAddI4(OA_ArgBlock* block, long value) { OA_VariantFromI4(NextSlot(block), value); }
KVB_API(void) OA_ArgAddIP(OA_ArgBlock* block, INT_PTR value) { OA_VariantFromI4(NextSlot(block), value); }
KVB_API(void) OA_ArgAddR4(OA_ArgBlock* block, float value) { OA_VariantFromR4(NextSlot(block), value); }
KVB_API(void) OA_ArgAddR8(OA_ArgBlock* block, double value) { OA_VariantFromR8(NextSlot(block), value); }
KVB_API(void) OA_ArgAddStringA(OA_ArgBlock* block, LPCSTR value) { AddText(block, value, Variant(ToWide(value))); }
KVB_API(void) OA_ArgAddStringW(OA_ArgBlock* block, LPCWSTR value)
{
    AddText(block, true, Variant(value ? value : L""));
}
KVB_API(void) OA_ArgAddBSTRW(OA_ArgBlock* block, BSTR value) { AddText(block, value, Variant(Bstr::Copy(value))); }
KVB_API(void) OA_ArgAddDisp(OA_ArgBlock* block, IDispatch* value) { OA_VariantFromDisp(NextSlot(block), value); }

KVB_API(void) OA_ArgAddBSTRA(OA_ArgBlock* block, BSTR value)
{
    AddText(block, value, Variant(Bstr::Adopt(OA_OLESTRFromBSTRA(value))));
}

KVB_API(void) OA_ArgAddUnk(OA_ArgBlock* block, IUnknown* value)
{
    const Variant reference = Plain(VT_BYREF | VT_UNKNOWN, &value);
    OA_ArgAddVariant(block, &reference);
}

KVB_API(void) OA_ArgAddVariant(OA_ArgBlock* block, const VARIANT* value)
{
    Variant copy;
    if (block && value && FAILED(copy.CopyValueFrom(*value))) block->error = TRUE;
    Store(NextSlot(block), std::move(copy));
}

KVB_API(void) OA_ArgAddI2Ref(OA_ArgBlock* block, short* variable) { AddReference(block, VT_I2, variable); }
KVB_API(void) OA_ArgAddI4Ref(OA_ArgBlock* block, long* variable) { AddReference(block, VT_I4, variable); }
KVB_API(void) OA_ArgAddIPRef(OA_ArgBlock* block, INT_PTR* variable) { AddReference(block, VT_I4, variable); }
KVB_API(void) OA_ArgAddR4Ref(OA_ArgBlock* block, float* variable) { AddReference(block, VT_R4, variable); }
KVB_API(void) OA_ArgAddR8Ref(OA_ArgBlock* block, double* variable) { AddReference(block, VT_R8, variable); }
KVB_API(void) OA_ArgAddBSTRRef(OA_ArgBlock* block, BSTR* variable) { AddReference(block, VT_BSTR, variable); }
KVB_API(void) OA_ArgAddDispRef(OA_ArgBlock* block, IDispatch** variable) { AddReference(block, VT_DISPATCH, variable); }
KVB_API(void) OA_ArgAddUnkRef(OA_ArgBlock* block, IUnknown** variable) { AddReference(block, VT_UNKNOWN, variable); }

KVB_API(void) OA_ArgAddVariantRef(OA_ArgBlock* block, VARIANT* variable)
{
    const bool isReference = variable && variable->vt == (VT_BYREF | VT_VARIANT);
    AddReference(block, VT_VARIANT, isReference ? variable->pvarVal : variable);
}

} // namespace kvb
