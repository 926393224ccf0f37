// A project's modules, sites and instances.
#include "engine/codeunit/modules/project.h"

#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/module_objects/module_object.h"

namespace kvb {

namespace {

/// Names may change, so these lists are searched without their index.
template <class T>
T* FindNamed(const NamedObjectList<T>& list, std::wstring_view name)
{
    for (T* item : list)
        if (EqualsNoCase(item->GetName(), name)) return item;
    return nullptr;
}

} // namespace

ProjectName ProjectNameFromPrefix(std::wstring_view text)
{
    if (text.starts_with(L'*')) return {text, false};
    const bool hidden = text.starts_with(L'<');
    text.remove_prefix(hidden ? 1 : 0);
    return {text.substr(0, text.find(L'>')), hidden};
}

KV_Project* ProjectCreate(CodeUnit& unit, std::wstring_view prefix)
{
    KV_CodeImp& code = ImpOf(unit);
    const ProjectName name = ProjectNameFromPrefix(prefix);
    if (name.name.empty() || code.FindProject(name.name)) return nullptr;
    ComPtr<KV_Project> project = Adopt(new KV_Project(code, name));
    code.Projects().push_back(project.Get());
    project->alive_ = true;
    return project.Detach();
}

ComPtr<KV_Project> KV_Project::CreateDefault(CodeUnit& code) { return Adopt(new KV_Project(code, {{}, false})); }

KV_Project::KV_Project(CodeUnit& code, ProjectName name)
    : code_(code), name_(name.name), hidden_(name.hidden),
      extensions_(std::make_unique<ExtensionScope>(code, *this, nullptr))
{
}

KV_Project::~KV_Project()
{
    if (!IsDefault()) std::erase(ImpOf(code_).Projects(), this);
}

void KV_Project::Release()
{
    if (--refCount_ > 0) return;
    // What the project still holds may take references to it as it goes.
    refCount_ = INT_MAX / 2;
    delete this;
}

OwnedWString KV_Project::GetNamePrefix() const { return IsDefault() ? OwnedWString() : name_ + L'>'; }

KV_Macro* KV_Project::FindMacro(std::wstring_view name) const { return FindNamed(macros_, name); }

KV_Macrosite* KV_Project::FindMacrosite(std::wstring_view name) const { return FindNamed(macrosites_, name); }

ComPtr<KV_Macrosite> KV_Project::GetMacrosite(std::wstring_view name)
{
    if (KV_Macrosite* site = FindMacrosite(name)) return ComPtr(site);
    ComPtr<KV_Macrosite> site = Adopt(new KV_Macrosite(*this, name));
    macrosites_.Append(site.Get());
    return site;
}

void KV_Project::RemoveMacrosite(KV_Macrosite& site) { macrosites_.Remove(&site); }

void KV_Project::RemoveMacro(KV_Macro& macro)
{
    macros_.Remove(&macro);
    ForgetNames();
    ImpOf(code_).ForgetPendingMacro(macro);
}

void KV_Project::AddLoaded(KV_Macro& macro)
{
    macro.HasInstanceKind() ? globalMacroobjects_.Append(macro.DefaultInstance()) : globalMacros_.Append(&macro);
    ForgetNames();
    if (macro.IsEventCode()) ImpOf(code_).AddEventModeModule(macro);
}

void KV_Project::RemoveLoaded(KV_Macro& macro)
{
    macro.HasInstanceKind() ? globalMacroobjects_.Remove(macro.DefaultInstance()) : globalMacros_.Remove(&macro);
    ForgetNames();
    if (macro.IsEventCode()) ImpOf(code_).RemoveEventModeModule(macro);
}

KV_Macroobject* KV_Project::CreateMacroobject(KV_Macro& macro, std::wstring_view text)
{
    if (!macro.HasInstanceKind() || !macro.GetMacroImp()) return nullptr;
    auto instance = std::make_unique<KV_Macroobject>(macro);
    const bool needsHost = instance->CopyExtensions() && macro.GetInstanceKind() == InstanceKind::Designed;
    if (needsHost && !ImpOf(code_).HostNewMacroInstance(*instance, text))
        return Failure<KV_Macroobject*>(Error::InstanceCreationFailed);
    return instance.release();
}

ComPtr<IDispatch> KV_Project::AddNewMacroobject(KV_Macroobject& instance)
{
    ComPtr<IDispatch> object = GetNewInstanceObject(instance);
    if (!object) return nullptr;
    instance.chained_ = true;
    instance.next_ = firstNew_;
    (firstNew_ ? firstNew_->previous_ : lastNew_) = &instance;
    firstNew_ = &instance;
    return object;
}

void KV_Project::RemoveNewMacroobject(KV_Macroobject& instance)
{
    if (std::exchange(instance.chained_, false)) {
        if (nextNew_ == &instance) nextNew_ = instance.next_;
        (instance.previous_ ? instance.previous_->next_ : firstNew_) = instance.next_;
        (instance.next_ ? instance.next_->previous_ : lastNew_) = instance.previous_;
        instance.previous_ = instance.next_ = nullptr;
    }
    instance.ReleaseDispatchRef();
}

KV_Macroobject* KV_Project::FindNewMacroobject(IDispatch* hostObject) const
{
    KV_Macroobject* instance = hostObject ? firstNew_ : nullptr;
    while (instance && instance->CloneDispatch() != hostObject) instance = instance->next_;
    return instance;
}

void KV_Project::CleanUpChain(const KV_Macro* macro)
{
    // A walk within a walk ends the outer one early, which then has to begin again.
    for (bool again = true; again;) {
        again = false;
        for (nextNew_ = firstNew_; nextNew_;) {
            KV_Macroobject& instance = *std::exchange(nextNew_, nextNew_->next_);
            if (instance.IsDisconnected() || (macro && &instance.Macro() != macro)) continue;
            instance.FinalCleanup();
            again = true;
        }
    }
}

void KV_Project::TerminateInstances(KV_Macro* only)
{
    // Teardown comes here, so nothing may throw: one module needs no list, and without memory for a list of all of
    // them each is ended where it stands.
    const auto endModules = [](const auto& forEach) {
        forEach([](KV_Macro& macro) {
            if (KV_Macroobject* instance = macro.DefaultInstance()) instance->FinalCleanup();
        });
        forEach([](KV_Macro& macro) { macro.Unload(); });
    };
    if (only) {
        const ComPtr<KV_Macro> module(macros_.Contains(only) ? only : nullptr);
        CleanUpChain(only);
        if (module) endModules([&](const auto& action) { action(*module); });
        return;
    }
    // The last one loaded goes first.
    std::vector<ComPtr<KV_Macro>> modules;
    const bool listed = TryCopy(modules, macros_ | std::views::reverse);
    CleanUpChain(nullptr);
    if (listed)
        return endModules([&](const auto& action) {
            for (const auto& macro : modules) action(*macro);
        });
    endModules([this](const auto& action) {
        for (int index = macros_.Count(); index-- > 0;)
            if (index < macros_.Count()) action(*ComPtr<KV_Macro>(macros_[index]));
    });
}

bool KV_Project::BindHandlerPrototype(KV_UserBlock& procedure)
{
    return procedure.Macro().Site().BindHandlerPrototype(procedure) ||
           (procedure.IsPublic() && handlers_.Bind(procedure));
}

void KV_Project::HandlerNamesText(TextBuffer& out, std::wstring_view moduleName, std::wstring_view prefix) const
{
    if (KV_Macrosite* site = moduleName.empty() ? nullptr : FindMacrosite(moduleName))
        site->Handlers().WritePrototypes(out, prefix);
    handlers_.WritePrototypes(out, prefix);
}

BreakState KV_Project::SetBreakpoint(std::wstring_view name, int line, BreakRequest request)
{
    BreakState state = line == 0 ? BreakState::Cleared : BreakState::Impossible;
    if (KV_Macro* macro = FindMacro(name)) {
        state = macro->SetBreakpoint(line, request);
        request = state == BreakState::Set ? BreakRequest::Set : BreakRequest::Clear;
        if (code_.Settings().usemacrositebreaks_) macro->Site().SetBreakpoint(line, request);
        return state;
    }
    return code_.Settings().usemacrositebreaks_ ? GetMacrosite(name)->SetBreakpoint(line, request) : state;
}

bool KV_Project::HasBreakpoint(std::wstring_view name, int line) const
{
    if (const KV_Macro* macro = FindMacro(name)) return macro->HasBreakpoint(line);
    const KV_Macrosite* site = code_.Settings().usemacrositebreaks_ ? FindMacrosite(name) : nullptr;
    return site && site->HasBreakpoint(line);
}

int KV_Project::GetBreakLine(std::wstring_view name, int index) const
{
    if (const KV_Macro* macro = FindMacro(name)) return macro->GetBreakLine(index);
    const KV_Macrosite* site = FindMacrosite(name);
    return site ? site->GetBreakLine(index) : 0;
}

void KV_Project::ClearBreakpoints()
{
    for (KV_Macro* macro : macros_) macro->SetBreakpoint(0, BreakRequest::Clear);
    for (const auto& site : std::vector<ComPtr<KV_Macrosite>>(macrosites_.begin(), macrosites_.end()))
        site->SetBreakpoint(0, BreakRequest::Clear);
}

void KV_Project::BreakpointsText(TextBuffer& out, std::wstring_view name) const
{
    const auto isWanted = [&](const KV_& item) { return name.empty() || EqualsNoCase(item.GetName(), name); };
    for (const KV_Macro* macro : macros_)
        if (isWanted(*macro)) macro->BreakpointsText(out);
    for (const KV_Macrosite* site : macrosites_)
        if (isWanted(*site) && !site->GetMacro()) site->BreakpointsText(out);
}

void KV_Project::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Project");
    section.Field(L"name", IsDefault() ? WideText(L"(default)") : GetName());
    section.Field(L"hidden", hidden_);
    section.Field(L"defaultproject", IsDefault());
    section.Field(L"disconnected", disconnected);
    section.Field(L"loadcount", loadCount);
    section.Field(L"startmacro.id").AppendObjectName(startMacro);
    section.AddressField(L"firstnewmacroobject", firstNew_);
    section.AddressField(L"lastnewmacroobject", lastNew_);
    section.AddressField(L"nextnewmacroobject", nextNew_);
    section.Field(L"refcount", refCount_);
    const auto dumpAll = [&](std::wstring_view title, std::span<KV_* const> items) {
        DumpWriter list(section, title);
        for (const KV_* item : items) item->DumpGuarded(list);
    };
    dumpAll(L"Macrosites", macrosites_.Items());
    dumpAll(L"Macros", macros_.Items());
    std::vector<KV_*> chain;
    for (KV_Macroobject* instance = firstNew_; instance; instance = instance->next_) chain.push_back(instance);
    dumpAll(L"NewMacroobjects", chain);
    DumpNames(section, L"GlobalMacros", globalMacros_.Items());
    DumpNames(section, L"GlobalMacroobjects", globalMacroobjects_.Items());
    extensions_->Dump(section);
}

ProjectSelection::ProjectSelection(KV_Project* project) : saved_(GetThreadInfo().m_pprojectselected)
{
    Select(project);
}

ProjectSelection::~ProjectSelection() { GetThreadInfo().m_pprojectselected = saved_; }

void ProjectSelection::Select(KV_Project* project)
{
    GetThreadInfo().m_pprojectselected = project;
    project_ = ComPtr(project);
}

} // namespace kvb
