// Makes a host object's IReDispatch usable as an IDispatch.
#include "base/variant.h"
#include "engine/interop/host_objects/dispatch_object.h"
#include "engine/interop/host_objects/host_objects.h"

#include <korvane/interfaces.h>

namespace kvb {

namespace {

class KV_ExtWrapperDisp final : public ComObject<IDispatch> {
public:
    explicit KV_ExtWrapperDisp(ComPtr<IReDispatch> wrapped) : wrapped_(std::move(wrapped)) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        return iid == IID_ISupportErrorInfo ? wrapped_->QueryInterface(iid, out) : ComObject::QueryInterface(iid, out);
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return wrapped_->GetTypeInfoCount2(count); }

    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** type) override
    {
        return wrapped_->GetTypeInfo2(index, locale, type);
    }

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return wrapped_->GetIDsOfNames2(iid, names, count, locale, ids);
    }

    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override
    {
        Variant unwanted;
        return wrapped_->Invoke2(member, iid, locale, flags, arguments, result ? result : &unwanted, exception,
                                 badArgument);
    }

private:
    EngineUse use_;
    ComPtr<IReDispatch> wrapped_;
};

} // namespace

ComPtr<IDispatch> WrapReDispatch(IUnknown* object)
{
    auto wrapped = Query<IReDispatch>(object);
    return wrapped ? MakeCom<KV_ExtWrapperDisp>(std::move(wrapped)) : nullptr;
}

} // namespace kvb
