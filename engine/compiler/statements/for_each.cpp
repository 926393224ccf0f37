// For Each ... Next, over arrays, COM collections and .NET collections.
#include "engine/core/regrun/enumeration.h"

#include "base/variant_freeing.h"
#include "engine/compiler/expressions/expression_parser.h"
#include "engine/compiler/parsing.h"
#include "engine/compiler/regcode/reg_builder.h"
#include "engine/compiler/statements/blocks.h"
#include "engine/compiler/statements/for_head.h"
#include "engine/core/arithmetic/number_conversion.h"
#include "engine/core/arrays/array_ref.h"
#include "engine/core/com/enumerators.h"
#include "engine/core/errors.h"
#include "engine/core/variant/value_bridge.h"
#include "engine/interop/late_binding/invoke.h"

#include <korvane/interfaces.h>

#include <cstring>
#include <utility>

namespace kvb {
namespace {

/// Walks the elements of an array of numbers or of Variants in the order they lie, each read when it is asked for so
/// that changes during the loop are seen, with the array locked while it walks: what the enumerator over an array
/// does, without the enumerator.
class ArrayCursor {
public:
    ArrayCursor() = default;
    ArrayCursor(const ArrayCursor&) = delete;
    ArrayCursor& operator=(const ArrayCursor&) = delete;
    ~ArrayCursor() { End(); }

    static bool Walks(TypeMask element)
    {
        if (element.IsFixedString() || !element.CanBeInVariant()) return false;
        const VARTYPE type = TypeMaskToVarType(element);
        return type == VT_VARIANT || (type != VT_DECIMAL && IsNumberVarType(type));
    }

    void Begin(SAFEARRAY* array, TypeMask element)
    {
        elementType_ = TypeMaskToVarType(element);
        index_ = 0;
        if (!array || array->cDims == 0) return;
        ULONG count = 1;
        for (UINT dimension = 0; dimension < array->cDims; ++dimension) count *= array->rgsabound[dimension].cElements;
        if (count == 0 || FAILED(SafeArrayLock(array))) return;
        array_ = array;
        count_ = count;
    }

    void End()
    {
        if (SAFEARRAY* array = std::exchange(array_, nullptr)) UnlockArray(array);
        count_ = 0;
    }

    /// The next element into `element`; false past the last.
    bool Next(Variant& element)
    {
        element.Reset();
        if (index_ >= count_ || !array_->pvData) return false;
        auto* at = static_cast<std::byte*>(array_->pvData) + index_ * array_->cbElements;
        if (elementType_ == VT_VARIANT) {
            if (FAILED(VariantCopyInd(&element, reinterpret_cast<VARIANT*>(at)))) return false;
        } else {
            // A number is copied as it lies, as a copy through a reference to it would be.
            element.vt = elementType_;
            std::memcpy(&element.llVal, at, array_->cbElements);
        }
        ++index_;
        return true;
    }

private:
    SAFEARRAY* array_ = nullptr; ///< locked while the cursor walks it
    VARTYPE elementType_ = VT_EMPTY;
    ULONG count_ = 0;
    ULONG index_ = 0;
};

struct Enumeration {
    ComPtr<IUnknown> collection; ///< Null for an array.
    ComPtr<IEnumVARIANT> enumerator;
    /// Of an array that outlives the loop, whose elements need no enumerator.
    ArrayCursor cursor;

    /// Begins the loop over the value, ending the one before.
    void Begin(KV_Value& source)
    {
        End();
        if (source.IsNetReference()) {
            const ComPtr<_Box> box = source.GetBoxedObject();
            collection = box;
            enumerator = GetEnumerator(box.Get());
        } else if (source.IsArray()) {
            // An array that lies in a record has a descriptor only for as long as the value lives.
            const bool diesWithValue = source.IsTempArray() || source.IsStorageArray();
            const ArrayRef array = source.GetArray();
            if (!diesWithValue && ArrayCursor::Walks(array.ElementMask()))
                cursor.Begin(array.Get(), array.ElementMask());
            else
                enumerator = ArrayForEachEnumerator(array, diesWithValue);
        } else {
            const ComPtr<IDispatch> object = source.GetDispatchQI();
            collection = object;
            enumerator = GetEnumerator(object.Get());
        }
    }

    void End()
    {
        cursor.End();
        enumerator.Reset();
        collection.Reset();
    }

    /// The next element; none when the loop is past its last, which ends it.
    bool Next(Variant& element)
    {
        if (enumerator ? EnumNextVariant(enumerator.Get(), element) : cursor.Next(element)) return true;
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

    Enumeration& State(CodeUnit& code) const { return EnumerationIn(FrameOf(code).Storage() + StorageOffset()); }

    uint32_t GetStorageSize() const override { return sizeof(Enumeration); }
    void ConstructStorage(CodeUnit&, std::byte* slot) override { new (slot) Enumeration; }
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

    bool Step(CodeUnit& code, RunEntry& entry) override
    {
        if (entry.stage == RunEntry::kStart) Abandon(code);
        if (!RunAt(RunEntry::kStart, collection_, code, entry)) return false;
        if (!stage::IsHandedOver(entry.stage)) {
            enumeration_.State(code).Begin(code.TopValue());
            code.PopValue();
        }
        if (!code.StopRequested()) Repeat(code);
        return Finish(code, entry);
    }

    void Repeat(CodeUnit& code)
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

    void Abandon(CodeUnit& code) override { enumeration_.State(code).End(); }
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

bool BeginEnumeration(CodeUnit& code, std::byte* slot, KV_Value& collection)
{
    EnumerationIn(slot).Begin(collection);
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
