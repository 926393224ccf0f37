// The constants and enumerations of a type library.
#pragma once

#include "base/variant.h"
#include "engine/core/containers.h"
#include "engine/interop/extensions/scan_flags.h"
#include "engine/interop/extensions/type_list.h"

namespace kvb {

class KV_Term;

/// The engine's own library lists the compiler's tokens under this name. They are no constants of the language.
constexpr std::wstring_view kTokenEnumName = L"KV_Tokentype";

/// A named constant.
class KV_DefVariant final : public KV_ {
public:
    KV_DefVariant(std::wstring_view name, Variant value) : name_(name), value_(std::move(value)) {}

    WideText GetName() const override { return name_; }
    SymbolKind GetSymbolKind() const override { return SymbolKind::VariantDefinition; }
    const VARIANT& GetVariant() const { return value_; }

private:
    OwnedWString name_;
    Variant value_;
};

/// Counted, and shared by everything in a code unit that names the same library.
class KV_DefConst final : public KV_, Pinned {
public:
    /// The code unit's object for the library, which is made if there is none.
    static ComPtr<KV_DefConst> ForLibrary(CodeUnit& code, ITypeLib* library);
    /// The constants of the language.
    static ComPtr<KV_DefConst> CreateBuiltIn(CodeUnit& code, ITypeLib* engineLibrary);

    void AddRef() { ++references_; }
    void Release()
    {
        if (--references_ == 0) delete this;
    }

    ITypeLib* GetTypeLib() const { return library_.Get(); }
    const GUID& GetGuid() const { return guid_; }

    KV_DefVariant* FindConstant(WideText name);
    KV_Type* FindType(std::wstring_view name) const { return types_.Find(name); }
    TypeList& Types() { return types_; }

    /// The names, each followed by a blank and, with `memberForm`, preceded by a dot.
    void AppendNames(TextBuffer& out, bool memberForm) const;
    void Dump(DumpWriter& parent) const override;

private:
    KV_DefConst(CodeUnit& code, ITypeLib* library, bool builtIn);
    ~KV_DefConst() override;

    void CollectConstants(ITypeInfo* type);
    void AddConstant(std::wstring_view name, Variant value);

    CodeUnit& code_;
    ComPtr<ITypeLib> library_;
    GUID guid_;
    bool builtIn_;
    unsigned references_ = 1;
    NodePool pool_;
    NamedObjectList<KV_DefVariant> constants_;
    /// Members of enumerations that were exported from .NET, by their names without the enumeration's.
    NamedObjectList<KV_Term> terms_;
    /// How many of the constants are the library's own.
    int listedCount_ = 0;
    TypeList types_;
};

} // namespace kvb
