// The object through which a host, or an event, calls the macro procedure that matches a prototype.
#pragma once

#include "engine/codeunit/code.h"
#include "engine/interop/host_objects/dispatch_object.h"

#include <korvane/interfaces.h>

#include <memory>
#include <vector>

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
    KV_Handler(CodeUnit& code, KV_Macroobject* instance, std::unique_ptr<KV_Prototype> prototype);
    ~KV_Handler() override;

    /// Null once unbound.
    KV_Prototype* Prototype() const { return prototype_.get(); }
    /// Null while no loaded module has it.
    KV_UserBlock* Procedure() const { return procedure_; }
    const CodeUnitLink& Link() const { return code_; }

    void Bind(KV_UserBlock& procedure);
    /// Forgets the procedure if the handler is specific to `instance` or, without one, the procedure is the module's.
    void DetachModule(const KV_Macro* module, const KV_Macroobject* instance);
    /// Gives up the prototype and the code unit for good.
    void Unbind();

    bool IsModuleLoaded(CodeUnit& code) const;
    /// Delivers an event of `source`, unless events are held back.
    HRESULT RaiseEvent(KV_Macroobject* instance, const ComCall& call, IUnknown* source);
    /// Adds the procedure, in that instance, to an event of a .NET object, or removes it.
    void RegisterNetEvent(KV_Macroobject* instance, _Box* source, std::wstring_view eventName, bool add);

    void Dump(DumpWriter& parent) const;

    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;

private:
    struct NetHandler {
        KV_Macroobject* instance;
        ComPtr<IDispatch> delegate;
    };

    HRESULT ReadProperty(CodeUnit& code, DISPID member, const ComCall& call) const;
    HRESULT WriteStepInto(const ComCall& call);
    HRESULT Run(KV_Code& unit, DISPID member, ComCall call);
    HRESULT RunWithArray(KV_Code& unit, DISPID member, const ComCall& call);
    OwnedWString QualifiedName() const;

    CodeUnitLink code_;
    std::unique_ptr<KV_Prototype> prototype_;
    KV_Macroobject* instance_;
    KV_UserBlock* procedure_ = nullptr;
    bool stepInto_ = false;

    /// One for each instance whose procedure has been added to a .NET event.
    std::vector<NetHandler> netHandlers_;
};

/// Where a handler is to be made.
struct HandlerPlace {
    CodeUnit& code;
    /// Null for the selected project.
    KV_Macrosite* site;
    /// The one for which the host's NewMacroInstance is running, if any.
    KV_Macroobject* instance = nullptr;
    /// The prototypes come from the bridge.
    bool netSource = false;

    /// The language in which prototypes are read here.
    Dialect Language() const;
    /// Whether handlers made now belong to a macro, and not to the host.
    bool IsUserGroup() const;
    bool IsForeignToNewInstance() const;
    /// Whether the module has been compiled, so that nothing would bind a new handler.
    bool IsTooLate() const;
};

/// Null when the text is no prototype. With `forEvent` a reserved word may be the name.
ComPtr<KV_Handler> NewHandler(const HandlerPlace& place, std::wstring_view prototype, DISPID event, bool forEvent);

/// `_CodeUnit.CreateHandler`. Null when the text is no prototype, or the handler is not allowed now.
ComPtr<KV_Handler> CreateHandler(CodeUnit& code, WideText prototype);

} // namespace kvb
