// The object through which a host, or an event, calls the macro procedure that matches a prototype.
#pragma once

#include "engine/codeunit/code.h"
#include "engine/interop/host_objects/dispatch_object.h"

#include <korvane/interfaces.h>

#include <memory>

namespace kvb {

class KV_Macro;
class KV_Macroobject;
class KV_Macrosite;
class KV_Prototype;
class KV_UserBlock;

/// Its prototype is registered with a project or a site, which binds it whenever a module that has the procedure loads.
class KV_Handler final : public DescribedObject<_Handler> {
public:
    /// `instance` is null unless the handler is specific to one.
    KV_Handler(KV_CodeImp& code, KV_Macroobject* instance, std::unique_ptr<KV_Prototype> prototype);
    ~KV_Handler() override;

    /// Null once unbound.
    KV_Prototype* Prototype() const { return prototype_.get(); }
    /// Null while no loaded module has it.
    KV_UserBlock* Procedure() const { return procedure_; }
    const CodeUnitLink& CodeUnit() const { return code_; }

    void Bind(KV_UserBlock& procedure);
    /// Forgets the procedure if the handler is specific to `instance` or, without one, the procedure is the module's.
    void DetachModule(const KV_Macro* module, const KV_Macroobject* instance);
    /// Gives up the prototype and the code unit for good.
    void Unbind();

    bool IsModuleLoaded(KV_CodeImp& code) const;
    /// Delivers an event of `source`, unless events are held back.
    HRESULT RaiseEvent(KV_Macroobject* instance, const DispatchCall& call, IUnknown* source);
    /// Adds the procedure, in that instance, to the event of a .NET object that it is named after, or removes it.
    void RegisterNetEvent(KV_Macroobject* instance, _Box* source, bool add);

    void Dump(DumpWriter& parent) const;

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

private:
    enum class Member : DISPID;

    HRESULT ReadProperty(KV_CodeImp& code, Member member, const DispatchCall& call) const;
    HRESULT WriteStepInto(const DispatchCall& call);
    HRESULT Run(KV_CodeImp& code, Member member, DispatchCall call);
    OwnedWString QualifiedName() const;

    CodeUnitLink code_;
    std::unique_ptr<KV_Prototype> prototype_;
    KV_Macroobject* instance_;
    KV_UserBlock* procedure_ = nullptr;
    bool stepInto_ = false;

    // While it is registered with a .NET event.
    KV_Macroobject* netInstance_ = nullptr;
    ComPtr<IDispatch> netDelegate_;
    OwnedWString netEvent_;
};

/// `_CodeUnit.CreateHandler`. Null when the text is no prototype, or the handler is not allowed now.
ComPtr<KV_Handler> CreateHandler(KV_CodeImp& code, WideText prototype);

} // namespace kvb
