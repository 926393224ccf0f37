// The members of String.
#include "bridge/exceptions.h"
#include "bridge/types.h"

#include <algorithm>

namespace kvb::standin {

namespace {

std::wstring_view OwnText(const Invocation& call) { return BstrView(call.self.Plain().bstrVal); }

/// An argument that must lie between 0 and `most`.
size_t ToPosition(const Value& argument, size_t most)
{
    const int32_t position = ToInteger(argument);
    if (position < 0 || static_cast<size_t>(position) > most) Throw(Error::InvalidArgument);
    return position;
}

Value Substring(const Invocation& call)
{
    const std::wstring_view rest = OwnText(call).substr(ToPosition(call[0], OwnText(call).size()));
    return Value::String(call.Has(1) ? rest.substr(0, ToPosition(call[1], rest.size())) : rest);
}

Value IndexOf(const Invocation& call)
{
    const size_t found =
        OwnText(call).find(ToText(call[0]), call.Has(1) ? ToPosition(call[1], OwnText(call).size()) : 0);
    return Value::Integer(found == std::wstring_view::npos ? -1 : static_cast<int32_t>(found));
}

Value ReplaceText(const Invocation& call)
{
    const std::wstring from = ToText(call[0]);
    const std::wstring to = ToText(call[1]);
    if (from.empty()) Throw(Error::InvalidArgument);
    std::wstring result;
    std::wstring_view rest = OwnText(call);
    for (size_t found; (found = rest.find(from)) != rest.npos; rest.remove_prefix(found + from.size()))
        result.append(rest.substr(0, found)).append(to);
    return Value::String(result.append(rest));
}

} // namespace

std::wstring ToUpper(std::wstring text)
{
    CharUpperBuffW(text.data(), text.size());
    return text;
}

std::wstring ToLower(std::wstring text)
{
    CharLowerBuffW(text.data(), text.size());
    return text;
}

std::wstring_view TrimStart(std::wstring_view text)
{
    return text.substr(std::min(text.find_first_not_of(L' '), text.size()));
}
std::wstring_view TrimEnd(std::wstring_view text) { return text.substr(0, text.find_last_not_of(L' ') + 1); }

std::span<const Member> StringMembers()
{
    using enum MemberKind;
    using Call = const Invocation&;
    static constexpr Member kMembers[] = {
        {L"Contains", Method, KV_BOOL, 1, 1,
         [](Call call) { return Value::Boolean(OwnText(call).find(ToText(call[0])) != std::wstring_view::npos); }},
        {L"Empty", SharedProperty, KV_STR, 0, 0, [](Call) { return Value::String(L""); }},
        {L"EndsWith", Method, KV_BOOL, 1, 1,
         [](Call call) { return Value::Boolean(OwnText(call).ends_with(ToText(call[0]))); }},
        {L"IndexOf", Method, KV_INT32, 1, 2, IndexOf},
        {L"IsNullOrEmpty", SharedMethod, KV_BOOL, 1, 1,
         [](Call call) { return Value::Boolean(ToText(call[0]).empty()); }},
        {L"Length", Property, KV_INT32, 0, 0, [](Call call) { return Value::Integer(OwnText(call).size()); }},
        {L"Replace", Method, KV_STR, 2, 2, ReplaceText},
        {L"StartsWith", Method, KV_BOOL, 1, 1,
         [](Call call) { return Value::Boolean(OwnText(call).starts_with(ToText(call[0]))); }},
        {L"Substring", Method, KV_STR, 1, 2, Substring},
        {L"ToLower", Method, KV_STR, 0, 0, [](Call call) { return Value::String(ToLower(ToText(call.self))); }},
        {L"ToUpper", Method, KV_STR, 0, 0, [](Call call) { return Value::String(ToUpper(ToText(call.self))); }},
        {L"Trim", Method, KV_STR, 0, 0, [](Call call) { return Value::String(TrimStart(TrimEnd(OwnText(call)))); }},
    };
    return kMembers;
}

} // namespace kvb::standin
