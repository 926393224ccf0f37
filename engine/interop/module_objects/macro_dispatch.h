// The COM object of a module instance, or of one of its procedures as a delegate.
#pragma once

#include "engine/codeunit/code.h"
#include "engine/interop/host_objects/dispatch_object.h"
#include "engine/interop/module_objects/instance_releases.h"
#include "engine/interop/module_objects/module_object.h"

#include <memory>

namespace kvb {

class KV_ConnectionPointContainer;

/// The instance knows its objects without counting them.
class KV_Macrodisp final : public ComObject<IDispatch> {
public:
    /// With a `target`, a delegate.
    KV_Macrodisp(KV_Macroobject& instance, KV_UserBlock* target);
    ~KV_Macrodisp() override;

    /// Null once disconnected.
    KV_Macroobject* Instance() const { return instance_; }
    KV_UserBlock* DelegateTarget() const { return target_; }
    void SetHold(InstanceHold hold) { hold_ = hold; }

    /// Where the bridge keeps the .NET delegates that it has made of this one.
    _Box*& BridgeBox() { return bridgeBox_; }
    void ReleaseNetDelegates();
    /// Leaves the instance. Calls fail from then on.
    void Disconnect();

    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** type) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

private:
    IUnknown* FindInterface(REFIID iid) override;
    bool FitsDelegateType(REFIID iid) const;

    EngineUse use_;
    KV_SupportErrorInfo errorInfo_{*this, IID_IDispatch};
    CodeUnitLink code_;
    KV_Macroobject* instance_;
    KV_UserBlock* target_;
    /// By which its code unit recognises it, and the interface that it is known to have.
    GUID identity_;
    GUID interface_;
    InstanceHold hold_ = InstanceHold::Nothing;
    std::unique_ptr<KV_ConnectionPointContainer> connectionPoints_;
    _Box* bridgeBox_ = nullptr;
};

} // namespace kvb
