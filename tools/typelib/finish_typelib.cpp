// finish_typelib DRAFT RESULT: completes the type library that widl wrote with what widl cannot express.
//
// Wine cannot save a library that it has loaded, so every type is copied into a fresh one.
#include "base/type_descriptions.h"
#include "base/variant.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <source_location>
#include <vector>

namespace kvb {
namespace {

// Rebuilds a type library in three passes over its types: declare each one, fill in members, then
// lay out and save. Declared types sit in one list in the draft's order, and references are
// resolved through that list by index, so the passes can't be swapped. Type descriptions taken
// from the draft are rewritten on the way, because their handles and nested pointers belong to the
// draft. Each COM result passes through one check that ends the process on failure, so later steps
// may assume that earlier ones succeeded.
void Check(HRESULT result, std::source_location where = std::source_location::current())
{
    if (SUCCEEDED(result)) return;
    // The default argument is evaluated at the call, so this prints the caller's file and line.
    std::fprintf(stderr, "%s:%u: failed with %08lx\n", where.file_name(), where.line(), result);
    std::exit(EXIT_FAILURE);
}

/// A dual interface is declared by its table half; the loader derives the dispatch half from that.
ComPtr<ITypeInfo> DeclaringHalf(ComPtr<ITypeInfo> type)
{
    const TypeAttr attributes(type.Get());
    const bool isDerived = attributes->typekind == TKIND_DISPATCH && (attributes->wTypeFlags & TYPEFLAG_FDUAL);
    // Index -1 asks a dual dispinterface for its table half, whose kind is TKIND_INTERFACE.
    // Anything else passes through unchanged.
    return isDerived ? ImplementedType(type.Get(), -1) : type;
}

// Write may run only once per object, since Declare appends to types_.
class LibraryCopy {
public:
    LibraryCopy(ComPtr<ITypeLib> draft, const wchar_t* path) : draft_(std::move(draft))
    {
        Check(CreateTypeLib2(SYS_WIN32, path, library_.Put()));
        const LibAttr attributes(draft_.Get());
        Bstr name;
        Check(draft_->GetDocumentation(-1, name.Put(), nullptr, nullptr, nullptr));
        Check(library_->SetName(name.Get()));
        Check(library_->SetGuid(attributes->guid));
        Check(library_->SetLcid(attributes->lcid));
        Check(library_->SetVersion(attributes->wMajorVerNum, attributes->wMinorVerNum));
    }

    void Write()
    {
        // Types refer to each other in circles, so all exist before any gets its members.
        for (UINT index = 0; index < draft_->GetTypeInfoCount(); ++index) Declare(index);
        for (Type& type : types_) CopyMembers(type);
        // Layout computes offsets and table slots from the members, so it follows the copying of
        // all types.
        for (Type& type : types_) Check(type.copy->LayOut());
        Check(library_->SaveAllChanges());
    }

private:
    struct Type {
        ComPtr<ITypeInfo> draft;
        ComPtr<ICreateTypeInfo> copy;
    };

    void Declare(UINT index)
    {
        // The entry's position must equal the draft index, because Refer looks copies up by it.
        // The reference lasts only until the next emplace_back, which may move the vector.
        Type& type = types_.emplace_back();
        Check(draft_->GetTypeInfo(index, type.draft.Put()));
        type.draft = DeclaringHalf(type.draft);
        const TypeAttr attributes(type.draft.Get());
        const Bstr name = NameOf(type.draft.Get());
        Check(library_->CreateTypeInfo(name.Get(), attributes->typekind, type.copy.Put()));
        if (attributes->guid != GUID_NULL) Check(type.copy->SetGuid(attributes->guid));

        // widl refuses this flag on a dispinterface. Only those of events go without it.
        const bool isClosed = attributes->typekind == TKIND_DISPATCH && !name.View().ends_with(L"Events");
        // A dual interface arrives here as TKIND_INTERFACE, so it keeps just the flags it had.
        Check(type.copy->SetTypeFlags(attributes->wTypeFlags | (isClosed ? TYPEFLAG_FNONEXTENSIBLE : 0)));
    }

    void CopyMembers(Type& type)
    {
        const TypeAttr attributes(type.draft.Get());
        for (UINT index = 0; index < attributes->cImplTypes; ++index) {
            Check(type.copy->AddImplType(index, Refer(type, ImplementedType(type.draft.Get(), index))));
            if (attributes->typekind != TKIND_COCLASS) continue;
            INT flags = 0;
            Check(type.draft->GetImplTypeFlags(index, &flags));
            Check(type.copy->SetImplTypeFlags(index, flags));
        }
        for (UINT index = 0; index < attributes->cFuncs; ++index) CopyFunction(type, index);
        for (UINT index = 0; index < attributes->cVars; ++index) CopyVariable(type, index);
        if (attributes->typekind == TKIND_MODULE) AddModuleConstants(type);
    }

    void CopyFunction(Type& type, UINT index)
    {
        const FuncDesc original(type.draft.Get(), index);
        // This copy is shallow: its pointers still lead into memory held by original, which must
        // outlive the calls below. Parameters get their own vector so that retargeting leaves the
        // draft's array alone.
        FUNCDESC function = *original;
        std::vector parameters(function.lprgelemdescParam, function.lprgelemdescParam + function.cParams);
        for (ELEMDESC& parameter : parameters) Retarget(type, parameter.tdesc);
        Retarget(type, function.elemdescFunc.tdesc);
        function.lprgelemdescParam = parameters.data();
        Check(type.copy->AddFuncDesc(index, &function));

        // The value of a property assignment has no name.
        const bool isPut = function.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF);
        // A method with two parameters needs three names, its own included. A property put with
        // only its value needs one.
        std::vector<Bstr> names(function.cParams + (isPut ? 0 : 1));
        // GetNames fills the Bstr objects in place, which relies on each being laid out as a
        // single BSTR. They then own the strings.
        auto* texts = reinterpret_cast<BSTR*>(names.data());
        UINT count = 0;
        Check(type.draft->GetNames(function.memid, texts, names.size(), &count));
        Check(type.copy->SetFuncAndParamNames(index, texts, count));
    }

    void CopyVariable(Type& type, UINT index)
    {
        const VarDesc original(type.draft.Get(), index);
        VARDESC variable = *original;
        Retarget(type, variable.elemdescVar.tdesc);
        Check(type.copy->AddVarDesc(index, &variable));
        Check(type.copy->SetVarName(index, NameOf(type.draft.Get(), variable.memid).Get()));
    }

    static void AddModuleConstants(Type& type)
    {
        constexpr MEMBERID kFirstVariable = 0x40000000;
        UINT index = 0;
        const auto add = [&](const wchar_t* name, Variant value) {
            // Member ids follow the index: 0x40000000, then 0x40000001, and so on.
            VARDESC constant{.memid = kFirstVariable + static_cast<MEMBERID>(index), .varkind = VAR_CONST};
            // Points at the lambda's own parameter, so the constant must be added before the
            // lambda returns.
            constant.lpvarValue = &value;
            constant.elemdescVar.tdesc.vt = value.vt;
            Check(type.copy->AddVarDesc(index, &constant));
            Check(type.copy->SetVarName(index++, Bstr(name).Get()));
        };
// An entry (Limit, 5) becomes add(L"Limit", Variant(5)).
#define KV_CONSTANT(name, value) add(L"" #name, Variant(value));
#include "resources/module_constants.inc"
    }

    /// Makes a description that was valid in the draft valid in the copy.
    void Retarget(Type& owner, TYPEDESC& description)
    {
        if (description.vt == VT_USERDEFINED) {
            description.hreftype = Refer(owner, ReferencedType(owner.draft.Get(), description.hreftype));
        } else if (description.vt == VT_PTR || description.vt == VT_SAFEARRAY) {
            // The nested description is copied before it is changed, as the original belongs to
            // the draft. For a pointer to a user-defined type, the first call copies the inner
            // description and the recursive one replaces its handle.
            description.lptdesc = &innerDescriptions_.emplace_back(*description.lptdesc);
            Retarget(owner, *description.lptdesc);
        }
    }

    // A handle is valid only within the type info that issued it, so the owner's copy must issue a
    // new one. Targets in the draft are swapped for their copies; those from other libraries are
    // referenced as they are.
    HREFTYPE Refer(Type& owner, ComPtr<ITypeInfo> target)
    {
        ComPtr<ITypeLib> home;
        UINT index = 0;
        Check(target->GetContainingTypeLib(home.Put(), &index));
        if (home == draft_) target = Query<ITypeInfo>(types_[index].copy);
        HREFTYPE reference = 0;
        Check(owner.copy->AddRefTypeInfo(target.Get(), &reference));
        return reference;
    }

    ComPtr<ITypeLib> draft_;
    ComPtr<ICreateTypeLib2> library_;
    std::vector<Type> types_;
    // A deque, because growing at the end leaves elements in place, and outer descriptions hold
    // pointers to them.
    std::deque<TYPEDESC> innerDescriptions_;
};

} // namespace
} // namespace kvb

int wmain(int count, wchar_t** arguments)
{
    if (count != 3) {
        std::fputs("usage: finish_typelib DRAFT RESULT\n", stderr);
        return EXIT_FAILURE;
    }
    kvb::ComPtr<ITypeLib> draft;
    // REGKIND_NONE loads the draft without registering it on the system.
    kvb::Check(LoadTypeLibEx(arguments[1], REGKIND_NONE, draft.Put()));
    kvb::LibraryCopy(draft, arguments[2]).Write();
    return EXIT_SUCCESS;
}
