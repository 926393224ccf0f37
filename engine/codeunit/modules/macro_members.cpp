// What a module answers about its members, its text and its breakpoints.
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/codeunit/modules/macro_object.h"
#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/statements/wrappers.h"
#include "engine/core/dump_writer.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/declarations/types/type.h"

#include <algorithm>

namespace kvb {

namespace {

const wchar_t* MacroKindName(MacroKind kind)
{
    switch (kind) {
    case MacroKind::AutoUnload: return L"AutoUnloadKind";
    case MacroKind::Used: return L"UsedKind";
    case MacroKind::Loaded: return L"LoadedKind";
    default: return L"LoadedInstanceKind";
    }
}

/// A property counts as public when one of its accessors is.
KV_* PublicFormOf(KV_* member)
{
    if (!member || member->IsPublic()) return member;
    if (KV_Block* property = AsBlock(member); property && property->IsProperty()) {
        for (const ProcKind kind : {ProcKind::Get, ProcKind::Let, ProcKind::Set})
            if (KV_Block* accessor = property->FindVariant(kind); accessor && accessor->IsPublic()) return accessor;
    }
    return nullptr;
}

void DumpMacroImp(DumpWriter& parent, const KV_Macro& macro, const KV_MacroImp& imp)
{
    DumpWriter section(parent, L"MacroImp");
    section.Field(L"macro.id").AppendObjectName(&macro);
    section.Field(L"inituserblock.id").AppendObjectName(imp.initBlock);
    section.Field(L"initializeuserblock.id").AppendObjectName(imp.initializeBlock);
    section.Field(L"terminateuserblock.id").AppendObjectName(imp.terminateBlock);
    section.Field(L"defaultproperty.id").AppendObjectName(imp.defaultProperty);
    section.Field(L"allocsize", imp.allocSize);
}

} // namespace

void DumpNames(DumpWriter& parent, std::wstring_view title, std::span<KV_* const> items)
{
    DumpWriter section(parent, title);
    for (const KV_* item : items) section.Field(L"id").AppendObjectName(item);
}

TypeMask KV_Macro::GetTypeMask() const { return objectType_ ? objectType_->GetTypeMask() : TypeMask(); }

std::span<KV_* const> KV_Macro::Members() const
{
    if (imp_) return imp_->members.Items();
    return parsing_ ? parsing_->declarations.Items() : std::span<KV_* const>();
}

KV_* KV_Macro::FindDeclaration(std::wstring_view name) const
{
    if (imp_) return imp_->members.FindByName(name);
    return parsing_ ? parsing_->FindDeclaration(name) : nullptr;
}

KV_* KV_Macro::FindPublicMember(std::wstring_view name) const { return PublicFormOf(FindDeclaration(name)); }

KV_Type* KV_Macro::FindPublicType(std::wstring_view name) const
{
    KV_Type* type = imp_ ? imp_->types.FindByName(name) : parsing_ ? parsing_->FindDefType(name) : nullptr;
    return type && type->IsPublic() ? type : nullptr;
}

KV_* KV_Macro::FindPublicEnumMember(std::wstring_view name) const
{
    KV_* member = FindPublicMember(name);
    return member && member->GetSymbolKind() == SymbolKind::EnumMember ? member : nullptr;
}

KV_Macroobject* KV_Macro::FindObjectModule(std::wstring_view name) const
{
    if (IsObjectModule() && EqualsNoCase(name, objectName_)) return defaultInstance_.get();
    KV_Macroobject* used = usesMacroobjects_.FindByName(name);
    return used && used->Macro().IsObjectModule() ? used : nullptr;
}

KV_* KV_Macro::FindInUses(std::wstring_view name) const
{
    if (KV_Macroobject* object = FindObjectModule(name)) return object;
    for (const KV_Macro* used : usesMacros_)
        if (KV_* member = used->FindPublicMember(name)) return member;
    if (language_ == Dialect::Net) return nullptr;
    for (const KV_Macroobject* used : usesMacroobjects_)
        if (KV_* member = used->Macro().FindPublicEnumMember(name)) return member;
    return nullptr;
}

KV_* KV_Macro::FindUsed(std::wstring_view name)
{
    return nameCache_.Find(name, [&] { return FindInUses(name); });
}

KV_* KV_Macro::FindGlobal(std::wstring_view name)
{
    if (parsing_) return parsing_->LookupName(name, code_.LookupKeyword(name), LookupScope::Module);
    if (KV_* own = FindDeclaration(name)) return own;
    if (KV_Macroobject* object = FindObjectModule(name)) return object;
    return project_->IsDefault() ? FindUsed(name) : project_->FindGlobalCached(name);
}

int KV_Macro::GetMemberCount() const { return static_cast<int>(Members().size()); }

int KV_Macro::GetMemberIndex(std::wstring_view name) const
{
    const KV_* member = FindPublicMember(name);
    return member ? GetMemberIndexOf(*member) : kNoMember;
}

int KV_Macro::GetMemberIndexOf(const KV_& member) const
{
    // All accessors of the default property share its number.
    const KV_* defaultMember = GetDefaultProperty();
    if (defaultMember && member.GetMacro() == this && EqualsNoCase(member.GetName(), defaultMember->GetName()))
        return kDefaultMember;
    const int position = IndexOfItem(Members(), &member);
    return position < 0 ? kNoMember : position;
}

KV_* KV_Macro::GetMemberByIndex(int index) const
{
    if (index == kDefaultMember) return GetDefaultProperty();
    return index >= 0 && index < GetMemberCount() ? Members()[index] : nullptr;
}

KV_* KV_Macro::GetDefaultProperty() const
{
    return imp_ ? imp_->defaultProperty : parsing_ ? parsing_->DefaultProperty() : nullptr;
}

TypeMask KV_Macro::GetDefaultTypeMask() const
{
    KV_* member = GetDefaultProperty();
    if (!member) return GetTypeMask();
    const KV_Block* procedure = AsBlock(member);
    return procedure && procedure->IsProperty() ? procedure->GetPropertyTypeMask() : member->GetTypeMask();
}

int KV_Macro::GetEventCount() const { return imp_ ? imp_->events.Count() : parsing_ ? parsing_->events.Count() : 0; }

KV_Block* KV_Macro::GetEventByIndex(int index) const
{
    if (index < 0 || index >= GetEventCount()) return nullptr;
    return imp_ ? imp_->events[index] : parsing_->events[index];
}

void KV_Macro::CollectPublicData(std::vector<KV_Block*>& procedures, std::vector<KV_Var*>& variables) const
{
    for (KV_* member : Members()) {
        if (!member->IsPublic()) continue;
        if (KV_Block* procedure = AsBlock(member)) procedures.push_back(procedure);
        if (KV_Var* variable = AsVariable(member)) variables.push_back(variable);
    }
}

void KV_Macro::PublicNamesText(TextBuffer& out) const
{
    for (const KV_* member : Members())
        if (member->IsPublic()) out.Append(member->GetName()).AppendChar(L' ');
}

void KV_Macro::UsesText(TextBuffer& out) const
{
    for (const KV_Macro* used : usesMacros_) out.Append(used->GetName()).AppendChar(L'\n');
    for (const KV_Macroobject* used : usesMacroobjects_) out.Append(used->Macro().GetName()).AppendChar(L'\n');
}

void KV_Macro::WriteSource(TextBuffer& out) const
{
    if (!imp_) return;
    for (const KV_Block* block : imp_->blocks) {
        block->WriteSource(out);
        out.Append(L"\r\n");
    }
}

void KV_Macro::WriteOutline(TextBuffer& out, WideText prefix, WideText suffix) const
{
    if (!imp_) return;
    for (const KV_Block* block : imp_->blocks) block->WriteOutline(out, prefix, suffix);
}

void KV_Macro::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Macro");
    section.Field(L"name", name_);
    section.Field(L"macroobjectname", objectName_);
    section.Field(L"refcount", refCount_);
    section.Field(L"loaded", loaded_);
    section.Field(L"instancerefcount", instanceRefCount_);
    section.Field(L"ownedrefcount", ownedRefCount_);
    section.Field(L"macrokind", MacroKindName(kind_));
    section.Field(L"classmodule", IsClassModule());
    section.Field(L"instance", instanceKind_);
    section.AddressField(L"pool_->root", imp_);
    if (imp_) DumpMacroImp(section, *this, *imp_);
    if (defaultInstance_) defaultInstance_->DumpGuarded(section);
    DumpNames(section, L"OwnedMacros", ownedMacros_.Items());
    DumpNames(section, L"UsesMacros", usesMacros_.Items());
    DumpNames(section, L"UsesMacroobjects", usesMacroobjects_.Items());
    if (parsing_) return;
    DumpWriter declarations(section, L"Declarations");
    WriteOutline(declarations.Out(), L"\r\n        ", {});
}

BreakState KV_Macro::SetBreakpoint(int line, BreakRequest request)
{
    if (line == 0) {
        breakpoints_.clear();
        return BreakState::Cleared;
    }
    const auto existing = std::ranges::find(breakpoints_, line, &KV_BreakStmt::Line);
    if (existing != breakpoints_.end()) {
        if (request == BreakRequest::Set) return BreakState::Set;
        breakpoints_.erase(existing);
        return BreakState::Cleared;
    }
    if (!imp_ || line < 0 || line > INT_MAX - LineOffset()) return BreakState::Impossible;
    for (KV_UserBlock* procedure : imp_->procedures) {
        KV_Stmt* statement = procedure->GetStatementAtLine(line + LineOffset());
        if (!statement || statement->IsNop()) continue;
        if (request == BreakRequest::Clear) return BreakState::Cleared;
        breakpoints_.push_back(std::make_unique<KV_BreakStmt>(*statement, *procedure, line));
        return BreakState::Set;
    }
    return BreakState::Impossible;
}

bool KV_Macro::HasBreakpoint(int line) const
{
    return std::ranges::find(breakpoints_, line, &KV_BreakStmt::Line) != breakpoints_.end();
}

int KV_Macro::GetBreakLine(int index) const
{
    return index >= 0 && index < std::ssize(breakpoints_) ? breakpoints_[index]->Line() + LineOffset() : 0;
}

void KV_Macro::BreakpointsText(TextBuffer& out) const
{
    if (breakpoints_.empty()) return;
    out.Append(GetQualifiedName());
    for (const auto& breakpoint : breakpoints_) out.AppendChar(L'|').AppendNumber(breakpoint->Line());
    out.Append(L"\r\n");
}

} // namespace kvb
