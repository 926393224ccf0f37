// Declared variables and constants. A variable is only the declaration: its value lives in a slot of a call frame or
// of a module instance.
#pragma once

#include "engine/core/containers.h"
#include "engine/core/root.h"
#include "engine/core/values/value.h"

#include <memory>

namespace kvb {

class KV_Handler;
class KV_Macroobject;
class KV_Text;
class Parsing;

enum class VarScope {
    Parameter = -5,
    /// The hidden state of a statement.
    Temporary,
    Local,
    Static,
    Private,
    /// Dim at module level.
    Module,
    Public,
    Friend,
};

constexpr bool LivesInFrame(VarScope scope) { return scope <= VarScope::Local; }

enum class StorageKind { Constant = -1, Value, ByRef };

/// How the value is found from the slot, for those who want it without a virtual call.
enum class SlotAccess : uint8_t {
    /// Only through `GetValue`.
    Computed,
    /// The slot is the value.
    FrameValue,
    /// The slot begins with a pointer to the value.
    FramePointer,
    /// The slot is the value, in the one instance of a code module.
    ModuleValue,
};

class KV_Var : public KV_ {
public:
    VarScope Scope() const { return scope_; }
    KV_Macro& Macro() const { return macro_; }
    SlotAccess GetSlotAccess() const { return slotAccess_; }
    /// Whether the value, though computed, is only the slot of a variable in the current instance, which reading
    /// neither creates nor changes.
    bool IsInstanceSlot() const { return instanceSlot_; }
    /// Known once the procedure or the module has been compiled.
    uint32_t StorageOffset() const { return offset_; }
    void SetStorageOffset(uint32_t offset) { offset_ = offset; }

    WideText GetName() const override { return name_; }
    SymbolKind GetSymbolKind() const final { return SymbolKind::Variable; }
    bool IsPublic() const final { return scope_ > VarScope::Module; }
    KV_Macro* GetMacro() const final { return &macro_; }
    void WriteSource(TextBuffer& out) const override { WriteNameWithSuffix(out); }
    void Dump(DumpWriter& parent) const final;
    virtual void DumpState(DumpWriter& writer) const;
    virtual void WriteDeclaration(TextBuffer& out) const;
    void WriteNameWithSuffix(TextBuffer& out) const;

    // The value
    virtual StorageKind GetStorageKind() const { return StorageKind::Value; }
    /// In the running call and the current instance. An As New variable gets its object unless `noCreate`.
    virtual KV_Value& GetValue(CodeUnit& code, bool noCreate = false) = 0;
    /// The same in the frame and the instance of the code unit's evaluation scope.
    virtual KV_Value& GetValueRef(CodeUnit& code, bool noCreate = false) { return GetValue(code, noCreate); }
    virtual void PushValue(CodeUnit& code);
    /// Null counts as False.
    bool GetConditionValue(CodeUnit& code);
    /// Whether reading the variable may create an instance of a class module, and so run code.
    virtual bool AutoCreate() const { return false; }
    virtual bool IsDialogVar() const { return false; }

    // The slot, in the order of its life. It starts out zeroed.
    virtual uint32_t GetStorageSize() const { return 0; }
    /// The type of the number that is all the slot holds; otherwise VT_EMPTY.
    VARTYPE SlotNumberType() const { return slotNumberType_; }
    virtual void ConstructStorage(CodeUnit&, std::byte* /*slot*/) {}
    virtual void BindArgument(CodeUnit&, std::byte* /*slot*/, KV_Value& /*source*/) {}
    /// Whether `InitStorage` does anything.
    bool NeedsInit() const { return needsInit_; }
    /// Gives an array with bounds its elements, and a .NET structure its instance.
    virtual void InitStorage(CodeUnit&, KV_Value& /*value*/) {}
    /// Frees what the value holds, which may run code that still uses the variable.
    virtual void ReleaseStorage(std::byte* /*slot*/) {}
    virtual void DestroyStorage(std::byte* /*slot*/) {}
    /// False when the last two do nothing.
    bool NeedsTeardown() const { return needsTeardown_; }

    // Parameters
    virtual ArgKind GetArgKind() const { return ArgKind::Required; }
    virtual KV_* GetArgDefault() const { return nullptr; }

    // Events
    virtual bool IsWithEvents() const { return false; }
    virtual void InitializeEvents(CodeUnit&) {}
    virtual void ReleaseEvents(std::byte* /*slot*/) {}
    /// The handler that a procedure of that name would serve.
    virtual KV_Handler* FindEventHandler(std::wstring_view /*procedureName*/) const { return nullptr; }

    // What Attribute lines say.
    virtual int32_t GetHelpContext() const { return 0; }
    virtual WideText GetAttributeText() const { return {}; }
    virtual void SetHelpContext(int32_t) {}
    virtual void SetAttributeText(WideText /*pooledText*/) {}

protected:
    /// `name` is null for a hidden variable. Files the variable with `parsing`.
    KV_Var(Parsing& parsing, const KV_Text* name, VarScope scope);

    SlotAccess slotAccess_ = SlotAccess::Computed;
    bool instanceSlot_ = false;
    VARTYPE slotNumberType_ = VT_EMPTY;
    bool needsInit_ = false;
    bool needsTeardown_ = false;

private:
    uint32_t offset_ = 0;
    VarScope scope_;
    WideText name_;
    KV_Macro& macro_;
};

/// Null unless the symbol is a variable or a constant.
inline KV_Var* AsVariable(KV_* symbol)
{
    return symbol && symbol->GetSymbolKind() == SymbolKind::Variable ? static_cast<KV_Var*>(symbol) : nullptr;
}

/// How values of one type are placed in a slot.
struct SlotClass {
    uint32_t size;
    void (*construct)(std::byte* slot, TypeMask type);
    /// The type that `construct` takes.
    TypeMask type;
    bool needsTeardown;
    VARTYPE numberType = VT_EMPTY;
};

/// The ordinary variable. A subclass whose slot holds something other than a `KV_Value` overrides the slot operations.
class KV_MacroVar : public KV_Var {
public:
    KV_MacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope);

    TypeMask GetTypeMask() const final { return type_; }

    /// In the running call or the current instance.
    std::byte* GetSlot(CodeUnit& code) const;
    KV_Value& GetValue(CodeUnit& code, bool noCreate = false) override;
    KV_Value& GetValueRef(CodeUnit& code, bool noCreate = false) override;

    uint32_t GetStorageSize() const override { return slotClass_.size; }
    void ConstructStorage(CodeUnit&, std::byte* slot) override { slotClass_.construct(slot, slotClass_.type); }
    void BindArgument(CodeUnit& code, std::byte* slot, KV_Value& source) override;
    void InitStorage(CodeUnit& code, KV_Value& value) override;
    void ReleaseStorage(std::byte* slot) override;
    void DestroyStorage(std::byte* slot) override;

    int32_t GetHelpContext() const final { return helpContext_; }
    WideText GetAttributeText() const final { return attributeText_; }
    void SetHelpContext(int32_t context) final { helpContext_ = context; }
    void SetAttributeText(WideText pooledText) final { attributeText_ = pooledText; }

protected:
    static KV_Value& ValueIn(std::byte* slot) { return *reinterpret_cast<KV_Value*>(slot); }
    /// A value begins with the address of its class's table, so a slot that is still zero holds none.
    static bool IsConstructed(const std::byte* slot) { return *reinterpret_cast<void* const*>(slot) != nullptr; }
    std::byte* GetEvaluationSlot(CodeUnit& code) const;

private:
    std::byte* SlotIn(KV_Macroobject* instance) const;

    TypeMask type_;
    SlotClass slotClass_;
    int32_t helpContext_ = 0;
    WideText attributeText_;
};

/// The variable of a user dialog's record.
class KV_DlgMacroVar final : public KV_MacroVar {
public:
    using KV_MacroVar::KV_MacroVar;

    bool IsDialogVar() const override { return true; }
};

KV_MacroVar* NewMacroVar(Parsing& parsing, const KV_Text* name, TypeMask type, VarScope scope);

// The life of a block of slots: lay out once; then, for each zeroed block, init, bind, construct and destroy.
using VarList = KV_IdxsImp<KV_Var>;

constexpr uint32_t kSlotAlignment = 8;

/// The slot of a parameter by reference begins with a pointer to the caller's value or, when that is of another type
/// or a temporary, to a copy that follows at `kByrefCopyOffset`. The register code binds and reads it so too.
inline KV_Value*& ReferenceInSlot(std::byte* slot) { return *reinterpret_cast<KV_Value**>(slot); }
inline constexpr uint32_t kByrefCopyOffset = kSlotAlignment;

/// Where the bytes of a record begin in the slot of a variable that holds the record itself.
uint32_t RecordDataOffset();

/// A parameter by reference to a String of the language's own kind. Its slot holds the String's address, or that of a
/// copy that the nodes bind, a BSTR whose release runs no code. A .NET String is a box, and is not one.
inline bool IsStringByReference(const KV_Var& variable)
{
    const TypeMask type = variable.GetTypeMask();
    return variable.Scope() == VarScope::Parameter && variable.GetStorageKind() == StorageKind::ByRef &&
           !type.IsNet() && NormalizeTypeMask(type) == KV_STR;
}

/// Whether the variable holds a String of its own in its slot: a String local or a String parameter by value.
inline bool IsStringValue(const KV_Var& variable)
{
    const TypeMask type = variable.GetTypeMask();
    return (variable.Scope() == VarScope::Local || variable.Scope() == VarScope::Parameter) &&
           variable.GetStorageKind() == StorageKind::Value && !type.IsNet() && !type.IsArray() &&
           NormalizeTypeMask(type) == KV_STR;
}

/// Whether each of the variables that needs teardown is one that `allowed` takes.
template <class Allowed>
bool TearsDownOnly(const VarList& variables, Allowed allowed)
{
    for (const KV_Var* variable : variables)
        if (variable->NeedsTeardown() && !allowed(*variable)) return false;
    return true;
}

/// Answers the end of the last slot.
uint32_t LayoutVars(const VarList& variables, uint32_t start);
/// Places the values in their slots. The block's frame or instance must be the current one.
void InitVars(CodeUnit& code, const VarList& variables, std::byte* storage);
void ConstructVars(CodeUnit& code, const VarList& variables, std::byte* storage);

/// How one slot of a call frame begins: a plain number needs no call to place.
struct FrameSlot {
    uint32_t offset;
    VARTYPE numberType; ///< VT_I4, VT_R8, or VT_EMPTY for a variable that places its own value
    KV_Var* variable;
};
/// The slots of the parameters, then of the locals, in the order that InitVars places them.
std::vector<FrameSlot> PlanFrameSlots(const VarList& parameters, const VarList& locals);
/// InitVars for both lists at once, by their plan.
void InitFrameSlots(CodeUnit& code, std::span<const FrameSlot> slots, std::byte* storage);
/// Last to first. Slots that were never constructed are skipped.
void DestroyVars(const VarList& variables, std::byte* storage);

} // namespace kvb
