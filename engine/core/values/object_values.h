// The values that hold a COM object. `Set` stores the object; a plain read or assignment goes to its default member.
#pragma once

#include "engine/core/values/event_connection.h"
#include "engine/core/values/value.h"

namespace kvb {

/// The operations on an IDispatch pointer of a declared type, wherever it is kept.
class DispatchValue : public KV_Value {
public:
    TypeMask GetTypeMask() const override { return type_; }
    VARTYPE GetDeclaredVarType() final { return VT_DISPATCH; }
    bool IsArray() final { return false; }
    bool IsMissing() final { return false; }
    bool IsRecord() final { return false; }
    bool IsObject() final { return true; }
    bool IsNothing() final { return !object_; }
    bool IsInstanceOf(TypeMask type) final;
    bool NeedsMarshal() final;
    void GetDisplayText(TextBuffer& out) final;

    /// The declared interface, which need not derive from IDispatch: only its IUnknown methods are safe to call.
    IDispatch* GetDispatch() final { return object_; }
    /// Always a real IDispatch; null when the object has none.
    ComPtr<IDispatch> GetDispatchQI() final;
    IUnknown* GetUnknown() final { return object_; }
    /// Refuses an object that lacks the declared interface.
    void SetDispatch(IDispatch* object) override;
    void SetObjectRef(const VARIANT& object) final;

    Variant GetVariant() final;
    void SetVariant(const VARIANT& source) final;
    void* GetDataPtr() final;
    void CopyTo(KV_Value& destination) final;
    void AssignFrom(KV_Value& source) final;
    void AssignFromVariant(const VARIANT& source) final { SetVariant(source); }
    std::unique_ptr<KV_Ansivalue> MakeAnsi(TypeMask parameterType) final;
    void ReleaseContents() final { SetDispatch(nullptr); }

protected:
    DispatchValue(IDispatch*& slot, TypeMask type) : object_(slot), type_(type) {}

    IDispatch*& object_;
    TypeMask type_;

private:
    /// Asking costs calls into the object, so it is done once for each object stored.
    std::optional<bool> marshalCache_;
};

/// The object in `source`, in a form that a place of type `target` may be given.
ComPtr<IDispatch> ObjectForPlace(KV_Value& source, TypeMask target);

class KV_DispValue : public DispatchValue {
public:
    explicit KV_DispValue(ComPtr<IDispatch> object = {}, TypeMask type = KV_OBJECT)
        : DispatchValue(held_, type), held_(object.Detach())
    {
    }
    ~KV_DispValue() override;
    KV_Value* CloneTemp(CodeUnit& unit) final;

private:
    IDispatch* held_;
};

class KV_DisprefValue : public DispatchValue {
public:
    KV_DisprefValue(void* target, TypeMask type) : DispatchValue(*static_cast<IDispatch**>(target), type) {}
    ValueKind GetValueKind() override { return ValueKind::Reference; }
    KV_Value* CloneTemp(CodeUnit& unit) final;
};

class KV_VarDispValue : public VariableValue<KV_DispValue> {
public:
    explicit KV_VarDispValue(TypeMask type) : VariableValue(nullptr, type) {}
    bool IsObjectVar() final { return true; }
};

/// Listens to the events of the object that it holds.
class KV_WitheventsVarDispValue final : public KV_VarDispValue {
public:
    KV_WitheventsVarDispValue(KV_Handlers* handlers, ITypeInfo* sourceType, KV_Macroobject* instance, TypeMask type)
        : KV_VarDispValue(type), events_(handlers, sourceType, instance)
    {
    }

    void SetDispatch(IDispatch* object) override;
    void Reset() override;
    void Dump(DumpWriter& writer) override;

private:
    EventConnection events_;
};

/// An object variable as a by-reference argument of another object type; converted back when the value dies.
class KV_ByrefDispValue final : public KV_DispValue {
public:
    KV_ByrefDispValue(IDispatch** slot, TypeMask parameterType, TypeMask slotType);
    ~KV_ByrefDispValue() override;
    ValueKind GetValueKind() override { return ValueKind::Reference; }

private:
    IDispatch*& slot_;
    GUID slotInterface_;
    /// An object that the parameter's type refused never got here, and its variable keeps it.
    bool accepted_;
};

/// The operations on a bare IUnknown pointer, wherever it is kept.
class UnknownValue : public KV_Value {
public:
    TypeMask GetTypeMask() const final { return KV_UNKNOWN; }
    VARTYPE GetDeclaredVarType() final { return VT_UNKNOWN; }
    bool IsArray() final { return false; }
    bool IsRecord() final { return false; }
    bool IsNothing() final { return !object_; }
    bool IsInstanceOf(TypeMask type) final;
    void GetDisplayText(TextBuffer& out) final;
    IUnknown* GetUnknown() final { return object_; }
    void SetUnknown(IUnknown* object) final;
    void SetObjectRef(const VARIANT& object) final;
    void* GetDataPtr() final { return &object_; }
    void CopyTo(KV_Value& destination) final { destination.SetUnknown(object_); }
    void AssignFrom(KV_Value& source) final;
    void AssignFromVariant(const VARIANT& source) final { SetObjectRef(source); }
    void ReleaseContents() final { SetUnknown(nullptr); }

protected:
    explicit UnknownValue(IUnknown*& slot) : object_(slot) {}

    IUnknown*& object_;
};

class KV_UnkValue final : public UnknownValue {
public:
    explicit KV_UnkValue(ComPtr<IUnknown> object = {}) : UnknownValue(held_), held_(object.Detach()) {}
    ~KV_UnkValue() override { ReleaseContents(); }
    KV_Value* CloneTemp(CodeUnit& unit) override;

private:
    IUnknown* held_;
};

class KV_UnkrefValue : public UnknownValue {
public:
    explicit KV_UnkrefValue(void* target) : UnknownValue(*static_cast<IUnknown**>(target)) {}
    ValueKind GetValueKind() override { return ValueKind::Reference; }
    KV_Value* CloneTemp(CodeUnit& unit) final;
};

} // namespace kvb
