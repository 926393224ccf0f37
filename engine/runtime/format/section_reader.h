// Walks through the text of a format: codes, repeated letters, escapes and quotations.
#pragma once

#include <optional>
#include <string_view>

namespace kvb {

constexpr wchar_t FormatCodeOf(wchar_t ch) { return ch >= L'a' && ch <= L'z' ? ch - L'a' + L'A' : ch; }

class SectionReader {
public:
    explicit SectionReader(std::wstring_view text) : rest_(text) {}

    bool AtEnd() const { return rest_.empty(); }
    std::wstring_view Rest() const { return rest_; }
    wchar_t Peek() const { return AtEnd() ? L'\0' : rest_.front(); }
    wchar_t Take() { return Take(1).front(); }

    /// Takes the next character and its repetitions; answers how many there were.
    size_t TakeRun(bool ignoreCase)
    {
        const auto fold = [ignoreCase](wchar_t ch) { return ignoreCase ? FormatCodeOf(ch) : ch; };
        size_t length = 1;
        while (length < rest_.size() && fold(rest_[length]) == fold(rest_.front())) ++length;
        return Take(length).size();
    }

    /// Takes `code`, given in upper case, if it comes next in any case.
    bool TakeCode(std::wstring_view code)
    {
        if (rest_.size() < code.size()) return false;
        for (size_t i = 0; i < code.size(); ++i)
            if (FormatCodeOf(rest_[i]) != code[i]) return false;
        Take(code.size());
        return true;
    }

    bool AtUnterminatedQuote(wchar_t quote = L'"') const
    {
        return Peek() == quote && rest_.find(quote, 1) == rest_.npos;
    }

    /// Takes a quotation if one comes next, and answers what it encloses.
    std::optional<std::wstring_view> TakeQuotation(wchar_t quote)
    {
        if (Peek() != quote) return std::nullopt;
        Take(1);
        const std::wstring_view enclosed = Take(rest_.find(quote));
        Take(1);
        return enclosed;
    }

    /// Takes an escaped character or a quotation if one comes next, and answers the text it stands for.
    std::optional<std::wstring_view> TakeLiteral() { return TakeCode(L"\\") ? Take(1) : TakeQuotation(L'"'); }

private:
    std::wstring_view Take(size_t count)
    {
        const std::wstring_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    std::wstring_view rest_;
};

} // namespace kvb
