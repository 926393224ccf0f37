// The COM object of a module instance, or of one of its procedures as a delegate.
#pragma once

#include "engine/codeunit/code.h"
#include "engine/interop/host_objects/dispatch_object.h"
#include "engine/interop/module_objects/instance_releases.h"
#include "engine/interop/module_objects/module_object.h"

#include <atomic>
#include <memory>

namespace kvb {

class KV_ConnectionPointContainer;

/// The instance knows its objects without counting them.
class KV_Macrodisp final : public ComObject<IDispatch> {
public:
    /// With a `target`, a delegate.
    KV_Macrodisp(KV_Macroobject& instance, KV_UserBlock* target);
    ~KV_Macrodisp() override;

    /// The object itself when `object` is one of these, told from its table of methods without calling it; null
    /// for anything else, which QueryInterface may still find to be one, such as another of its interfaces.
    static KV_Macrodisp* Recognize(IUnknown* object)
    {
        const void* table = *reinterpret_cast<const void* const*>(object);
        return table == ownTable_.load(std::memory_order_relaxed) ? static_cast<KV_Macrodisp*>(object) : nullptr;
    }
    /// Whether QueryInterface for the private `identity` answers this object, as it does while connected.
    bool AnswersIdentity(const GUID& identity) const { return instance_ && identity == identity_; }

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

    /// That of every object of this class, learnt from the first one made: the class is final.
    static inline std::atomic<const void*> ownTable_{nullptr};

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
