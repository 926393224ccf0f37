// For Each ... Next, over arrays, COM collections and .NET collections.
#include "engine/compiler/statements/for_each.h"

#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/for_head.h"
#include "engine/core/arrays/array_ref.h"
#include "engine/core/com/enumerators.h"
#include "engine/core/errors.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/interop/late_binding/invoke.h"

#include <korvane/interfaces.h>

namespace kvb {
namespace {

struct Enumeration {
    ComPtr<IUnknown> collection; ///< Null for an array.
    ComPtr<IEnumVARIANT> enumerator;

    static Enumeration Of(KV_Value& source)
    {
        if (source.IsNetReference()) {
            const ComPtr<_Box> box = source.GetBoxedObject();
            return {box, GetEnumerator(box.Get())};
        }
        if (source.IsArray()) {
            // An array that lies in a record has a descriptor only for as long as the value lives.
            const bool diesWithValue = source.IsTempArray() || source.IsStorageArray();
            return {nullptr, ArrayForEachEnumerator(source.GetArray(), diesWithValue)};
        }
        const ComPtr<IDispatch> object = source.GetDispatchQI();
        return {object, GetEnumerator(object.Get())};
    }

    void End()
    {
        enumerator.Reset();
        collection.Reset();
    }

    /// The next element; none when the loop is past its last, which ends it.
    bool Next(Variant& element)
    {
        if (EnumNextVariant(enumerator.Get(), element)) return true;
        End();
        return false;
    }
};

Enumeration& EnumerationIn(std::byte* slot) { return *reinterpret_cast<Enumeration*>(slot); }

/// The hidden variable in which a frame keeps a loop's Enumeration. It is never an operand.
class KV_ForeachMacroVar final : public KV_MacroVar {
public:
    explicit KV_ForeachMacroVar(Parsing& parsing) : KV_MacroVar(parsing, nullptr, KV_OBJECT, VarScope::Temporary)
    {
        slotAccess_ = SlotAccess::Computed;
        instanceSlot_ = false;
        needsTeardown_ = true;
    }

    Enumeration& State(KV_CodeImp& code) const { return EnumerationIn(FrameOf(code).Storage() + StorageOffset()); }

    uint32_t GetStorageSize() const override { return sizeof(Enumeration); }
    void ConstructStorage(KV_CodeImp&, std::byte* slot) override { new (slot) Enumeration; }
    void ReleaseStorage(std::byte* slot) override { EnumerationIn(slot).End(); }
    void DestroyStorage(std::byte* slot) override { EnumerationIn(slot).~Enumeration(); }
    void DumpState(DumpWriter&) const override {}
};

class KV_ForeachJumpStmt final : public ForHeadStmt {
public:
    KV_ForeachJumpStmt(Parsing& parsing, const LineVariable& variable, KV_Expr& collection)
        : ForHeadStmt(variable), collection_(collection), enumeration_(*MakeNode<KV_ForeachMacroVar>(parsing, parsing))
    {
    }

    bool Step(KV_CodeImp& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart) Abandon(code);
        if (!RunAt(RunEntry::kStart, collection_, code, entry)) return false;
        if (!stage::IsHandedOver(entry.stage)) {
            enumeration_.State(code) = Enumeration::Of(code.TopValue());
            code.PopValue();
        }
        if (!code.StopRequested()) Repeat(code);
        return Finish(code, entry);
    }

    void Repeat(KV_CodeImp& code)
    {
        Variant element;
        if (enumeration_.State(code).Next(element)) return VariantToValue(element, ValueToReplace(variable_.var, code));
        Leave(code);
    }

    /// Over an array of numbers or of Variants into an untyped local, the loop is register code.
    bool EmitReg(RegBuilder& builder) override
    {
        const KV_Var* array = collection_.GetVar(false);
        return array && builder.BeginForEach(variable_.var, *array, enumeration_.StorageOffset(), EndIndex() + 1);
    }
    bool EmitNext(RegBuilder& builder) const
    {
        return builder.NextForEach(variable_.var, enumeration_.StorageOffset(), Index() + 1, EndIndex() + 1);
    }

    void Abandon(KV_CodeImp& code) override { enumeration_.State(code).End(); }
    bool EmitAbandon(RegBuilder& builder) const override { return builder.EndForEach(enumeration_.StorageOffset()); }

    void WriteSource(TextBuffer& out) const override
    {
        variable_.Write(out.Append(L"For Each "));
        collection_.WriteSource(out.Append(L" In "));
    }

    KV_Stmt* ParseContinuation(KV_Parse& parser, bool afterEnd) override
    {
        return ParseNext(parser, afterEnd) ? MakeNode<KV_NextEndStmt<KV_ForeachJumpStmt>>(parser, *this) : nullptr;
    }

private:
    KV_Expr& collection_;
    KV_ForeachMacroVar& enumeration_;
};

} // namespace

bool BeginEnumeration(KV_CodeImp& code, std::byte* slot, KV_Value& collection)
{
    Enumeration& state = EnumerationIn(slot);
    state.End();
    state = Enumeration::Of(collection);
    return !code.StopRequested();
}

void EndEnumeration(std::byte* slot) { EnumerationIn(slot).End(); }

bool NextOfEnumeration(std::byte* slot, KV_Value& element)
{
    Variant next;
    if (!EnumerationIn(slot).Next(next)) return false;
    VariantToValue(next, element);
    return true;
}

// for each = "For" "Each" variable "In" expression
KV_Stmt* ParseForEachStmt(KV_Parse& parser)
{
    const LineVariable variable = LineVariable::Parse(parser);
    if (variable.var.GetTypeMask().IsArray()) RaiseError(Error::ExpectingSimpleVar);
    parser.Expect(Token::In);
    return MakeNode<KV_ForeachJumpStmt>(parser, *parser.GetParsing(), variable, *ParseRequiredExpr(parser));
}

} // namespace kvb
