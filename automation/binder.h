// What the library's binders have in common.
#pragma once

#include "base/com_object.h"

namespace kvb {

/// An ITypeComp for the members of one type, which contains no types.
class MemberBinder : public ComObject<ITypeComp> {
public:
    STDMETHODIMP Bind(LPOLESTR name, ULONG, WORD flags, ITypeInfo** type, DESCKIND* kind, BINDPTR* found) final
    {
        if (!type || !kind || !found) return E_INVALIDARG;
        *type = nullptr;
        *kind = DESCKIND_NONE;
        const HRESULT status = Find(name, flags, *kind, *found);
        if (FAILED(status)) *kind = DESCKIND_NONE;
        if (*kind != DESCKIND_NONE) type_.CopyTo(type);
        return status;
    }

    STDMETHODIMP BindType(LPOLESTR, ULONG, ITypeInfo** type, ITypeComp** binder) final
    {
        if (type) *type = nullptr;
        if (binder) *binder = nullptr;
        return E_NOTIMPL;
    }

protected:
    explicit MemberBinder(ITypeInfo* type) : type_(type) {}

private:
    virtual HRESULT Find(wchar_t* name, WORD flags, DESCKIND& kind, BINDPTR& found) = 0;

    ComPtr<ITypeInfo> type_;
};

} // namespace kvb
