#include "engine/interop/extensions/def_const.h"

#include "engine/codeunit/code_imp.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/term.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/dump_writer.h"
#include "engine/core/variant/stores.h"
#include "engine/interop/typelib_import/type_queries.h"

#include <korvane/automation.h>

namespace kvb {

namespace {

/// Replaces the first letter of a built-in constant that has another value in the .NET dialect.
constexpr wchar_t kNetFormMark = L'.';

} // namespace

KV_DefConst::KV_DefConst(KV_CodeImp& code, ITypeLib* library, bool builtIn)
    : code_(code), library_(library), guid_(GetTypeLibGuid(library)), builtIn_(builtIn)
{
    for (UINT index = 0, count = library->GetTypeInfoCount(); index < count; ++index)
        CollectConstants(TypeLibTypeInfoAt(library, index).Get());
    listedCount_ = constants_.Count();
    code_.ConstLibraries().push_back(this);
}

KV_DefConst::~KV_DefConst() { std::erase(code_.ConstLibraries(), this); }

ComPtr<KV_DefConst> KV_DefConst::ForLibrary(KV_CodeImp& code, ITypeLib* library)
{
    const GUID guid = GetTypeLibGuid(library);
    for (KV_DefConst* known : code.ConstLibraries())
        if (known->GetTypeLib() == library || (guid != GUID_NULL && known->guid_ == guid)) return ComPtr(known);
    return Adopt(new KV_DefConst(code, library, false));
}

ComPtr<KV_DefConst> KV_DefConst::CreateBuiltIn(KV_CodeImp& code, ITypeLib* engineLibrary)
{
    ComPtr<KV_DefConst> constants = Adopt(new KV_DefConst(code, engineLibrary, true));
    // A type library can hold neither of these characters.
    constants->AddConstant(L"vbNullChar", Variant(std::wstring_view(L"", 1)));
    constants->AddConstant(L"vbUTF16BOM", Variant(L"\xFEFF"));
    // Nor a String without a text, which reads as "" but has no address, and reaches a DLL as a null pointer.
    constants->AddConstant(L"vbNullString", Variant(Bstr()));
    constants->AddConstant(L".bInteger", Variant(int{VT_I4}));
    constants->AddConstant(L".bLong", Variant(int{VT_I8}));
    constants->AddConstant(L".bUInteger", Variant(int{VT_UI4}));
    constants->AddConstant(L".bULong", Variant(int{VT_UI8}));
    return constants;
}

void KV_DefConst::CollectConstants(ITypeInfo* type)
{
    const TypeAttr attributes(type);
    if (!attributes || (attributes->wTypeFlags & TYPEFLAG_FRESTRICTED)) return;
    const ComPtr<ITypeInfo> resolved = ResolveAliasTypeInfo(type);
    const Bstr typeName = NameOf(resolved.Get());
    if (typeName.View() == kTokenEnumName) return;

    const bool fromNet = !Bstr::Adopt(OA_GetNetTypeName(resolved.Get())).IsEmpty();
    const OwnedWString longForm = Concat(typeName.View(), L'_');
    ForEachConstant(resolved.Get(), [&](std::wstring_view name, const VARIANT& value) {
        if (constants_.FindByName(name)) return;
        AddConstant(name, VariantCopyByValue(value));
        if (fromNet && name.size() > longForm.size() && name.starts_with(longForm))
            terms_.Append(pool_.Make<KV_Term>(OwnedWString(name.substr(longForm.size())), OwnedWString(name)));
    });
}

void KV_DefConst::AddConstant(std::wstring_view name, Variant value)
{
    constants_.Append(pool_.Make<KV_DefVariant>(name, std::move(value)));
}

KV_DefVariant* KV_DefConst::FindConstant(WideText name)
{
    KV_DefVariant* found = constants_.FindByName(name);
    if (found && builtIn_ && code_.IsNetDialect()) {
        if (KV_DefVariant* netForm = constants_.FindByName(Concat(kNetFormMark, name.substr(1)))) return netForm;
    }
    if (found || !code_.GetFeatures().shortNetEnumNames_) return found;
    const KV_Term* term = terms_.FindByName(name);
    return term ? constants_.FindByName(term->GetFullName()) : nullptr;
}

void KV_DefConst::AppendNames(TextBuffer& out, bool memberForm) const
{
    const auto append = [&](const KV_* named) {
        out.Append(memberForm ? L"." : L"").Append(named->GetName()).AppendChar(L' ');
    };
    for (int index = 0; index < listedCount_; ++index) append(constants_[index]);
    for (const KV_Term* term : terms_) append(term);
}

void KV_DefConst::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"DefConst");
    section.Field(L"tlib").AppendTypeLibRef(library_.Get());
}

} // namespace kvb
