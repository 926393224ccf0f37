/*
 * Keeps what is visible in a project or at a module's site in two groups and finds names there.
 * Additions pass through one function that empties the caches and makes a site's scope hold its
 * site. Lookups ask the application's group before the user's and, in the lists searched
 * backwards, the newest entry first. Removal takes a group's content out, releases its objects and
 * parks the rest as long as compiled code may refer to it. The hold on the site ends once the
 * groups and the parked content are gone.
 */
#include "engine/interop/extensions/extension_scope.h"

#include "engine/codeunit/modules/macro_site.h"
#include "engine/codeunit/modules/project.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/dump_writer.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/unit/trace.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_ext.h"
#include "engine/interop/extensions/def_lib.h"
#include "engine/interop/net/net_calls.h"

#include <ranges>

namespace kvb {

namespace {

constexpr auto kNewestFirst = std::views::reverse;

// Extensions that are no KV_DefExt, such as visible projects, leave no trace entry.
void TraceExtension(CodeUnit& code, TraceVerb verb, KV_Ext& extension)
{
    if (const KV_DefExt* object = extension.AsDefExt())
        CurrentTrace(code).ExtensionEvent(verb, object->GetName(), object->IsObject(), object->GetTypeInfo());
}

/// Moves an item that is in the list already to its end.
template <class T>
void MakeNewest(std::vector<ComPtr<T>>& list, T& item)
{
    // Takes a reference before erasing, because the list's entry may be the last one that keeps
    // the item alive.
    ComPtr<T> held(&item);
    std::erase(list, held);
    list.push_back(std::move(held));
}

} // namespace

// Destroys the extensions newest first; a vector's own destructor promises no such order.
ExtensionScope::Group::~Group()
{
    while (!extensions.empty()) extensions.pop_back();
}

bool ExtensionScope::Group::IsEmpty() const
{
    return constants.empty() && libraries.empty() && types.IsEmpty() && extensions.empty() && !hasAssemblies;
}

// Takes no reference to the site yet. An empty scope must not keep its site alive, so that waits
// for the first addition.
ExtensionScope::ExtensionScope(CodeUnit& code, KV_Project& project, KV_Macrosite* site)
    : code_(code), project_(project), site_(site)
{
}

ExtensionScope::~ExtensionScope() { NetContextDetach(netContext_.Get()); }

ExtensionScope& ScopeOf(KV_Project& project, KV_Macrosite* site)
{
    return site ? site->Extensions() : project.Extensions();
}

ExtensionScope::Group& ExtensionScope::BeginAddition(ExtensionGroup group)
{
    ClearCaches();
    // The exchange makes this happen once, however many additions follow. UpdateSiteHold gives the
    // reference back.
    if (site_ && !std::exchange(holdsSite_, true)) site_->AddRef();
    return GroupAt(group);
}

void ExtensionScope::AddConst(ExtensionGroup group, KV_DefConst& constants)
{
    // Adding the same constants again moves them to the end, where the backward search meets them
    // first.
    MakeNewest(BeginAddition(group).constants, constants);
}

void ExtensionScope::AddLibrary(ExtensionGroup group, KV_DefLib& library)
{
    MakeNewest(BeginAddition(group).libraries, library);
    CurrentTrace(code_).LibraryEvent(TraceVerb::Add, library.GetName(), library.GetTypeLib());
}

void ExtensionScope::AddDataType(ExtensionGroup group, KV_Type& type)
{
    // The very same type again is ignored and leaves the caches filled. A different type of that
    // name is still added.
    if (GroupAt(group).types.Find(type.GetName()) == &type) return;
    BeginAddition(group).types.Add(type);
    CurrentTrace(code_).DataTypeEvent(TraceVerb::Add, type);
}

void ExtensionScope::AddExtension(std::unique_ptr<KV_Ext> extension)
{
    // Taken before the pointer is moved. The object itself stays where it is, so the reference
    // remains good for the trace.
    KV_Ext& added = *extension;
    BeginAddition(GroupOf(added.GetScanMode())).extensions.push_back(std::move(extension));
    TraceExtension(code_, TraceVerb::Add, added);
}

bool ExtensionScope::AddAssembly(ExtensionGroup group, bool system, IDispatch* assembly)
{
    const AssemblyAddition addition =
        NetContextAddAssembly(NetContext(), system, group == ExtensionGroup::User, assembly);
    // An outcome that is neither Added nor Failed counts as success too, but leaves the group and
    // the caches as they were.
    if (addition == AssemblyAddition::Added) BeginAddition(group).hasAssemblies = true;
    return addition != AssemblyAddition::Failed;
}

std::vector<KV_Ext*> ExtensionScope::Extensions() const
{
    std::vector<KV_Ext*> all;
    for (const Group& group : groups_)
        for (const auto& extension : group.extensions) all.push_back(extension.get());
    return all;
}

// Newest first within a group, unlike Extensions, which keeps the order of addition.
std::vector<KV_Project*> ExtensionScope::VisibleProjects() const
{
    std::vector<KV_Project*> projects;
    for (const Group& group : groups_)
        for (const auto& extension : group.extensions | kNewestFirst)
            if (KV_Project* project = extension->GetProject()) projects.push_back(project);
    return projects;
}

_NetContext* ExtensionScope::NetContext()
{
    // Starting the bridge references the core library, which comes back here for the default project.
    code_.Host().EnsureNetReference();
    // Tested after the call above, which may have come back here and made the context already. A
    // site's context is created on top of its project's.
    if (!netContext_) netContext_ = CreateNetContext(site_ ? project_.Extensions().NetContext() : nullptr);
    return netContext_.Get();
}

MatchCache& ExtensionScope::CacheOfDialect() { return code_.IsNetDialect() ? netMatches_ : classicMatches_; }

NameMatch ExtensionScope::LookupName(WideText name)
{
    // Without the hold nothing has been added to this site, so the search is spared.
    if (site_ && !holdsSite_) return {};
    const auto search = [&] { return Search(name); };
    if (const NameMatch match = code_.GetFeatures().extensioncache_ ? CacheOfDialect().Lookup(name, search) : search())
        return match;

    // These come and go with the modules of their project, whose own cache keeps up with that.
    for (KV_Project* project : VisibleProjects())
        if (KV_* declaration = project->FindExported(name)) return {declaration};
    return {};
}

NameMatch ExtensionScope::Search(WideText name) const
{
    // The groups are searched one after the other, not merged. A constant in the application's
    // group therefore hides a user's extension of the same name in the classic dialect, whereas
    // the .NET dialect passes over the constants and finds the extension.
    for (const Group& group : groups_) {
        // By position, because asking a host's object for a name may make it add an extension.
        for (size_t position = group.extensions.size(); position-- > 0 && position < group.extensions.size();) {
            // The loop compares the position with the size again because the call below may change
            // the list. If three entries shrink to one while position 2 is asked, the next
            // position, 1, is out of range and the loop ends.
            KV_DefExt* extension = group.extensions[position]->AsDefExt();
            if (const NameMatch match = extension ? extension->LookupName(name) : NameMatch{}) return match;
        }
        if (KV_Type* type = group.types.Find(name)) return {type};
        if (code_.IsNetDialect()) continue;
        for (const auto& constants : group.constants | kNewestFirst)
            if (KV_DefVariant* constant = constants->FindConstant(name)) return {constant};
    }
    return {};
}

KV_DefLib* ExtensionScope::FindLibrary(std::wstring_view name) const
{
    for (const Group& group : groups_)
        for (const auto& library : group.libraries | kNewestFirst)
            if (EqualsNoCase(library->GetName(), name)) return library.Get();
    return nullptr;
}

KV_DefLib* ExtensionScope::FindLibraryByGuid(const GUID& guid) const
{
    // A library without a name does not count as found, so a caller that looks before installing
    // will still install it.
    for (const Group& group : groups_)
        for (const auto& library : group.libraries | kNewestFirst)
            if (library->GetGuid() == guid && !library->GetName().empty()) return library.Get();
    return nullptr;
}

KV_Type* ExtensionScope::FindDataType(std::wstring_view name) const
{
    for (const Group& group : groups_)
        if (KV_Type* type = group.types.Find(name)) return type;
    return nullptr;
}

const ExtensionTypeList& ExtensionScope::ExtensionTypes()
{
    // Collected once and kept until ClearCaches resets the list, so the content behind the
    // returned reference changes with the next addition or removal.
    if (extensionTypes_.IsCollected()) return extensionTypes_;

    // The default project has the language's types among its own.
    if (KV_DefConst* builtIn = site_ || project_.IsDefault() ? nullptr : code_.EngineConstants())
        for (KV_Type* type : builtIn->Types().Items()) extensionTypes_.Add(*type, nullptr);
    for (const Group& group : groups_) {
        for (KV_Type* type : group.types.Items()) {
            const KV_DefLib* supplier = nullptr;
            // The pointers are compared as well, since another library may have a different type
            // of that name. The last match stays, which is the newest library, and a type that no
            // library of its group supplies keeps null.
            for (const auto& library : group.libraries)
                if (library->FindType(type->GetName()) == type) supplier = library.Get();
            extensionTypes_.Add(*type, supplier);
        }
    }
    extensionTypes_.MarkCollected();
    return extensionTypes_;
}

void ExtensionScope::HoldTypeComps(bool hold)
{
    // Holds may nest. After two holds, the first release leaves 1 and drops nothing; the second
    // reaches 0 and drops the type comps.
    typeCompHolds_ += hold ? 1 : -1;
    if (typeCompHolds_ > 0) return;
    for (const Group& group : groups_) {
        for (const auto& library : group.libraries) library->DropTypeComps();
        for (const auto& extension : group.extensions)
            if (KV_DefExt* object = extension->AsDefExt()) object->DropTypeComps();
    }
}

// Needed whenever the groups change, because cached matches may point to what is no longer there
// or hide what has just come.
void ExtensionScope::ClearCaches()
{
    cacheFilled_ = false;
    classicMatches_.Clear();
    netMatches_.Clear();
    extensionTypes_.Reset();
    for (const Group& group : groups_)
        for (const auto& extension : group.extensions)
            if (KV_DefExt* object = extension->AsDefExt()) object->ClearMemberCache();
}

void ExtensionScope::FillCache()
{
    ClearCaches();
    // Walks a copy of the list, so an extension that a host's object adds while being asked does
    // not upset the loop.
    for (KV_Ext* extension : Extensions())
        if (KV_DefExt* object = extension->AsDefExt()) object->FillMemberCache();
    // Set last, because ClearCaches resets it.
    cacheFilled_ = true;
}

void ExtensionScope::DropExtensionObjects()
{
    // A library has extension objects of its own, separate from those in the groups, and both
    // kinds must let go.
    for (const Group& group : groups_)
        for (const auto& library : group.libraries)
            for (const auto& extension : library->Extensions()) extension->DropObject();
    for (KV_Ext* extension : Extensions())
        if (KV_DefExt* object = extension->AsDefExt()) object->DropObject();
}

void ExtensionScope::Disconnect(ExtensionGroup group)
{
    // The extensions stay in the group and can still be found; just their events stop.
    for (const auto& extension : GroupAt(group).extensions | kNewestFirst) extension->Disconnect();
}

void ExtensionScope::Remove(ExtensionGroup group, bool withSystem)
{
    // UpdateSiteHold may give up the last reference to the site. This one keeps the site there
    // until the function is done.
    const ComPtr<KV_Macrosite> keepSite(site_);
    auto removed = std::make_unique<Group>();
    TakeOut(group, withSystem, *removed);
    ClearCaches();
    // Runs after the content has left the group and the caches are empty, so that a call coming
    // back from the host finds nothing half removed. Parked extensions lose their objects as well.
    for (const auto& extension : removed->extensions) extension->ReleaseObject();

    const KV_Macro* attached = site_ ? site_->GetMacro() : nullptr;
    const bool mayBeInUse = site_ ? attached != nullptr : !project_.Macros().IsEmpty();
    // Earlier code is gone when no module exists, or when the module at the site is being parsed
    // anew.
    const bool earlierCodeIsGone = !mayBeInUse || (attached && attached->GetParsing());
    if (earlierCodeIsGone) std::exchange(retired_, {}).clear();
    // Parked rather than destroyed. If a site's module is compiled, what is removed now waits
    // here; a removal during its next parsing frees that and parks its own content in turn.
    if (mayBeInUse && !removed->IsEmpty()) retired_.push_back(std::move(removed));
    removed.reset();
    UpdateSiteHold();
}

void ExtensionScope::TakeOut(ExtensionGroup which, bool withSystem, Group& removed)
{
    Group& group = GroupAt(which);
    removed.constants = std::exchange(group.constants, {});
    removed.libraries = std::exchange(group.libraries, {});
    // The list is emptied first, then system extensions go back into it in their old order unless
    // they are to be removed too. Constants and libraries leave in either case.
    for (auto& extension : std::exchange(group.extensions, {})) {
        const bool stays = !withSystem && extension->GetScanMode().Has(Scan::System);
        (stays ? group : removed).extensions.push_back(std::move(extension));
    }
    group.types.MoveTo(removed.types, !withSystem);
    if (group.hasAssemblies) {
        // A null assembly stands for removal. The field is used instead of NetContext(), so that
        // removing does not create a context.
        NetContextAddAssembly(netContext_.Get(), withSystem, which == ExtensionGroup::User, nullptr);
        group.hasAssemblies = !withSystem;
    }

    TraceScope& trace = CurrentTrace(code_);
    for (const auto& library : removed.libraries | kNewestFirst)
        trace.LibraryEvent(TraceVerb::Remove, library->GetName(), nullptr);
    for (const auto& extension : removed.extensions | kNewestFirst)
        TraceExtension(code_, TraceVerb::Remove, *extension);
    for (KV_Type* type : removed.types.Items()) trace.DataTypeEvent(TraceVerb::Remove, *type);
}

void ExtensionScope::UpdateSiteHold()
{
    for (const Group& group : groups_)
        if (!group.IsEmpty()) return;
    // Parked content counts as well. The reference goes back once, and the members should not be
    // touched after it.
    if (retired_.empty() && std::exchange(holdsSite_, false)) site_->Release();
}

void ExtensionScope::AppendNames(TextBuffer& out) const
{
    for (const Group& group : groups_) {
        for (const auto& constants : group.constants) constants->AppendNames(out, false);
        for (const auto& library : group.libraries) library->AppendNames(out);
        for (const KV_Type* type : group.types.Items()) type->AppendNames(out);
        for (const auto& extension : group.extensions)
            if (const KV_DefExt* object = extension->AsDefExt()) object->AppendNames(out);
    }
}

void ExtensionScope::AppendNetNames(TextBuffer& out, int32_t flags, WideText prefix, WideText imports)
{
    out.Append(NetContextNames(NetContext(), flags, prefix, imports));
    // With a prefix just the context's answer is wanted, so the extensions add their names for an
    // empty prefix alone.
    if (!prefix.empty()) return;
    for (const KV_Ext* extension : Extensions()) extension->AppendCompletionNames(out, NetContext(), LOBYTE(flags));
}

void ExtensionScope::Dump(DumpWriter& parent) const
{
    for (const Group& group : groups_) {
        // The first group is told apart by its address, which is that of the array.
        DumpWriter section(parent, &group == groups_ ? L"ApplicationExtensions" : L"UserExtensions");
        for (const auto& constants : group.constants) constants->DumpGuarded(section);
        for (const auto& library : group.libraries) library->DumpGuarded(section);
        for (const auto& extension : group.extensions) extension->DumpGuarded(section);
    }
}

} // namespace kvb
