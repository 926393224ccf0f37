// IDispatch over a host's function table, and IDispatch that lends another object a type.
#include "automation/error_sink.h"
#include "automation/own_object.h"
#include "automation/strings.h"
#include "automation/types.h"
#include "base/com_object.h"

namespace kvb {
namespace {

/// The identifier of the interface that `type` dispatches through; IID_IDispatch when there is none.
IID DispatchIid(ITypeInfo* type)
{
    const GUID id = GuidOfType(Adopt(OA_GetDispatchType(type)).Get());
    return id == GUID_NULL ? IID_IDispatch : id;
}

HRESULT AnswerType(const ComPtr<ITypeInfo>& type, UINT index, ITypeInfo** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0 || !type) return DISP_E_BADINDEX;
    type.CopyTo(out);
    return S_OK;
}

/// What a host's hook makes of an object; the object itself when there is no hook or it declines.
template <class T>
ComPtr<T> Wrap(OA_WrapProc hook, ComPtr<T> object)
{
    IUnknown* wrapper = nullptr;
    if (!hook || !object || FAILED(hook(&__uuidof(T), object.Get(), &wrapper)) || !wrapper) return object;
    return Adopt(static_cast<T*>(wrapper));
}

class OA_Dispatch final : public ComObject<IDispatch>, public Recognisable<OA_Dispatch, IDispatch> {
public:
    OA_Dispatch(ITypeInfo* type, OA_ReleaseProc release, void* instance, void* user)
        : type_(type), dispatchType_(Adopt(OA_GetDispatchType(type))), iid_(DispatchIid(type)), release_(release),
          instance_(instance), user_(user)
    {
        NoteClass(this);
        if (!dispatchType_) dispatchType_ = type_;
    }

    ~OA_Dispatch() override
    {
        if (release_) release_(instance_, user_);
    }

    void* Instance() const { return instance_; }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override { return AnswerType(type_, index, out); }

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return iid == IID_NULL ? dispatchType_->GetIDsOfNames(names, count, ids) : DISP_E_UNKNOWNINTERFACE;
    }

    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* error, UINT* faultyArgument) override
    {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        const ComPtr<IDispatch> alive(this); // the host function may drop the last reference
        ErrorSink sink(error);
        return sink.Finish(dispatchType_->Invoke(instance_, member, flags, arguments, result, error, faultyArgument));
    }

private:
    IUnknown* FindInterface(REFIID iid) override { return iid == iid_ ? this : ComObject::FindInterface(iid); }

    ComPtr<ITypeInfo> type_, dispatchType_;
    IID iid_;
    OA_ReleaseProc release_;
    void* instance_;
    void* user_;
};

class OA_DispatchType final : public ComObject<IDispatch> {
public:
    OA_DispatchType(IDispatch* inner, ITypeInfo* type) : inner_(inner), type_(type) {}

    /// The type is loaded from the library's own type library when it is first needed.
    OA_DispatchType(IDispatch* inner, const char* iid, OA_WrapProc wrapInterface, OA_WrapProc wrapLibrary)
        : inner_(inner), iidText_(ToWide(iid)), wrapInterface_(wrapInterface), wrapLibrary_(wrapLibrary)
    {
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out || iid == IID_IUnknown || iid == IID_IDispatch || iid != DispatchIid(Type().Get()))
            return ComObject::QueryInterface(iid, out);
        *out = Wrap(wrapInterface_, ComPtr<IDispatch>(this)).Detach();
        return S_OK;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (!count) return E_POINTER;
        *count = Type() ? 1 : 0;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override { return AnswerType(Type(), index, out); }

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return inner_->GetIDsOfNames(iid, names, count, locale, ids);
    }

    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* error, UINT* faultyArgument) override
    {
        return inner_->Invoke(member, iid, locale, flags, arguments, result, error, faultyArgument);
    }

private:
    const ComPtr<ITypeInfo>& Type()
    {
        if (type_) return type_;
        const auto library = Wrap(wrapLibrary_, Adopt(OA_LoadLib(nullptr)));
        IID id;
        if (SUCCEEDED(IIDFromString(iidText_.Text(), &id)) && id != IID_NULL)
            type_ = Adopt(OA_LoadType(library.Get(), &id));
        return type_;
    }

    ComPtr<IDispatch> inner_;
    ComPtr<ITypeInfo> type_;
    Bstr iidText_;
    OA_WrapProc wrapInterface_ = nullptr, wrapLibrary_ = nullptr;
};

} // namespace

KVB_API(IDispatch*) OA_CreateDispatch(ITypeInfo* type, OA_ReleaseProc release, void* instance, void* user)
{
    return type ? new (std::nothrow) OA_Dispatch(type, release, instance, user) : nullptr;
}

KVB_API(void*) OA_GetDispatchData(IDispatch* object)
{
    const OA_Dispatch* own = OA_Dispatch::Recognise(object);
    return own ? own->Instance() : nullptr;
}

KVB_API(IDispatch*) OA_BindDispatch(IDispatch* object, ITypeInfo* type)
{
    return object && type ? new (std::nothrow) OA_DispatchType(object, type) : object;
}

KVB_API(IDispatch*) OA_BindMFC(IDispatch* object, LPCSTR iid, OA_WrapProc wrapInterface, OA_WrapProc wrapLibrary)
{
    if (!object || !iid) return object;
    const auto handedOver = Adopt(object);
    return new (std::nothrow) OA_DispatchType(object, iid, wrapInterface, wrapLibrary);
}

KVB_API(ITypeLib*) OA_WrapMFCLib(ITypeLib* library, OA_WrapProc wrapLibrary)
{
    return Wrap(wrapLibrary, Adopt(library)).Detach();
}

KVB_API(ULONG) OA_AddRef(IUnknown* object) { return object ? object->AddRef() : 0; }

KVB_API(ULONG) OA_Release(IUnknown* object) { return object ? object->Release() : 0; }

} // namespace kvb
