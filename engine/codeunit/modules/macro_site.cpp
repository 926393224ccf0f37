// The place where a module attaches.
#include "engine/codeunit/modules/macro_site.h"

#include "engine/codeunit/modules/project.h"
#include "engine/compiler/parsing.h"
#include "engine/core/dump_writer.h"
#include "engine/declarations/procedures/user_block.h"
#include "engine/interop/extensions/extension_scope.h"
#include "engine/interop/host_objects/handler.h"

#include <algorithm>

namespace kvb {

KV_Macrosite::KV_Macrosite(KV_Project& project, std::wstring_view name)
    : project_(&project), name_(name), extensions_(std::make_unique<ExtensionScope>(project.Code(), project, this))
{
}

KV_Macrosite::~KV_Macrosite() { project_->RemoveMacrosite(*this); }

void KV_Macrosite::Release()
{
    if (--refCount_ > 0) return;
    // What the site still holds may take references to it as it goes.
    refCount_ = INT_MAX / 2;
    delete this;
}

CodeUnit& KV_Macrosite::Code() const { return project_->Code(); }

OwnedWString KV_Macrosite::GetQualifiedName() const { return project_->GetNamePrefix() + name_; }

void KV_Macrosite::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Macrosite");
    section.Field(L"name", name_);
    section.Field(L"macro.id").AppendObjectName(macro_, L"(not attached)");
    section.Field(L"refcount", refCount_);
    extensions_->Dump(section);
}

bool KV_Macrosite::BindHandlerPrototype(KV_UserBlock& procedure)
{
    const Parsing* parsing = procedure.Macro().GetParsing();
    const OwnedWString name = procedure.GetFullName(false);
    if (const KV_Var* source = parsing && !name.empty() ? parsing->FindEventSourceVar(name) : nullptr) {
        KV_Prototype* prototype = source->FindEventHandler(name)->Prototype();
        return prototype && prototype->MatchBlock(procedure);
    }
    return handlers_.Bind(procedure);
}

void KV_Macrosite::UnbindHandlers(KV_Macro& macro)
{
    project_->Handlers().DetachModule(macro);
    handlers_.DetachModule(macro);
}

BreakState KV_Macrosite::SetBreakpoint(int line, BreakRequest request)
{
    const bool wasSet = HasBreakpoint(line);
    const bool set = line != 0 && (request == BreakRequest::Toggle ? !wasSet : request == BreakRequest::Set);
    const bool hadAny = !breakLines_.empty();
    if (line == 0) breakLines_.clear();
    if (!set) std::erase(breakLines_, line);
    if (set && !wasSet) breakLines_.push_back(line);

    if (!hadAny && !breakLines_.empty()) AddRef();
    if (hadAny && breakLines_.empty()) Release();
    return set ? BreakState::Set : BreakState::Cleared;
}

bool KV_Macrosite::HasBreakpoint(int line) const { return std::ranges::find(breakLines_, line) != breakLines_.end(); }

int KV_Macrosite::GetBreakLine(int index) const
{
    return index >= 0 && index < std::ssize(breakLines_) ? breakLines_[index] : 0;
}

void KV_Macrosite::BreakpointsText(TextBuffer& out) const
{
    if (breakLines_.empty()) return;
    out.Append(GetQualifiedName());
    for (const int line : breakLines_) out.AppendChar(L'|').AppendNumber(line);
    out.Append(L"\r\n");
}

void KV_Macrosite::ApplyBreakpoints() const
{
    if (!macro_) return;
    for (const int line : breakLines_) macro_->SetBreakpoint(line, BreakRequest::Set);
}

} // namespace kvb
