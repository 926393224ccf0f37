// Name lookup through a sheet's two browse contexts and the sheets its '#Uses lines link it to.
#include "base/platform.h"
#include "ide/editor/model/sheet.h"

#include "ide/editor/model/sheet_host.h"

namespace kvb::ide {

// Answers lookups of names, types and globals from a sheet's source and engine contexts, then from
// the sheets it uses. Name lookups scan declarations first, stop at the first hit and call
// ResolveUses only when both contexts miss. Used sheets are asked with nested set, so the search
// goes one level deep and sheets that use each other cannot recurse forever. The type from
// ScopeFilter narrows the source context alone: a scope's own type wins, a scope with only a name
// gives no filter, and an empty scope means the current sheet's type, even while a used sheet
// answers.
const BrowseType* Sheet::ScopeFilter(const BrowseItem& scope) const
{
    if (scope.type) return scope.type;
    if (!scope.name.IsEmpty()) return nullptr;
    Sheet* current = host_.CurrentSheet();
    return current ? current->OwnSourceType() : OwnSourceType();
}

BrowseItem Sheet::FindType(const BrowseItem& scope, const wchar_t* name, bool nested)
{
    ScanDeclarations();
    BrowseItem item = sourceContext_->FindType(ScopeFilter(scope), name, nested);
    if (item.IsEmpty()) item = engineContext_->FindType(scope.type, name, nested);
    if (!item.IsEmpty() || nested) return item;
    ResolveUses();
    for (Sheet* used : usedSheets_) {
        item = used->FindType(scope, name, true);
        if (!item.IsEmpty()) break;
    }
    return item;
}

bool Sheet::FindGlobalName(const BrowseItem& scope, const wchar_t* name, WString& prototype, BrowseItem& item,
                           bool skipHidden, bool nested, BrowseItem* owner)
{
    ScanDeclarations();
    if (sourceContext_->FindGlobalName(ScopeFilter(scope), name, prototype, item, skipHidden, owner)) return true;
    if (engineContext_->FindGlobalName(scope.type, name, prototype, item, skipHidden, owner)) return true;
    return !nested && FindGlobalNameInUses(scope, name, prototype, item, owner);
}

bool Sheet::FindGlobalNameInUses(const BrowseItem& scope, const wchar_t* name, WString& prototype, BrowseItem& item,
                                 BrowseItem* owner)
{
    ResolveUses();
    for (Sheet* used : usedSheets_)
        if (used->FindGlobalName(scope, name, prototype, item, true, true, owner)) return true;
    return false;
}

BrowseType* Sheet::FindTypeByIid(REFGUID iid) const
{
    // No scan happens here, so the answer reflects the declarations as last read.
    if (BrowseType* type = sourceContext_->FindTypeByIid(iid)) return type;
    return engineContext_->FindTypeByIid(iid);
}

BrowseLibrary* Sheet::FindLibraryByGuid(REFGUID guid) const
{
    if (BrowseLibrary* library = sourceContext_->FindLibraryByGuid(guid)) return library;
    return engineContext_->FindLibraryByGuid(guid);
}

void Sheet::AppendGlobalList(WStringBuilder& out, int mode, bool nested)
{
    ScanDeclarations();
    AppendGlobalLines(out, mode, nested, ScopeFilter(BrowseItem()));
}

void Sheet::AppendGlobalLines(WStringBuilder& out, int mode, bool nested, const BrowseType* filter)
{
    engineContext_->AppendGlobalList(out, mode, nullptr);
    sourceContext_->AppendGlobalList(out, mode, filter);
    if (nested) return;
    ResolveUses();
    for (Sheet* used : usedSheets_) {
        // AppendGlobalLines does not scan by itself, so each used sheet is brought up to date
        // first; the asking sheet's filter is passed on unchanged.
        used->ScanDeclarations();
        used->AppendGlobalLines(out, mode, true, filter);
    }
}

std::vector<BrowseContext*> Sheet::TypeListContexts(bool nested)
{
    ScanDeclarations();
    // The pointers are lent: the sheets keep ownership of their contexts.
    std::vector<BrowseContext*> contexts{engineContext_.get(), sourceContext_.get()};
    if (nested) return contexts;
    ResolveUses();
    for (Sheet* used : usedSheets_) {
        const std::vector<BrowseContext*> theirs = used->TypeListContexts(true);
        contexts.insert(contexts.end(), theirs.begin(), theirs.end());
    }
    return contexts;
}

void Sheet::AppendEventLines(WStringBuilder& out) const { sourceContext_->AppendEventLines(out); }

void Sheet::AppendRootMethods(WStringBuilder& out) const { sourceContext_->AppendRootMethods(out); }

void Sheet::ReloadReferences()
{
    engineContext_->Clear();
    engineContext_->Load(false);
    // Declarations read against the old references are dropped before the new scan.
    DropDeclarations();
    ScanDeclarations();
}

} // namespace kvb::ide
