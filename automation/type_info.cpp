// Calling through, and binding names in, a type made from a method-definition text.
#include "automation/type_info.h"

#include "automation/binder.h"
#include "automation/strings.h"
#include "base/boundary.h"
#include "base/type_descriptions.h"
#include "base/variant.h"

namespace kvb {
namespace {

// Turns a method-definition text into type information that can be called through and searched by
// name. BuildTypeFromDefinition compiles the text into a method table, has the system make a
// coclass from it, and keeps that class's single interface. Invoke and the name binder both look
// up the method table first, then pass the work to the interface. For a type made from ANSI text,
// Invoke also narrows string arguments before the call and widens a returned string after it.
class OA_TypeComp final : public MemberBinder {
public:
    explicit OA_TypeComp(OA_TypeInfo& owner) : MemberBinder(&owner), owner_(owner) {}

private:
    HRESULT Find(wchar_t* name, WORD flags, DESCKIND& kind, BINDPTR& found) override
    {
        const METHODDATA* method = owner_.FindMethodData(name, flags);
        // An unknown name is no error: kind and found stay as the caller set them.
        if (!method) return S_OK;
        kind = DESCKIND_FUNCDESC;
        return owner_.InterfaceType()->GetFuncDesc(method->iMeth, &found.lpfuncdesc);
    }

    OA_TypeInfo& owner_;
};

/// The arguments of a call, with ANSI copies in place of the strings.
class AnsiArguments {
public:
    // Replaces the argument array with a copy, so the caller's own variants stay unchanged. The
    // caller must have checked that the argument count equals method.cArgs, because the indexing
    // relies on it. This object must outlive the call that uses the arguments.
    HRESULT Convert(const METHODDATA& method, DISPPARAMS& arguments, UINT* faultyArgument)
    {
        items_.assign(arguments.rgvarg, arguments.rgvarg + arguments.cArgs);
        arguments.rgvarg = items_.data();
        for (UINT index = 0; index < method.cArgs; ++index) {
            if (method.ppdata[index].vt != VT_BSTR) continue;
            // Arguments are stored last first: with three of them, parameter 0 is items_[2].
            const HRESULT status = Convert(items_[method.cArgs - 1 - index]);
            if (SUCCEEDED(status)) continue;
            if (faultyArgument) *faultyArgument = index;
            return status;
        }
        return S_OK;
    }

private:
    HRESULT Convert(VARIANT& item)
    {
        Variant text;
        // A value of another type is first turned into text under the thread's locale; the
        // temporary is released on return, after its ANSI copy has been made.
        if (item.vt != VT_BSTR) {
            const HRESULT status = VariantChangeTypeEx(&text, &item, OA_NlsGetThreadLocale(), 0, VT_BSTR);
            if (FAILED(status)) return status;
        }
        const Bstr& ansi = strings_.emplace_back(ToAnsi(BstrView(item.vt == VT_BSTR ? item.bstrVal : text.bstrVal)));
        // Overwritten without being cleared, because the item is a plain copy and the caller still
        // owns what the original refers to.
        item.vt = VT_BSTR;
        item.bstrVal = ansi.Get();
        return ansi ? S_OK : E_OUTOFMEMORY;
    }

    std::vector<VARIANT> items_;
    // Owns the strings that the entries of items_ merely point to.
    std::vector<Bstr> strings_;
};

ITypeInfo* CreateType(const wchar_t* text, bool isAnsi)
{
    return Boundary(nullptr, [&] { return OA_TypeInfo::BuildTypeFromDefinition(text, isAnsi).Detach(); });
}

} // namespace

ComPtr<OA_TypeInfo> OA_TypeInfo::BuildTypeFromDefinition(const wchar_t* text, bool isAnsi)
{
    auto type = Adopt(new OA_TypeInfo(isAnsi));
    if (!CompileDefinition(text, isAnsi, type->definition_)) return nullptr;
    // The description points into the method table held by the same object, so that table must not
    // grow or move afterwards.
    type->description_ = {type->definition_.methods.data(), type->definition_.methods.size()};
    if (FAILED(CreateDispTypeInfo(&type->description_, kEnglishLocale, type->coclass_.Put()))) return nullptr;
    const TypeAttr attributes(type->coclass_.Get());
    // Only a coclass with exactly one interface is accepted, which makes index 0 below valid.
    if (!attributes || attributes->typekind != TKIND_COCLASS || attributes->cImplTypes != 1) return nullptr;
    type->interface_ = ImplementedType(type->coclass_.Get(), 0);
    return type->interface_ ? type : nullptr;
}

// A property's getter and setter can share an id, so the flags choose between them. One common
// flag is enough, and the first match wins.
METHODDATA* OA_TypeInfo::FindMethodData(DISPID member, WORD invokeFlags)
{
    for (METHODDATA& method : definition_.methods)
        if (method.dispid == member && (method.wFlags & invokeFlags)) return &method;
    return nullptr;
}

// Names match regardless of case, as OA_StrCmpi compares them.
METHODDATA* OA_TypeInfo::FindMethodData(const wchar_t* name, WORD invokeFlags)
{
    for (METHODDATA& method : definition_.methods)
        if ((method.wFlags & invokeFlags) && OA_StrCmpi(method.szName, name) == 0) return &method;
    return nullptr;
}

STDMETHODIMP OA_TypeInfo::GetTypeComp(ITypeComp** out)
{
    if (!out) return E_INVALIDARG;
    *out = new (std::nothrow) OA_TypeComp(*this);
    return *out ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP OA_TypeInfo::GetImplTypeFlags(UINT index, INT* flags)
{
    if (flags) *flags = 0;
    return flags && index == 0 ? S_OK : E_INVALIDARG;
}

// The type's own name comes from the definition text, with the other requested outputs emptied. A
// request without a name goes to the coclass.
STDMETHODIMP OA_TypeInfo::GetDocumentation(MEMBERID member, BSTR* name, BSTR* text, DWORD* helpContext, BSTR* helpFile)
{
    // Wine's coclass does not answer for the members of its interface.
    if (member != MEMBERID_NIL) return interface_->GetDocumentation(member, name, text, helpContext, helpFile);
    if (!name) return coclass_->GetDocumentation(member, name, text, helpContext, helpFile);
    *name = Bstr(definition_.typeName).Detach();
    if (text) *text = nullptr;
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return *name ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP OA_TypeInfo::Invoke(void* instance, MEMBERID member, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                                 EXCEPINFO* error, UINT* faultyArgument)
{
    if (!instance || !arguments) return E_INVALIDARG;
    const METHODDATA* method = FindMethodData(member, flags);
    if (!method) return DISP_E_MEMBERNOTFOUND;
    if (arguments->cArgs != method->cArgs) return DISP_E_BADPARAMCOUNT;
    // A property assignment names its new value with DISPID_PROPERTYPUT; that is the one named
    // argument let through.
    const bool namesOnlyTheValue = arguments->cNamedArgs == 1 && *arguments->rgdispidNamedArgs == DISPID_PROPERTYPUT;
    if (arguments->cNamedArgs != 0 && !namesOnlyTheValue) return DISP_E_NONAMEDARGS;
    // A caller that expects a value from a method declared without one is refused before the
    // method runs.
    if (result && method->vtReturn == VT_EMPTY) return DISP_E_TYPEMISMATCH;

    return Boundary([&] {
        // A copy of the structure, so that Convert can redirect rgvarg without touching the
        // caller's.
        DISPPARAMS passed = *arguments;
        // Declared outside the conversion because the converted strings must live until the
        // interface's Invoke has returned.
        AnsiArguments ansi;
        HRESULT status = isAnsi_ ? ansi.Convert(*method, passed, faultyArgument) : S_OK;
        if (FAILED(status)) return status;
        // Receives and then releases the return value when the caller asked for none.
        Variant unwanted;
        status =
            interface_->Invoke(instance, member, flags, &passed, result ? result : &unwanted, error, faultyArgument);
        // The text in a Variant is UTF-16 in both forms.
        if (SUCCEEDED(status) && isAnsi_ && result && method->vtReturn == VT_BSTR && result->vt == VT_BSTR)
            result->bstrVal = OA_2BSTRW(result->bstrVal);
        return status;
    });
}

KVB_API(ITypeInfo*) OA_CreateTypeW(LPCWSTR definition) { return CreateType(definition, false); }

KVB_API(ITypeInfo*) OA_CreateTypeA(LPCSTR definition)
{
    // Null here means the conversion failed; a null definition becomes an empty text and goes on
    // to the compiler.
    const Bstr text = ToWide(definition);
    return text ? CreateType(text.Text(), true) : nullptr;
}

// Gives null for a type that Recognise does not accept. The result points into the type's own
// table, so it must not be freed, nor used after the type is gone.
KVB_API(METHODDATA*) OA_GetMethodData(ITypeInfo* type, DISPID member, WORD invokeFlags)
{
    OA_TypeInfo* own = OA_TypeInfo::Recognise(type);
    return own ? own->FindMethodData(member, invokeFlags) : nullptr;
}

} // namespace kvb
