// Removing extensions, and disconnecting and destroying projects.
#include "engine/codeunit/code.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/unit/trace.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/installer.h"

namespace kvb {

namespace {

/// The reference mode while the host's ParseMacroProperties runs.
constexpr int32_t kParsingProperties = -1;
// As the whole text of a removal, asks for instances to be let go while the extensions stay
// listed.
constexpr std::wstring_view kReleaseInstances = L"{}";

const wchar_t* RemovalName(ExtensionGroup group)
{
    return group == ExtensionGroup::User ? L"RemoveReferences" : L"RemoveExtensions";
}

/// Held, because a site goes with the last thing that it holds.
std::vector<ComPtr<KV_Macrosite>> SitesOf(const KV_Project& project)
{
    std::vector<ComPtr<KV_Macrosite>> sites;
    for (KV_Macrosite* site : project.Macrosites()) sites.emplace_back(site);
    return sites;
}

// A site without a macro has no module variables to release but still drops its extension objects.
void ReleaseInstancesAt(const KV_Macrosite& site)
{
    if (KV_Macro* macro = site.GetMacro()) macro->ReleaseModuleVars();
    site.Extensions().DropExtensionObjects();
}

// Always false, so that a caller can trace the reason and return in one statement.
bool RefuseRemoval(CodeUnit& code, std::wstring_view reason)
{
    CurrentTrace(code).Event(TraceVerb::None, reason);
    return false;
}

// The caches are cleared even if the request is then refused. Empty text removes extensions only
// from a project without macros, while "{}" releases instances whether or not there are any. Both
// need an idle engine.
bool RemoveFromProject(CodeUnit& code, KV_Project& project, std::wstring_view text)
{
    project.ClearCaches();
    if (!code.Exec().IsIdle()) return false;
    if (text.empty() && project.Macros().IsEmpty()) {
        RemoveProjectExtensions(project, ExtensionGroup::Application, false);
        return true;
    }
    if (text != kReleaseInstances) return false;
    for (const auto& site : SitesOf(project)) ReleaseInstancesAt(*site);
    project.Extensions().DropExtensionObjects();
    return true;
}

// Empty text removes the group, but only once the module's macro is gone, since its code may
// depend on the extensions. "{}" works with the macro still there, provided that nothing is
// running.
bool RemoveFromSite(CodeUnit& code, KV_Macrosite& site, std::wstring_view text, ExtensionGroup group)
{
    if (text.empty()) {
        if (site.GetMacro())
            return RefuseRemoval(code, L"Module specific extensions can't be removed for a module that still exists.");
        RemoveSiteExtensions(site, group);
        return true;
    }
    if (text != kReleaseInstances) return RefuseRemoval(code, L"Unknown prefix.");
    if (!code.Exec().IsIdle()) return RefuseRemoval(code, L"Can't release instances while running.");
    ReleaseInstancesAt(site);
    return true;
}

} // namespace

// Peels the text from the front: first the project, then the module, and what is left says what to
// do. The project stays selected until the function returns.
bool RemoveExtensions(CodeUnit& code, WideText fullText)
{
    const CrashGuard guard(code, L"CodeUnit::removedisp");
    std::wstring_view text = fullText;
    const ProjectSelection selection(TakeProjectPrefix(code, text));
    KV_Project* project = selection.Get();
    if (!project) return false;

    std::optional<OwnedWString> moduleName = code.Host().TakeMacroPathPart(text);
    // Handled before the refusals below, so a disconnect goes through even during NewInstance or
    // ParseProperties. It covers the whole project, even if a module was named.
    if (EqualsNoCase(text, L"{Disconnect}")) {
        DisconnectProject(*project, ExtensionGroup::Application, ExtensionGroup::User);
        if (code.GetFeatures().dotNetAutoCleanup_) code.Owner().CleanupBridge();
        return true;
    }
    // Text that doesn't start with a brace is itself a module's name. The exchange empties it, so
    // "Module1" becomes a request to remove everything in the group at that module, while "{}"
    // stays text and addresses the project.
    if (!moduleName && !text.empty() && !text.starts_with(L'{'))
        moduleName = code.Host().MapMacroName(std::exchange(text, {}));

    // Any nonzero mode selects the user group, including the -1 that is refused further down.
    const int32_t referenceMode = code.Settings().userextension_;
    const ExtensionGroup group = referenceMode ? ExtensionGroup::User : ExtensionGroup::Application;
    const ComPtr<KV_Macrosite> site(moduleName ? project->FindMacrosite(*moduleName) : nullptr);
    TraceScope trace(code, RemovalName(group), site.Get(), text);

    // Stays true when a module was named but has no site, as there is nothing to remove then.
    bool removed = true;
    if (code.NewMacroobject())
        removed = RefuseRemoval(code, L"Extensions can't be removed during NewInstance.");
    else if (referenceMode == kParsingProperties)
        removed = RefuseRemoval(code, L"Extensions can't be removed during ParseProperties.");
    else if (!moduleName)
        removed = RemoveFromProject(code, *project, text);
    else if (site)
        removed = RemoveFromSite(code, *site, text, group);

    trace.ToResults();
    trace.NoteBool(L"Result=", removed);
    return removed;
}

// The site is held because removing its last extension could otherwise destroy it before the
// function ends. Entry points go first, while the extensions that they lead to still exist.
void RemoveSiteExtensions(KV_Macrosite& site, ExtensionGroup group)
{
    const ComPtr<KV_Macrosite> held(&site);
    const TraceScope trace(site.Code(), RemovalName(group), &site);
    site.Handlers().ClearEntrypoints();
    // Only the application group unbinds the owners, disconnects and clears the breakpoints.
    // Removing references leaves all of these alone.
    if (group == ExtensionGroup::Application) {
        site.Handlers().UnbindOwners(false);
        site.Extensions().Disconnect(group);
        site.SetBreakpoint(0, BreakRequest::Clear);
    }
    site.Extensions().Remove(group);
    KV_Macroobject* instance = site.GetMacro() ? site.GetMacro()->DefaultInstance() : nullptr;
    // Comes after the removal, so that the default instance takes over only the extensions that
    // remain.
    if (instance) instance->AdoptSiteExtensions();
}

// Clears the project's own extensions before those of its sites. The `all` flag reaches only the
// project's own, as the removal at a site takes no such flag.
void RemoveProjectExtensions(KV_Project& project, ExtensionGroup group, bool all)
{
    const ComPtr<KV_Project> held(&project);
    const TraceScope trace(project.Code(), RemovalName(group));
    project.ClearCaches();
    project.Extensions().Remove(group, all);
    for (const auto& site : SitesOf(project)) RemoveSiteExtensions(*site, group);
}

// From Application to User means both groups, while the same group given twice means that one
// alone. Both are disconnected before anything is removed, and the user group goes first in each
// phase.
void DisconnectProject(KV_Project& project, ExtensionGroup first, ExtensionGroup last)
{
    const ComPtr<KV_Project> held(&project);
    const bool withUser = last == ExtensionGroup::User;
    const bool withApplication = first == ExtensionGroup::Application;
    const TraceScope trace(project.Code(), withUser ? L"Disconnect" : nullptr);
    project.disconnected = true;
    project.Handlers().ClearEntrypoints();
    if (withUser) project.Extensions().Disconnect(ExtensionGroup::User);
    if (withApplication) project.Extensions().Disconnect(ExtensionGroup::Application);

    if (withUser) {
        // Instances end before the user extensions are removed, as their code may still hold
        // objects of these.
        project.TerminateInstances(nullptr);
        for (const auto& site : SitesOf(project)) site->Handlers().UnbindOwners(true);
        RemoveProjectExtensions(project, ExtensionGroup::User, true);
    }
    if (withApplication) {
        project.Handlers().UnbindOwners(withUser);
        // System extensions and types go only if the user group goes too. Disconnecting the
        // application group alone keeps them.
        RemoveProjectExtensions(project, ExtensionGroup::Application, withUser);
    }
}

bool ProjectDestroyWorker(CodeUnit& code, WideText name)
{
    // A running engine is treated like an unknown project: nothing is touched and the answer is
    // false.
    KV_Project* project = code.Exec().IsIdle() ? code.FindProject(ProjectNameFromPrefix(name).name) : nullptr;
    if (!project) return false;

    const ProjectSelection selection(project);
    // Both groups are let go before EndLoad ends the load of the project's start macro.
    DisconnectProject(*project, ExtensionGroup::Application, ExtensionGroup::User);
    project->EndLoad(project->startMacro);
    return true;
}

} // namespace kvb
