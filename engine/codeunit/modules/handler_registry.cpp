// The prototypes that a project or a site knows.
#include "engine/codeunit/modules/handler_registry.h"

#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/host_objects/handler.h"

namespace kvb {

void HandlerRegistry::Add(KV_Prototype& prototype)
{
    if (prototype.IsClone()) return clones_.Append(&prototype);
    prototypes_.Append(&prototype);
    names_.Add(prototype.GetName());
    ImpOf(prototype.GetProject().Code()).RequestPrototypeChange();
}

void HandlerRegistry::Remove(KV_Prototype& prototype)
{
    // A prototype that is being destroyed can no longer tell whether it is a clone.
    if (!prototypes_.Contains(&prototype)) return clones_.Remove(&prototype);
    prototypes_.Remove(&prototype);
    names_.Remove(prototype.GetName());
    ImpOf(prototype.GetProject().Code()).RequestPrototypeChange();
}

bool HandlerRegistry::Bind(KV_UserBlock& procedure) const
{
    const OwnedWString name = procedure.GetFullName(false);
    KV_Prototype* prototype = Find(name.empty() ? procedure.GetName() : WideText(name));
    return prototype && (!name.empty() || prototype->GetHandlesOptional()) && prototype->MatchBlock(procedure);
}

void HandlerRegistry::DetachModule(KV_Macro& macro) const
{
    for (const auto* list : {&prototypes_, &clones_})
        for (KV_Prototype* prototype : *list) prototype->Owner()->DetachModule(&macro, nullptr);
}

void HandlerRegistry::DetachInstance(KV_Macroobject& instance) const
{
    for (KV_Prototype* clone : clones_) clone->Owner()->DetachModule(nullptr, &instance);
}

void HandlerRegistry::UnbindOwners(bool userGroupToo)
{
    // Each prototype leaves its list, and the last one may take the site with it.
    ComPtr<KV_Macrosite> site;
    std::vector<ComPtr<KV_Handler>> owners;
    for (const auto* list : {&prototypes_, &clones_}) {
        for (const KV_Prototype* prototype : *list) {
            site = ComPtr(prototype->GetSite());
            if (userGroupToo || !prototype->GetEntrypoint().userGroup) owners.emplace_back(prototype->Owner());
        }
    }
    for (const auto& owner : owners) owner->Unbind();
}

void HandlerRegistry::WritePrototypes(TextBuffer& out, std::wstring_view prefix) const
{
    if (prefix == L"*") return names_.Write(out);
    for (const KV_Prototype* prototype : prototypes_)
        if (StartsWithNoCase(prototype->GetName(), prefix)) out.Append(prototype->GetPrototypeText()).Append(L"\r\n");
}

const KV_Entrypoints* HandlerRegistry::FindEntrypoints(const GUID& source) const
{
    for (const KV_Entrypoints& entrypoints : entrypoints_)
        if (entrypoints.source == source) return &entrypoints;
    return nullptr;
}

} // namespace kvb
