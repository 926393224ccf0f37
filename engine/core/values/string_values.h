// The values of the String types. Texts are measured and copied in bytes, so that byte strings of odd length survive.
#pragma once

#include "engine/core/values/value.h"

namespace kvb {

class ValueStack;

/// What all strings do alike, in terms of `Bytes`, `SetBSTRMove` and `Append`.
class StringValue : public TypedValue {
public:
    TypeMask GetTypeMask() const override { return KV_STR; }
    VARTYPE GetDeclaredVarType() final { return VT_BSTR; }
    VARTYPE GetContentVarType() final { return VT_BSTR; }

    Bstr GetBSTR(TextMode mode) final;
    std::optional<std::string_view> PeekString() final { return Bytes(); }
    bool HasNullText() final { return !HasText(); }
    wchar_t GetFirstChar() final;
    void GetDisplayText(TextBuffer& out) final;
    void GetWriteText(TextBuffer& out, int mode) final;
    void SetBSTRMove(Bstr text) override = 0;
    void SetArray(const ArrayRef& array) final;
    void MidAssign(std::wstring_view source, uint32_t start) final;

    Variant GetVariant() final;
    void CopyTo(KV_Value& destination) final;
    void AssignFrom(KV_Value& source) final;
    void AssignFromVariant(const VARIANT& source) final;
    void CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind) final;
    KV_Value* CloneTemp(CodeUnit& unit) final;
    std::unique_ptr<KV_Ansivalue> MakeAnsi(TypeMask parameterType) final;

    void BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding) final;
    void UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination) final;
    bool Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse) final;
    /// Appends, whatever the operator; only `&` accepts numbers and Null.
    void DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source) final;
    void DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right) final;

protected:
    /// The stored text, which may be overwritten in place.
    virtual std::string_view Bytes() const = 0;
    /// `tail` may be part of this value's own text.
    virtual void Append(std::string_view tail) = 0;
    virtual bool OwnsText() const { return false; }
    /// False for a String that was never given a text, which reads as "".
    virtual bool HasText() const { return true; }

private:
    /// The stored text as characters, to be overwritten in place.
    std::span<wchar_t> Characters() const;
    void Concatenate(CodeUnit& unit, DyadicOp op, KV_Value* destination);
};

/// A string that the value owns.
class KV_StrValue : public StringValue {
public:
    explicit KV_StrValue(Bstr text = {}) : text_(std::move(text)) {}

    Bstr GetBSTRDefault(TextMode mode) override { return IsTemp() ? std::move(text_) : GetBSTR(mode); }
    void SetBSTRMove(Bstr text) override { text_ = std::move(text); }
    void* GetDataPtr() final;
    BSTR* GetTextSlot() final { return TextSlot(); }
    /// A reference leaves a String that was never given a text without one.
    KV_Value& MakeTempRef(CodeUnit& unit) final;
    void ReleaseContents() override { text_.Reset(); }

protected:
    std::string_view Bytes() const override { return text_.Bytes(); }
    void Append(std::string_view tail) override;
    bool OwnsText() const final { return true; }
    bool HasText() const final { return text_.Get() != nullptr; }
    /// Where the text is kept, for whoever is given its address.
    virtual BSTR* TextSlot() { return text_.Address(); }

    Bstr text_;
};

/// A String temporary on the operand stack, which leaves its text to the stack when it dies.
class KV_TempStrValue final : public KV_StrValue {
public:
    KV_TempStrValue(ValueStack& stack, Bstr text) : KV_StrValue(std::move(text)), stack_(stack) {}
    ~KV_TempStrValue() override;

private:
    ValueStack& stack_;
};

/// A String variable. It keeps spare room behind its text, so that repeated appends take linear time.
class KV_VarStrValue final : public VariableValue<KV_StrValue> {
public:
    void SetBSTRMove(Bstr text) override;
    void ReleaseContents() override { SetBSTRMove({}); }
    /// In bytes.
    uint32_t GetLength() const { return text_.Bytes().size() - spare_; }
    /// The text, to be read in place.
    std::string_view TextBytes() const { return Bytes(); }
    /// Appends as `&` does to a String variable, keeping spare room; `tail` must not be part of this text.
    void AppendBytes(std::string_view tail) { Append(tail); }
    /// Whether the BSTR's address has never been given out, so that the variable may keep spare room behind its text.
    bool KeepsSpareRoom() const { return !exposed_; }
    /// Makes the text `bytes` longer, growing as AppendBytes does, and gives where the new bytes go, or null when
    /// memory has run out, which is raised. Only while KeepsSpareRoom.
    char* AppendRoom(size_t bytes);
    /// Gives where a new text of `bytes` goes in the BSTR that holds the text now, when that is not much larger and
    /// KeepsSpareRoom: the rest becomes spare room. Null otherwise, and the text is as it was.
    char* ReusedRoom(size_t bytes);

private:
    std::string_view Bytes() const override { return text_.Bytes().substr(0, GetLength()); }
    void Append(std::string_view tail) override;
    BSTR* TextSlot() override;
    /// Cuts the BSTR to the length of the text.
    void FixLength();

    uint32_t spare_ = 0;
    /// Once the BSTR's address is out, anyone may read or replace it at any time: there is no more spare room.
    bool exposed_ = false;
};

/// A reference to a BSTR that is kept elsewhere.
class KV_StrrefValue : public StringValue {
public:
    explicit KV_StrrefValue(void* target) : target_(*static_cast<BSTR*>(target)) {}

    ValueKind GetValueKind() override { return ValueKind::Reference; }
    void SetBSTRMove(Bstr text) final;
    void* GetDataPtr() final;
    BSTR* GetTextSlot() final { return &target_; }
    void ReleaseContents() final { SetBSTRMove({}); }

private:
    std::string_view Bytes() const final { return BstrBytes(target_); }
    void Append(std::string_view tail) final;
    bool HasText() const final { return target_ != nullptr; }

    BSTR& target_;
};

/// A reference to the unterminated characters of a fixed-length string or a Char.
class KV_FixedstrValue : public StringValue {
public:
    KV_FixedstrValue(void* buffer, TypeMask type) : buffer_(static_cast<wchar_t*>(buffer)), type_(type) {}

    TypeMask GetTypeMask() const final { return type_; }
    OwnedWString GetTypeName() final;
    ValueKind GetValueKind() override { return ValueKind::Reference; }
    /// Cuts the text, or pads it with blanks.
    void SetBSTRMove(Bstr text) final;
    void SetChar(wchar_t character) final;
    void* GetDataPtr() final { return buffer_; }

private:
    std::string_view Bytes() const final;
    /// The buffer is always full, so whatever is appended is cut off.
    void Append(std::string_view) final {}

    wchar_t* buffer_;
    TypeMask type_;
};

using KV_VarFixedstrValue = KV_FixedstrValue;

} // namespace kvb
