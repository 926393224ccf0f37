// Arrays with bounds, As New variables and WithEvents variables.
#include "engine/declarations/variables/var_kinds.h"

#include "base/type_descriptions.h"
#include "engine/codeunit/modules/macro.h"
#include "engine/compiler/parsing.h"
#include "engine/core/arrays/array_ops.h"
#include "engine/core/boxes/boxed_values.h"
#include "engine/core/boxes/bridge_calls.h"
#include "engine/core/com/com_utilities.h"
#include "engine/core/unit/code_unit.h"
#include "engine/core/unit/trace.h"
#include "engine/core/values/object_values.h"
#include "engine/declarations/types/type.h"
#include "engine/interop/host_objects/handler.h"
#include "engine/interop/host_objects/handlers.h"

namespace kvb {

namespace {

// An array declared with constant bounds. The bounds belong to the declaration and serve each new
// block of slots, whose array gets its elements in `InitStorage`.
class KV_FixedArrayMacroVar final : public KV_MacroVar {
public:
    KV_FixedArrayMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope,
                          const ArrayBounds& bounds)
        : KV_MacroVar(parsing, name, type, scope), bounds_(bounds)
    {
        // The base constructor sets this only for .NET structures. Without it `ConstructVars`
        // would pass the variable over and its array would have no elements.
        needsInit_ = true;
    }

    // The spans point into this variable and live no longer than it does. `dims` becomes their
    // length, so it must not be negative.
    std::span<const int32_t> GetLowerBounds() const override { return std::span(bounds_.lower, bounds_.dims); }
    std::span<const int32_t> GetUpperBounds() const override { return std::span(bounds_.upper, bounds_.dims); }

    void InitStorage(CodeUnit& code, KV_Value& value) override
    {
        // Old contents go before new elements are made, so this can also be applied to a value
        // that has been in use.
        value.ReleaseContents();
        // In .NET the bounds only say how the array begins.
        RedimArray(value.GetArray(), bounds_, {.resizable = code.IsNetDialect()});
    }

    // Lower bounds of 1 and 0 with upper bounds of 3 and 4 are written as "a(1 To 3, 0 To 4) As "
    // and the type's name, so the lower bound shows even where the source left it out.
    void WriteDeclaration(TextBuffer& out) const override
    {
        out.Append(GetName());
        for (int i = 0; i < bounds_.dims; ++i)
            out.Append(i ? L", " : L"(").AppendNumber(bounds_.lower[i]).Append(L" To ").AppendNumber(bounds_.upper[i]);
        GetTypeMask().AppendTypeName(out.Append(L") As "));
    }

private:
    ArrayBounds bounds_;
};

/// Gets its object when it is first read, and again after it has been set to Nothing.
class KV_AutonewMacroVar final : public KV_MacroVar {
public:
    // `class_` stays null for a .NET type, and then reading the variable creates nothing.
    KV_AutonewMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope)
        : KV_MacroVar(parsing, name, type, scope), class_(type.IsNet() ? nullptr : type.GetType(parsing.Code()))
    {
        // Undoes what the base constructor chose. A reader that went straight to the slot would
        // find Nothing where `GetValue` would have created the object.
        slotAccess_ = SlotAccess::Computed;
        // This flag promises that reading neither creates nor changes the value, which does not
        // hold here.
        instanceSlot_ = false;
    }

    KV_Value& GetValue(CodeUnit& code, bool noCreate) override { return Filled(code, GetSlot(code), noCreate); }

    KV_Value& GetValueRef(CodeUnit& code, bool noCreate) override
    {
        return Filled(code, GetEvaluationSlot(code), noCreate);
    }

    // Narrower than what `Filled` does: an object of a class without a module behind it is created
    // on reading too, but is not reported here.
    bool AutoCreate() const override { return class_ && class_->GetMacro(); }

    void WriteDeclaration(TextBuffer& out) const override
    {
        GetTypeMask().AppendTypeName(out.Append(GetName()).Append(L" As New "));
    }

private:
    KV_Value& Filled(CodeUnit& code, std::byte* slot, bool noCreate) const
    {
        KV_Value& value = ValueIn(slot);
        // After the variable is set to Nothing, the next read with `noCreate` false stores a new
        // object, while a dump, which passes true, still shows Nothing.
        if (!noCreate && class_ && value.IsNothing()) StoreNewObject(code, *class_, value);
        return value;
    }

    ComPtr<KV_Type> class_;
};

/// The procedures that are named after the variable, an underscore and an event handle the events of its object.
class KV_WitheventsMacroVar final : public KV_MacroVar {
public:
    // `source` may be null, as when no type information was found; a .NET type is traced and bound
    // by its name instead.
    KV_WitheventsMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope, ITypeInfo* source)
        : KV_MacroVar(parsing, name, type, scope), source_(source)
    {
        TraceScope trace(parsing.Code(), L"DimWithEvents", &parsing.Macro(), GetName());
        NoteSource(trace);
    }

    bool IsWithEvents() const override { return true; }

    // Must run before `ConstructStorage`, which hands the handlers to the value, and before
    // `FindEventHandler` can find anything. Running it again does not change the pointer that
    // values already constructed were given.
    void InitializeEvents(CodeUnit& code) override
    {
        TraceScope trace(code, L"DimWithEvents_Initialize", &Macro(), GetName());
        NoteSource(trace);
        const OwnedWString prefix = Concat(GetName(), L"_");
        handlers_ = IsNet() ? CreateHandlersForNetSource(code, &Macro().Site(), NetTypeName(), prefix)
                            : CreateHandlersFromTypeInfo(code, &Macro().Site(), prefix, source_.Get());
        trace.ToResults();
        trace.NotePointer(L"Handlers=", handlers_.Get());
    }

    KV_Handler* FindEventHandler(std::wstring_view procedureName) const override
    {
        // For a variable named Doc the prefix is "Doc_". The procedure "doc_Open" matches in spite
        // of its case, and its first four characters are cut off to look up "Open".
        if (!handlers_ || !StartsWithNoCase(procedureName, handlers_->Prefix())) return nullptr;
        return handlers_->FindEventHandler(procedureName.substr(handlers_->Prefix().size()));
    }

    // Must make the same choice as `ConstructStorage`. The base class's size is that of a value
    // without events, and `LayoutVars` would place the next slot by it.
    uint32_t GetStorageSize() const override
    {
        return IsNet() ? sizeof(KV_WitheventsVarBoxedValue) : sizeof(KV_WitheventsVarDispValue);
    }

    void ConstructStorage(CodeUnit& code, std::byte* slot) override
    {
        // The value is tied to this instance, so `code` must be able to find the one whose block
        // is being filled.
        KV_Macroobject* instance = code.GetMacroobjectFor(Macro());
        if (IsNet())
            new (slot) KV_WitheventsVarBoxedValue(handlers_.Get(), instance, GetTypeMask());
        else
            new (slot) KV_WitheventsVarDispValue(handlers_.Get(), source_.Get(), instance, GetTypeMask());
    }

    void ReleaseEvents(std::byte* slot) override
    {
        // The value is reset but not destroyed, so the slot stays constructed until
        // `DestroyStorage`.
        if (IsConstructed(slot)) ValueIn(slot).Reset();
    }

    // Sends the first pass of `DestroyVars` through the same reset, in place of the base class's
    // `ReleaseContents`.
    void ReleaseStorage(std::byte* slot) override { ReleaseEvents(slot); }

    void DumpState(DumpWriter& writer) const override
    {
        KV_MacroVar::DumpState(writer);
        if (handlers_) handlers_->Dump(writer);
    }

private:
    bool IsNet() const { return GetTypeMask().IsNet(); }

    /// Without its assembly.
    OwnedWString NetTypeName() const
    {
        const Bstr name = GetNetTypeName(GetTypeMask());
        // "Lib.Clock, Lib" gives "Lib.Clock". Without a comma `find` answers `npos`, and `substr`
        // then keeps the whole name.
        return OwnedWString(name.View().substr(0, name.View().find(L',')));
    }

    void NoteSource(TraceScope& trace) const
    {
        // Leaves early so that names and GUIDs are not fetched when nobody is tracing.
        if (!trace.IsActive()) return;
        if (IsNet()) return trace.Note(L"TypeName=", NetTypeName());
        if (!source_) return trace.Note(L"Source TypeInfo not available");
        trace.NoteGuid(L"Source.TypeInfo.UUID=", GetTypeInfoGuid(source_.Get()));
        trace.Note(L"Source.TypeInfo.Name=", NameOf(source_.Get()).View());
    }

    ComPtr<ITypeInfo> source_;
    ComPtr<KV_Handlers> handlers_;
};

} // namespace

KV_Var* NewDimVar(Parsing& parsing, const KV_Text* name, TypeMask type, const ArrayBounds& bounds, VarScope scope)
{
    // `bounds` is used only for an array of fixed size. Any other type, a dynamic array included,
    // becomes an ordinary variable and the bounds are dropped.
    if (!type.IsFixedArray()) return NewMacroVar(parsing, name, type, scope);
    return MakeNode<KV_FixedArrayMacroVar>(parsing, parsing, name, type, scope, bounds);
}

KV_Var* NewAutonewMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope)
{
    return MakeNode<KV_AutonewMacroVar>(parsing, parsing, name, type, scope);
}

KV_Var* CreateWitheventsMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, ITypeInfo* source,
                                 VarScope scope)
{
    return MakeNode<KV_WitheventsMacroVar>(parsing, parsing, name, type, scope, source);
}

} // namespace kvb
