/*
 * Turns functions described by COM type information into KV_ExtBlock nodes and gives them to an
 * owner. The entry function binds one name for reading, Let and Set in turn and passes each new
 * function to a MemberImporter. Take either builds a block or notes the member as unusable, and
 * Deliver must run once after the last Take, because a refused accessor also withdraws blocks that
 * were built before it.
 */
#include "engine/interop/typelib_import/member_import.h"

#include "engine/core/com/type_walkers.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/constant_node.h"
#include "engine/core/values/variant_value.h"
#include "engine/core/variant/stores.h"
#include "engine/core/variant/text_forms.h"
#include "engine/interop/late_binding/member_ids.h"
#include "engine/interop/typelib_import/ext_block.h"
#include "engine/interop/typelib_import/function_shape.h"

namespace kvb {

namespace {

/// The default value of an optional parameter.
class ImportedDefault final : public ConstantNode<KV_, KV_VariantValue> {
public:
    // The value passed in belongs to a function description that is released after the import, so
    // the node keeps a copy.
    explicit ImportedDefault(const VARIANT& value) : ConstantNode(VariantCopyByValue(value)) {}

    bool Execute(CodeUnit& code) override
    {
        CloneTemp(code);
        return true;
    }

    void WriteSource(TextBuffer& out) const override { VariantPrintText(variant_, out, kWriteForm); }
};

// A plain function without a value becomes a Sub; the property kinds do not depend on `hasValue`.
ProcKind ProcKindOf(INVOKEKIND kind, bool hasValue)
{
    switch (kind) {
    case INVOKE_PROPERTYGET: return ProcKind::Get;
    case INVOKE_PROPERTYPUT: return ProcKind::Let;
    case INVOKE_PROPERTYPUTREF: return ProcKind::Set;
    default: return hasValue ? ProcKind::Function : ProcKind::Sub;
    }
}

bool IsCallableDirectly(const FUNCDESC& function, const FunctionShape& shape)
{
    if (function.wFuncFlags & FUNCFLAG_FRESTRICTED) return false;
    // The default member is let through even when hidden, because code reaches it without writing
    // its name.
    if ((function.wFuncFlags & FUNCFLAG_FHIDDEN) && function.memid != DISPID_VALUE) return false;
    if (function.callconv != CC_STDCALL || function.funckind == FUNC_DISPATCH) return false;
    // The call reads an HRESULT from the register and any result through a pointer.
    if (function.elemdescFunc.tdesc.vt != VT_HRESULT) return false;
    // A method may lack a value or end in a parameter array. A property accessor needs a value and
    // may not have such an array.
    return function.invkind == INVOKE_FUNC || (shape.Value() && !shape.HasParamArray());
}

class MemberImporter {
public:
    MemberImporter(KV_& owner, NodePool& pool, KV_Macrosite* site) : owner_(owner), pool_(pool), site_(site) {}

    void Take(ITypeInfo* type, const FUNCDESC& function)
    {
        if (KV_ExtBlock* block = MakeExtBlockFromFuncDesc(type, function))
            blocks_.push_back(block);
        else
            unusable_.push_back(function.memid);
    }

    void Deliver()
    {
        // A property is bound early or late as a whole; otherwise its missing accessor could not be used at all.
        for (const MEMBERID member : unusable_)
            std::erase_if(blocks_, [&](KV_ExtBlock* block) { return block->GetMemberId() == member; });

        for (KV_ExtBlock* block : blocks_) {
            // Each block runs through the whole list, so the links between two accessors are made
            // in both directions.
            for (KV_ExtBlock* other : blocks_)
                if (other->GetMemberId() == block->GetMemberId()) block->AttachAccessor(*other);
            owner_.AddMember(*block);
        }
    }

private:
    /// No mask when the type cannot be passed.
    DescribedType Describe(ITypeInfo* type, const TYPEDESC& description) const
    {
        const DescribedType described = TypeDescToTypeMask(site_, type, description, 0, false);
        // Records go by reference only, and only where the platform flag allows them. The empty
        // description returned otherwise makes the caller refuse the whole function.
        const bool recordByValue = described.mask.IsRecord() && !described.byRef;
        return recordByValue || (described.mask.IsRecord() && !g_platform.records) ? DescribedType{} : described;
    }

    std::optional<KV_Arg> MakeParameter(ITypeInfo* type, const ELEMDESC& element, OwnedWString name, ArgKind kind)
    {
        const DescribedType described = Describe(type, element.tdesc);
        const PARAMDESC& details = element.paramdesc;
        // A locale parameter rules the function out just as a type without a mask does.
        if (described.mask.IsNone() || (details.wParamFlags & PARAMFLAG_FLCID)) return std::nullopt;

        KV_Arg parameter{std::move(name), described.mask, !described.byRef, kind};
        // A parameter array takes no default, even if the library states one; its number of
        // dimensions is left unknown.
        if (kind == ArgKind::ParamArray)
            parameter.type = described.mask.WithDims(KV_UNKDIM);
        else if ((details.wParamFlags & PARAMFLAG_FHASDEFAULT) && details.pparamdescex)
            parameter.defaultValue = MakeDefault(details.pparamdescex->varDefaultValue, described.mask);
        return parameter;
    }

    KV_* MakeDefault(const VARIANT& value, TypeMask type)
    {
        // A type library spells a null pointer as the number 0.
        if (type.IsObjectReference()) return pool_.Make<ImportedDefault>(Variant(ComPtr<IDispatch>()));
        return pool_.Make<ImportedDefault>(value);
    }

    KV_ExtBlock* MakeExtBlockFromFuncDesc(ITypeInfo* type, const FUNCDESC& function)
    {
        const FunctionShape shape(function);
        if (!IsCallableDirectly(function, shape)) return nullptr;

        const std::vector<OwnedWString> names = shape.Names(type);
        Signature signature{names.front()};
        // A setter's value is something it receives, so it is added as a parameter below and the
        // signature gets no result.
        if (shape.Value() && !shape.IsSetter()) {
            signature.result = Describe(type, *shape.Value()).mask;
            if (signature.result.IsNone()) return nullptr;
        }

        const size_t listed = shape.Listed().size();
        // The value of a setter follows the listed parameters in the description. A setter with
        // one index therefore runs through positions 0 and 1, and position 1 stays required
        // because it is not below `listed`.
        for (size_t position = 0; position < listed + shape.IsSetter(); ++position) {
            ArgKind kind = ArgKind::Required;
            if (position < listed && shape.IsOptional(position))
                kind =
                    shape.HasParamArray() && position + 1 == listed ? ArgKind::ParamArray : ArgKind::OptionalDefaulted;
            auto parameter = MakeParameter(type, function.lprgelemdescParam[position], names[position + 1], kind);
            // One parameter that cannot be passed is enough to give up the function, as a block
            // with a gap would not match the real argument list.
            if (!parameter) return nullptr;
            signature.parameters.push_back(std::move(*parameter));
        }
        return pool_.Make<KV_ExtBlock>(std::move(signature), ProcKindOf(function.invkind, shape.Value()),
                                       function.memid, function.oVft);
    }

    KV_& owner_;
    NodePool& pool_;
    KV_Macrosite* site_;
    std::vector<KV_ExtBlock*> blocks_;
    std::vector<MEMBERID> unusable_;
};

} // namespace

void ImportMemberByName(KV_& owner, NodePool& pool, KV_Macrosite* site, WideText name)
{
    ITypeInfo* type = owner.GetVtblTypeInfo();
    ComPtr<ITypeComp> binder(owner.GetVtblTypeComp());
    // The owner's own binder is preferred, and the type is asked only when there is none. With
    // neither, nothing is imported.
    if (type && !binder) type->GetTypeComp(binder.Put());
    if (!binder) return;

    const Bstr defaultName = name.empty() ? NameOf(type, DISPID_VALUE) : Bstr();
    if (name.empty()) name = defaultName ? WideText(defaultName) : kDefaultPropertyName;
    const ULONG hash = BindingHashOf(name);

    // Binding for one use falls back on the accessors of another, which have been taken already.
    MemberImporter importer(owner, pool, site);
    int taken = 0;
    for (const AssignKind use : {AssignKind::Read, AssignKind::Let, AssignKind::Set}) {
        const BoundMember bound = BindMemberForAccess(binder.Get(), name, hash, use);
        // Invocation kinds are single bits, so `taken` can collect them. For a read-only property,
        // reading takes INVOKE_PROPERTYGET, which is 2; if Let then binds the same getter, the
        // test finds that bit and skips it, so no second block is made. Variables have no function
        // and are passed over.
        if (!bound.function || (taken & bound.function->invkind)) continue;
        taken |= bound.function->invkind;
        importer.Take(bound.type.Get(), *bound.function);
    }
    importer.Deliver();
}

} // namespace kvb
