// The values that hold a .NET value as a box of the managed bridge, which does their work.
#pragma once

#include "engine/core/values/event_connection.h"
#include "engine/core/values/value.h"

#include <korvane/interfaces.h>

#include <span>

namespace kvb {

/// Stores the result of an operator, or puts it in the place of the top value.
void DeliverBox(CodeUnit& unit, ComPtr<_Box> result, KV_Value* destination);

/// What all boxed values do alike, in terms of `GetBoxedObject` and `SetBoxedObject`.
class BoxValue : public KV_Value {
public:
    TypeMask GetTypeMask() const override { return type_; }
    VARTYPE GetDeclaredVarType() final { return VT_DISPATCH; }
    OwnedWString GetTypeName() final;
    bool IsArray() final;
    bool IsBoxed() final { return true; }
    bool IsError(CodeUnit& unit) final;
    bool IsInstanceOf(TypeMask type) final;
    bool IsMissing() final;
    bool IsNetReference() final;
    bool IsNothing() final;
    /// Only a wrapped COM object counts.
    bool IsObject() final;
    bool IsRecord() final { return false; }

    void GetDisplayText(TextBuffer& out) final { GetWriteText(out, 0); }
    void GetWriteText(TextBuffer& out, int mode) final;

    ComPtr<IDispatch> GetDispatchQI() final;
    ComPtr<_Box> GetBoxedObject() override = 0;
    void SetDispatch(IDispatch* object) final;
    void SetObjectRef(const VARIANT& object) final { AssignFromVariant(object); }
    void SetBoxedObject(ComPtr<_Box> box) override = 0;

    int32_t GetLBound(int dimension) final;
    int32_t GetUBound(int dimension) final;

    Variant GetVariant() final;
    void CopyTo(KV_Value& destination) final { destination.SetBoxedObject(GetBoxedObject()); }
    void AssignFrom(KV_Value& source) final;
    void AssignFromVariant(const VARIANT& source) final;
    void CompoundAssign(CodeUnit& unit, KV_Value& source, AssignKind kind) final;
    void ReleaseContents() final { SetBoxedObject(nullptr); }

    void BinaryOp(CodeUnit& unit, DyadicOp op, KV_Value* destination, bool folding) final;
    void UnaryOp(CodeUnit& unit, MonadicOp op, KV_Value* destination) final;
    bool Compare(CodeUnit& unit, DyadicOp op, KV_Value& other, bool nullIsFalse) final;
    void DyadicAssign(CodeUnit& unit, DyadicOp op, KV_Value& source) final;
    void DyadicStore(CodeUnit& unit, DyadicOp op, KV_Value& left, KV_Value& right) final;
    void Increment(CodeUnit& unit) final;

protected:
    explicit BoxValue(TypeMask type) : type_(type) {}
    /// A compound assignment whose result must be of `type`.
    virtual void ApplyAssignOp(AssignKind kind, TypeMask type, _Box* operand) = 0;

    TypeMask type_;
};

/// The operations on a box variable, wherever it is kept.
class BoxSlotValue : public BoxValue {
public:
    IUnknown* GetUnknown() final { return box_; }
    ComPtr<_Box> GetBoxedObject() final { return ComPtr(box_); }
    _Box** GetBoxPtr() final { return &box_; }
    /// Converts the box to the declared type.
    void SetBoxedObject(ComPtr<_Box> box) override;

    ArrayRef GetArray() final;
    void EraseArray() final { ReleaseContents(); }
    void Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType) final;
    void GetItem(CodeUnit& unit, int indexCount, AssignKind kind) final;
    void AssignItem(const ElementRequest& request) final;
    void* GetDataPtr() final { return &box_; }
    KV_Value& MakeTempRef(CodeUnit& unit) final;

protected:
    BoxSlotValue(_Box*& slot, TypeMask type) : BoxValue(type), box_(slot) {}
    void ApplyAssignOp(AssignKind kind, TypeMask type, _Box* operand) final;

    _Box*& box_;
};

class KV_BoxedValue : public BoxSlotValue {
public:
    explicit KV_BoxedValue(ComPtr<_Box> box = {}, TypeMask type = KV_BOX)
        : BoxSlotValue(held_, type), held_(box.Detach())
    {
    }
    ~KV_BoxedValue() override;
    /// The clone shares the box.
    KV_Value* CloneTemp(CodeUnit& unit) final;

private:
    _Box* held_;
};

class KV_BoxedrefValue : public BoxSlotValue {
public:
    KV_BoxedrefValue(void* target, TypeMask type) : BoxSlotValue(*static_cast<_Box**>(target), type) {}
    ValueKind GetValueKind() override { return ValueKind::Reference; }
    KV_Value* CloneTemp(CodeUnit& unit) final { return &MakeTempRef(unit); }
};

class KV_VarBoxedValue : public VariableValue<KV_BoxedValue> {
public:
    explicit KV_VarBoxedValue(TypeMask type) : VariableValue(nullptr, type) {}
    bool IsObjectVar() final { return true; }
};

/// Listens to the events of the object that it holds.
class KV_WitheventsVarBoxedValue final : public KV_VarBoxedValue {
public:
    KV_WitheventsVarBoxedValue(KV_Handlers* handlers, KV_Macroobject* instance, TypeMask type)
        : KV_VarBoxedValue(type), events_(handlers, nullptr, instance)
    {
    }

    void SetBoxedObject(ComPtr<_Box> box) override;
    void Reset() override;
    void Dump(DumpWriter& writer) override;

private:
    EventConnection events_;
};

// The next three are by-reference arguments: each boxes its source, and writes the box back when it dies.

/// Over a VARIANT.
class KV_ByrefBoxedValue final : public KV_BoxedValue {
public:
    explicit KV_ByrefBoxedValue(VARIANT& target);
    ~KV_ByrefBoxedValue() override;
    ValueKind GetValueKind() override { return ValueKind::Reference; }

private:
    VARIANT& target_;
};

/// Over a typed value. Made by `ReplaceTopByByrefBox`.
class KV_Byref1BoxedValue final : public KV_BoxedValue {
public:
    KV_Byref1BoxedValue(ComPtr<_Box> box, std::unique_ptr<KV_Value> target);
    ~KV_Byref1BoxedValue() override;
    ValueKind GetValueKind() override { return ValueKind::Reference; }

private:
    std::unique_ptr<KV_Value> target_;
};

/// Replaces the top value by a `KV_Byref1BoxedValue` over its data, which stays valid as long as that does.
KV_Value& ReplaceTopByByrefBox(CodeUnit& unit);

/// Over an object variable that holds a box.
class KV_Byref2BoxedValue final : public KV_BoxedValue {
public:
    KV_Byref2BoxedValue(IDispatch** slot, TypeMask parameterType, TypeMask slotType);
    ~KV_Byref2BoxedValue() override;
    ValueKind GetValueKind() override { return ValueKind::Reference; }

private:
    IDispatch*& slot_;
    TypeMask slotType_;
};

/// One element of a .NET array or collection: every read fetches it afresh, every store writes it back.
class KV_BoxedindexedValue final : public BoxValue {
public:
    /// At most `KV_MAXDIM` indexes.
    KV_BoxedindexedValue(ComPtr<_Box> collection, TypeMask type, std::span<const int32_t> indexes);

    ValueKind GetValueKind() override { return ValueKind::Reference; }
    IUnknown* GetUnknown() override;
    ComPtr<_Box> GetBoxedObject() override;
    void SetBoxedObject(ComPtr<_Box> box) override;
    ArrayRef GetArray() override;
    void Redim(CodeUnit& unit, int dims, bool preserve, TypeMask elementType) override;
    void GetItem(CodeUnit& unit, int indexCount, AssignKind kind) override;
    void AssignItem(const ElementRequest& request) override;
    KV_Value* CloneTemp(CodeUnit& unit) override { return &MakeTempRef(unit); }
    KV_Value& MakeTempRef(CodeUnit& unit) override;

private:
    void ApplyAssignOp(AssignKind kind, TypeMask type, _Box* operand) override;
    std::span<const int32_t> Indexes() const { return {indexes_, indexCount_}; }

    ComPtr<_Box> collection_;
    size_t indexCount_;
    int32_t indexes_[KV_MAXDIM] = {};
};

} // namespace kvb
