/*
 * Works out, during compilation, which type a use of a COM member yields, and raises an error
 * where the type information rules the use out. The entry function binds the name through the
 * type's ITypeComp, and a MemberChecker made for that single use turns the function or variable
 * found into a type mask. Arguments are matched with the function's listed parameters or, when it
 * lists none, passed on to its value, which can lead back into member resolution on another type.
 * What the type information leaves open gets the late-bound type instead of an error.
 */
#include "engine/interop/typelib_import/member_check.h"

#include "engine/compiler/nodes/expr.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/com/type_walkers.h"
#include "engine/core/errors.h"
#include "engine/core/unit/code_unit.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/late_binding/dispatch_call.h"
#include "engine/interop/late_binding/member_ids.h"
#include "engine/interop/typelib_import/function_shape.h"
#include "engine/interop/typelib_import/type_queries.h"

namespace kvb {

namespace {

class MemberChecker {
public:
    MemberChecker(CodeUnit& code, KV_Macrosite* site, const MemberUse& use) : code_(code), site_(site), use_(use) {}

    /// The type of a member that nothing describes.
    TypeMask LateBoundType() const
    {
        if (use_.kind == AssignKind::Call) return {};
        return code_.IsNetDialect() ? KV_BOX : KV_VARIANT;
    }

    TypeMask Check(const BoundMember& bound)
    {
        // MaskOf and CheckArguments read type descriptions and names relative to this type, so it
        // must be set before either of them runs.
        type_ = bound.type.Get();
        if (use_.kind == AssignKind::Call && (!bound.function || bound.function->invkind != INVOKE_FUNC))
            return Failure<TypeMask>(Error::CannotCallProperty);

        // Worked out for a call statement too, although its mask is dropped below, because the
        // arguments are checked on the way.
        const TypeMask result =
            bound.function ? CheckFunction(*bound.function) : Subscript(MaskOf(bound.variable->elemdescVar.tdesc));
        if (use_.kind == AssignKind::Call) return {};
        // Assigning by value to an object aims at its default value, so a specific object type
        // gives way to its value type. Plain KV_OBJECT does not tell what that value is and
        // becomes a variant.
        if (!IsLet(use_.kind) || !result.IsObject() || code_.IsNetDialect()) return result;
        return result == KV_OBJECT ? KV_VARIANT : result.GetValueType();
    }

private:
    TypeMask MaskOf(const TYPEDESC& description) const
    {
        const TypeMask mask = TypeDescToTypeMask(site_, type_, description, 0, true).mask;
        return mask.IsNone() ? KV_VARIANT : mask;
    }

    TypeMask CheckFunction(const FUNCDESC& function) const
    {
        const FunctionShape shape(function);
        const TypeMask value = shape.Value() ? MaskOf(*shape.Value()) : TypeMask();
        if (shape.Listed().empty()) return Subscript(value);
        // With two listed parameters, a third argument is an error unless the last parameter is an
        // array. Too few arguments show up later, as required positions left empty.
        if (use_.arguments.size() > shape.Listed().size() && !shape.HasParamArray())
            return Failure<TypeMask>(Error::WrongParameterCount);
        CheckArguments(shape);
        return value;
    }

    /// Arguments that a member does not take itself go to its value.
    TypeMask Subscript(TypeMask value) const
    {
        if (use_.arguments.empty()) return value;
        if (use_.kind == AssignKind::Call || !(value.IsArray() || value.IsLateBound()))
            return Failure<TypeMask>(Error::WrongParameterCount);
        if (value.IsArray()) return value.Element();

        // Only an extension object type can say what its default member accepts. For other
        // late-bound values the subscript is left to run time.
        KV_Type* objectType = value.IsSpecificObjectType() ? value.GetType(code_) : nullptr;
        if (!objectType || !objectType->AsExtObjectType()) return LateBoundType();
        return objectType->ResolveMemberType(code_, {.name = {}, .kind = use_.kind, .arguments = use_.arguments});
    }

    void CheckArguments(const FunctionShape& shape) const
    {
        const std::vector<OwnedWString> names = shape.Names(type_);
        // The parameter array does not count: with three listed and the last an array, `fixed` is
        // 2, and arguments from index 2 on are not compared with a type.
        const size_t fixed = shape.Listed().size() - shape.HasParamArray();
        std::vector<bool> given(fixed);

        for (size_t index = 0; index < use_.arguments.size(); ++index) {
            const auto& argument = static_cast<const KV_Expr&>(*use_.arguments[index]);
            size_t position = index;
            if (argument.IsNamedArg()) {
                // The first name is that of the function itself, so the parameter at position 0 is
                // called names[1].
                for (position = 0; position < fixed && !EqualsNoCase(names[position + 1], argument.GetName());)
                    ++position;
                if (position == fixed) return RaiseError(Error::NoSuchNamedParameter);
            }
            if (position >= fixed) continue;
            // Reached when a named argument picks a position already filled, for instance the
            // first parameter given once by place and again by name.
            if (given[position]) return RaiseError(Error::ParameterAlreadyGiven);
            given[position] = true;
            if (!argument.GetTypeMask().IsAssignableTo(MaskOf(shape.Listed()[position].tdesc)))
                return RaiseError(TypeMismatchAt(index));
        }

        // Has to wait until all arguments are placed, since a named one may fill an early position
        // last.
        for (size_t position = 0; position < fixed; ++position)
            if (!given[position] && !shape.IsOptional(position))
                return RaiseErrorEx(Error::ParameterRequiresExpression, names[position + 1]);
    }

    CodeUnit& code_;
    KV_Macrosite* site_;
    const MemberUse& use_;
    /// The one that describes the member.
    ITypeInfo* type_ = nullptr;
};

bool IsNonextensible(ITypeInfo* type)
{
    const TypeAttr attributes(GetDefaultDispatchOfType(type).Get());
    return attributes && (attributes->wTypeFlags & TYPEFLAG_FNONEXTENSIBLE);
}

BoundMember BindByName(ITypeComp* binder, WideText name, AssignKind use)
{
    return BindMemberForAccess(binder, name, BindingHashOf(name), use);
}

} // namespace

TypeMask ResolveComMemberUse(CodeUnit& code, KV_Macrosite* site, ITypeInfo* type, ITypeComp* binder,
                             const MemberUse& use, TypeMask withoutDefault)
{
    MemberChecker checker(code, site, use);
    if (!binder) return checker.LateBoundType();

    if (!use.name.empty()) {
        if (const BoundMember bound = BindByName(binder, use.name, use.kind)) return checker.Check(bound);
        // A binder may fail on a member that its type does have.
        const bool missing = IsNonextensible(type) && FindTypeMemberId(type, use.name) == DISPID_UNKNOWN;
        return missing ? Failure<TypeMask>(Error::MemberNotFound) : checker.LateBoundType();
    }

    const Bstr name = NameOf(type, DISPID_VALUE);
    if (const BoundMember bound = BindByName(binder, name ? WideText(name) : kDefaultPropertyName, use.kind))
        return checker.Check(bound);
    // Without a default member, the bare object can still be read or assigned, but arguments or a
    // call need a member to go to.
    if (use.kind != AssignKind::Call && use.arguments.empty()) return withoutDefault;
    return Failure<TypeMask>(Error::MemberNotFound);
}

} // namespace kvb
