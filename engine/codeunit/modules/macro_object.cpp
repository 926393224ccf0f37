// The life of a module instance: its initialisation, its variables and its end.
#include "engine/codeunit/modules/macro_object.h"

#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/ext.h"
#include "engine/interop/module_objects/macro_dispatch.h"

#include <new>
#include <ranges>

namespace kvb {

namespace {

/// Initialisers and terminators that run within each other do so on the machine stack.
constexpr int kMaxNestedInitializers = 100;

/// Makes an instance the current one for a scope. Instances end in teardown, so this allocates nothing.
class [[nodiscard]] CurrentInstance : Pinned {
public:
    explicit CurrentInstance(const KV_Macroobject& instance)
        : code_(instance.Macro().Code()), outer_(code_.ReplaceMacroobject(const_cast<KV_Macroobject*>(&instance)))
    {
    }
    ~CurrentInstance() { code_.ReplaceMacroobject(outer_); }

private:
    CodeUnit& code_;
    KV_Macroobject* outer_;
};

bool CallSynchronously(KV_Macroobject& instance, KV_UserBlock* procedure, const wchar_t* operation)
{
    if (!procedure) return true;
    KV_CodeImp& code = ImpOf(instance.Macro().Code());
    const TraceMemberScope trace(code, operation, &instance, procedure);
    const ScopedValue depth(code.InitializeOrTerminateDepth(), code.InitializeOrTerminateDepth() + 1);
    return code.CallUserBlockGuarded(&instance, *procedure);
}

/// An object may die while an error is on its way to a handler. That error must neither stop the Terminate sub nor
/// be lost in it.
void CallTerminateSub(KV_Macroobject& instance, KV_UserBlock& procedure)
{
    KV_CodeImp& code = ImpOf(instance.Macro().Code());
    const Flags<Pending> errors = Pending::RunError | Pending::EvalError;
    const Flags<Pending> interrupted = code.GetPending() & errors;
    const ErrorScope ownError(code);
    code.ClearPending(errors);
    if (code.InitializeOrTerminateDepth() <= kMaxNestedInitializers)
        CallSynchronously(instance, &procedure, L"Terminate");
    code.ClearPending(errors);
    code.SetPending(interrupted);
}

void TellHostOfDestruction(IDispatch& hostObject)
{
    const DISPID member = FindDispatchId(&hostObject, L"ModuleInstanceDestroyed");
    DISPPARAMS none{};
    if (member != DISPID_UNKNOWN)
        hostObject.Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
}

} // namespace

KV_Macroobject::KV_Macroobject(KV_Macro& macro) : macro_(macro), isDefault_(!macro.DefaultInstance())
{
    Trace(L"CreateInstance");
}

KV_Macroobject::~KV_Macroobject()
{
    Trace(L"DestroyInstance");
    HoldUntilDestroyed();
    FinalCleanup();
    FreeVars();
    UnlockOwned();
    if (!isDefault_) macro_.Site().Handlers().DetachInstance(*this);
}

CodeUnit& KV_Macroobject::Code() const { return macro_.Code(); }

bool KV_Macroobject::IsClassTemplate() const { return isDefault_ && macro_.IsClassModule(); }

WideText KV_Macroobject::GetName() const { return macro_.ObjectName(); }

TypeMask KV_Macroobject::GetTypeMask() const { return macro_.GetTypeMask(); }

void KV_Macroobject::Trace(const wchar_t* operation) const
{
    if (!IsClassTemplate()) TraceScope(Code(), operation, &macro_).NotePointer(L"Macroobject=", this);
}

bool KV_Macroobject::AcquireFirst()
{
    macro_.AddRef();
    TraceScope trace(Code(), L"InitializeInstance", &macro_);
    trace.NotePointer(L"Macroobject=", this);
    bool initialized;
    try {
        initialized = InitializeInstance();
    } catch (const std::bad_alloc&) {
        // As for any failure, there is no reference to give back.
        ReleaseExec();
        throw;
    }
    trace.ToResults();
    trace.NoteBool(L"Result=", initialized);
    if (!initialized) ReleaseExec();
    return initialized;
}

void KV_Macroobject::TerminateInstance()
{
    const ComPtr<KV_Macro> macro = Adopt(&macro_);
    execRefCount_ = 1;
    TraceScope trace(Code(), L"TerminateInstance", &macro_);
    trace.NotePointer(L"Macroobject=", this);
    ReleaseInstance();
    execRefCount_ = 0;
    if (!isDefault_) delete this;
}

bool KV_Macroobject::AddDispatchRef()
{
    if (!AcquireExec()) return false;
    macro_.AddInstanceRef();
    return true;
}

void KV_Macroobject::ReleaseDispatchRef()
{
    const ComPtr<KV_Macro> macro(&macro_);
    ReleaseExec();
    macro->ReleaseInstanceRef();
}

bool KV_Macroobject::InitializeInstance()
{
    if (disconnected_ || !macro_.GetMacroImp()) return false;
    if (initState_ != InitState::NotInitialized) return true;
    AllocVars();
    if (macro_.Kind() == MacroKind::AutoUnload) return InitializeStarted();
    if (!LockOwned()) return false;
    // The instances of class and object modules are initialised when they are first used.
    return (macro_.HasInstanceKind() && !Code().IsSyntaxCheck()) || CallInitialize(true) != InitResult::Failed;
}

bool KV_Macroobject::InitializeStarted()
{
    if (!isDefault_) return CallInitialize(true) != InitResult::Failed;
    KV_UserBlock* main = macro_.GetMacroImp()->initializeBlock;
    if (!main) return Failure(Error::MainNotDefined);
    KV_CodeImp& code = ImpOf(Code());
    const size_t depth = code.GetRunStack().Count();
    EnterUserBlock(code, *main, this, FrameMode::Main);
    code.MovePendingPushes();
    if (LockOwned() && CallInitialize(true) != InitResult::Failed) return true;
    code.GetRunStack().PopTo(depth);
    return false;
}

bool KV_Macroobject::LockOwned()
{
    if (std::exchange(ownedMacrosLocked_, true) || macro_.LockOwnedInstances(lockedInstances_)) return true;
    UnlockOwned();
    return false;
}

void KV_Macroobject::RelockOwned()
{
    if (!ownedMacrosLocked_) return;
    // The new locks come first, so that an instance that stays locked is not ended in between.
    const std::vector<KV_Macroobject*> previous = std::exchange(lockedInstances_, {});
    macro_.LockOwnedInstances(lockedInstances_);
    for (KV_Macroobject* locked : previous | std::views::reverse) locked->ReleaseDispatchRef();
}

void KV_Macroobject::UnlockOwned()
{
    while (!lockedInstances_.empty()) {
        KV_Macroobject* locked = lockedInstances_.back();
        lockedInstances_.pop_back();
        locked->ReleaseDispatchRef();
    }
    ownedMacrosLocked_ = false;
}

InitResult KV_Macroobject::CallInitialize(bool now)
{
    if (IsClassTemplate()) return InitResult::Pushed;
    if (initState_ != InitState::NotInitialized) return InitResult::Done;
    initState_ = InitState::Initialized;
    if (Code().IsSyntaxCheck()) return InitResult::Done;
    AllocVars();
    ConstructVars();
    // A started module's Main, and with it the initialisers, are pushed by those who start it.
    const KV_MacroImp& imp = *macro_.GetMacroImp();
    if (macro_.Kind() != MacroKind::AutoUnload && (imp.initBlock || imp.initializeBlock)) {
        const InitResult result = RunInitializers(imp.initBlock, imp.initializeBlock, now);
        if (result != InitResult::Done) return result;
    }
    ConnectExtensions(true);
    return InitResult::Done;
}

InitResult KV_Macroobject::RunInitializers(KV_UserBlock* init, KV_UserBlock* initialize, bool now)
{
    KV_CodeImp& code = ImpOf(Code());
    initState_ = InitState::Pushed;
    if (!now && code.InitializeOrTerminateDepth() == 0) {
        EnterUserBlock(code, initialize ? *initialize : *init, this, FrameMode::Initialize,
                       initialize ? init : nullptr);
        return InitResult::Pushed;
    }
    if (code.InitializeOrTerminateDepth() > kMaxNestedInitializers) {
        RaiseError(Error::Overflow);
        return InitResult::Failed;
    }
    initState_ = InitState::Running;
    const bool succeeded =
        CallSynchronously(*this, init, L"Initialize") && CallSynchronously(*this, initialize, L"Initialize");
    initState_ = succeeded ? InitState::Initialized : InitState::Failed;
    return succeeded ? InitResult::Done : InitResult::Failed;
}

void KV_Macroobject::FinishInitialize(bool succeeded)
{
    initState_ = succeeded ? InitState::Initialized : InitState::Failed;
    if (succeeded) ConnectExtensions(true);
}

void KV_Macroobject::Terminate()
{
    if (initState_ == InitState::NotInitialized) return;
    const bool initialized = initState_ == InitState::Initialized;
    ConnectExtensions(false);
    initState_ = InitState::Terminating;
    KV_UserBlock* sub = macro_.GetMacroImp()->terminateBlock;
    if (sub && initialized && varsAllocated_ && !Code().IsSyntaxCheck() && macro_.Kind() != MacroKind::AutoUnload &&
        !macro_.Project().disconnected)
        CallTerminateSub(*this, *sub);
    initState_ = InitState::NotInitialized;
    FinalCleanup();
}

void KV_Macroobject::ReleaseInstance()
{
    TraceScope trace(Code(), L"ReleaseInstance", &macro_);
    trace.NotePointer(L"Macroobject=", this);
    Terminate();
    // The objects in the variables may still use the files, and the modules that this one uses, as they die.
    FreeVars();
    streams_.CloseAll();
    UnlockOwned();
    search_.End();
    if (const ComPtr<IDispatch> hostObject = std::move(cloneDispatch_)) TellHostOfDestruction(*hostObject);
}

void KV_Macroobject::FinalCleanup()
{
    disconnected_ = true;
    // The objects that are disconnected may hold the last references.
    const bool referenced = execRefCount_ > 0;
    if (referenced) ++execRefCount_;
    if (initState_ != InitState::NotInitialized) ConnectExtensions(false);
    if (varsAllocated_) {
        for (KV_Var* variable : macro_.GetMacroImp()->variables)
            if (variable->IsWithEvents() && storage_)
                variable->ReleaseEvents(storage_.get() + variable->StorageOffset());
    }
    ReleaseDelegates();
    ReleaseModuleObject();
    if (referenced) ReleaseExec();
}

void KV_Macroobject::Reconnect()
{
    if (!disconnected_ || macro_.Project().disconnected || initState_ == InitState::Terminating) return;
    disconnected_ = false;
    if (initState_ == InitState::Initialized) ConnectExtensions(true);
}

void KV_Macroobject::EndMain()
{
    ReleaseModuleObject();
    FreeVars();
    ConnectExtensions(false);
    initState_ = InitState::NotInitialized;
}

void KV_Macroobject::ReleaseDelegates()
{
    // A delegate leaves the list as it is disconnected. Without memory for a copy, each goes where it stands.
    std::vector<ComPtr<KV_Macrodisp>> delegates;
    if (TryCopy(delegates, delegates_)) {
        for (const auto& delegate : delegates) delegate->ReleaseNetDelegates();
        for (auto delegate = delegates.rbegin(); delegate != delegates.rend(); ++delegate) (*delegate)->Disconnect();
        return;
    }
    for (size_t index = 0; index < delegates_.size(); ++index) ComPtr(delegates_[index])->ReleaseNetDelegates();
    for (size_t index = delegates_.size(); index-- > 0;)
        if (index < delegates_.size()) ComPtr(delegates_[index])->Disconnect();
}

void KV_Macroobject::ReleaseModuleObject()
{
    if (const ComPtr<KV_Macrodisp> object(macrodisp_); object) object->Disconnect();
}

void KV_Macroobject::AllocVars()
{
    const KV_MacroImp* imp = macro_.GetMacroImp();
    if (storage_ || !imp) return;
    storage_ = std::make_unique<std::byte[]>(imp->allocSize);
    varsAllocated_ = true;
    const CurrentInstance current(*this);
    InitVars(Code(), imp->variables, storage_.get());
}

void KV_Macroobject::ConstructVars()
{
    // In .NET that is the work of the initialisers.
    if (macro_.Language() == Dialect::Net || !varsAllocated_) return;
    const CurrentInstance current(*this);
    const Dialect outer = Code().GetDialect();
    Code().SetLanguage(macro_.Language());
    kvb::ConstructVars(Code(), macro_.GetMacroImp()->variables, storage_.get());
    Code().SetLanguage(outer);
}

void KV_Macroobject::ReviveVars()
{
    AllocVars();
    ConstructVars();
}

void KV_Macroobject::FreeVars()
{
    if (!std::exchange(varsAllocated_, false)) return;
    const CurrentInstance current(*this);
    // Code that runs meanwhile must not take the instance for one that has yet to start.
    const ScopedValue state(initState_, InitState::Terminating);
    DestroyVars(macro_.GetMacroImp()->variables, storage_.get());
    storage_.reset();
}

void KV_Macroobject::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Macroobject");
    section.AddressField(L"this", this);
    section.Field(L"macro.id").AppendObjectName(&macro_);
    section.Field(L"disconnected", disconnected_);
    section.Field(L"varsallocated", varsAllocated_);
    section.Field(L"initializecalled", initState_);
    section.Field(L"ownedmacroslocked", ownedMacrosLocked_);
    section.Field(L"execrefcount", execRefCount_);
    section.Field(L"clonedisp").AppendDispatchRef(cloneDispatch_.Get());
    section.AddressField(L"macrodisp", macrodisp_);
    {
        DumpWriter delegates(section, L"Delegates");
        for (const KV_Macrodisp* delegate : delegates_)
            delegates.Field(L"id").AppendObjectName(delegate->DelegateTarget());
    }
    {
        DumpWriter extensions(section, L"Exts");
        for (const KV_Ext* extension : exts_) extension->DumpGuarded(extensions);
    }
    if (!varsAllocated_) return;
    DumpWriter variables(section, L"Vars");
    const CurrentInstance current(*this);
    for (const KV_Var* variable : macro_.GetMacroImp()->variables) variable->DumpGuarded(variables);
}

} // namespace kvb
