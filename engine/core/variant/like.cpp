// The patterns of the Like operator.
#include "engine/core/variant/strings.h"

#include "engine/core/errors.h"

namespace kvb {
namespace {

enum class ElementMatch { Yes, No, Malformed };

/// list := "!"? (unit "-" unit | unit)* "]"
ElementMatch TakeList(std::wstring_view& pattern, wchar_t unit)
{
    const size_t close = pattern.find(L']');
    if (close == pattern.npos) return ElementMatch::Malformed;
    const bool negated = pattern.starts_with(L'!');
    std::wstring_view items = pattern.substr(negated, close - negated);
    pattern.remove_prefix(close + 1);

    bool found = false;
    while (!items.empty()) {
        const size_t last = items.size() >= 3 && items[1] == L'-' ? 2 : 0;
        if (items[last] < items[0]) return ElementMatch::Malformed;
        found |= unit >= items[0] && unit <= items[last];
        items.remove_prefix(last + 1);
    }
    return found != negated ? ElementMatch::Yes : ElementMatch::No;
}

/// Consumes one element that stands for one character.
ElementMatch TakeElement(std::wstring_view& pattern, wchar_t unit)
{
    if (pattern.empty()) return ElementMatch::No;
    const wchar_t element = pattern.front();
    pattern.remove_prefix(1);
    if (element == L'[') return TakeList(pattern, unit);
    const bool matches = element == L'#' ? unit >= L'0' && unit <= L'9' : element == L'?' || element == unit;
    return matches ? ElementMatch::Yes : ElementMatch::No;
}

} // namespace

bool LikeMatch(std::wstring_view text, std::wstring_view pattern)
{
    const std::optional<bool> matches = TryLikeMatch(text, pattern);
    return matches ? *matches : Failure(Error::InvalidArgument);
}

std::optional<bool> TryLikeMatch(std::wstring_view text, std::wstring_view pattern)
{
    // After a mismatch only the latest star needs to take one more character: whatever an earlier one could take
    // instead, it can take as well.
    bool hasStar = false;
    std::wstring_view textAtStar;
    std::wstring_view patternAfterStar;
    for (;;) {
        if (pattern.starts_with(L"[]")) {
            pattern.remove_prefix(2);
        } else if (pattern.starts_with(L'*')) {
            pattern.remove_prefix(1);
            if (pattern.empty()) return true;
            hasStar = true;
            textAtStar = text;
            patternAfterStar = pattern;
        } else if (text.empty()) {
            return pattern.empty();
        } else {
            switch (TakeElement(pattern, text.front())) {
            case ElementMatch::Malformed: return std::nullopt;
            case ElementMatch::Yes: text.remove_prefix(1); break;
            case ElementMatch::No:
                if (!hasStar) return false;
                textAtStar.remove_prefix(1);
                text = textAtStar;
                pattern = patternAfterStar;
            }
        }
    }
}

} // namespace kvb
