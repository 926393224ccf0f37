// Enumerations of a module's source.
#pragma once

#include "engine/core/values/constant_node.h"
#include "engine/core/values/numeric_values.h"
#include "engine/declarations/types/def_type.h"

namespace kvb {

/// A member is its own value, so using it allocates nothing.
class KV_EnumElem final : public ConstantNode<KV_Elem, KV_Int32NumValue> {
public:
    KV_EnumElem(KV_Macro& macro, Access access, KV_Elemdata data, int32_t value)
        : ConstantNode(value, std::move(data)), macro_(macro), access_(access)
    {
    }

    // The type given in the declaration, not the Int32 in which the value is stored. It is empty
    // for a blank line or a comment, and CollectTypedElems then passes the member by.
    TypeMask GetTypeMask() const override { return DeclaredType(); }
    SymbolKind GetSymbolKind() const override { return SymbolKind::EnumMember; }
    Constness IsConstant() const override { return Constness::Constant; }
    bool IsPublic() const override { return access_ != Access::Private; }
    KV_Macro* GetMacro() const override { return &macro_; }
    void PushValue(CodeUnit& code) override;

private:
    void WriteTypeClause(TextBuffer& out) const override;

    // Held by reference, so the module must outlive its members.
    KV_Macro& macro_;
    Access access_;
};

class KV_EnumDefType final : public KV_DefType {
public:
    // Each declaration read gets a new GUID, so reading the same source twice gives two distinct
    // types.
    KV_EnumDefType(Parsing& parsing, TypeHeading heading);

    // While the declaration is being read.
    using KV_DefType::AddElem;
    using KV_DefType::SetTrailingComment;

    Token GetToken() const override;
    TypeMask GetTypeMask() const override { return TypeMask(TypeKind::Enum, Id()); }
    bool IsEnumType() const override { return true; }
    // The member found is returned as the constant itself, as it is its own value.
    KV_* FindMemberConst(WideText name) override { return FindElem(name); }
};

} // namespace kvb
