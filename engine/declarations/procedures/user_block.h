// The procedures of a module's source.
#pragma once

#include "engine/compiler/regcode/register_code.h"

#include "engine/declarations/module/block.h"
#include "engine/declarations/variables/var.h"

namespace kvb {

class KV_Userbody;

/// How a procedure is written. In .NET one Property block declares the accessors together.
enum class ProcForm : uint8_t { Classic, NetProperty, NetReadOnly, NetWriteOnly };

/// What the first reading of a procedure finds out.
struct ProcHeader {
    ProcKind kind = ProcKind::Sub;
    ProcForm form = ProcForm::Classic;
    Access access = Access::None;
    const KV_Text* name = nullptr;
    std::vector<KV_Var*> parameters;
    /// No type for a Sub or a setter.
    TypeMask resultType;
    /// The Handles clause; the source may be missing.
    const KV_* handlesSource = nullptr;
    const KV_Text* handlesEvent = nullptr;
    const KV_Text* comment = nullptr;
    int firstLine = 0;
    /// The last line of the header: statement i is on this line plus i.
    int headerLine = 0;
    /// That of the End statement.
    int lastIndex = 0;
    bool isDefaultMember = false;
};

/// The keyword after the End that closes the body.
Token EndKeywordOf(ProcKind kind, ProcForm form);

class KV_UserBlock : public KV_Block {
public:
    KV_UserBlock(Parsing& parsing, const ProcHeader& header);

    KV_Macro& Macro() const { return macro_; }
    const VarList& Parameters() const { return parameters_; }
    ProcKind Kind() const { return kind_; }
    int HeaderLine() const { return headerLine_; }
    int LastIndex() const { return lastIndex_; }
    Token GetAccessorToken() const;

    /// Null until the body has been compiled.
    KV_Userbody* Body() const { return body_; }
    /// In bytes, for the parameters and the locals.
    uint32_t FrameSize() const { return frameSize_; }
    void AttachBody(KV_Userbody& body, uint32_t frameSize);
    /// The header and End statements that do nothing, so that a run may pass them by; null where there is a
    /// comment to run, or no header. A breakpoint takes the place of the statement, and is then not passed by.
    const KV_* QuietHeader() const { return quietHeader_; }
    const KV_* QuietEnd() const { return quietEnd_; }
    void SetQuietEnds(const KV_* header, const KV_* end)
    {
        quietHeader_ = header;
        quietEnd_ = end;
    }
    /// How the frame's slots begin, once the body has been compiled.
    std::span<const FrameSlot> FrameSlots() const { return frameSlots_; }
    void SetFrameSlots(std::span<const FrameSlot> slots);
    /// Whether every slot of the frame is a plain number, which its construction writes whole, or a number parameter
    /// by reference, whose binding writes its pointer and needs no teardown: such a frame needs no clearing first.
    bool FrameHoldsOnlyNumbers() const { return frameHoldsOnlyNumbers_; }
    /// Null for a procedure without a result.
    KV_Var* GetResultVar() const { return resultVar_; }
    /// The second form, once it has been made; null while the procedure runs by its nodes alone.
    const RegCode* GetRegCode() const { return regCode_.get(); }
    /// Counts a call, and makes the second form once, when the procedure is called often enough.
    const RegCode* PrepareRegCode(CodeUnit& code)
    {
        return regCalls_ == kRegCodeSettled ? regCode_.get() : CountCallForRegCode(code);
    }
    /// A parameter, a local or a Static local.
    KV_Var* FindLocal(std::wstring_view name) const;
    KV_Stmt* GetStatementAtLine(int line) const;

    /// Makes the accessors of one property find each other.
    void LinkAccessor(KV_UserBlock& earlier);
    /// The name by which handlers find the procedure. In .NET only a Handles clause gives one, unless
    /// `handlesOptional`.
    OwnedWString GetFullName(bool handlesOptional) const;

    void WriteHeader(TextBuffer& out) const;
    void WriteEnd(TextBuffer& out) const;
    /// `[module|caption|procedure# 12] statement`
    void WriteLocation(TextBuffer& out, int index, bool withCaption) const;

    /// Begins a run, and in it a call whose arguments are on the value stack.
    bool Execute(CodeUnit& code) final;
    void EvaluateCall(EvalScope& evaluator, AssignKind use) final;

    Token GetToken() const final;
    WideText GetName() const final { return name_; }
    KV_Macro* GetMacro() const final { return &macro_; }
    TypeMask GetTypeMask() const final { return resultType_; }
    void WriteSource(TextBuffer& out) const final;
    void WriteOutline(TextBuffer& out, WideText prefix, WideText suffix) const final;
    void DumpArguments(DumpWriter& writer, CodeUnit& code, int count, size_t first) const final;

    int FindArg(std::wstring_view name) const final { return parameters_.IndexOfName(name); }
    int GetArgCount() const final { return parameters_.Count(); }
    WideText GetArgName(int index) const final { return parameters_[index]->GetName(); }
    bool IsArgByRef(int index) const final { return parameters_[index]->GetStorageKind() == StorageKind::ByRef; }
    ArgKind GetArgKind(int index) const final { return parameters_[index]->GetArgKind(); }
    KV_* GetArgDefault(int index) const final { return parameters_[index]->GetArgDefault(); }
    TypeMask GetArgType(int index) const final { return parameters_[index]->GetTypeMask(); }

    ProcKind GetProcKind() const final { return kind_; }
    bool HasResult() const final { return kind_ == ProcKind::Function || kind_ == ProcKind::Get; }
    bool IsProperty() const final { return kind_ >= ProcKind::Get; }
    TypeMask GetPropertyTypeMask() const final;
    bool IsDefaultMember() const final { return isDefaultMember_; }
    KV_UserBlock* AsUserBlock() final { return this; }
    KV_UserBlock* FindVariant(ProcKind kind) final;

    int GetFirstLine() const final { return firstLine_; }
    int GetLineCount() const final { return lastIndex_ + headerLine_ - firstLine_ + 1; }
    int GetLineOf(int index) const override { return index == 0 ? firstLine_ : headerLine_ + index; }
    /// -1 for a line outside the procedure.
    int GetIndexOfLine(int line) const override;
    KV_Stmt* GetStatement(int index) const final;

private:
    void WriteKeywords(TextBuffer& out) const;
    void WriteParameters(TextBuffer& out) const;

    KV_Macro& macro_;
    KV_Userbody* body_ = nullptr;
    uint32_t frameSize_ = 0;
    const KV_* quietHeader_ = nullptr;
    const KV_* quietEnd_ = nullptr;
    std::span<const FrameSlot> frameSlots_;
    bool frameHoldsOnlyNumbers_ = false;
    KV_Var* resultVar_ = nullptr;
    const RegCode* CountCallForRegCode(CodeUnit& code);

    static constexpr uint8_t kRegCodeSettled = 0xFF;
    std::unique_ptr<RegCode> regCode_;
    uint8_t regCalls_ = 0;
    VarList parameters_;
    ProcKind kind_;
    ProcForm form_;
    bool isDefaultMember_;
    TypeMask resultType_;
    WideText name_;
    const KV_* handlesSource_;
    const KV_Text* handlesEvent_;
    const KV_Text* comment_;
    int firstLine_;
    int headerLine_;
    int lastIndex_;
    /// The accessors of one property form a ring.
    KV_UserBlock* nextAccessor_ = this;
};

/// A procedure without a header: the initialisers of a module's variables.
class KV_NonameSubUserBlock final : public KV_UserBlock {
public:
    /// `lines` has the source line of each statement.
    KV_NonameSubUserBlock(Parsing& parsing, const KV_Text* name, std::span<const int> lines);

    int GetLineOf(int index) const override;
    int GetIndexOfLine(int line) const override;

private:
    std::span<const int> lines_;
};

} // namespace kvb
