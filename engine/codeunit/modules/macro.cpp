// The life of a module, and of the references between modules.
#include "engine/codeunit/modules/macro.h"

#include "base/boundary.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/wrappers.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/declarations/frames/user_block_help.h"
#include "engine/declarations/types/object_types.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/references.h"

#include <algorithm>
#include <unordered_set>

namespace kvb {

KV_Macro::KV_Macro(KV_Project& project, std::wstring_view name, std::wstring_view text, MacroKind kind, bool eventCode)
    : code_(project.Code()), project_(&project), site_(project.GetMacrosite(name)), name_(name), kind_(kind),
      language_(code_.GetFeatures().defaultlanguage_), interfaceGuid_(NewGuid()), eventsGuid_(NewGuid()), pool_(name),
      usable_(kind != MacroKind::AutoUnload), eventCode_(eventCode)
{
    settings.projectPrivate = kind == MacroKind::AutoUnload;
    parsing_ = std::make_unique<Parsing>(*this, text);
    project.AddMacro(*this);
    site_->Attach(this);
    const TraceScope trace(code_, L"Create", this);
}

KV_Macro::~KV_Macro()
{
    const ProjectSelection selection(project_.Get());
    const TraceScope trace(code_, L"Destroy", this);

    // Ending an instance may run code that names this module's, and its variables may be of the others' types. Without
    // memory for the copy they go as they are released.
    std::vector<ComPtr<KV_Macro>> owned;
    TryCopy(owned, ownedMacros_);
    if (defaultInstance_ && kind_ == MacroKind::AutoUnload) defaultInstance_->HoldUntilDestroyed();
    if (defaultInstance_) defaultInstance_->FreeVars();
    ReleaseOwned();
    ForgetUses();
    DestroyCode();

    project_->RemoveMacro(*this);
    NotifyEnd();
    // Telling the host and dropping the module's references cost memory; without it they are left undone.
    Boundary([&] {
        if (instanceKind_ == InstanceKind::Designed) code_.Host().HostParseMacroProperties(*this, {});
        if (settings.lastReferenceLine > 0) SetMacroReferences(*project_, site_.Get(), {});
    });
    project_->EndLoad(this);
    if (site_->GetMacro() == this) site_->Attach(nullptr);
}

void KV_Macro::DestroyCode()
{
    defaultInstance_.reset();
    if (objectType_) objectType_->DetachFromModule();
    if (!parsing_) code_.Thread().dde.CloseChannelsOf(this);
    site_->UnbindHandlers(*this);
    breakpoints_.clear();
    parsing_.reset();
    imp_ = nullptr;
    pool_.Clear();
    objectType_.Reset();
}

void KV_Macro::ForgetUses()
{
    for (KV_Macro* other : project_->Macros()) {
        other->usesMacros_.Remove(this);
        if (defaultInstance_) other->usesMacroobjects_.Remove(defaultInstance_.get());
        other->nameCache_.Clear();
    }
}

void KV_Macro::Release()
{
    --refCount_;
    DestroyIfUnused();
}

void KV_Macro::DestroyIfUnused()
{
    if (refCount_ == 0 && !loaded_ && !std::exchange(dying_, true)) delete this;
}

OwnedWString KV_Macro::GetQualifiedName() const { return project_->GetNamePrefix() + name_; }

void KV_Macro::Rename(std::wstring_view name)
{
    name_ = name;
    site_->Rename(name);
}

void KV_Macro::SetLanguage(Dialect dialect)
{
    if (dialect == language_) return;
    if (language_ != Dialect::Legacy) return RaiseErrorEx(Error::InvalidInstruction, L"Language already defined.");
    if (dialect == Dialect::Net) {
        if (code_.IsTokenBlocked(Token::KVB_NET)) return RaiseError(Error::FeatureDisabled);
        if (!code_.Host().IsNetAvailable()) return RaiseError(Error::NetNotAvailable);
        site_->Extensions().NetContext();
    }
    language_ = dialect;
    code_.SetLanguage(dialect);
    CurrentTrace(code_).Note(L"Language=", DialectName(dialect));
}

void KV_Macro::InitInstanceKind(std::wstring_view objectName, InstanceKind kind)
{
    objectName_ = objectName;
    instanceKind_ = kind;
    objectType_ = Adopt<KV_Type>(new KV_MacroObjectType(*this));
    defaultInstance_ = std::make_unique<KV_Macroobject>(*this);
    defaultInstance_->AdoptSiteExtensions();
}

void KV_Macro::AddInstanceRef()
{
    if (kind_ == MacroKind::AutoUnload) return;
    if (instanceRefCount_++ > 0) return;
    AddRef();
    // An instance may outlive the root that has owned what its code needs.
    if (kind_ == MacroKind::Used && !loaded_) AddUsesRefs(*this);
}

void KV_Macro::ReleaseInstanceRef()
{
    if (kind_ == MacroKind::AutoUnload || --instanceRefCount_ > 0) return;
    if (kind_ == MacroKind::Used && !loaded_) ReleaseOwnedModules();
    Release();
}

bool KV_Macro::MakeLoaded()
{
    if (loaded_) return true;
    defaultInstance_->Reconnect();
    if (!IsClassModule() && !defaultInstance_->AcquireExec()) return false;
    if (kind_ == MacroKind::Used) {
        // As a root of its own it keeps the modules that it uses, and not those that use it.
        kind_ = MacroKind::Loaded;
        ReleaseOwnedModules();
        AddUsesRefs(*this);
        defaultInstance_->RelockOwned();
    }
    if (kind_ == MacroKind::Loaded) project_->AddLoaded(*this);
    loaded_ = true;
    return true;
}

void KV_Macro::Unload()
{
    if (!loaded_) return;
    const ComPtr<KV_Macro> keep(this);
    loaded_ = false;
    const bool global = kind_ == MacroKind::Loaded;
    PassOwnershipOn();
    if (!IsClassModule()) defaultInstance_->ReleaseExec();
    if (global) project_->RemoveLoaded(*this);
}

/// Of two loaded modules that lead to each other, only one owns the other. When that one is unloaded, they swap roles.
void KV_Macro::PassOwnershipOn()
{
    std::vector<ComPtr<KV_Macro>> heirs;
    for (KV_Macro* owned : ownedMacros_) {
        if (!owned->loaded_) continue;
        const std::vector<const KV_Macro*> needed = owned->ReachableModules();
        if (std::ranges::find(needed, this) != needed.end()) heirs.emplace_back(owned);
    }
    if (heirs.empty()) return;

    kind_ = MacroKind::Used;
    for (const auto& heir : heirs) {
        heir->AddOwned(*this);
        heir->defaultInstance_->RelockOwned();
    }
    defaultInstance_->RelockOwned();
    if (instanceRefCount_ == 0) ReleaseOwnedModules();
}

StartResult KV_Macro::StartDefaultInstance(std::wstring_view argument)
{
    KV_CodeImp& code = ImpOf(code_);
    ComPtr<KV_Macro> creator = Adopt(this);
    startArgument_ = argument;
    const auto giveUp = [&](StartResult result) {
        const bool active = !code.Exec().IsIdle() && code.GetRunStack().IsEmpty();
        if (active) code.Notify(Notification::Pause);
        creator.Reset();
        if (active) code.EndRun();
        return result;
    };
    if (code.Exec().IsIdle()) {
        code.BeginRun(false);
        if (code.Exec().execactive == Activity::EndRequested) return giveUp(StartResult::Refused);
    }
    // From here on the frame of Main keeps the instance, and the instance keeps the module.
    if (!defaultInstance_->AcquireExec()) return giveUp(StartResult::Failed);
    defaultInstance_->ReleaseExec();
    NotifyBegin();
    if (imp_->initBlock && defaultInstance_->GetInitState() == InitState::Initialized) {
        EnterUserBlock(code, *imp_->initBlock, defaultInstance_.get());
        code.MovePendingPushes();
    }
    return StartResult::Started;
}

void KV_Macro::NotifyBegin()
{
    if (!project_->IsDefault()) return;
    for (int i = 0; i < ownedMacros_.Count(); ++i) ownedMacros_[i]->SetBegun(true);
    SetBegun(true);
}

void KV_Macro::SetBegun(bool begun)
{
    if (std::exchange(begun_, begun) == begun) return;
    if (!begun) return code_.Host().Notify(Notification::MacroEnd, this);
    const ComPtr<KV_Macro> keep(this);
    const ScopedValue notifying(beginNotifications_, beginNotifications_ + 1);
    code_.Host().Notify(Notification::MacroBegin, this);
}

void KV_Macro::AddUses(KV_Macro& used)
{
    if (&used == this) return;
    const auto record = [](KV_Macro& user, KV_Macro& other) {
        if (!user.parsing_ || user.usesMacros_.Contains(&other)) return;
        if (!other.HasInstanceKind()) return user.usesMacros_.Append(&other);
        if (!user.usesMacroobjects_.Contains(other.DefaultInstance()))
            user.usesMacroobjects_.Append(other.DefaultInstance());
    };
    record(*this, used);
    record(used, *this);
}

bool KV_Macro::AddOwned(KV_Macro& used)
{
    if (&used == this || used.kind_ == MacroKind::AutoUnload || ownedMacros_.Contains(&used)) return false;
    ownedMacros_.Append(&used);
    used.AddRef();
    if (kind_ == MacroKind::AutoUnload) ++used.ownedRefCount_;
    used.AddUsesRefs(*this);
    return true;
}

void KV_Macro::AddUsesRefs(KV_Macro& root)
{
    // Two loaded modules that owned each other would never go.
    const auto own = [&](KV_Macro& used) {
        if (root.kind_ == MacroKind::Used || !used.ownedMacros_.Contains(&root) || used.kind_ == MacroKind::Used)
            root.AddOwned(used);
    };
    for (KV_Macro* used : usesMacros_) own(*used);
    for (KV_Macroobject* used : usesMacroobjects_) own(used->Macro());
}

void KV_Macro::AddLoadedDependency(KV_Macro& used)
{
    if (project_->IsDefault() && used.kind_ == MacroKind::AutoUnload) usable_ = false;
    if (!project_->IsDefault() || &used == this || used.kind_ != MacroKind::Loaded || !used.loaded_) return;
    usable_ &= used.usable_;
    if (used.ownedMacros_.Contains(this) || loadedDependencies_.Contains(&used)) return;
    loadedDependencies_.Append(&used);
    used.IsClassModule() ? used.AddRef() : void(used.defaultInstance_->AcquireExec());
}

std::vector<const KV_Macro*> KV_Macro::ReachableModules() const
{
    std::vector<const KV_Macro*> reached{this};
    std::unordered_set<const KV_Macro*> seen{this};
    const auto reach = [&](const KV_Macro& used) {
        if (used.kind_ != MacroKind::AutoUnload && seen.insert(&used).second) reached.push_back(&used);
    };
    for (size_t i = 0; i < reached.size(); ++i) {
        for (const KV_Macro* used : reached[i]->usesMacros_) reach(*used);
        for (const KV_Macroobject* used : reached[i]->usesMacroobjects_) reach(used->Macro());
    }
    return reached;
}

bool KV_Macro::IsUsable() const { return std::ranges::all_of(ReachableModules(), &KV_Macro::usable_); }

bool KV_Macro::IsKeptByHost() const
{
    const auto keepsThis = [this](const KV_Macro* root) {
        const bool hostKeepsRoot = root->loaded_ || root->kind_ == MacroKind::LoadedInstance;
        return hostKeepsRoot && root->ownedMacros_.Contains(this);
    };
    // The dearer question comes last, because this is asked of every module of a long chain.
    return (kind_ != MacroKind::Used || std::ranges::any_of(project_->Macros(), keepsThis)) && IsUsable();
}

void KV_Macro::ReleaseOwnedModules()
{
    while (!ownedMacros_.IsEmpty()) {
        const ComPtr<KV_Macro> owned = Adopt(ownedMacros_.Pop());
        if (kind_ == MacroKind::AutoUnload && --owned->ownedRefCount_ == 0 && !owned->IsKeptByHost())
            project_->TerminateInstances(owned.Get());
    }
}

void KV_Macro::ReleaseOwned()
{
    ReleaseOwnedModules();
    while (!loadedDependencies_.IsEmpty()) {
        KV_Macro* used = loadedDependencies_.Pop();
        used->IsClassModule() ? used->Release() : used->defaultInstance_->ReleaseExec();
    }
}

bool KV_Macro::LockOwnedInstances(std::vector<KV_Macroobject*>& locked)
{
    if (kind_ == MacroKind::Used) return true;
    for (int i = 0; i < ownedMacros_.Count(); ++i) {
        KV_Macroobject* instance = ownedMacros_[i]->DefaultInstance();
        if (ownedMacros_[i]->IsClassModule()) continue;
        instance->Reconnect();
        if (!instance->AddDispatchRef()) return false;
        locked.push_back(instance);
    }
    return true;
}

void KV_Macro::ReleaseModuleVars()
{
    for (int i = 0; i < ownedMacros_.Count(); ++i)
        if (KV_Macroobject* instance = ownedMacros_[i]->DefaultInstance()) instance->FreeVars();
    if (defaultInstance_) defaultInstance_->FreeVars();
}

} // namespace kvb
