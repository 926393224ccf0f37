// Arrays, and the enumerators of everything that For Each can walk.
#pragma once

#include "bridge/types.h"

#include <vector>

namespace kvb::standin {

/// The first index varies fastest, as in a SAFEARRAY. Every dimension begins at 0.
class Array final : public Object {
public:
    Array(TypeMask elementType, std::vector<int32_t> lengths);
    static std::shared_ptr<Array> FromSafeArray(SAFEARRAY* source, VARTYPE type);
    Variant ToSafeArray() const;

    const Type& GetType() const override { return TypeOf(kArrayType); }
    std::wstring ToString() const override;

    TypeMask ElementType() const { return elementType_; }
    const std::vector<int32_t>& Lengths() const { return lengths_; }
    int32_t Length(int dimension) const;
    std::span<const Value> Elements() const { return elements_; }

    const Value& Get(std::span<const int32_t> indexes) const { return elements_[Position(indexes)]; }
    void Set(std::span<const int32_t> indexes, const Value& value);
    /// Converts as many elements as fit, in storage order.
    void CopyFrom(const Array& source);

private:
    size_t Position(std::span<const int32_t> indexes) const;

    TypeMask elementType_;
    std::vector<int32_t> lengths_;
    std::vector<Value> elements_;
};

/// An element of an array or a character of a string.
Value GetElement(const Value& collection, std::span<const int32_t> indexes);
void SetElement(const Value& collection, std::span<const int32_t> indexes, const Value& value);

class Enumerator final : public Object {
public:
    /// Null for what is neither an array nor a string.
    static std::shared_ptr<Enumerator> Over(const Value& collection);
    Enumerator(Value collection, size_t count) : collection_(std::move(collection)), count_(count) {}

    const Type& GetType() const override { return TypeOf(kEnumeratorType); }
    void Reset() { moves_ = 0; }
    bool MoveNext() { return moves_ <= count_ && ++moves_ <= count_; }
    Value Current() const;

private:
    Value collection_;
    size_t count_;
    size_t moves_ = 0;
};

/// The numbers in a vector of VT_I4.
std::vector<int32_t> ReadInt32Array(SAFEARRAY* array);
/// Zero for a null array.
size_t ElementCount(const SAFEARRAY* array);

} // namespace kvb::standin
