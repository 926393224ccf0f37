#include "engine/interop/module_objects/macro_dispatch.h"

#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/object_types.h"
#include "engine/declarations/types/type_table.h"
#include "engine/interop/declare/foreign_block.h"
#include "engine/interop/late_binding/member_ids.h"
#include "engine/interop/module_objects/connection_points.h"
#include "engine/interop/module_objects/instance_releases.h"

namespace kvb {

KV_Macrodisp::KV_Macrodisp(KV_Macroobject& instance, KV_UserBlock* target)
    : code_(instance.Macro().Code().Owner()), instance_(&instance), target_(target)
{
    const KV_Macro& macro = instance.Macro();
    const PrivateIdentities& identities = macro.Code().Owner().Identities();
    ownTable_.store(*reinterpret_cast<const void* const*>(static_cast<IUnknown*>(this)), std::memory_order_relaxed);
    identity_ = target ? identities.delegate : identities.moduleObject;
    interface_ = target ? DIID__Delegate : macro.ObjectType()->TypeGuid();
    if (target) {
        instance.AddDelegate(*this);
        return;
    }
    if (macro.HasEvents()) connectionPoints_ = std::make_unique<KV_ConnectionPointContainer>(*this, instance);
    instance.SetMacrodisp(this);
}

KV_Macrodisp::~KV_Macrodisp()
{
    Boundary([&] {
        const CodeUnitHold hold(code_);
        if (!hold) return;
        TraceScope trace(hold.Unit(), L"DestroyModule", instance_->GetMacro());
        trace.NotePointer(L"Me=", this);
        Disconnect();
    });
}

void KV_Macrodisp::ReleaseNetDelegates()
{
    if (const ComPtr<_Box> box = Adopt(std::exchange(bridgeBox_, nullptr))) NetReleaseDelegates(box.Get());
}

void KV_Macrodisp::Disconnect()
{
    KV_Macroobject* instance = std::exchange(instance_, nullptr);
    if (!instance) return;
    // The bridge, or a variable of the instance, may hold the last reference.
    const ComPtr<KV_Macrodisp> self(this);
    code_.Reset();
    if (target_)
        instance->RemoveDelegate(*this);
    else
        instance->SetMacrodisp(nullptr);
    if (connectionPoints_) connectionPoints_->Detach();
    ReleaseNetDelegates();
    instance->Macro().Code().PendingReleases().Release(*instance, std::exchange(hold_, InstanceHold::Nothing));
}

IUnknown* KV_Macrodisp::FindInterface(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch) return this;
    if (instance_ && (iid == identity_ || iid == interface_)) return this;
    if (iid == IID_IConnectionPointContainer) return connectionPoints_.get();
    if (iid == IID_ISupportErrorInfo) return &errorInfo_;
    return target_ && FitsDelegateType(iid) ? this : nullptr;
}

bool KV_Macrodisp::FitsDelegateType(REFIID iid) const
{
    const ComPtr<KV_Code> unit = code_.Get();
    if (!unit || !unit->IsOwnerThread()) return false;
    for (KV_Type* type : unit->Unit().Types().All()) {
        const KV_DelegateObjectType* delegate =
            type && type->TypeGuid() == iid ? type->AsDelegateObjectType() : nullptr;
        if (delegate && delegate->Declaration()) return HandlerSignaturesMatch(*delegate->Declaration(), *target_);
    }
    return false;
}

STDMETHODIMP KV_Macrodisp::GetTypeInfoCount(UINT* count) { return ReturnValue(1, count); }

STDMETHODIMP KV_Macrodisp::GetTypeInfo(UINT index, LCID, ITypeInfo** type)
{
    if (!type) return E_POINTER;
    *type = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return Boundary([&] {
        const CodeUnitHold hold(code_);
        if (!hold) return E_NOTIMPL;
        if (hold.IsWrongThread()) return E_FAIL;
        *type = (target_ ? GetThreadInfo().LoadEngineType(DIID__Delegate)
                         : TypeInfoFor(*instance_->Macro().ObjectType(), TypeInfoKind::Interface))
                    .Detach();
        return S_OK;
    });
}

STDMETHODIMP KV_Macrodisp::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const ComPtr<KV_Code> unit = code_.Get();
    if (!unit) return E_FAIL;
    return Boundary([&] { return MacroGetIdsOfNames(*unit, *instance_, target_, {names, count}, ids); });
}

STDMETHODIMP KV_Macrodisp::Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                                  EXCEPINFO* exception, UINT* badArgument)
{
    return ServeInvoke(iid, flags, arguments, result, exception, badArgument, [&](const ComCall& call) {
        const ComPtr<KV_Code> unit = code_.Get();
        if (!unit || !unit->IsOwnerThread()) return E_FAIL;
        if (!target_ || member != kDelegateInvoke) return MacroDispInvoke(*unit, this, *instance_, member, call);
        return CallHandler(*unit, L"Invoke", this, target_, instance_, *target_, call, HostCallKind::Event);
    });
}

} // namespace kvb
