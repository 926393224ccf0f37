// The short way to the value of an expression that is nothing but arithmetic on constants, variables, elements and
// fields. A formula works without the operand stack and changes nothing while it computes. So it need not handle an
// overflow, a bad index or a Variant that holds a text: it gives up, and its owner runs the expression's nodes instead.
#pragma once

#include "engine/core/arithmetic/plain_number.h"
#include "engine/core/values/variant_value.h"
#include "engine/declarations/frames/value_of.h"

#include <optional>
#include <span>

namespace kvb {

class KV_Parse;

class FormulaNode {
public:
    virtual PlainNumber Compute(CodeUnit& code) const = 0;
    /// For a node of type VT_I4: false when it gives up.
    virtual bool ComputeLong(CodeUnit& code, int32_t& number) const
    {
        const PlainNumber computed = Compute(code);
        number = computed.whole;
        return computed.type == VT_I4;
    }
    /// For a node of type VT_R8: false when it gives up.
    virtual bool ComputeDouble(CodeUnit& code, double& number) const
    {
        const PlainNumber computed = Compute(code);
        number = computed.real;
        return computed.type == VT_R8;
    }
    /// As a condition, of any type: nothing to give up.
    virtual std::optional<bool> Test(CodeUnit& code) const
    {
        const PlainNumber computed = Compute(code);
        return computed ? std::optional(computed.IsTrue()) : std::nullopt;
    }
    /// The data of a variable, an element or a field; null for anything else, and to give up.
    virtual void* Locate(CodeUnit&) const { return nullptr; }

protected:
    ~FormulaNode() = default;
};

/// May be empty, and then always gives up. A factory answers an empty one for what it cannot do, and for empty parts.
class Formula {
public:
    Formula() = default;

    static Formula OfConstant(KV_Parse& parser, KV_Value& constant, TypeMask type);
    static Formula OfVariable(KV_Parse& parser, KV_Var& variable);
    /// The indexes are expressions.
    static Formula OfElement(KV_Parse& parser, KV_Var& array, std::span<KV_* const> indexes);
    /// In an array of Variants that a Variant holds.
    static Formula OfElement(KV_Parse& parser, const Formula& holder, std::span<KV_* const> indexes);
    static Formula OfWithRecord(KV_Parse& parser, TypeMask type);
    static Formula OfField(KV_Parse& parser, const Formula& record, uint32_t offset, TypeMask type);
    /// `type` is that of the temporary in which the operator's node leaves its result.
    static Formula OfMonadic(KV_Parse& parser, MonadicOp op, const Formula& operand, TypeMask type);
    static Formula OfDyadic(KV_Parse& parser, DyadicOp op, const Formula& left, const Formula& right);

    /// Whether it may give a number. That of a record only serves `OfField`.
    explicit operator bool() const { return type_ != VT_EMPTY && type_ != VT_RECORD; }
    /// A plain type, or VT_VARIANT when the expression is untyped.
    VARTYPE Type() const { return type_; }

    [[gnu::always_inline]] PlainNumber Compute(CodeUnit& code) const
    {
        // Tests, because a jump table is dear under emulation; copies by field, so that the result stays in registers.
        PlainNumber number;
        if (kind_ == Kind::Local) {
            number = ReadPlain(LocalNumber(code), type_);
        } else if (kind_ == Kind::Node) {
            const PlainNumber computed = node_->Compute(code);
            number = {computed.type, computed.whole, computed.real};
        } else if (kind_ == Kind::Constant) {
            number = {constant_.type, constant_.whole, constant_.real};
        } else if (kind_ == Kind::LocalVariant) {
            number = ReadPlain(LocalVariant(code), VT_VARIANT);
        }
        return number;
    }

    /// For a formula whose type is VT_I4: false when it gives up.
    [[gnu::always_inline]] bool ComputeLong(CodeUnit& code, int32_t& number) const
    {
        if (kind_ == Kind::Local) {
            number = *static_cast<const int32_t*>(LocalNumber(code));
            return true;
        }
        if (kind_ == Kind::Constant) {
            number = constant_.whole;
            return true;
        }
        return node_->ComputeLong(code, number);
    }

    /// For a formula whose type is VT_R8: false when it gives up.
    [[gnu::always_inline]] bool ComputeDouble(CodeUnit& code, double& number) const
    {
        if (kind_ == Kind::Local) {
            number = *static_cast<const double*>(LocalNumber(code));
            return true;
        }
        if (kind_ == Kind::Constant) {
            number = constant_.real;
            return true;
        }
        return node_->ComputeDouble(code, number);
    }

    /// Whether it is a constant or a local number, which `Leaf` reads.
    bool IsLeaf() const { return kind_ == Kind::Constant || kind_ == Kind::Local; }
    /// For a leaf whose type is that of `Number`, VT_I4 or VT_R8: it never gives up.
    template <class Number>
    [[gnu::always_inline]] Number Leaf(CodeUnit& code) const
    {
        if (kind_ == Kind::Local) return *static_cast<const Number*>(LocalNumber(code));
        if constexpr (std::is_same_v<Number, double>)
            return constant_.real;
        else
            return constant_.whole;
    }

    /// As a condition.
    [[gnu::always_inline]] std::optional<bool> Test(CodeUnit& code) const
    {
        if (kind_ == Kind::Node) return node_->Test(code);
        const PlainNumber number = Compute(code);
        return number ? std::optional(number.IsTrue()) : std::nullopt;
    }

    /// Assigns to what the formula names. False when it gives up.
    [[gnu::always_inline]] bool Store(CodeUnit& code, const PlainNumber& number) const
    {
        void* data = Locate(code);
        return data && WritePlain(data, type_, number);
    }

    /// Pushes the temporary that the expression's nodes would leave. False when it gives up.
    [[gnu::always_inline]] bool Push(CodeUnit& code) const { return type_ == VT_I4 ? PushLong(code) : PushOther(code); }

    [[gnu::always_inline]] void* Locate(CodeUnit& code) const
    {
        if (kind_ == Kind::Local) return LocalNumber(code);
        if (kind_ == Kind::LocalVariant) return LocalVariant(code);
        return kind_ == Kind::Node ? node_->Locate(code) : nullptr;
    }

private:
    enum class Kind : uint8_t { None, Constant, Local, LocalVariant, Node };

    /// `depth` is that of its deepest part.
    template <class Node, class... Args>
    static Formula OfNode(KV_Parse& parser, VARTYPE type, int depth, const Args&... args);

    /// Apart, so that a Long needs no room for a Double.
    bool PushLong(CodeUnit& code) const;
    bool PushOther(CodeUnit& code) const;

    /// The same number in `type`, which is VT_I4 or VT_R8; empty when it cannot be that exactly.
    Formula ConvertedTo(KV_Parse& parser, VARTYPE type) const;

    template <class Array>
    static Formula OfElementIn(KV_Parse& parser, VARTYPE type, int depth, const Array& array,
                               std::span<KV_* const> indexes);

    void* LocalNumber(CodeUnit& code) const { return ValueInFrame(*local_, code).NumberAddress(); }
    VARIANT* LocalVariant(CodeUnit& code) const
    {
        return &static_cast<KV_VariantValue&>(ValueInFrame(*local_, code)).Contents();
    }

    Kind kind_ = Kind::None;
    uint8_t depth_ = 0;
    VARTYPE type_ = VT_EMPTY;
    union {
        const FormulaNode* node_ = nullptr;
        const KV_Var* local_;
    };
    PlainNumber constant_;
};

} // namespace kvb
