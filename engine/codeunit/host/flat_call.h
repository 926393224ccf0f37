// What the flat functions have in common: they pass texts on as BSTRs, and answer the member's result.
#pragma once

#include "automation/strings.h"

#include <korvane/interfaces.h>

#include <tuple>

namespace kvb::flat {

/// A text argument for the length of a call. It is null only when there was no memory for it.
class Text {
public:
    explicit Text(const wchar_t* text) : text_(text ? text : L"") {}
    explicit Text(const char* text) : text_(ToWide(text ? text : "")) {}

    operator BSTR() const { return text_.Get(); }
    bool IsLost() const { return !text_; }

private:
    Bstr text_;
};

inline Text Pass(const wchar_t* text) { return Text(text); }
inline Text Pass(const char* text) { return Text(text); }
template <class Argument>
Argument Pass(Argument argument)
{
    return argument;
}

inline bool IsLost(const Text& text) { return text.IsLost(); }
template <class Argument>
bool IsLost(const Argument&)
{
    return false;
}

/// Tells the host of "Out of memory", as the member would have: a lost text must not pass for an empty one.
void ReportShortage(_CodeUnit& unit);

/// Calls the member unless an argument is lost; false when one is.
template <class Member, class... Arguments>
bool CallWithTexts(_CodeUnit& unit, Member member, Arguments... arguments)
{
    auto passed = std::tuple(Pass(arguments)...);
    if (std::apply([](const auto&... each) { return (... || IsLost(each)); }, passed)) {
        ReportShortage(unit);
        return false;
    }
    std::apply([&](auto&... each) { (unit.*member)(each...); }, passed);
    return true;
}

template <class Member, class... Arguments>
void Call(_CodeUnit* unit, Member member, Arguments... arguments)
{
    if (unit) CallWithTexts(*unit, member, arguments...);
}

/// Zero when the member fails.
template <class Result, class Member, class... Arguments>
Result Get(_CodeUnit* unit, Member member, Arguments... arguments)
{
    Result result{};
    if (unit) CallWithTexts(*unit, member, arguments..., &result);
    return result;
}

/// Frees the wide text.
inline BSTR Ansi(BSTR wide) { return wide ? OA_2BSTRA(wide) : nullptr; }

} // namespace kvb::flat
