// What hosts and references have made visible in one project, or at one module's site.
#pragma once

#include "base/com_ptr.h"
#include "engine/core/extension_types.h"
#include "engine/interop/extensions/name_match.h"
#include "engine/interop/extensions/scan_flags.h"
#include "engine/interop/extensions/type_list.h"

#include <memory>
#include <vector>

struct _NetContext;

namespace kvb {

class KV_DefConst;
class KV_DefLib;
class KV_Ext;
class KV_Macrosite;
class KV_Project;

/// The scope of a site keeps that site alive while it holds anything.
class ExtensionScope : Pinned {
public:
    /// `site` is null for the scope of the whole project.
    ExtensionScope(CodeUnit& code, KV_Project& project, KV_Macrosite* site);
    ~ExtensionScope();

    // Additions are traced, and empty the caches.

    void AddConst(ExtensionGroup group, KV_DefConst& constants);
    void AddLibrary(ExtensionGroup group, KV_DefLib& library);
    void AddDataType(ExtensionGroup group, KV_Type& type);
    void AddExtension(std::unique_ptr<KV_Ext> extension);
    /// False when the object is no .NET assembly.
    bool AddAssembly(ExtensionGroup group, bool system, IDispatch* assembly);

    /// Both groups, the application's first, in order of addition.
    std::vector<KV_Ext*> Extensions() const;
    /// The projects that are visible from here, in the order in which they are searched.
    std::vector<KV_Project*> VisibleProjects() const;
    /// The names that the .NET dialect sees here. Made on first use; null without a bridge.
    _NetContext* NetContext();

    // Lookups. A miss is null.

    /// An extension or one of its members, a type, a constant, or a public name of a visible project.
    NameMatch LookupName(WideText name);
    KV_DefLib* FindLibrary(std::wstring_view name) const;
    KV_DefLib* FindLibraryByGuid(const GUID& library) const;
    KV_Type* FindDataType(std::wstring_view name) const;
    /// The types that have type information; a project's include those of the language.
    const ExtensionTypeList& ExtensionTypes();

    // Caches.

    /// Taken around every compilation, and given back.
    void HoldTypeComps(bool hold);
    void ClearCaches();
    void FillCache();
    bool IsCacheFilled() const { return cacheFilled_; }

    // Removal.

    /// The objects that were created on first use will be created again.
    void DropExtensionObjects();
    /// Stops the events of the group's objects.
    void Disconnect(ExtensionGroup group);
    void Remove(ExtensionGroup group, bool withSystem = true);

    // Text.

    /// The names for colouring, each followed by a blank.
    void AppendNames(TextBuffer& out) const;
    /// The names for a completion list of the .NET dialect.
    void AppendNetNames(TextBuffer& out, int32_t flags, WideText prefix, WideText imports);
    /// Writes a section for each group.
    void Dump(DumpWriter& parent) const;

private:
    struct Group {
        std::vector<ComPtr<KV_DefConst>> constants;
        std::vector<ComPtr<KV_DefLib>> libraries;
        TypeList types;
        std::vector<std::unique_ptr<KV_Ext>> extensions;
        bool hasAssemblies = false;

        ~Group();
        bool IsEmpty() const;
    };

    Group& GroupAt(ExtensionGroup group) { return groups_[ToNumber(group)]; }
    Group& BeginAddition(ExtensionGroup group);
    MatchCache& CacheOfDialect();
    NameMatch Search(WideText name) const;
    void TakeOut(ExtensionGroup group, bool withSystem, Group& removed);
    void UpdateSiteHold();

    CodeUnit& code_;
    KV_Project& project_;
    KV_Macrosite* site_;
    bool holdsSite_ = false;
    Group groups_[std::size(kExtensionGroups)];
    /// What has been removed while compiled code may still refer to it.
    std::vector<std::unique_ptr<Group>> retired_;
    ComPtr<_NetContext> netContext_;

    int typeCompHolds_ = 0;
    bool cacheFilled_ = false;
    MatchCache classicMatches_;
    MatchCache netMatches_;
    ExtensionTypeList extensionTypes_;
};

/// That of the site when there is one, else that of the project.
ExtensionScope& ScopeOf(KV_Project& project, KV_Macrosite* site);

} // namespace kvb
