// Loading a named project as a whole, and ending that load.
#include "base/boundary.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/module_compiler.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/errors.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/extensions/references.h"

#include <algorithm>

namespace kvb {

namespace {

using ModuleList = std::vector<ComPtr<KV_Macro>>;

/// Every line of a project's text that is no comment names a module.
std::vector<std::wstring_view> ModuleNamesIn(std::wstring_view text)
{
    std::vector<std::wstring_view> names;
    while (!text.empty()) {
        const std::wstring_view line = text.substr(0, text.find_first_of(L"\r\n"));
        text.remove_prefix(std::min(line.size() + 1, text.size()));
        const size_t first = line.find_first_not_of(L" \t");
        if (first != line.npos && line[first] != L'\'')
            names.push_back(line.substr(first, line.find_last_not_of(L" \t") + 1 - first));
    }
    return names;
}

/// With `start`, the first of the names is compiled last, and ends the list.
bool CompileProjectModules(KV_Project& project, std::wstring_view text, bool start, ModuleList& modules)
{
    std::vector<std::wstring_view> names = ModuleNamesIn(text);
    if (start && names.empty()) return false;
    if (start) std::ranges::rotate(names, names.begin() + 1);

    ModuleCompiler compiler(ImpOf(project.Code()));
    if (!SetMacroReferences(project, nullptr, text)) return false;
    for (const std::wstring_view& name : names) {
        const bool isStart = start && &name == &names.back();
        if (!isStart && project.FindMacro(name)) continue;
        ComPtr<KV_Macro> macro = compiler.LoadMacro(name, false, isStart ? MacroKind::AutoUnload : MacroKind::Loaded);
        if (!macro) {
            if (compiler.Result() == LoadResult::NotFound) RaiseErrorEx(Error::MacroDoesNotExist, OwnedWString(name));
            return false;
        }
        modules.push_back(macro);
        compiler.ParseDeclarations1(*macro);
        compiler.LoadUses(*macro, *macro);
    }
    for (const auto& macro : modules) compiler.ParseDeclarations2(*macro);
    for (const auto& macro : modules) compiler.ParsePhase2(*macro);
    return compiler.IsOkay();
}

} // namespace

bool KV_Project::Load(bool start)
{
    if (loadCount++ > 0) return !start;
    const ProjectSelection selection(this);
    loadFlag = true;
    code_.Host().Notify(Notification::MacroBegin, nullptr, this);
    if (LoadReferencedProjects() && LoadOwnModules(start)) return true;
    EndLoad(nullptr);
    return false;
}

bool KV_Project::LoadReferencedProjects()
{
    for (KV_Project* visible : extensions_->VisibleProjects()) {
        const auto isVisible = [&](const auto& loaded) { return loaded.Get() == visible; };
        if (std::ranges::any_of(loadedProjects_, isVisible)) continue;
        ComPtr<KV_Project> other(visible);
        if (!other->Load(false)) return false;
        loadedProjects_.push_back(std::move(other));
    }
    return true;
}

bool KV_Project::LoadOwnModules(bool start)
{
    const std::optional<OwnedWString> text = ImpOf(code_).ReadProjectText();
    if (!text) return !start;
    ModuleList modules;
    if (!CompileProjectModules(*this, *text, start, modules)) return false;
    for (const auto& macro : modules) {
        if (macro->Kind() == MacroKind::Loaded && !macro->MakeLoaded()) return false;
        if (macro->IsLoaded()) macro->SetBegun(true);
        macro->Site().ApplyBreakpoints();
    }
    if (start) startMacro = modules.back().Detach();
    return true;
}

void KV_Project::EndLoad(KV_Macro* ended)
{
    if (ended != startMacro) return;
    const ProjectSelection selection(this);
    startMacro = nullptr;
    loadCount = 0;
    UnloadModules();
    EndReferencedLoads();
    if (std::exchange(loadFlag, false)) code_.Host().Notify(Notification::MacroEnd, nullptr, this);
    // A module's teardown comes here: without memory to drop the references, they stay with the project.
    Boundary([this] { SetMacroReferences(*this, nullptr, {}); });
    if (std::exchange(alive_, false)) Release();
}

void KV_Project::UnloadModules()
{
    // The modules name each other freely, so none is destroyed before all have ended.
    ModuleList modules(macros_.begin(), macros_.end());
    std::ranges::reverse(modules);
    for (const auto& macro : modules) {
        macro->NotifyEnd();
        macro->Unload();
    }
    if (!IsDefault()) CleanUpChain(nullptr);
}

void KV_Project::EndReferencedLoads()
{
    for (const auto& other : std::exchange(loadedProjects_, {}))
        if (other->loadCount > 0 && --other->loadCount == 0) other->EndLoad(nullptr);
}

} // namespace kvb
