// How a project finds the names of its modules, and of the projects that it refers to.
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/registry.h"
#include "engine/declarations/module/block.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/extension_scope.h"

#include <algorithm>

namespace kvb {

std::vector<KV_Macro*> KV_Project::GlobalModules() const
{
    // The modules of a named project know each other before they are loaded.
    if (!IsDefault()) return {macros_.begin(), macros_.end()};
    std::vector<KV_Macro*> modules(globalMacros_.begin(), globalMacros_.end());
    for (const KV_Macroobject* instance : globalMacroobjects_) modules.push_back(&instance->Macro());
    return modules;
}

KV_Type* KV_Project::FindModuleType(std::wstring_view name, bool withPrivateModules) const
{
    std::vector<KV_Macro*> modules = GlobalModules();
    if (!withPrivateModules)
        std::erase_if(modules, [](const KV_Macro* macro) { return macro->settings.projectPrivate; });
    for (const KV_Macro* macro : modules)
        if (macro->HasInstanceKind() && EqualsNoCase(macro->ObjectName(), name)) return macro->ObjectType();
    for (const KV_Macro* macro : modules)
        if (KV_Type* type = macro->FindPublicType(name)) return type;
    return nullptr;
}

KV_Type* KV_Project::FindInProject(std::wstring_view name) const { return FindModuleType(name, false); }

KV_* KV_Project::FindGlobalMember(std::wstring_view name) const
{
    const std::vector<KV_Macro*> modules = GlobalModules();
    for (const KV_Macro* macro : modules)
        if (macro->IsObjectModule() && EqualsNoCase(macro->ObjectName(), name)) return macro->DefaultInstance();
    for (const KV_Macro* macro : modules)
        if (KV_* member = macro->HasInstanceKind() ? nullptr : macro->FindPublicMember(name)) return member;
    if (code_.IsNetDialect()) return nullptr;
    for (const KV_Macro* macro : modules)
        if (KV_* member = macro->FindPublicEnumMember(name)) return member;
    return nullptr;
}

KV_* KV_Project::FindGlobalCached(std::wstring_view name)
{
    return globalNames_.Find(name, [&] { return FindGlobalMember(name); });
}

KV_* KV_Project::FindExported(std::wstring_view name)
{
    KV_* member = FindGlobalCached(name);
    return member && !member->GetMacro()->settings.projectPrivate ? member : nullptr;
}

KV_* KV_Project::ResolveName(std::wstring_view name, Token token)
{
    for (KV_Project* visible : extensions_->VisibleProjects()) {
        if (KV_* member = visible->FindExported(name)) return member;
    }
    if (KV_* member = FindGlobalCached(name)) return member;
    return GetKeywordRegistry().FindBuiltin(code_.Parser().Language(), token);
}

KV_Type* KV_Project::ResolveGlobal(std::wstring_view name)
{
    Parsing* parsing = code_.Parser().GetParsing();
    KV_Type* type = parsing ? parsing->FindTypeName(name) : nullptr;
    for (const KV_Project* visible : extensions_->VisibleProjects())
        if (!type) type = visible->FindInProject(name);
    if (!type) type = FindModuleType(name, true);
    if (!type && !IsDefault()) type = code_.DefaultProject().FindInProject(name);
    if (type && type->GetMacro() && parsing) parsing->Macro().AddLoadedDependency(*type->GetMacro());
    return type ? type : extensions_->FindDataType(name);
}

bool KV_Project::IsReachable(const KV_Project& other) const
{
    std::vector<const KV_Project*> reached{this};
    for (size_t i = 0; i < reached.size(); ++i) {
        if (reached[i] == &other) return true;
        for (const KV_Project* visible : reached[i]->extensions_->VisibleProjects())
            if (std::ranges::find(reached, visible) == reached.end()) reached.push_back(visible);
    }
    return false;
}

void KV_Project::ForgetNames()
{
    globalNames_.Clear();
    // Other projects may have remembered this one's names among those of their extensions.
    if (IsDefault()) return;
    code_.DefaultProject().Extensions().ClearCaches();
    for (KV_Project* other : ImpOf(code_).Projects()) other->Extensions().ClearCaches();
}

void KV_Project::ClearCaches()
{
    globalNames_.Clear();
    handlers_.ClearEntrypoints();
    extensions_->ClearCaches();
}

} // namespace kvb
