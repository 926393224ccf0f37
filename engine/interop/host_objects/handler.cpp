/*
 * Ties a parsed procedure prototype to the macro procedure that implements it, and lets a host or
 * an event source run that procedure. CreateHandler and NewHandler parse the prototype, and Bind
 * and DetachModule set and clear the procedure as modules come and go. A host's calls pass through
 * Invoke and Run, while RaiseEvent serves COM events and RegisterNetEvent hangs delegates on .NET
 * events. A handler without a procedure stays valid but runs nothing. After Unbind it has neither
 * code unit nor prototype, so entry points test the code unit first.
 */
#include "engine/interop/host_objects/handler.h"

#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/unit/trace.h"
#include "engine/core/variant/access.h"
#include "engine/declarations/procedures/prototype.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/installer.h"
#include "engine/interop/module_objects/module_object.h"
#include "engine/interop/net/net_calls.h"

#include <korvane/automation.h>

namespace kvb {

namespace {

// These values are the DISPIDs that hosts call with, so the order matters. Exists is 0, which is
// DISPID_VALUE and makes it the default member. IsModuleLoaded is 10, and the explicit 12 leaves
// 11 without a member.
enum HandlerMember : DISPID {
    kExists,
    kCall,
    kEvaluate,
    kStart,
    kStepInto,
    kCallPA,
    kEvaluatePA,
    kStartPA,
    kPrototype,
    kProcName,
    kIsModuleLoaded,
    kCallByRefPA = 12,
    kEvaluateByRefPA,
};

constexpr MemberName kHandlerMembers[] = {
    {L"Exists", kExists},
    {L"Call", kCall},
    {L"Evaluate", kEvaluate},
    {L"Start", kStart},
    {L"StepInto", kStepInto},
    {L"CallPA", kCallPA},
    {L"EvaluatePA", kEvaluatePA},
    {L"StartPA", kStartPA},
    {L"Prototype", kPrototype},
    {L"ProcName", kProcName},
    {L"IsModuleLoaded", kIsModuleLoaded},
    {L"CallByRefPA", kCallByRefPA},
    {L"EvaluateByRefPA", kEvaluateByRefPA},
};

/// The elements of an array as the arguments of a call, which may change them. The array is locked meanwhile.
class UnpackedArguments {
public:
    // Expects exactly one argument, a one-dimensional array of Variants. An array that was never
    // dimensioned is null and counts as no arguments.
    HRESULT Unpack(const DISPPARAMS& packed)
    {
        if (packed.cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (VariantContentType(*packed.rgvarg) != (VT_ARRAY | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
        SAFEARRAY* array = VariantData<SAFEARRAY*>(*packed.rgvarg);
        if (!array) return S_OK;
        if (array->cDims != 1) return DISP_E_TYPEMISMATCH;
        if (!access_.emplace(array)) return E_UNEXPECTED;

        // Goes from the last element to the first, since DISPPARAMS is in reverse order: an array
        // of 10, 20, 30 is passed on as 30, 20, 10.
        for (ULONG index = array->rgsabound->cElements; index-- > 0;) {
            VARIANT& element = access_->Data<VARIANT>()[index];
            VARIANT& argument = references_.emplace_back(element);
            if (IsByRef(element)) continue;
            // An ordinary element is passed as a reference to its place in the array, so an
            // assignment in the procedure shows up there. An element that is a reference already
            // is passed as it is. The entries are plain VARIANTs that own nothing and are not
            // cleared.
            argument.vt = kVariantReference;
            argument.pvarVal = &element;
        }
        // Points into `references_`, so this object has to live until the call is over.
        arguments = {references_.data(), nullptr, references_.size(), 0};
        return S_OK;
    }

    DISPPARAMS arguments{};

private:
    std::optional<ArrayAccess> access_;
    std::vector<VARIANT> references_;
};

/// A control reports a mouse position in its own units, and the handler gets it in those of the container.
void ConvertPosition(VARIANT& x, VARIANT& y, IUnknown* source, bool toHimetric)
{
    constexpr float kHimetricPerInch = 2540;
    Variant wholeX, wholeY;
    // Leaves both values alone if either is already a Single or cannot be read as a whole number,
    // so the pair is never half converted.
    if (x.vt == VT_R4 || y.vt == VT_R4 || FAILED(VariantChangeType(&wholeX, &x, 0, VT_I4)) ||
        FAILED(VariantChangeType(&wholeY, &y, 0, VT_I4)))
        return;

    // A source that offers no conversion keeps its numbers, which merely become Single.
    POINTF position = TransformHimetricToContainer(source, wholeX.lVal, wholeY.lVal)
                          .value_or(POINTF{static_cast<float>(wholeX.lVal), static_cast<float>(wholeY.lVal)});
    // The screen is needed only for pixels. At 96 pixels an inch, 48 pixels become 48 * 2540 / 96
    // = 1270 hundredths of a millimetre.
    if (const MemoryDc screen(toHimetric ? CreateCompatibleDC(nullptr) : nullptr); screen) {
        position.x = position.x * kHimetricPerInch / GetDeviceCaps(screen.Get(), LOGPIXELSX);
        position.y = position.y * kHimetricPerInch / GetDeviceCaps(screen.Get(), LOGPIXELSY);
    }
    // The types are overwritten without clearing. RaiseEvent passes shallow copies, so what the
    // source owns is neither freed nor changed.
    x.vt = y.vt = VT_R4;
    x.fltVal = position.x;
    y.fltVal = position.y;
}

} // namespace

KV_Handler::KV_Handler(CodeUnit& code, KV_Macroobject* instance, std::unique_ptr<KV_Prototype> prototype)
    : code_(code.Owner()), prototype_(std::move(prototype)), instance_(instance)
{
    // The prototype points back to its handler without holding it. Unbind has to clear that link
    // before the handler goes.
    prototype_->SetOwner(this);
}

KV_Handler::~KV_Handler()
{
    Boundary([&] { Unbind(); });
}

void KV_Handler::Bind(KV_UserBlock& procedure) { procedure_ = &procedure; }

// With an instance, only a handler made for that instance is detached. With null, it is any
// handler whose procedure belongs to the module. The prototype is kept, so Bind can attach a
// procedure again.
void KV_Handler::DetachModule(const KV_Macro* module, const KV_Macroobject* instance)
{
    if (instance ? instance != instance_ : !procedure_ || procedure_->GetMacro() != module) return;
    if (procedure_)
        CurrentTrace(procedure_->Macro().Code()).HandlerEvent(TraceVerb::Disconnect, this, prototype_->GetName());
    procedure_ = nullptr;
    instance_ = nullptr;
}

void KV_Handler::Unbind()
{
    const CodeUnitHold hold(code_);
    // The prototype is taken out even if the code unit has gone, which makes a second Unbind
    // harmless. It is destroyed at the end of this block, while `hold` still keeps the unit.
    if (const std::unique_ptr<KV_Prototype> prototype = std::move(prototype_); prototype && hold) {
        TraceScope trace(hold.Unit(), L"DestroyHandler", prototype->GetSite(), prototype->GetName());
        trace.NotePointer(L"Me=", this);
        prototype->SetOwner(nullptr);
    }
    // From here on Invoke and RaiseEvent find no code unit and return before they touch the empty
    // prototype_.
    code_.Reset();
    procedure_ = nullptr;
}

bool KV_Handler::IsModuleLoaded(CodeUnit& code) const
{
    const KV_Macrosite* site = prototype_->GetSite();
    // A handler tied to a module asks whether that module exists. One without a module counts as
    // loaded whenever the code unit is not idle.
    return site ? site->GetMacro() != nullptr : !code.Exec().IsIdle();
}

OwnedWString KV_Handler::QualifiedName() const
{
    const KV_Macrosite* site = prototype_->GetSite();
    // The module's name and the procedure's are separated by a bar. Without a module the
    // procedure's name stands alone.
    return site ? Concat(site->GetQualifiedName(), L'|', prototype_->GetName()) : OwnedWString(prototype_->GetName());
}

STDMETHODIMP KV_Handler::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return GetIdOfSingleName(iid, names, count, ids,
                             [](WideText name) { return FindMemberName(kHandlerMembers, name); });
}

STDMETHODIMP KV_Handler::Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                                EXCEPINFO* exception, UINT* badArgument)
{
    return ServeInvoke(iid, flags, arguments, result, exception, badArgument, [&](const ComCall& call) {
        const ComPtr<KV_Code> unit = code_.Get();
        if (!unit) return ReportBasicCallFailed(exception);
        if (!unit->IsOwnerThread()) return E_FAIL;

        switch (member) {
        case kStepInto:
            // One argument means that the property is being set. Otherwise the case falls through
            // and is read like the rest.
            if (call.arguments.cArgs == 1) return WriteStepInto(call);
            [[fallthrough]];
        case kExists:
        case kPrototype:
        case kProcName:
        case kIsModuleLoaded: return ReadProperty(unit->Unit(), member, call);
        case kCall:
        case kEvaluate:
        case kStart: return Run(*unit, member, call);
        // Both names do the same, because the elements are passed by reference either way.
        case kCallPA:
        case kCallByRefPA: return RunWithArray(*unit, kCall, call);
        case kEvaluatePA:
        case kEvaluateByRefPA: return RunWithArray(*unit, kEvaluate, call);
        case kStartPA: return RunWithArray(*unit, kStart, call);
        default: return DISP_E_MEMBERNOTFOUND;
        }
    });
}

HRESULT KV_Handler::ReadProperty(CodeUnit& code, DISPID member, const ComCall& call) const
{
    if (const HRESULT status = CheckPropertyRead(call); FAILED(status)) return status;
    const CodeUnitScope scope(code);
    Variant value;
    switch (member) {
    case kExists: value = Variant(procedure_ != nullptr); break;
    case kStepInto: value = Variant(stepInto_); break;
    case kIsModuleLoaded: value = Variant(IsModuleLoaded(code)); break;
    case kPrototype: value = Variant(prototype_->GetPrototypeText().c_str()); break;
    // Of the members that Invoke sends here, only ProcName is left.
    default: value = Variant(QualifiedName().c_str());
    }
    *call.result = value.Detach();
    return S_OK;
}

HRESULT KV_Handler::WriteStepInto(const ComCall& call)
{
    if (!(call.flags & DISPATCH_PROPERTYPUT)) return DISP_E_TYPEMISMATCH;
    Variant flag;
    // The thread's locale is used, so that a truth value given as text is read in the user's
    // language. If the conversion fails, the old setting stays. A run does not reset it.
    const HRESULT status = VariantChangeTypeEx(&flag, call.arguments.rgvarg, OA_NlsGetThreadLocale(), 0, VT_BOOL);
    if (SUCCEEDED(status)) stepInto_ = flag.boolVal;
    return status;
}

HRESULT KV_Handler::RunWithArray(KV_Code& unit, DISPID member, const ComCall& call)
{
    // Has to be tested here, because the unpacked arguments carry no named ones and Run would not
    // notice them.
    if (member == kStart && call.arguments.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    UnpackedArguments unpacked;
    if (const HRESULT status = unpacked.Unpack(call.arguments); FAILED(status)) return status;
    return Run(unit, member, {call.flags, unpacked.arguments, call.result, call.exception, call.badArgument});
}

// Common end of the Call, Evaluate and Start members, with `member` reduced to one of these three.
// `call` is a copy, so changing it does not affect the caller's.
HRESULT KV_Handler::Run(KV_Code& unit, DISPID member, ComCall call)
{
    if (member == kEvaluate && !call.result) return DISP_E_TYPEMISMATCH;
    if (member == kStart && unit.Unit().Evaluation()) return E_INVALIDARG;
    if (member == kStart && call.arguments.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    // Only Evaluate returns a value. For the others the caller's result is set to empty and then
    // hidden from the call.
    if (member != kEvaluate && call.result) VariantInit(std::exchange(call.result, nullptr));

    if (!(call.flags & DISPATCH_METHOD)) return DISP_E_TYPEMISMATCH;
    if (ReportOutOfMemory()) return E_OUTOFMEMORY;
    if (!procedure_) return DISP_E_UNKNOWNNAME;
    if (member != kStart)
        return CallHandler(unit, L"Invoke", this, prototype_.get(), instance_, *procedure_, call, HostCallKind::Call,
                           stepInto_);
    // A procedure with a result cannot be started, only called or evaluated.
    return procedure_->HasResult() ? E_INVALIDARG : StartHandler(unit, this, instance_, *procedure_, call, stepInto_);
}

HRESULT KV_Handler::RaiseEvent(KV_Macroobject* instance, const ComCall& call, IUnknown* source)
{
    const ComPtr<KV_Code> unit = code_.Get();
    // While the macro is paused or events are frozen, the event is lost rather than queued. The
    // source is told of success, since nothing went wrong on its side.
    if (!unit || !procedure_ || unit->Unit().Exec().IsPaused() || unit->Unit().Settings().freezecount_ != 0)
        return S_OK;

    DISPPARAMS arguments = call.arguments;
    std::vector<VARIANT> converted;
    // One number holds both the position of x among the arguments and its unit. A marker of
    // kPixelPosition + 2 means that x is argument 2, counted from zero, and is in pixels. A plain
    // 2 means the same place without pixels.
    if (const int marker = prototype_->GetEntrypoint().oleXIndex; marker != KV_Entrypoint::kNoPosition) {
        const UINT position = marker % KV_Entrypoint::kPixelPosition;
        // y follows x, so there has to be one more argument. Otherwise the event is passed on
        // unconverted.
        if (position + 1 < arguments.cArgs) {
            converted.assign(arguments.rgvarg, arguments.rgvarg + arguments.cArgs);
            arguments.rgvarg = converted.data();
            // The reverse iterator undoes the order of DISPPARAMS. With four arguments and
            // position 2, x[0] is rgvarg[1] and x[1] is rgvarg[0].
            const auto x = converted.rbegin() + position;
            ConvertPosition(x[0], x[1], source, marker >= KV_Entrypoint::kPixelPosition);
        }
    }
    // The instance that the sink is connected to goes before the handler's own. The StepInto
    // setting is not passed on, so it applies to a host's calls and not to events.
    return CallHandler(*unit, L"RaiseEvent", this, prototype_.get(), instance ? instance : instance_, *procedure_,
                       {DISPATCH_METHOD, arguments, call.result, call.exception, call.badArgument},
                       HostCallKind::Event);
}

void KV_Handler::RegisterNetEvent(KV_Macroobject* instance, _Box* source, std::wstring_view eventName, bool add)
{
    const CodeUnitHold hold(code_);
    if (!hold) return;
    const OwnedWString event(eventName);

    // Earlier delegates of this instance are removed even when adding, so that registering twice
    // does not make an event run twice. Going backwards keeps the remaining positions valid after
    // an erase.
    for (size_t position = netHandlers_.size(); position-- > 0;) {
        if (netHandlers_[position].instance != instance) continue;
        // Moved out before the entry is erased, because the delegate is still needed to leave the
        // event.
        const ComPtr<IDispatch> delegate = std::move(netHandlers_[position].delegate);
        netHandlers_.erase(netHandlers_.begin() + position);
        // A delegate whose instance has gone has left its events already.
        if (DelegateFromDispatch(hold.Unit(), delegate.Get()))
            NetAddRemoveHandler(hold.Unit(), source, event, nullptr, delegate.Get(), false);
    }

    // A delegate is made only for an instance of the very module that holds the procedure.
    // Otherwise the call has done no more than remove the old ones.
    if (!add || !procedure_ || !instance || &instance->Macro() != procedure_->GetMacro()) return;
    if (const ComPtr<IDispatch> delegate = GetDelegateObject(*instance, *procedure_)) {
        // Remembered because leaving the event later takes this same delegate.
        netHandlers_.push_back({instance, delegate});
        NetAddRemoveHandler(hold.Unit(), source, event, nullptr, delegate.Get(), true);
    }
}

void KV_Handler::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"HandlerDisp");
    section.AddressField(L"this", this);
    section.AddressField(L"Macroobject", instance_);
    section.Field(L"macro.id").AppendObjectName(instance_ ? instance_->GetMacro() : nullptr, L"(none)");
    section.Field(L"Prototype", prototype_ ? prototype_->GetPrototypeText() : L"(none)");
    if (TextBuffer& header = section.Field(L"UserBlock"); procedure_)
        procedure_->WriteHeader(header);
    else
        header.Append(L"(none)");
}

Dialect HandlerPlace::Language() const
{
    // A .NET source decides the dialect whatever the module is written in. After it comes the
    // module's language, and then the application's setting.
    if (netSource) return Dialect::Net;
    const KV_Macro* macro = site ? site->GetMacro() : nullptr;
    return macro ? macro->Language() : code.GetFeatures().applanguage_;
}

bool HandlerPlace::IsUserGroup() const
{
    const KV_Macro* macro = site ? site->GetMacro() : nullptr;
    return code.Settings().userextension_ != 0 || (macro && macro->GetParsing());
}

ComPtr<KV_Handler> NewHandler(const HandlerPlace& place, std::wstring_view text, DISPID event, bool forEvent)
{
    CodeUnit& code = place.code;
    const Dialect outerDialect = code.GetDialect();
    // The dialect belongs to the whole code unit, so it is put back on each way out, including a
    // failed parse or an exception.
    ScopeExit restoreDialect([&] { code.SetLanguage(outerDialect); });
    code.SetLanguage(place.Language());

    TextParseScope scope(code, text, true);
    const QuietTrial quiet(code);
    const PrototypeRequest request{.project = place.site ? place.site->Project() : *code.SelectedProject(),
                                   .site = place.site,
                                   .matchExisting = place.instance != nullptr,
                                   .anyWordAsName = forEvent,
                                   .userGroup = place.IsUserGroup(),
                                   .memberId = event};
    // Text that is not a valid prototype gives null here, and so a null handler.
    std::unique_ptr<KV_Prototype> prototype = ParseHandlerPrototype(scope.Parser(), request);
    return prototype ? MakeCom<KV_Handler>(code, place.instance, std::move(prototype)) : nullptr;
}

ComPtr<KV_Handler> CreateHandler(CodeUnit& code, WideText prototype)
{
    std::wstring_view text = prototype;
    // The text is read from the front: first a project prefix, then a module name, and what
    // remains is the prototype. Changing the order would leave the project in the module's name.
    const ProjectSelection selection(TakeProjectPrefix(code, text));
    if (!selection.Get()) return nullptr;
    const std::optional<OwnedWString> moduleName = code.Host().TakeMacroPathPart(text);
    const ComPtr<KV_Macrosite> site = moduleName ? selection.Get()->GetMacrosite(*moduleName) : nullptr;

    TraceScope trace(code, L"CreateHandler", site.Get(), text);
    // While a new instance is being created, NewMacroobject supplies it, and the two tests below
    // depend on whether there is one.
    const HandlerPlace place{code, site.Get(), code.NewMacroobject()};
    ComPtr<KV_Handler> handler;
    if (place.IsForeignToNewInstance())
        trace.Event(TraceVerb::None, L"Only a module specific handler for the current NewInstance is allowed.");
    else if (place.IsTooLate())
        trace.Event(TraceVerb::None, L"Module specific handler not allowed for a module that already exists.");
    else
        handler = NewHandler(place, text, 0, false);

    trace.ToResults();
    trace.NotePointer(L"Result=", handler.Get());
    return handler;
}

// During the creation of an instance a handler without a module is foreign too, because its null
// site differs from the instance's.
bool HandlerPlace::IsForeignToNewInstance() const { return instance && site != &instance->Macro().Site(); }

bool HandlerPlace::IsTooLate() const
{
    // An instance under creation is exempt, since its module necessarily exists already. Otherwise
    // a module counts as too late once it exists and is no longer being parsed.
    const KV_Macro* macro = site && !instance ? site->GetMacro() : nullptr;
    return macro && !macro->GetParsing();
}

} // namespace kvb
