// The prototypes and entry points that a project, or one site of it, knows.
#pragma once

#include "engine/codeunit/modules/name_cache.h"
#include "engine/declarations/procedures/prototype.h"

namespace kvb {

class KV_Macroobject;

class HandlerRegistry {
public:
    /// Prototypes add and remove themselves.
    void Add(KV_Prototype& prototype);
    void Remove(KV_Prototype& prototype);
    /// Clones are never found.
    KV_Prototype* Find(std::wstring_view name) const { return prototypes_.FindByName(name); }
    /// Offers the procedure to the prototype of its name.
    bool Bind(KV_UserBlock& procedure) const;

    void DetachModule(KV_Macro& macro) const;
    void DetachInstance(KV_Macroobject& instance) const;
    /// Unbinds the handlers that the host has made, or all of them.
    void UnbindOwners(bool userGroupToo);

    /// For "*" the names; otherwise a line for each prototype whose name begins with `prefix`.
    void WritePrototypes(TextBuffer& out, std::wstring_view prefix) const;

    const KV_Entrypoints* FindEntrypoints(const GUID& source) const;
    void AddEntrypoints(KV_Entrypoints entrypoints) { entrypoints_.push_back(std::move(entrypoints)); }
    void ClearEntrypoints() { entrypoints_.clear(); }

private:
    NamedObjectList<KV_Prototype> prototypes_;
    NamedObjectList<KV_Prototype> clones_;
    KV_Names names_;
    std::vector<KV_Entrypoints> entrypoints_;
};

} // namespace kvb
