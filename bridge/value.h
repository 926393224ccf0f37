// The stand-in's values: Nothing, whatever a VARIANT can hold, or an object of one of its classes.
// Failures travel as `Thrown` (exceptions.h) up to the COM method that was called.
#pragma once

#include "base/variant.h"
#include "engine/core/operators.h"

#include <memory>
#include <string>

namespace kvb::standin {

struct Type;

class Object : Pinned {
public:
    virtual ~Object() = default;
    virtual const Type& GetType() const = 0;
    /// By default the name of the type.
    virtual std::wstring ToString() const;
};

class Value {
public:
    /// Nothing.
    Value() = default;
    /// Follows references, unwraps boxes, and makes an object of an array. Empty becomes Nothing.
    explicit Value(const VARIANT& source);
    template <std::derived_from<Object> Class>
    Value(std::shared_ptr<Class> object) : object_(std::move(object))
    {
    }
    Value(const Value& other);
    Value(Value&&) = default;
    Value& operator=(Value other);

    static Value Boolean(bool value) { return Value(Variant(value)); }
    static Value Integer(int32_t number) { return Value(Variant(number)); }
    static Value Double(double number) { return Value(Variant(number)); }
    static Value Date(DATE date);
    static Value String(std::wstring_view text);

    /// VT_EMPTY for Nothing and for an object of the stand-in.
    VARTYPE PlainType() const { return plain_.vt; }
    const VARIANT& Plain() const { return plain_; }
    Object* AsObject() const { return object_.get(); }
    /// Null for a value of another class.
    template <class Class>
    std::shared_ptr<Class> As() const
    {
        return std::dynamic_pointer_cast<Class>(object_);
    }

    bool IsNothing() const { return plain_.vt == VT_EMPTY && !object_; }
    bool IsString() const { return plain_.vt == VT_BSTR; }
    bool IsComObject() const { return plain_.vt == VT_DISPATCH || plain_.vt == VT_UNKNOWN; }
    bool IsReference() const;
    /// Nothing is an Object.
    const Type& GetType() const;

    /// The form that COM knows: an array as a copy, any other object in a new box.
    Variant ToVariant() const;

private:
    Variant plain_;
    std::shared_ptr<Object> object_;
};

// Conversions. Nothing gives the zero of each type.

bool IsIntegerType(VARTYPE type);
/// Also Boolean, but not Date.
bool IsNumericType(VARTYPE type);
/// Nothing when `number` is beyond the integer type.
Value MakeInteger(int64_t number, VARTYPE type);
/// An integer of `type` with as many of the bits as it has.
Value IntegerFromBits(uint64_t bits, VARTYPE type);
/// Throws for an infinity or a NaN.
Value FiniteDouble(double number);
/// To a number, a Date or a String.
Value Convert(const Value& value, VARTYPE type);

inline bool ToBoolean(const Value& value) { return Convert(value, VT_BOOL).Plain().boolVal; }
inline int32_t ToInteger(const Value& value) { return Convert(value, VT_I4).Plain().lVal; }
inline int64_t ToLong(const Value& value) { return Convert(value, VT_I8).Plain().llVal; }
inline double ToDouble(const Value& value) { return Convert(value, VT_R8).Plain().dblVal; }
inline DATE ToDate(const Value& value) { return Convert(value, VT_DATE).Plain().date; }
inline DECIMAL ToDecimal(const Value& value) { return Convert(value, VT_DECIMAL).Plain().decVal; }
Value FromDecimal(const DECIMAL& number);
/// `CStr`, which refuses objects.
std::wstring ToText(const Value& value);
/// `ToString`, which refuses nothing.
std::wstring Describe(const Value& value);
/// `TypeName`
std::wstring LanguageTypeName(const Value& value);
/// `Format`
std::wstring FormatValue(const Value& value, std::wstring_view style);

/// Whether the value can be used as one of that type without a conversion. Nothing is of no type.
bool IsOfType(const Value& value, TypeMask type);
/// `CType`
Value ConvertToType(const Value& value, TypeMask type);

// Operators.

Value ApplyMonadic(MonadicOp op, const Value& operand);
Value ApplyDyadic(DyadicOp op, const Value& left, const Value& right);

} // namespace kvb::standin
