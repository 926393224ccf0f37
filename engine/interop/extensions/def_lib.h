// A referenced type library, by whose name code may qualify what it declares.
#pragma once

#include "engine/interop/extensions/def_const.h"
#include "engine/interop/extensions/name_match.h"

#include <memory>
#include <vector>

namespace kvb {

class KV_DefExt;

/// Counted, and shared by everything in a code unit that names the same library.
class KV_DefLib final : public KV_, Pinned {
public:
    /// Null when the code unit has none for that library under that name.
    static KV_DefLib* Find(CodeUnit& code, const KV_DefConst& library, std::wstring_view name);
    static ComPtr<KV_DefLib> Create(CodeUnit& code, ComPtr<KV_DefConst> constants, std::wstring_view name);

    void AddRef() { ++references_; }
    void Release()
    {
        if (--references_ == 0) delete this;
    }

    WideText GetName() const override { return name_; }
    SymbolKind GetSymbolKind() const override { return SymbolKind::TypeLibrary; }
    ITypeLib* GetTypeLib() const { return constants_->GetTypeLib(); }
    const GUID& GetGuid() const { return constants_->GetGuid(); }

    /// Its application objects and predeclared classes.
    void AddExtension(std::unique_ptr<KV_DefExt> extension);
    std::span<const std::unique_ptr<KV_DefExt>> Extensions() const { return extensions_; }
    TypeList& Types() { return types_; }

    /// What follows the library's name and a dot.
    NameMatch LookupName(WideText name);
    KV_Type* FindType(std::wstring_view name) const;

    void AppendNames(TextBuffer& out) const;
    void DropTypeComps();
    void Dump(DumpWriter& parent) const override;

private:
    KV_DefLib(CodeUnit& code, ComPtr<KV_DefConst> constants, std::wstring_view name);
    ~KV_DefLib() override;

    NameMatch LookupMember(WideText name);

    CodeUnit& code_;
    ComPtr<KV_DefConst> constants_;
    OwnedWString name_;
    unsigned references_ = 1;
    TypeList types_;
    std::vector<std::unique_ptr<KV_DefExt>> extensions_;
    MatchCache classicMatches_;
    MatchCache netMatches_;
};

} // namespace kvb
