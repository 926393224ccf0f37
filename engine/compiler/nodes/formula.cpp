// The nodes that formulas are made of.
#include "engine/compiler/nodes/formula.h"

#include "engine/compiler/nodes/expr.h"
#include "engine/compiler/parser.h"
#include "engine/core/arithmetic/kernels.h"
#include "engine/core/arrays/elements.h"
#include "engine/core/values/array_values.h"
#include "engine/core/variant/access.h"

#include <algorithm>

namespace kvb {
namespace {

/// Formulas compute by recursion.
constexpr int kMaxFormulaDepth = 64;

/// VT_EMPTY for a type that formulas do not know. In the .NET dialect, untyped values are boxes.
VARTYPE FormulaTypeOf(TypeMask type, const KV_Parse& parser)
{
    if (type.IsArray() || type.IsNet()) return VT_EMPTY;
    if (type == KV_VARIANT) return parser.IsNet() ? VT_EMPTY : VT_VARIANT;
    if (type.Kind() == TypeKind::Record) return type == KV_RECDEFTYPE ? VT_EMPTY : VT_RECORD;
    const VARTYPE number = NumberTypeOf(NormalizeTypeMask(type));
    return IsPlainType(number) ? number : VARTYPE{VT_EMPTY};
}

/// The number or the VARIANT in a value; null when the value is of another type.
void* DataOfType(KV_Value& value, VARTYPE type)
{
    if (value.NumberType() == type) return value.NumberAddress();
    VARIANT* variant = type == VT_VARIANT ? value.GetVariantPtr() : nullptr;
    return variant ? &LastInChain(*variant) : nullptr;
}

void* DataOfRecord(KV_Value& value, TypeMask type)
{
    return value.GetTypeMask() == type ? value.GetDataPtr() : nullptr;
}

/// Reads what `Derived::Locate` finds.
template <class Derived>
class PlaceNode : public FormulaNode {
public:
    explicit PlaceNode(VARTYPE type) : type_(type) {}

    [[gnu::flatten]] PlainNumber Compute(CodeUnit& code) const final
    {
        const void* data = static_cast<const Derived*>(this)->Locate(code);
        return data ? ReadPlain(data, type_) : PlainNumber{};
    }
    [[gnu::flatten]] bool ComputeLong(CodeUnit& code, int32_t& number) const final { return Read(code, number); }
    [[gnu::flatten]] bool ComputeDouble(CodeUnit& code, double& number) const final { return Read(code, number); }

protected:
    /// The number in its own type, without the record of its type.
    template <class Number>
    [[gnu::always_inline]] bool Read(CodeUnit& code, Number& number) const
    {
        if constexpr (std::is_same_v<Number, double>) {
            if (type_ != VT_R8) return FormulaNode::ComputeDouble(code, number);
        } else {
            if (type_ != VT_I4) return FormulaNode::ComputeLong(code, number);
        }
        const void* data = static_cast<const Derived*>(this)->Locate(code);
        if (data) number = *static_cast<const Number*>(data);
        return data != nullptr;
    }

    VARTYPE type_;
};

/// A variable of a module, or a parameter by reference, which may stand for a value of another type than its own.
class VariableNode final : public PlaceNode<VariableNode> {
public:
    VariableNode(VARTYPE type, KV_Var* variable) : PlaceNode(type), variable_(*variable) {}

    void* Locate(CodeUnit& code) const override
    {
        KV_Value& value = ValueOf(variable_, code);
        return type_ == VT_RECORD ? DataOfRecord(value, variable_.GetTypeMask()) : DataOfType(value, type_);
    }

private:
    KV_Var& variable_;
};

/// A variable of a class or object module, in the current instance. Another instance is left to the nodes.
class InstanceVariableNode final : public PlaceNode<InstanceVariableNode> {
public:
    InstanceVariableNode(VARTYPE type, const KV_Var* variable) : PlaceNode(type), variable_(*variable) {}

    void* Locate(CodeUnit& code) const override
    {
        const KV_Macroobject* instance = code.CurrentMacroobject();
        std::byte* storage = instance && &instance->Macro() == &variable_.Macro() ? instance->Storage() : nullptr;
        return storage ? DataOfType(*reinterpret_cast<KV_Value*>(storage + variable_.StorageOffset()), type_) : nullptr;
    }

private:
    const KV_Var& variable_;
};

class WithRecordNode final : public PlaceNode<WithRecordNode> {
public:
    explicit WithRecordNode(TypeMask record) : PlaceNode(VT_RECORD), record_(record) {}

    void* Locate(CodeUnit& code) const override
    {
        const KV_UserBlockHelp& frame = *code.CurrentFrame();
        return frame.WithDepth() > 0 ? DataOfRecord(*frame.GetWithObject({}), record_) : nullptr;
    }

private:
    TypeMask record_;
};

struct DeclaredArray {
    KV_Var& variable;
    TypeMask element;

    const SAFEARRAY* Find(CodeUnit& code) const
    {
        KV_Value& value = ValueOf(variable, code);
        if (variable.GetSlotAccess() == SlotAccess::FramePointer) return value.PeekArray(element);
        return static_cast<KV_ArrayValue&>(value).Array().Get();
    }
};

struct ArrayInVariant {
    Formula holder;

    const SAFEARRAY* Find(CodeUnit& code) const
    {
        const auto* variant = static_cast<const VARIANT*>(holder.Locate(code));
        if (!variant || VariantContentType(*variant) != (VT_ARRAY | VT_VARIANT)) return nullptr;
        return VariantData<SAFEARRAY*>(*variant);
    }
};

/// `Array` is one of the two above.
template <class Array, size_t Count>
class ElementNode final : public PlaceNode<ElementNode<Array, Count>> {
public:
    ElementNode(VARTYPE type, const Array& array, const Formula* indexes) : PlaceNode<ElementNode>(type), array_(array)
    {
        std::copy_n(indexes, Count, indexes_);
    }

    [[gnu::flatten]] void* Locate(CodeUnit& code) const override
    {
        int32_t indexes[Count];
        for (size_t i = 0; i < Count; ++i) {
            const Formula& index = indexes_[i];
            if (!(index.Type() == VT_I4 ? index.ComputeLong(code, indexes[i]) : ConvertIndex(code, index, indexes[i])))
                return nullptr;
        }
        const SAFEARRAY* array = array_.Find(code);
        return array ? FindElement(*array, indexes) : nullptr;
    }

private:
    /// Out of line, so that a Long index needs no room for a Double.
    [[gnu::noinline]] static bool ConvertIndex(CodeUnit& code, const Formula& index, int32_t& number)
    {
        const PlainNumber converted = ConvertPlain(index.Compute(code), VT_I4);
        number = converted.whole;
        return static_cast<bool>(converted);
    }

    Array array_;
    Formula indexes_[Count];
};

class FieldNode final : public PlaceNode<FieldNode> {
public:
    FieldNode(VARTYPE type, const Formula& record, uint32_t offset) : PlaceNode(type), record_(record), offset_(offset)
    {
    }

    void* Locate(CodeUnit& code) const override
    {
        auto* record = static_cast<std::byte*>(record_.Locate(code));
        return record ? record + offset_ : nullptr;
    }

private:
    Formula record_;
    uint32_t offset_;
};

/// A sign, Not, Abs, Fix, Int or Sqr.
class MonadicNode final : public FormulaNode {
public:
    MonadicNode(MonadicOp op, const Formula& operand) : op_(op), operand_(operand) {}

    PlainNumber Compute(CodeUnit& code) const override
    {
        const PlainNumber number = operand_.Compute(code);
        if (!number || number.type == VT_UI1) return {};
        if (op_ == KV_OPNUM_NOT) return InvertPlain(number);
        if (number.type == VT_BOOL) return {};
        if (op_ == KV_OPNUM_NEG) return NegatePlain(number);
        if (op_ == KV_OPNUM_ABS) return AbsPlain(number);
        if (op_ == KV_OPNUM_SQR) return SquareRoot(number.ToDouble());
        if (!number.IsReal()) return number;
        return PlainNumber::Real(DropFraction(op_, number.real));
    }

private:
    static PlainNumber SquareRoot(double number)
    {
        const std::optional<double> root = TryMathFunction(KV_OPNUM_SQR, number);
        return root ? PlainNumber::Real(*root) : PlainNumber{};
    }

    MonadicOp op_;
    Formula operand_;
};

class ConversionNode final : public FormulaNode {
public:
    ConversionNode(VARTYPE type, const Formula& operand) : type_(type), operand_(operand) {}

    PlainNumber Compute(CodeUnit& code) const override { return ConvertPlain(operand_.Compute(code), type_); }

private:
    VARTYPE type_;
    Formula operand_;
};

template <DyadicOp Op>
class DyadicNode final : public FormulaNode {
public:
    DyadicNode(const Formula& left, const Formula& right) : left_(left), right_(right) {}

    PlainNumber Compute(CodeUnit& code) const override
    {
        const PlainNumber left = left_.Compute(code);
        if constexpr (Op == KV_OPNUM_ANDALSO || Op == KV_OPNUM_ORELSE) {
            const bool decides = !left || left.IsTrue() == (Op == KV_OPNUM_ORELSE);
            return ConvertPlain(decides ? left : right_.Compute(code), VT_BOOL);
        } else {
            return CombinePlain<Op>(left, right_.Compute(code));
        }
    }

private:
    Formula left_;
    Formula right_;
};

/// Both operands are Longs, or both Doubles, so neither needs asking for its type: the commonest arithmetic of all.
/// A comparison of Doubles gives a Boolean; all else gives a `Number`. With `OfLeaves`, both operands are constants or
/// local numbers, read without a call and without room on the stack.
template <DyadicOp Op, class Number, bool OfLeaves>
class TypedDyadicNode final : public FormulaNode {
public:
    TypedDyadicNode(const Formula& left, const Formula& right) : left_(left), right_(right) {}

    PlainNumber Compute(CodeUnit& code) const override
    {
        Number left, right;
        return Read(code, left, right) ? Combine(left, right) : PlainNumber{};
    }
    std::optional<bool> Test(CodeUnit& code) const override
    {
        if constexpr (IsComparison(Op)) {
            Number left, right;
            if (!Read(code, left, right)) return std::nullopt;
            return CompareKernel<kType>(Op, left, right);
        } else {
            return FormulaNode::Test(code);
        }
    }
    /// These keep the number out of memory, for a parent that wants one of the same type.
    bool ComputeLong(CodeUnit& code, int32_t& number) const override
    {
        if constexpr (kIsReal)
            return FormulaNode::ComputeLong(code, number);
        else
            return ComputeOwn(code, number);
    }
    bool ComputeDouble(CodeUnit& code, double& number) const override
    {
        if constexpr (kIsReal)
            return ComputeOwn(code, number);
        else
            return FormulaNode::ComputeDouble(code, number);
    }

private:
    static constexpr bool kIsReal = std::is_same_v<Number, double>;
    static constexpr VARTYPE kType = kIsReal ? VT_R8 : VT_I4;

    [[gnu::always_inline]] bool Read(CodeUnit& code, Number& left, Number& right) const
    {
        if constexpr (OfLeaves) {
            left = left_.Leaf<Number>(code);
            right = right_.Leaf<Number>(code);
            return true;
        } else if constexpr (kIsReal)
            return left_.ComputeDouble(code, left) && right_.ComputeDouble(code, right);
        else
            return left_.ComputeLong(code, left) && right_.ComputeLong(code, right);
    }
    [[gnu::always_inline]] static PlainNumber Combine(Number left, Number right)
    {
        if constexpr (kIsReal)
            return CombineReals<Op>(left, right);
        else
            return CombineWholes<Op>(VT_I4, left, right);
    }
    [[gnu::always_inline]] bool ComputeOwn(CodeUnit& code, Number& number) const
    {
        Number left, right;
        if (!Read(code, left, right)) return false;
        const PlainNumber result = Combine(left, right);
        if constexpr (kIsReal)
            number = result.real;
        else
            number = result.whole;
        return result.type == (kIsReal ? VT_R8 : VT_I4);
    }

    Formula left_;
    Formula right_;
};

/// And, Or, Xor, AndAlso or OrElse on two Booleans, which a condition takes as they are.
template <DyadicOp Op>
class LogicalNode final : public FormulaNode {
public:
    LogicalNode(const Formula& left, const Formula& right) : left_(left), right_(right) {}

    PlainNumber Compute(CodeUnit& code) const override
    {
        const std::optional<bool> truth = Test(code);
        return truth ? PlainNumber::Truth(*truth) : PlainNumber{};
    }

    std::optional<bool> Test(CodeUnit& code) const override
    {
        const std::optional<bool> left = left_.Test(code);
        if (!left) return std::nullopt;
        if constexpr (Op == KV_OPNUM_ANDALSO || Op == KV_OPNUM_ORELSE) {
            if (*left == (Op == KV_OPNUM_ORELSE)) return left;
            return right_.Test(code);
        } else {
            const std::optional<bool> right = right_.Test(code);
            if (!right) return std::nullopt;
            if constexpr (Op == KV_OPNUM_AND) return *left && *right;
            if constexpr (Op == KV_OPNUM_OR) return *left || *right;
            return *left != *right;
        }
    }

private:
    Formula left_;
    Formula right_;
};

/// An integer as a Double, for arithmetic or a comparison with one.
class WidenedNode final : public FormulaNode {
public:
    explicit WidenedNode(const Formula& operand) : operand_(operand) {}

    PlainNumber Compute(CodeUnit& code) const override { return ConvertPlain(operand_.Compute(code), VT_R8); }
    bool ComputeDouble(CodeUnit& code, double& number) const override
    {
        int32_t whole;
        if (operand_.Type() != VT_I4) return FormulaNode::ComputeDouble(code, number);
        if (!operand_.ComputeLong(code, whole)) return false;
        number = whole;
        return true;
    }

private:
    Formula operand_;
};

constexpr bool HasLongNode(DyadicOp op)
{
    switch (op) {
    case KV_OPNUM_ADD:
    case KV_OPNUM_SUB:
    case KV_OPNUM_MUL:
    case KV_OPNUM_IDV:
    case KV_OPNUM_MOD:
    case KV_OPNUM_AND:
    case KV_OPNUM_OR:
    case KV_OPNUM_XOR: return true;
    default: return IsComparison(op);
    }
}

constexpr bool HasDoubleNode(DyadicOp op)
{
    return op == KV_OPNUM_ADD || op == KV_OPNUM_SUB || op == KV_OPNUM_MUL || op == KV_OPNUM_DIV || IsComparison(op);
}

/// The smaller integers, which a Long or a Double beside them can take in without a change of result.
constexpr bool IsNarrowWhole(VARTYPE type) { return type == VT_I2 || type == VT_UI1; }

template <DyadicOp Op>
using LongDyadicNode = TypedDyadicNode<Op, int32_t, false>;
template <DyadicOp Op>
using LongLeavesNode = TypedDyadicNode<Op, int32_t, true>;
template <DyadicOp Op>
using DoubleDyadicNode = TypedDyadicNode<Op, double, false>;
template <DyadicOp Op>
using DoubleLeavesNode = TypedDyadicNode<Op, double, true>;

} // namespace

template <class Node, class... Args>
Formula Formula::OfNode(KV_Parse& parser, VARTYPE type, int depth, const Args&... args)
{
    Formula formula;
    if (type == VT_EMPTY || depth >= kMaxFormulaDepth) return formula;
    formula.kind_ = Kind::Node;
    formula.depth_ = depth + 1;
    formula.type_ = type;
    formula.node_ = parser.Pool().Make<Node>(args...);
    return formula;
}

Formula Formula::OfConstant(KV_Parse& parser, KV_Value& constant, TypeMask type)
{
    Formula formula;
    formula.type_ = FormulaTypeOf(type, parser);
    if (const void* data = DataOfType(constant, formula.type_)) formula.constant_ = ReadPlain(data, formula.type_);
    if (!formula.constant_) return {};
    formula.kind_ = Kind::Constant;
    return formula;
}

Formula Formula::OfVariable(KV_Parse& parser, KV_Var& variable)
{
    const VARTYPE type = FormulaTypeOf(variable.GetTypeMask(), parser);
    if (type == VT_EMPTY) return {};
    if (variable.GetSlotAccess() == SlotAccess::Computed) {
        // A number of the current instance, which others find by a call.
        if (!variable.IsInstanceSlot() || type == VT_RECORD) return {};
        return OfNode<InstanceVariableNode>(parser, type, 0, type, &variable);
    }
    if (type == VT_RECORD || variable.GetSlotAccess() != SlotAccess::FrameValue)
        return OfNode<VariableNode>(parser, type, 0, type, &variable);

    Formula formula;
    formula.kind_ = type == VT_VARIANT ? Kind::LocalVariant : Kind::Local;
    formula.type_ = type;
    formula.local_ = &variable;
    return formula;
}

template <class Array>
Formula Formula::OfElementIn(KV_Parse& parser, VARTYPE type, int depth, const Array& array,
                             std::span<KV_* const> indexes)
{
    Formula parts[3];
    if (type == VT_EMPTY || indexes.empty() || indexes.size() > std::size(parts)) return {};
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (indexes[i]) parts[i] = static_cast<KV_Expr*>(indexes[i])->GetFormula(parser);
        if (!parts[i]) return {};
        depth = std::max<int>(depth, parts[i].depth_);
    }
    if (indexes.size() == 1) return OfNode<ElementNode<Array, 1>>(parser, type, depth, type, array, parts);
    if (indexes.size() == 2) return OfNode<ElementNode<Array, 2>>(parser, type, depth, type, array, parts);
    return OfNode<ElementNode<Array, 3>>(parser, type, depth, type, array, parts);
}

Formula Formula::OfElement(KV_Parse& parser, KV_Var& array, std::span<KV_* const> indexes)
{
    const TypeMask type = array.GetTypeMask();
    if (!type.IsArray() || type.IsNet() || array.GetSlotAccess() == SlotAccess::Computed) return {};
    return OfElementIn(parser, FormulaTypeOf(type.Element(), parser), 0, DeclaredArray{array, type.Element()}, indexes);
}

Formula Formula::OfElement(KV_Parse& parser, const Formula& holder, std::span<KV_* const> indexes)
{
    if (holder.type_ != VT_VARIANT) return {};
    return OfElementIn(parser, VT_VARIANT, holder.depth_, ArrayInVariant{holder}, indexes);
}

Formula Formula::OfWithRecord(KV_Parse& parser, TypeMask type)
{
    return FormulaTypeOf(type, parser) == VT_RECORD ? OfNode<WithRecordNode>(parser, VT_RECORD, 0, type) : Formula();
}

Formula Formula::OfField(KV_Parse& parser, const Formula& record, uint32_t offset, TypeMask type)
{
    if (record.type_ != VT_RECORD) return {};
    const VARTYPE fieldType = FormulaTypeOf(type, parser);
    return OfNode<FieldNode>(parser, fieldType, record.depth_, fieldType, record, offset);
}

Formula Formula::OfMonadic(KV_Parse& parser, MonadicOp op, const Formula& operand, TypeMask type)
{
    if (!operand) return {};
    const VARTYPE resultType = FormulaTypeOf(type, parser);
    switch (op) {
    case KV_OPNUM_NEG:
    case KV_OPNUM_NOT:
    case KV_OPNUM_ABS:
    case KV_OPNUM_FIX:
    case KV_OPNUM_INT:
    case KV_OPNUM_SQR: return OfNode<MonadicNode>(parser, resultType, operand.depth_, op, operand);
    case KV_OPNUM_CINT:
    case KV_OPNUM_CLNG:
    case KV_OPNUM_CDBL: {
        const VARTYPE target = FormulaTypeOf(GetMonadicOperator(op).resultType, parser);
        return target == VT_EMPTY ? Formula()
                                  : OfNode<ConversionNode>(parser, resultType, operand.depth_, target, operand);
    }
    default: return {};
    }
}

Formula Formula::OfDyadic(KV_Parse& parser, DyadicOp op, const Formula& left, const Formula& right)
{
    if (!left || !right) return {};
    VARTYPE type = DyadicResultVarType(parser.Language(), op, left.type_, right.type_);
    if (type != VT_VARIANT && IsComparison(op)) type = VT_BOOL;
    // Whether such a result is typed depends on whether the right operand is evaluated.
    if ((op == KV_OPNUM_ANDALSO || op == KV_OPNUM_ORELSE) && type == VT_VARIANT && left.type_ != VT_VARIANT) return {};

    // A narrow integer constant beside a Long, or an integer beside a Double, is converted first, where that changes
    // neither the type nor the number of the result; then the operator needs no type of either operand.
    const VARTYPE common = left.type_ == VT_R8 || right.type_ == VT_R8   ? VT_R8
                           : left.type_ == VT_I4 || right.type_ == VT_I4 ? VT_I4
                                                                         : VT_EMPTY;
    if (common != VT_EMPTY && (left.type_ != common || right.type_ != common) &&
        (common == VT_R8 ? HasDoubleNode(op) : HasLongNode(op)) &&
        DyadicResultVarType(parser.Language(), op, common, common) ==
            DyadicResultVarType(parser.Language(), op, left.type_, right.type_)) {
        const Formula convertedLeft = left.ConvertedTo(parser, common);
        const Formula convertedRight = right.ConvertedTo(parser, common);
        if (convertedLeft && convertedRight) return OfDyadic(parser, op, convertedLeft, convertedRight);
    }

    const int depth = std::max(left.depth_, right.depth_);
    Formula formula;
    const auto makeIfOneOf = [&]<template <DyadicOp> class Node, DyadicOp... Ops>() {
        ((op == Ops ? void(formula = OfNode<Node<Ops>>(parser, type, depth, left, right)) : void()), ...);
    };
    const auto makeLong = [&]<template <DyadicOp> class Node>() {
        makeIfOneOf.
        operator()<Node, KV_OPNUM_ADD, KV_OPNUM_SUB, KV_OPNUM_MUL, KV_OPNUM_IDV, KV_OPNUM_MOD, KV_OPNUM_LT, KV_OPNUM_LE,
                   KV_OPNUM_GT, KV_OPNUM_GE, KV_OPNUM_EQ, KV_OPNUM_NE, KV_OPNUM_AND, KV_OPNUM_OR, KV_OPNUM_XOR>();
    };
    const auto makeDouble = [&]<template <DyadicOp> class Node>() {
        makeIfOneOf.operator()<Node, KV_OPNUM_ADD, KV_OPNUM_SUB, KV_OPNUM_MUL, KV_OPNUM_DIV, KV_OPNUM_LT, KV_OPNUM_LE,
                               KV_OPNUM_GT, KV_OPNUM_GE, KV_OPNUM_EQ, KV_OPNUM_NE>();
    };
    const bool ofLeaves = left.IsLeaf() && right.IsLeaf();
    if (left.type_ == VT_I4 && right.type_ == VT_I4) {
        ofLeaves ? makeLong.operator()<LongLeavesNode>() : makeLong.operator()<LongDyadicNode>();
        if (formula) return formula;
    }
    if (left.type_ == VT_R8 && right.type_ == VT_R8 && type == (IsComparison(op) ? VT_BOOL : VT_R8)) {
        ofLeaves ? makeDouble.operator()<DoubleLeavesNode>() : makeDouble.operator()<DoubleDyadicNode>();
        if (formula) return formula;
    }
    if (left.type_ == VT_BOOL && right.type_ == VT_BOOL && type == VT_BOOL) {
        makeIfOneOf.
        operator()<LogicalNode, KV_OPNUM_AND, KV_OPNUM_OR, KV_OPNUM_XOR, KV_OPNUM_ANDALSO, KV_OPNUM_ORELSE>();
        if (formula) return formula;
    }
    makeIfOneOf.operator()<DyadicNode, KV_OPNUM_ADD, KV_OPNUM_SUB, KV_OPNUM_MUL, KV_OPNUM_DIV, KV_OPNUM_IDV,
                           KV_OPNUM_MOD, KV_OPNUM_LT, KV_OPNUM_LE, KV_OPNUM_GT, KV_OPNUM_GE, KV_OPNUM_EQ, KV_OPNUM_NE,
                           KV_OPNUM_AND, KV_OPNUM_OR, KV_OPNUM_XOR, KV_OPNUM_ANDALSO, KV_OPNUM_ORELSE>();
    return formula;
}

Formula Formula::ConvertedTo(KV_Parse& parser, VARTYPE type) const
{
    if (type_ == type) return *this;
    const bool widens = type == VT_R8 ? type_ == VT_I4 || IsNarrowWhole(type_) : IsNarrowWhole(type_);
    if (!widens) return {};
    if (kind_ != Kind::Constant) return type == VT_R8 ? OfNode<WidenedNode>(parser, VT_R8, depth_, *this) : Formula();
    Formula converted = *this;
    converted.type_ = type;
    converted.constant_ = ConvertPlain(constant_, type);
    return converted;
}

bool Formula::PushLong(CodeUnit& code) const
{
    int32_t whole;
    if (!ComputeLong(code, whole)) return false;
    code.NewTempInt32(whole);
    return true;
}

bool Formula::PushOther(CodeUnit& code) const
{
    // A Double is computed in its own type, which keeps it in registers.
    if (type_ == VT_R8) {
        double real;
        if (!ComputeDouble(code, real)) return false;
        code.NewTempDouble(real);
        return true;
    }
    const PlainNumber number = Compute(code);
    if (!number) return false;
    if (type_ == VT_VARIANT)
        WritePlain(&code.Values().Emplace<KV_VariantValue>().Contents(), VT_VARIANT, number);
    else if (number.type == VT_I4)
        code.NewTempInt32(number.whole);
    else if (number.type == VT_R8)
        code.NewTempDouble(number.real);
    else if (number.type == VT_BOOL)
        code.NewTempBool(number.IsTrue());
    else if (number.type == VT_I2)
        code.NewTempInt16(number.whole);
    else
        code.NewTempUInt8(number.whole);
    return true;
}

} // namespace kvb
