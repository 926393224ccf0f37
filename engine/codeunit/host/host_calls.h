// Calls from COM into macro procedures, module members and built-ins.
#pragma once

#include "base/flags.h"
#include "base/variant.h"
#include "engine/core/text.h"
#include "engine/core/unit/exec_state.h"

#include <span>

namespace kvb {

class KV_;
class KV_Code;
class CodeUnit;
class KV_Help;
class KV_Macro;
class KV_Macroobject;
class KV_UserBlock;
class KV_UserBlockHelp;
class TraceScope;
enum class Token : uint16_t;

/// The id of the one member of a delegate object.
constexpr DISPID kDelegateInvokeId = 0x10000;

enum class HostCallKind {
    Call,
    /// An event or a delegate: an error halts the code unit before it goes to the caller.
    Event,
};

/// The arguments of `IDispatch::Invoke` that a call needs. All but the first two may be null.
struct ComCall {
    WORD flags;
    DISPPARAMS& arguments;
    VARIANT* result;
    EXCEPINFO* exception;
    UINT* badArgument;

    bool IsPut() const { return flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF); }
};

/// One host call in progress. It is its code unit's innermost one while it lives.
class HandlerInvokeState : Pinned {
public:
    /// `caller` is the COM object that was called, and is kept alive.
    HandlerInvokeState(KV_Code& unit, IDispatch* caller, HostCallKind kind, EXCEPINFO* exception);
    ~HandlerInvokeState();

    void Dump(DumpWriter& parent) const;

    KV_UserBlockHelp* const pmainuserblockhelp;
    /// The frame below the procedure's, while it exists.
    KV_Help* errortrap = nullptr;
    Stepping stepping = Stepping::Stopped;
    const ComPtr<IDispatch> pdisp;
    const bool fEventSink;
    /// The call has come from inside a step of the run, which is waiting for it.
    const bool interruptsStep;
    /// A Function's result waits on the value stack.
    bool fPop = false;
    bool fBusy = false;
    bool fSucceeded = false;
    KV_Macroobject* macroobject = nullptr;
    KV_UserBlock* userblock = nullptr;
    HRESULT hresult = S_OK;
    EXCEPINFO* const pexcepinfo;
    Variant result;

private:
    KV_Code& unit_;
    HandlerInvokeState* previous_;
};

// The functions below enter the code unit, count the host call, and choose whether it joins the run in progress.
// `caller` is the COM object through which the call has come. A null instance stands for the module's own.

/// Runs a procedure to its end. `operation` and `prototype` name the call in the trace.
HRESULT CallHandler(KV_Code& unit, const wchar_t* operation, IDispatch* caller, const KV_* prototype,
                    KV_Macroobject* instance, KV_UserBlock& procedure, const ComCall& call,
                    HostCallKind kind = HostCallKind::Call, bool stepInto = false);
/// Starts a Sub as a run of its own.
HRESULT StartHandler(KV_Code& unit, IDispatch* caller, KV_Macroobject* instance, KV_UserBlock& procedure,
                     const ComCall& call, bool stepInto);

/// With `delegateMember`, the only name is "Invoke".
HRESULT MacroGetIdsOfNames(KV_Code& unit, KV_Macroobject& instance, KV_* delegateMember, std::span<LPOLESTR> names,
                           DISPID* ids);
/// `id` is one more than the member's index.
HRESULT MacroDispInvoke(KV_Code& unit, IDispatch* caller, KV_Macroobject& instance, DISPID id, const ComCall& call,
                        HostCallKind kind = HostCallKind::Call);

/// The code unit must be selected.
HRESULT BuiltinInvoke(CodeUnit& code, Token builtin, const ComCall& call);

/// Null for no module.
Bstr GetModuleHelpFile(CodeUnit& code, KV_Macro* macro);

/// A note "name=value".
void TraceVariantArg(CodeUnit& code, std::wstring_view name, const VARIANT& argument);
/// A note for each argument; after the call, only for those passed by reference. `procedure` may be null.
void TraceVariantArgs(CodeUnit& code, const DISPPARAMS& arguments, const KV_UserBlock* procedure, bool afterCall,
                      bool isPut);

} // namespace kvb
