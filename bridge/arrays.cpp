// Arrays: their elements, their members, and their exchange with SAFEARRAYs.
#include "bridge/arrays.h"

#include "bridge/com_classes.h"

#include <algorithm>
#include <cstring>

namespace kvb::standin {

namespace {

std::byte* ElementAddress(SAFEARRAY* array, size_t position)
{
    return static_cast<std::byte*>(array->pvData) + position * array->cbElements;
}

/// Object for whatever has no type of its own here.
TypeMask ElementTypeFor(VARTYPE type)
{
    if (!IsNumericType(type) && type != VT_DATE && type != VT_BSTR) return KV_BOX;
    return std::ranges::find(AllTypes(), type, &Type::plainType)->mask;
}

} // namespace

Array::Array(TypeMask elementType, std::vector<int32_t> lengths)
    : elementType_(elementType), lengths_(std::move(lengths))
{
    constexpr uint64_t kMostElements = INT32_MAX / sizeof(Value);
    uint64_t count = 1;
    for (const int32_t length : lengths_) {
        if (length < 0 || (count *= length) > kMostElements) Throw(Error::ArrayTooLarge);
    }
    elements_.resize(count, ConvertToType({}, elementType_));
}

std::shared_ptr<Array> Array::FromSafeArray(SAFEARRAY* source, VARTYPE type)
{
    std::vector<int32_t> lengths;
    const SAFEARRAYBOUND* bounds = source->rgsabound;
    for (int dimension = source->cDims; dimension-- > 0;) lengths.push_back(bounds[dimension].cElements);
    if (lengths.empty()) lengths.push_back(0);
    const auto array = std::make_shared<Array>(ElementTypeFor(type), std::move(lengths));

    ComPtr<IRecordInfo> recordInfo;
    if (type == VT_RECORD) Check(SafeArrayGetRecordInfo(source, recordInfo.Put()));
    VARIANT element{};
    element.vt = VT_BYREF | type;
    element.pRecInfo = recordInfo.Get();
    for (size_t position = 0; position < array->elements_.size(); ++position) {
        element.byref = ElementAddress(source, position);
        array->elements_[position] = Value(element);
    }
    return array;
}

Variant Array::ToSafeArray() const
{
    VARTYPE type = TypeOf(elementType_).plainType;
    if (ElementTypeFor(type) == KV_BOX) type = VT_VARIANT;
    std::vector<SAFEARRAYBOUND> bounds;
    for (const int32_t length : lengths_) bounds.push_back({static_cast<ULONG>(length), 0});
    Variant result;
    result.parray = SafeArrayCreate(type, bounds.size(), bounds.data());
    if (!result.parray) Throw(Error::ArrayTooLarge);
    result.vt = VT_ARRAY | type;

    for (size_t position = 0; position < elements_.size(); ++position) {
        // An inner array stays in its box, so that one that contains itself does not recurse.
        const Value& value = elements_[position];
        const VARIANT element =
            (value.AsObject() ? Variant(Adopt<IDispatch>(NewBox(value))) : value.ToVariant()).Detach();
        const void* data =
            type == VT_VARIANT || type == VT_DECIMAL ? static_cast<const void*>(&element) : &element.llVal;
        std::memcpy(ElementAddress(result.parray, position), data, result.parray->cbElements);
    }
    return result;
}

std::wstring Array::ToString() const
{
    return std::wstring(TypeOf(elementType_).fullName) + L'[' + std::wstring(lengths_.size() - 1, L',') + L']';
}

int32_t Array::Length(int dimension) const
{
    if (static_cast<size_t>(dimension) >= lengths_.size()) Throw(Error::IndexOutOfRange);
    return lengths_[dimension];
}

size_t Array::Position(std::span<const int32_t> indexes) const
{
    if (indexes.size() != lengths_.size()) Throw(Error::WrongIndexCount);
    size_t position = 0;
    for (size_t dimension = indexes.size(); dimension-- > 0;) {
        if (indexes[dimension] < 0 || indexes[dimension] >= lengths_[dimension]) Throw(Error::IndexOutOfRange);
        position = position * lengths_[dimension] + indexes[dimension];
    }
    return position;
}

void Array::Set(std::span<const int32_t> indexes, const Value& value)
{
    elements_[Position(indexes)] = ConvertToType(value, elementType_);
}

void Array::CopyFrom(const Array& source)
{
    for (size_t position = 0; position < std::min(elements_.size(), source.elements_.size()); ++position)
        elements_[position] = ConvertToType(source.elements_[position], elementType_);
}

Value GetElement(const Value& collection, std::span<const int32_t> indexes)
{
    if (const auto array = collection.As<Array>()) return array->Get(indexes);
    if (!collection.IsString()) Throw(collection.IsNothing() ? Error::ObjectIsNothing : Error::TypeMismatch);
    if (indexes.size() != 1) Throw(Error::WrongIndexCount);
    const std::wstring_view text = BstrView(collection.Plain().bstrVal);
    if (static_cast<size_t>(indexes.front()) >= text.size()) Throw(Error::IndexOutOfRange);
    return Value::String(text.substr(indexes.front(), 1));
}

void SetElement(const Value& collection, std::span<const int32_t> indexes, const Value& value)
{
    const auto array = collection.As<Array>();
    if (!array) Throw(collection.IsNothing() ? Error::ObjectIsNothing : Error::TypeMismatch);
    array->Set(indexes, value);
}

std::shared_ptr<Enumerator> Enumerator::Over(const Value& collection)
{
    if (const auto array = collection.As<Array>())
        return std::make_shared<Enumerator>(collection, array->Elements().size());
    return collection.IsString() ? std::make_shared<Enumerator>(collection, SysStringLen(collection.Plain().bstrVal))
                                 : nullptr;
}

Value Enumerator::Current() const
{
    if (moves_ == 0 || moves_ > count_) Throw(Error::IndexOutOfRange);
    const auto array = collection_.As<Array>();
    // Unlike storage, enumeration lets the last index vary fastest.
    const std::vector<int32_t> lengths = array ? array->Lengths() : std::vector<int32_t>(1, count_);
    std::vector<int32_t> indexes(lengths.size());
    for (size_t dimension = lengths.size(), rest = moves_ - 1; dimension-- > 0; rest /= lengths[dimension])
        indexes[dimension] = rest % lengths[dimension];
    return GetElement(collection_, indexes);
}

size_t ElementCount(const SAFEARRAY* array)
{
    if (array && array->cDims != 1) Throw(Error::WrongIndexCount);
    return array ? array->rgsabound[0].cElements : 0;
}

std::vector<int32_t> ReadInt32Array(SAFEARRAY* array)
{
    if (!array || array->cbElements != sizeof(int32_t)) Throw(Error::TypeMismatch);
    const auto* first = static_cast<const int32_t*>(array->pvData);
    return {first, first + ElementCount(array)};
}

std::span<const Member> ArrayMembers()
{
    using enum MemberKind;
    using Call = const Invocation&;
    static constexpr Member kMembers[] = {
        {L"GetLength", Method, KV_INT32, 1, 1,
         [](Call call) { return Value::Integer(call.Self<Array>().Length(ToInteger(call[0]))); }},
        {L"GetUpperBound", Method, KV_INT32, 1, 1,
         [](Call call) { return Value::Integer(call.Self<Array>().Length(ToInteger(call[0])) - 1); }},
        {L"Length", Property, KV_INT32, 0, 0,
         [](Call call) { return Value::Integer(call.Self<Array>().Elements().size()); }},
        {L"Rank", Property, KV_INT32, 0, 0,
         [](Call call) { return Value::Integer(call.Self<Array>().Lengths().size()); }},
    };
    return kMembers;
}

} // namespace kvb::standin
