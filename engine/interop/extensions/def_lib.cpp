/*
 * Answers what may follow a type library's name and a dot. A library enters itself in its code
 * unit's list when constructed and leaves it when destroyed, which lets a later reference share it
 * through Find instead of creating a second one. A lookup goes through the cache of the dialect in
 * use; behind that, the extension objects are asked before the types, and the types before the
 * constants.
 */
#include "engine/interop/extensions/def_lib.h"

#include "engine/core/dump_writer.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/extensions/def_ext.h"

#include <ranges>

namespace kvb {

KV_DefLib::KV_DefLib(CodeUnit& code, ComPtr<KV_DefConst> constants, std::wstring_view name)
    : code_(code), constants_(std::move(constants)), name_(name)
{
    code_.TypeLibraries().push_back(this);
}

KV_DefLib::~KV_DefLib() { std::erase(code_.TypeLibraries(), this); }

// The result carries no added reference: the list holds plain pointers, and an entry stays valid
// just as long as somebody else counts the library.
KV_DefLib* KV_DefLib::Find(CodeUnit& code, const KV_DefConst& library, std::wstring_view name)
{
    for (KV_DefLib* known : code.TypeLibraries())
        if (known->constants_.Get() == &library && EqualsNoCase(known->name_, name)) return known;
    return nullptr;
}

ComPtr<KV_DefLib> KV_DefLib::Create(CodeUnit& code, ComPtr<KV_DefConst> constants, std::wstring_view name)
{
    return Adopt(new KV_DefLib(code, std::move(constants), name));
}

void KV_DefLib::AddExtension(std::unique_ptr<KV_DefExt> extension) { extensions_.push_back(std::move(extension)); }

NameMatch KV_DefLib::LookupName(WideText name)
{
    MatchCache& cache = code_.IsNetDialect() ? netMatches_ : classicMatches_;
    return cache.Lookup(name, [&] { return LookupMember(name); });
}

NameMatch KV_DefLib::LookupMember(WideText name)
{
    // Backwards, so that of two extensions that know the name the one added later wins.
    for (const auto& extension : extensions_ | std::views::reverse)
        if (const NameMatch match = extension->LookupName(name)) return match;
    if (KV_Type* type = FindType(name)) return {type};
    return {constants_->FindConstant(name)};
}

KV_Type* KV_DefLib::FindType(std::wstring_view name) const
{
    // The library's own list comes first and so hides a type of the same name among the constants'
    // types.
    KV_Type* type = types_.Find(name);
    return type ? type : constants_->FindType(name);
}

void KV_DefLib::AppendNames(TextBuffer& out) const
{
    out.Append(name_).AppendChar(L' ');
    constants_->AppendNames(out, false);
    for (const auto& extension : extensions_)
        if (extension->IsObject()) out.AppendChar(L'.').Append(extension->GetName()).AppendChar(L' ');
}

void KV_DefLib::DropTypeComps()
{
    for (const auto& extension : extensions_) extension->DropTypeComps();
}

void KV_DefLib::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"DefLib");
    section.Field(L"name", name_);
    section.Field(L"tlib").AppendTypeLibRef(GetTypeLib());
}

} // namespace kvb
