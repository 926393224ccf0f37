// The root class of everything that the compiler makes and the run loop steps.
#pragma once

#include "base/platform.h"
#include "engine/core/text.h"
#include "engine/core/type_mask.h"

#include <span>

namespace kvb {

class DumpWriter;
class KV_;
class CodeUnit;
class KV_Macro;
class KV_Value;
enum class Token : uint16_t;

/// An object's place on the run stack. Between `kStart` and `kFinished` the stage means what the object's class likes.
struct RunEntry {
    static constexpr int32_t kStart = 0;
    static constexpr int32_t kFinished = -1;

    KV_* object = nullptr;
    int32_t stage = kStart;
};

/// Stages that mean the same to every statement, besides RunEntry::kStart and RunEntry::kFinished.
namespace stage {
/// The previous clause of the block did not match and has handed its run-stack entry to this one.
inline constexpr int32_t kFromClause = -2;
/// The entry was handed over by Select Case to its first Case, or by Next to its For.
inline constexpr int32_t kFromBlock = -3;

constexpr bool IsHandedOver(int32_t stage) { return stage == kFromClause || stage == kFromBlock; }
} // namespace stage

enum class SymbolKind {
    None,
    Procedure,
    Variable,
    EnumMember,
    ModuleObject,
    Extension,
    ExternalType,
    VariantDefinition,
    TypeLibrary,
    MemberDefinition,
    NetType,
    Imports,
};

enum class Constness { RecordField = -1, Variable, Constant };

/// Literals and constants are a `KV_Value` as well. Both bases declare `Dump` and `GetTypeMask` alike, so that one
/// override serves both.
class KV_ {
public:
    virtual ~KV_() = default;

    /// Ends an object that was made with `new`, such as a run frame. Nodes end with their pool instead.
    void Destroy() { delete this; }

    // Running. True means finished; false means that the run loop has to go on with what was pushed.

    /// Takes the first `Step` and, unless that finishes, leaves the rest to the run loop.
    virtual bool Execute(CodeUnit& code);
    virtual bool Step(CodeUnit&, RunEntry&) { return true; }
    /// Follows each child that `ChildListRunEach` runs; false ends the list early.
    virtual bool StepItem(CodeUnit&, RunEntry&) { return true; }
    /// The object's entry has left the run stack.
    virtual void OnPopped() {}
    /// Lets the debugger look in before this object goes on.
    virtual void PushPause(CodeUnit& code);

    /// `Execute` from another stage than the start.
    bool ExecuteFrom(CodeUnit& code, int32_t stage);

    // Names and members.

    virtual Token GetToken() const { return Token{}; }
    /// Valid while the object lives. By default the text of its token.
    virtual WideText GetName() const;
    virtual SymbolKind GetSymbolKind() const { return SymbolKind::None; }
    /// The declaring module.
    virtual KV_Macro* GetMacro() const { return nullptr; }
    virtual bool IsPublic() const { return false; }
    virtual Constness IsConstant() const { return Constness::Variable; }
    virtual KV_* FindMember(WideText) { return nullptr; }
    virtual void AddMember(KV_&) {}

    // Type and value.

    virtual TypeMask GetTypeMask() const { return {}; }
    virtual KV_Value* GetConstValue() { return nullptr; }
    /// One bound for each dimension of an array declared with bounds, otherwise none.
    virtual std::span<const int32_t> GetLowerBounds() const { return {}; }
    virtual std::span<const int32_t> GetUpperBounds() const { return {}; }

    // COM types. The interfaces are lent; `direct` allows calling the object through its table.

    virtual ITypeComp* GetDispTypeComp() const { return nullptr; }
    virtual ITypeComp* GetVtblTypeComp() const { return nullptr; }
    virtual ITypeInfo* GetDispTypeInfo() const { return nullptr; }
    virtual ITypeInfo* GetVtblTypeInfo() const { return nullptr; }
    /// Reads the default member of an object of this type.
    virtual void GetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, VARIANT& result);
    /// Assigns to the default member of an object of this type.
    virtual void LetPropertyValue(CodeUnit& code, IDispatch* object, bool direct, const VARIANT& source);

    // Text.

    /// By default the name.
    virtual void WriteSource(TextBuffer& out) const;
    /// Writes the lines that stand for the object in a module's outline, each between prefix and suffix.
    virtual void WriteOutline(TextBuffer&, WideText /*prefix*/, WideText /*suffix*/) const {}
    virtual void Dump(DumpWriter&) const {}

    /// `Dump` for reports, which must survive damaged objects.
    void DumpGuarded(DumpWriter& writer) const;

protected:
    KV_() = default;
    KV_(const KV_&) = default;
    KV_& operator=(const KV_&) = default;
};

/// `Execute` for a run frame that was just made: if its first step is also its last, it is destroyed here.
bool ExecuteNewFrame(KV_& frame, CodeUnit& code);

inline void WriteNodeIfAny(const KV_* node, TextBuffer& out)
{
    if (node) node->WriteSource(out);
}

} // namespace kvb
