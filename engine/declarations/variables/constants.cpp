// Named constants. Each is its own value, so using one allocates nothing.
#include "engine/compiler/parsing.h"
#include "engine/core/boxes/boxed_values.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/values/constant_node.h"
#include "engine/core/values/numeric_values.h"
#include "engine/core/values/string_values.h"
#include "engine/core/values/variant_value.h"
#include "engine/core/variant/access.h"
#include "engine/core/variant/conversion.h"
#include "engine/declarations/variables/var_kinds.h"

#include <korvane/interfaces.h>

namespace kvb {

namespace {

class KV_ConstVar : public KV_Var {
public:
    KV_ConstVar(Parsing& parsing, const KV_Text* name, VarScope scope) : KV_Var(parsing, name, scope) {}

    Constness IsConstant() const final { return Constness::Constant; }
    StorageKind GetStorageKind() const final { return StorageKind::Constant; }
    KV_Value& GetValue(CodeUnit&, bool) final { return *GetConstValue(); }

    void WriteSource(TextBuffer& out) const final
    {
        const_cast<KV_ConstVar*>(this)->GetConstValue()->GetDisplayText(out);
    }

    void WriteDeclaration(TextBuffer& out) const final
    {
        KV_Var::WriteDeclaration(out);
        WriteSource(out.Append(L" = "));
    }
};

template <class Value>
using TypedConstVar = ConstantNode<KV_ConstVar, Value>;

Variant CopyOfValue(const VARIANT& value)
{
    Variant copy;
    copy.CopyValueFrom(value);
    return copy;
}

} // namespace

KV_Var* ConstVarFromVariant(Parsing& parsing, const KV_Text* name, TypeMask declared, const VARIANT& value,
                            VarScope scope)
{
    const auto make = [&]<class Value>(auto contents) -> KV_Var* {
        return MakeNode<TypedConstVar<Value>>(parsing, std::move(contents), parsing, name, scope);
    };
    const TypeMask type = NormalizeTypeMask(declared.Element());
    if (type.IsNumber()) {
        KV_Var* constant = nullptr;
        VisitNumberType(TypeMaskToVarType(type), [&]<VARTYPE Type>() {
            constant = make.template operator()<NumValue<Type>>(VariantTo<Type>(value));
        });
        return constant;
    }
    if (type.IsString() || type == KV_CHAR)
        return make.operator()<KV_StrValue>(KV_VariantValue(CopyOfValue(value)).GetBSTR(TextMode::Locale));
    if (type == KV_BOX || (type == KV_OBJECT && parsing.Language() == Dialect::Net))
        return make.operator()<KV_BoxedValue>(VariantGetBoxed(value));
    if (type.IsVariant() || type == KV_OBJECT || type == KV_EMPTY || type == KV_NULL || type == KV_ERRORCODE)
        return make.operator()<KV_VariantValue>(CopyOfValue(value));
    return nullptr;
}

} // namespace kvb
