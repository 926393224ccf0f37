// The parts of searching and of reading replies that need no window: matching, the backward scan, reply fields
// and quoted names.
#include <doctest.h>

#include <windows.h>

#include "ide/frame/debugger/channel.h"
#include "ide/frame/search/find_state.h"
#include "tests/support/processor_time.h"

#include <string>

using namespace kvb::ide;

namespace {

/// The index of the occurrence found, -1 for none.
int Forward(const wchar_t* text, const wchar_t* pattern, bool matchCase)
{
    const wchar_t* found = FindTextForward(pattern, text, matchCase);
    return found ? static_cast<int>(found - text) : -1;
}

int Backward(const wchar_t* text, int limit, const wchar_t* pattern, bool matchCase)
{
    const wchar_t* found = FindTextBackward(text + limit, text, pattern, matchCase);
    return found ? static_cast<int>(found - text) : -1;
}

std::string Narrow(const WString& text)
{
    std::string out;
    for (const wchar_t* c = text.Text(); *c; ++c) out += static_cast<char>(*c);
    return out;
}

} // namespace

TEST_CASE("forward and backward searches find what the dialogs promise")
{
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        bool matchCase;
        int forward;
        int limit; // for the backward scan
        int backward;
    };
    const Case cases[] = {
        {L"xx abc aBc ABC", L"ABC", false, 3, 14, 7}, // the one that ends at the limit does not count
        {L"xx abc aBc ABC", L"ABC", true, 11, 14, -1},
        {L"aaaa", L"aa", true, 0, 4, 0}, // non-overlapping from the left: the scan takes 0, then 2 ends at the limit
        {L"abc abc", L"abc", true, 0, 7, 0},
        {L"abc abc", L"abc", true, 0, 3, -1}, // the caret just after the only one before it
        {L"abc", L"abcd", false, -1, 3, -1},  // longer than the text
        {L"", L"a", false, -1, 0, -1},
    };
    for (const Case& c : cases) {
        CAPTURE(static_cast<int>(&c - cases));
        CHECK(Forward(c.text, c.pattern, c.matchCase) == c.forward);
        CHECK(Backward(c.text, c.limit, c.pattern, c.matchCase) == c.backward);
    }
    CHECK(TextMatchesAt(L"", L"anything", true));
    CHECK_FALSE(TextMatchesAt(L"A", nullptr, true));
}

TEST_CASE("a find text of ten thousand characters is searched in a long text at once")
{
    const std::wstring text(200000, L'x');
    const std::wstring pattern(10000, L'X');
    const std::wstring upper(10000, L'Y');
    const uint64_t start = test::ProcessorMilliseconds();
    CHECK(Forward(text.c_str(), pattern.c_str(), false) == 0);
    CHECK(Forward(text.c_str(), upper.c_str(), false) == -1);
    CHECK(Backward(text.c_str(), static_cast<int>(text.size()), upper.c_str(), false) == -1);
    CHECK(test::ProcessorMilliseconds() - start < 5000);
}

TEST_CASE("reply fields are found only at the start of a line, and quoted names come apart from the rest")
{
    const wchar_t data[] = L"XLineNum=9\r\nLineNum=12\r\nDesc=a\\r\\nb\r\nOnOff=-1";
    CHECK(Narrow(debugger::GetDataValue(data, L"LineNum")) == "12");
    CHECK(Narrow(debugger::GetDataValue(data, L"Desc")) == "a\r\nb");
    CHECK(debugger::GetDataInt(L"OnOff", data) == -1);
    CHECK(debugger::GetDataInt(L"Missing", data) == 0);
    CHECK(debugger::GetDataInt(L"N", L"N=99999999999999") == 0x7FFFFFFF);

    struct Case {
        const wchar_t* arguments;
        const char* rest;
        const char* name;
    };
    const Case cases[] = {
        {L"3 1", "3 1", ""},
        {L"3 \"main\" 1", "3 1", "main"},
        {L"\"main\" 3 1", "3 1", "main"},
        {L"3 1 \"main\"", "3 1", "main"},
        {L"\"unclosed 3", "", "\"unclosed 3"},
    };
    for (const Case& c : cases) {
        WString rest, name;
        debugger::SplitQuotedName(c.arguments, rest, name);
        CHECK(Narrow(rest) == c.rest);
        CHECK(Narrow(name) == c.name);
    }
}
