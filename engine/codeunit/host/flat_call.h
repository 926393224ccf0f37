// What the flat functions have in common: they pass texts on as BSTRs, and answer the member's result.
#pragma once

#include "automation/strings.h"

#include <korvane/interfaces.h>

namespace kvb::flat {

/// A text argument for the length of a call. It is never null.
class Text {
public:
    explicit Text(const wchar_t* text) : text_(text ? text : L"") {}
    explicit Text(const char* text) : text_(ToWide(text)) {}

    operator BSTR() const { return text_.Get(); }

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

template <class Member, class... Arguments>
void Call(_CodeUnit* unit, Member member, Arguments... arguments)
{
    if (unit) (unit->*member)(Pass(arguments)...);
}

/// Zero when the member fails.
template <class Result, class Member, class... Arguments>
Result Get(_CodeUnit* unit, Member member, Arguments... arguments)
{
    Result result{};
    if (unit) (unit->*member)(Pass(arguments)..., &result);
    return result;
}

/// Frees the wide text.
inline BSTR Ansi(BSTR wide) { return wide ? OA_2BSTRA(wide) : nullptr; }

} // namespace kvb::flat
