// The nodes that look at a value when they run, and choose how to reach its member.
#include "engine/codeunit/modules/macro_object.h"
#include "engine/compiler/calls/member_calls.h"
#include "engine/compiler/nodes/formula.h"
#include "engine/compiler/nodes/running.h"
#include "engine/compiler/parser.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/core/boxes/box_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/interop/extensions/def_ext.h"
#include "engine/interop/late_binding/invoke.h"
#include "engine/interop/module_objects/module_object.h"

namespace kvb {
namespace {

class LateBoundOp : public KV_Op {
public:
    LateBoundOp(const MemberCall& call, TypeMask type) : call_(call), type_(type) {}

    TypeMask GetTypeMask() const final { return call_.use == AssignKind::Call ? TypeMask() : type_; }
    AssignKind GetUseContext() const final { return call_.use; }
    void SetUseContext(AssignKind use) final
    {
        if (use == AssignKind::Call && !IsCallable()) return RaiseError(Error::InvalidDefaultPropertyUsage);
        call_.use = use;
    }

protected:
    /// Whether the node may be a statement of its own.
    virtual bool IsCallable() const { return !call_.name.empty(); }

    MemberCall call_;
    TypeMask type_;
};

class KV_DispOp : public LateBoundOp {
public:
    using LateBoundOp::LateBoundOp;

    bool Execute(CodeUnit& code) override
    {
        KV_Value& value = code.TopValue();
        if (value.IsArray()) {
            if (!call_.name.empty() || !call_.NamedArguments().empty()) return Fail(Error::NoSuchNamedParameter);
            // `v()` is the whole array.
            if (call_.arguments.IsEmpty() && call_.use == AssignKind::Read) return true;
            return RunSteps(*this, code);
        }
        if (value.IsRecord()) return UseField(code, value);

        ComPtr<IDispatch> object = code.PopAsDispatchQI();
        KV_Macroobject* instance = object ? MacroObjectFromDispatch(code, object.Get()) : nullptr;
        if (instance && !instance->ForcesInvoke())
            return CallInstanceMember(code, *this, call_, std::move(object), *instance);
        return CallComMember(code, *this, call_, std::move(object));
    }

    /// Indexes the array on top of the stack.
    bool Step(CodeUnit& code, RunEntry& entry) final
    {
        const int count = call_.arguments.Count();
        return RunEach(call_.arguments.Items(), code, entry) &&
               FinishWith(code, entry, [&] { code.Values().FromTop(count).GetItem(code, count, call_.use); });
    }

    Formula GetMemberFormula(KV_Parse& parser, const Formula& holder) final
    {
        if (!call_.name.empty() || !call_.NamedArguments().empty()) return {};
        return Formula::OfElement(parser, holder, call_.arguments.Items());
    }

    /// An element, by one index, of the array that the untyped local holds; anything else it holds, an object
    /// whose default member this would call among them, hands the statement over.
    RegValue EmitRegOfUntyped(RegBuilder& builder, const KV_Var& holder) final
    {
        if (!call_.name.empty() || !call_.NamedArguments().empty() || call_.use != AssignKind::Read ||
            call_.arguments.Count() != 1 || !call_.arguments[0])
            return {};
        return builder.LoadElementInVariant(holder, builder.Value(*call_.arguments[0]));
    }

    void WriteSource(TextBuffer& out) const final
    {
        if (!call_.name.empty()) out.Append(L".").Append(call_.name);
        call_.WriteArguments(out);
    }

private:
    bool UseField(CodeUnit& code, KV_Value& record)
    {
        if (call_.name.empty()) return Fail(Error::ExpectingFieldIdentifier);
        if (!call_.NamedArguments().empty()) return Fail(Error::NoSuchNamedParameter);
        if (call_.use == AssignKind::Call) return Fail(Error::TypeMismatch);
        if (!RecordFieldByName(record.GetRecord(), code, call_.name)) return false;
        if (!call_.arguments.IsEmpty()) return RunSteps(*this, code);

        if (IsLet(call_.use) || call_.use == AssignKind::Set) {
            code.TopValue().CompoundAssign(code, code.Values().FromTop(1), call_.use);
            code.PopValues(2);
        } else if (call_.use != AssignKind::Read) {
            RaiseError(Error::TypeMismatch);
        }
        return Done(code);
    }
};

class KV_NetDispOp final : public KV_DispOp {
public:
    using KV_DispOp::KV_DispOp;

    bool Execute(CodeUnit& code) override
    {
        const TypeMask type = code.TopValue().GetTypeMask();
        ComPtr<_Box> box = code.PopAsBox();
        if (!BoxIsComObject(box.Get())) return CallNetMember(code, *this, call_, {std::move(box), type});

        ComPtr<IDispatch> object = BoxGetDispatch(box.Get());
        if (!AsksForText() || FindDispatchId(object.Get(), call_.name) != DISPID_UNKNOWN)
            return CallComMember(code, *this, call_, std::move(object));

        // Every .NET value has a ToString; that of a COM object is its default member.
        Variant text;
        LateBoundInvoke(code, object.Get(), DISPID_VALUE, 0, {}, AssignKind::Read, &text);
        code.NewTempUntyped(std::move(text));
        return Done(code);
    }

private:
    bool AsksForText() const
    {
        return call_.use == AssignKind::Read && call_.arguments.IsEmpty() && EqualsNoCase(call_.name, L"ToString");
    }
};

/// `object!name` means `object("name")`.
class KV_BangOp final : public LateBoundOp {
public:
    using LateBoundOp::LateBoundOp;

    bool Execute(CodeUnit& code) override
    {
        const ComPtr<IDispatch> object = code.PopAsDispatchQI();
        if (code.StopRequested()) return false;
        const bool reads = call_.use == AssignKind::Read;
        Variant result;
        code.NewTempStringCopy(call_.name);
        LateBoundInvoke(code, object.Get(), DISPID_VALUE, 1, {}, call_.use, reads ? &result : nullptr);
        if (reads) code.NewTempUntyped(std::move(result));
        return Done(code);
    }

    void WriteSource(TextBuffer& out) const override
    {
        if (IsNameToken(SelectedUnit().LookupKeyword(call_.name)))
            out.Append(L"![").Append(call_.name).Append(L"]");
        else
            out.Append(L"!").Append(call_.name);
    }

private:
    bool IsCallable() const override { return false; }
};

class KV_ExtDispOp final : public LateBoundOp {
public:
    KV_ExtDispOp(KV_DefExt& extension, DISPID member, const MemberCall& call, TypeMask type)
        : LateBoundOp(call, type), extension_(extension), member_(member)
    {
    }

    bool Execute(CodeUnit& code) override
    {
        ComPtr<_Box> box(extension_.GetBox());
        ComPtr<IDispatch> object(box ? nullptr : extension_.EnsureObject());
        if (code.StopRequested()) return false;
        if (!box && !object) return Fail(Error::AutomationCannotCreate);

        if (call_.name.empty() && call_.arguments.IsEmpty()) return UseObject(code, std::move(object), std::move(box));
        if (box) return CallNetMember(code, *this, call_, {std::move(box), KV_BOX});
        return CallComMember(code, *this, call_, std::move(object), member_);
    }

    void WriteSource(TextBuffer& out) const override
    {
        out.Append(extension_.GetName());
        if (extension_.IsObject() && !call_.name.empty()) out.Append(L".");
        call_.WriteArguments(out.Append(call_.name));
    }

private:
    bool UseObject(CodeUnit& code, ComPtr<IDispatch> object, ComPtr<_Box> box) const
    {
        if (call_.use == AssignKind::Read) {
            if (box)
                code.NewTempBoxedTyped(std::move(box), type_);
            else
                code.NewTempTypedObject(std::move(object), type_.IsObject() ? type_ : KV_OBJECT);
        } else if (IsLet(call_.use) && !box && !code.IsNetDialect()) {
            extension_.LetPropertyValue(code, object.Get(), true, code.PopAsVariant());
        } else {
            RaiseError(Error::TypeMismatch);
        }
        return Done(code);
    }

    KV_DefExt& extension_;
    DISPID member_;
};

class KV_NetstaticcallFactorOp final : public LateBoundOp {
public:
    KV_NetstaticcallFactorOp(TypeMask netType, const MemberCall& call, TypeMask type)
        : LateBoundOp(call, type), netType_(netType)
    {
    }

    bool Execute(CodeUnit& code) override { return CallNetMember(code, *this, call_, {nullptr, netType_, true}); }
    TypeMask GetValueTypeMask(bool) const override { return KV_BOX; }
    void WriteSource(TextBuffer& out) const override
    {
        netType_.AppendTypeName(out);
        WriteParenthesized(call_.arguments, out.Append(L".").Append(call_.name), L",");
    }

private:
    TypeMask netType_;
};

class KV_ConstructNewFactorOp final : public KV_FactorOp {
public:
    KV_ConstructNewFactorOp(TypeMask type, KV_Var* owner, ExprChildren arguments)
        : type_(type), owner_(owner), call_{{}, arguments}
    {
    }

    bool Execute(CodeUnit& code) override { return CallNetMember(code, *this, call_, {nullptr, type_, true, owner_}); }
    TypeMask GetTypeMask() const override { return type_; }
    void WriteSource(TextBuffer& out) const override
    {
        type_.AppendTypeName(out.Append(L"New "));
        call_.WriteArguments(out);
    }

private:
    TypeMask type_;
    KV_Var* owner_;
    MemberCall call_;
};

} // namespace

KV_Op* MakeDispOp(KV_Parse& parser, const MemberCall& call, TypeMask type)
{
    if (parser.IsNet()) return MakeNode<KV_NetDispOp>(parser, call, type);
    return MakeNode<KV_DispOp>(parser, call, type);
}

KV_Op* MakeBangOp(KV_Parse& parser, const MemberCall& call, TypeMask type)
{
    return MakeNode<KV_BangOp>(parser, call, type);
}

KV_Op* MakeExtDispOp(KV_Parse& parser, KV_DefExt& extension, DISPID member, const MemberCall& call, TypeMask type)
{
    return MakeNode<KV_ExtDispOp>(parser, extension, member, call, type);
}

KV_Op* MakeNetstaticcallOperand(KV_Parse& parser, TypeMask netType, const MemberCall& call, TypeMask type)
{
    return MakeNode<KV_NetstaticcallFactorOp>(parser, netType, call, type);
}

KV_Op* MakeConstructNewOperand(KV_Parse& parser, TypeMask netType, KV_Var* owner, const ExprList& arguments)
{
    return MakeNode<KV_ConstructNewFactorOp>(parser, netType, owner, MakeChildren(parser.Pool(), arguments));
}

} // namespace kvb
