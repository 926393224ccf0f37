// The members of Object, Type and TimeSpan.
#include "bridge/exceptions.h"
#include "bridge/types.h"

#include <cmath>

namespace kvb::standin {

namespace {

constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = TimeSpan::kMillisecondsPerDay;

Value ObjectEquals(const Invocation& call)
{
    if (&call.self.GetType() != &call[0].GetType()) return Value::Boolean(false);
    const bool byValue = call.self.IsString() || !call.self.IsReference();
    return ApplyDyadic(byValue ? KV_OPNUM_EQ : KV_OPNUM_IS, call.self, call[0]);
}

Value ObjectToString(const Invocation& call)
{
    return Value::String(call.Has(0) ? FormatValue(call.self, ToText(call[0])) : Describe(call.self));
}

/// None, or [days,] hours, minutes and seconds.
Value ConstructTimeSpan(const Invocation& call)
{
    const size_t count = call.arguments.size();
    if (count == 1 || count == 2) Throw(Error::AutomationWrongParameterCount);
    constexpr int64_t kUnits[] = {kSecond, kMinute, kHour, kDay};
    int64_t length = 0;
    for (size_t i = 0; i < count; ++i) length += ToInteger(call[count - 1 - i]) * kUnits[i];
    return std::make_shared<TimeSpan>(length);
}

/// The whole `Unit`s that are left over from the next `Larger` one.
template <int64_t Unit, int64_t Larger>
Value TimeSpanPart(const Invocation& call)
{
    return Value::Integer(call.Self<TimeSpan>().milliseconds % Larger / Unit);
}

template <int64_t Unit>
Value TimeSpanTotal(const Invocation& call)
{
    return Value::Double(static_cast<double>(call.Self<TimeSpan>().milliseconds) / Unit);
}

template <int64_t Unit>
Value TimeSpanFrom(const Invocation& call)
{
    return TimeSpan::FromDays(ToDouble(call[0]) * Unit / kDay);
}

std::wstring ZeroPadded(int64_t number, size_t width)
{
    const std::wstring digits = std::to_wstring(number);
    return std::wstring(width - std::min(width, digits.size()), L'0') + digits;
}

} // namespace

Value TimeSpan::FromDays(double days)
{
    constexpr double kLongest = 10'675'199;
    if (!(std::fabs(days) <= kLongest)) Throw(Error::Overflow);
    return std::make_shared<TimeSpan>(std::llround(days * kDay));
}

std::wstring TimeSpan::ToString() const
{
    const int64_t size = std::abs(milliseconds);
    std::wstring text = milliseconds < 0 ? L"-" : L"";
    if (size >= kDay) text += std::to_wstring(size / kDay) + L'.';
    text += ZeroPadded(size % kDay / kHour, 2) + L':' + ZeroPadded(size % kHour / kMinute, 2) + L':' +
            ZeroPadded(size % kMinute / kSecond, 2);
    if (size % kSecond != 0) text += L'.' + ZeroPadded(size % kSecond, 3) + L"0000";
    return text;
}

std::span<const Member> ObjectMembers()
{
    using enum MemberKind;
    static constexpr Member kMembers[] = {
        {L"Equals", Method, KV_BOOL, 1, 1, ObjectEquals},
        {L"GetType", Method, KV_NETTYPE, 0, 0,
         [](const Invocation& call) -> Value { return std::make_shared<TypeObject>(call.self.GetType()); }},
        {L"ToString", Method, KV_STR, 0, 1, ObjectToString},
    };
    return kMembers;
}

std::span<const Member> TypeMembers()
{
    using enum MemberKind;
    using Call = const Invocation&;
    static constexpr Member kMembers[] = {
        {L"FullName", Property, KV_STR, 0, 0,
         [](Call call) { return Value::String(call.Self<TypeObject>().described.fullName); }},
        {L"Name", Property, KV_STR, 0, 0,
         [](Call call) { return Value::String(call.Self<TypeObject>().described.Name()); }},
    };
    return kMembers;
}

std::span<const Member> TimeSpanMembers()
{
    using enum MemberKind;
    static constexpr Member kMembers[] = {
        {L"", Constructor, {}, 0, 4, ConstructTimeSpan},
        {L"Days", Property, KV_INT32, 0, 0, TimeSpanPart<kDay, INT64_MAX>},
        {L"Hours", Property, KV_INT32, 0, 0, TimeSpanPart<kHour, kDay>},
        {L"Minutes", Property, KV_INT32, 0, 0, TimeSpanPart<kMinute, kHour>},
        {L"Seconds", Property, KV_INT32, 0, 0, TimeSpanPart<kSecond, kMinute>},
        {L"TotalDays", Property, KV_DBL, 0, 0, TimeSpanTotal<kDay>},
        {L"TotalHours", Property, KV_DBL, 0, 0, TimeSpanTotal<kHour>},
        {L"TotalMinutes", Property, KV_DBL, 0, 0, TimeSpanTotal<kMinute>},
        {L"TotalSeconds", Property, KV_DBL, 0, 0, TimeSpanTotal<kSecond>},
        {L"FromDays", SharedMethod, KV_NETTIMESPAN, 1, 1, TimeSpanFrom<kDay>},
        {L"FromHours", SharedMethod, KV_NETTIMESPAN, 1, 1, TimeSpanFrom<kHour>},
        {L"FromMinutes", SharedMethod, KV_NETTIMESPAN, 1, 1, TimeSpanFrom<kMinute>},
        {L"FromSeconds", SharedMethod, KV_NETTIMESPAN, 1, 1, TimeSpanFrom<kSecond>},
    };
    return kMembers;
}

} // namespace kvb::standin
