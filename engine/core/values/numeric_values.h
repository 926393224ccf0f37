// The typed numbers: values that hold one number, and values that refer to a number stored elsewhere.
#pragma once

#include "engine/core/values/value.h"

namespace kvb {

/// What all typed numbers do alike.
class KV_NumValue : public TypedValue {
public:
    VARTYPE GetDeclaredVarType() final { return NumberType(); }
    VARTYPE GetContentVarType() final { return NumberType(); }
    bool IsDate() final { return NumberType() == VT_DATE; }
    bool IsNumeric() final { return NumberType() != VT_DATE; }
    void* GetDataPtr() final { return NumberAddress(); }
    Bstr GetBSTR(TextMode mode) final;
    void BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding) final;
    void UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination) final;

protected:
    KV_NumValue(VARTYPE type, void* number) : TypedValue(type, number) {}
};

/// The operations of one number type, wherever the number is kept.
template <VARTYPE Type>
class TypedNumValue : public KV_NumValue {
public:
    TypeMask GetTypeMask() const override { return NumberTraits<Type>::kMask; }
    bool IsNegative() final;
    Variant GetVariant() final;
    void CopyTo(KV_Value& destination) final { destination.Set<Type>(Number<Type>()); }
    void AssignFrom(KV_Value& source) final;
    void AssignFromVariant(const VARIANT& source) final;
    KV_Value* CloneTemp(CodeUnit& unit) final;
    bool Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse) final;
    void DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source) final;
    void DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right) final;
    void Increment(CodeUnit& unit) final;

protected:
    explicit TypedNumValue(NumberOf<Type>* number) : KV_NumValue(Type, number) {}
    void WriteNumber(const VARIANT& number) final { AssignFromVariant(number); }

private:
    /// Whether the kernel of this type does `op` with operands like these.
    static bool HasKernelFor(DyadicOp op, KV_Value& left, KV_Value& right);
    void StoreWithoutKernel(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right);
};

template <VARTYPE Type>
class NumValue : public TypedNumValue<Type> {
public:
    explicit NumValue(NumberOf<Type> number = {}) : TypedNumValue<Type>(&held_) { StoreNumber<Type>(held_, number); }

private:
    NumberOf<Type> held_;
};

template <VARTYPE Type>
class RefNumValue : public TypedNumValue<Type> {
public:
    explicit RefNumValue(void* target) : TypedNumValue<Type>(static_cast<NumberOf<Type>*>(target)) {}
    ValueKind GetValueKind() override { return ValueKind::Reference; }
};

template <VARTYPE Type>
using VarNumValue = VariableValue<NumValue<Type>>;

// KV_Int32NumValue, KV_Int32refNumValue, KV_VarInt32NumValue and their siblings.
#define KVB_NAME_NUMBER_VALUES(name, type, cpp, mask)                                                                  \
    extern template class TypedNumValue<type>;                                                                         \
    using KV_##name##NumValue = NumValue<type>;                                                                        \
    using KV_##name##refNumValue = RefNumValue<type>;                                                                  \
    using KV_Var##name##NumValue = VarNumValue<type>;
KVB_NUMBER_TYPES(KVB_NAME_NUMBER_VALUES)
#undef KVB_NAME_NUMBER_VALUES

} // namespace kvb
