#include "engine/interop/host_objects/result.h"

#include "engine/core/arrays/array_ref.h"
#include "engine/core/variant/access.h"

#include <korvane/automation.h>
#include <korvane/codeunit.h>

KVB_API(BOOL) KV_ResultGetItem(IUnknown* result, long position, VARIANT* item)
{
    return kvb::Boundary(false, [&] {
        const kvb::KV_Result* own = kvb::KV_Result::Of(result);
        return own && own->Fetch(position, item);
    });
}

namespace kvb {

namespace {

/// Answered by the results alone, which know themselves by it.
constexpr GUID kResultIdentity{0xAF0E70D2, 0xB9DB, 0x4DD9, {0xBC, 0x11, 0xA0, 0xF1, 0x55, 0x08, 0x81, 0xA8}};

constexpr const wchar_t* kTextKey = L"Text";
/// With the text, the count still fits its 16 bits.
constexpr size_t kMaxResultItems = INT16_MAX - 1;

/// Takes an argument that begins with a quote off the text.
OwnedWString TakeQuoted(std::wstring_view& text)
{
    const wchar_t quote = text.front();
    OwnedWString argument;
    size_t at = 1;
    while (at < text.size()) {
        const wchar_t unit = text[at++];
        if (unit == quote) {
            if (at == text.size() || text[at] != quote) break;
            ++at;
        }
        argument += unit;
    }
    text.remove_prefix(at);
    return argument;
}

std::wstring_view TakeWord(std::wstring_view& text)
{
    const std::wstring_view word = text.substr(0, text.find(L' '));
    text.remove_prefix(word.size());
    return word;
}

bool IsVariantVector(SAFEARRAY* array)
{
    return array && array->cDims == 1 && array->cbElements == sizeof(VARIANT) && (array->fFeatures & FADF_VARIANT);
}

} // namespace

KV_Result* KV_Result::Of(IUnknown* object) { return OwnObjectOf<KV_Result>(object, kResultIdentity); }

IUnknown* KV_Result::FindInterface(REFIID iid)
{
    return iid == kResultIdentity ? this : DescribedObject::FindInterface(iid);
}

KV_Result::KV_Result(std::wstring_view command, SAFEARRAY* arguments)
{
    command_ = TakeWord(command);
    ParseArguments(command);
    AppendArguments(arguments);
}

void KV_Result::ParseArguments(std::wstring_view text)
{
    while (!text.empty()) {
        if (text.front() == L' ')
            text.remove_prefix(1);
        else if (text.front() == L'"' || text.front() == L'\'')
            arguments_.emplace_back(std::wstring_view(TakeQuoted(text)));
        else
            arguments_.emplace_back(TakeWord(text));
    }
}

void KV_Result::AppendArguments(SAFEARRAY* array)
{
    if (!IsVariantVector(array) || array->rgsabound->cElements == 0) return;
    const ArrayAccess outer(array);
    if (!outer) return;

    // A ParamArray that was passed on arrives as the first element.
    if (const VARIANT& first = *outer.Data<VARIANT>(); VariantContentType(first) == (VT_ARRAY | VT_VARIANT)) {
        if (SAFEARRAY* inner = VariantData<SAFEARRAY*>(first); IsVariantVector(inner)) array = inner;
    }
    const ArrayAccess access(array);
    if (!access) return;
    for (const VARIANT& element : std::span(access.Data<VARIANT>(), array->rgsabound->cElements))
        arguments_.emplace_back().CopyValueFrom(element);
}

size_t KV_Result::IndexOfKey(WideText key) const
{
    size_t position = 0;
    while (position < items_.size() && OA_StrCmpi(items_[position].key.c_str(), key.c_str()) != 0) ++position;
    return position;
}

HRESULT KV_Result::Put(WideText key, Variant value)
{
    const size_t position = IndexOfKey(key);
    if (position < items_.size())
        items_[position].value = std::move(value);
    else if (position < kMaxResultItems)
        items_.push_back({OwnedWString(key), std::move(value)});
    else
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT KV_Result::Read(size_t position, VARIANT& value) const
{
    if (position > items_.size()) return DISP_E_BADINDEX;
    if (position < items_.size()) return VariantCopyInd(&value, const_cast<Variant*>(&items_[position].value));

    TextBuffer text;
    for (const Item& item : items_) {
        text.Append(item.key).AppendChar(L'=');
        Variant converted;
        if (SUCCEEDED(VariantChangeType(&converted, const_cast<Variant*>(&item.value), 0, VT_BSTR)))
            text.AppendBstr(converted.bstrVal);
        text.Append(L"\r\n");
    }
    Bstr copy(text.View());
    if (!copy) return E_OUTOFMEMORY;
    value = Variant(std::move(copy)).Detach();
    return S_OK;
}

bool KV_Result::Fetch(long position, VARIANT* item) const
{
    if (static_cast<size_t>(position) > items_.size()) return false;
    if (!item) return true;
    VariantInit(item);
    return SUCCEEDED(Read(position, *item));
}

STDMETHODIMP KV_Result::get_Count(short* count) { return ReturnValue(items_.size() + 1, count); }

STDMETHODIMP KV_Result::get_Item(VARIANT key, VARIANT* value)
{
    if (!value) return E_POINTER;
    VariantInit(value);
    return Boundary([&] {
        if (VariantIsString(key)) {
            const WideText name = VariantData<BSTR>(key);
            const size_t position = IndexOfKey(name);
            return position < items_.size() || EqualsNoCase(name, kTextKey) ? Read(position, *value) : S_OK;
        }
        Variant position;
        const HRESULT status = VariantChangeType(&position, &key, 0, VT_I2);
        return FAILED(status) ? status : Read(position.iVal, *value);
    });
}

STDMETHODIMP KV_Result::put_Item(VARIANT key, VARIANT value)
{
    if (!VariantIsString(key)) return DISP_E_TYPEMISMATCH;
    Variant copy;
    if (const HRESULT status = copy.CopyValueFrom(value); FAILED(status)) return status;
    return Boundary([&] { return Put(VariantData<BSTR>(key), std::move(copy)); });
}

STDMETHODIMP KV_Result::get_Keys(SAFEARRAY** keys)
{
    if (!keys) return E_POINTER;
    *keys = nullptr;
    SafeArray array(SafeArrayCreateVector(VT_BSTR, 0, items_.size() + 1));
    if (!array) return E_OUTOFMEMORY;
    for (size_t position = 0; position <= items_.size(); ++position) {
        const WideText key = position < items_.size() ? WideText(items_[position].key) : kTextKey;
        if (FAILED(ReturnText(key, static_cast<BSTR*>(array->pvData) + position))) return E_OUTOFMEMORY;
    }
    *keys = array.Detach();
    return S_OK;
}

STDMETHODIMP KV_Result::get_QueryArgs(SAFEARRAY** arguments)
{
    if (!arguments) return E_POINTER;
    *arguments = nullptr;
    SafeArray array(SafeArrayCreateVector(VT_VARIANT, 0, arguments_.size()));
    if (!array) return E_OUTOFMEMORY;
    for (size_t position = 0; position < arguments_.size(); ++position) {
        const HRESULT status = VariantCopyInd(static_cast<VARIANT*>(array->pvData) + position, &arguments_[position]);
        if (FAILED(status)) return status;
    }
    *arguments = array.Detach();
    return S_OK;
}

STDMETHODIMP KV_Result::get__NewEnum(IUnknown** enumerator)
{
    if (!enumerator) return E_POINTER;
    *enumerator = OA_CreateEnum(this, KV_ResultGetItem);
    return *enumerator ? S_OK : E_OUTOFMEMORY;
}

} // namespace kvb
