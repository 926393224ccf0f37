// The editor's owned texts, builders, queues and pairs: null is empty, -1 is none, and growth is as documented.
#include "ide/editor/text/string_builder.h"
#include "ide/editor/text/string_list.h"
#include "tests/ide/text/text_test_support.h"

#include <doctest.h>

using namespace kvb::ide;
using kvb::ide::testing::U8;

TEST_CASE("a null text, an empty text and a freed text are one and the same")
{
    WString text(L"abc");
    text.Assign(L"");
    CHECK(text.Get() == nullptr);
    text.Assign(L"abc");
    text.Assign(nullptr);
    CHECK(text.Get() == nullptr);
    text.Assign(L"abc");
    text.Truncate(0);
    CHECK(text.Get() == nullptr);
    text.Assign(L" \t ");
    text.Trim();
    CHECK(text.Get() == nullptr);
    text.Fill(L'x', 0);
    CHECK(text.Get() == nullptr);

    // Everything answers for a null holder as for an empty text.
    const WString empty;
    CHECK(empty.Length() == 0);
    CHECK(empty.FindChar(L'a') == kNone);
    CHECK(empty.FindNonBlankOrEnd(0) == 0);
    CHECK(empty.CharAt(3) == 0);
    CHECK(empty.LastChar() == 0);
    CHECK(empty.Equals(nullptr));
    CHECK(empty.Equals(L""));
    CHECK(empty.Concat(L"x").Equals(L"x"));
    CHECK(CountSubstring(nullptr, L"a") == 0);
    CHECK(TextLengthMax(L"abc", 0) == 0);
    CHECK(TextLengthMax(L"abc", -1) == 3);

    // Assigning a holder its own text keeps it.
    text.Assign(L"self");
    text.Assign(text.Get());
    CHECK(U8(text) == "self");
}

TEST_CASE("searches answer -1 for a start outside the text and for the NUL character")
{
    const WString text(L"a,b,c");
    CHECK(text.FindChar(L',') == 1);
    CHECK(text.FindChar(L',', 2) == 3);
    CHECK(text.FindChar(L',', -1) == kNone);
    CHECK(text.FindChar(L',', 5) == kNone);
    CHECK(text.FindChar(L'\0') == kNone);
    CHECK(text.Find(L"b,c") == 2);
    CHECK(text.Find(L"") == kNone);
    CHECK(text.FindAnyOf(L"cb") == 2);
    CHECK(text.FindLastChar(L',') == 3);
    CHECK(text.FindLastChar(L',', 3) == 1);
    CHECK(text.SkipAnyOf(L"a,b") == 4);
    CHECK(text.SkipAnyOf(L"a,bc") == kNone);
    CHECK(WString(L"  x").FindNonBlank() == 2);
    CHECK(WString(L"   ").FindNonBlank() == kNone);
    CHECK(WString(L"   ").FindNonBlankOrEnd() == 3);
    CHECK(text.FindAfterNth(2, L",") == 4);
    CHECK(text.FindAfterNth(3, L",") == kNone);
    CHECK(CountSubstring(L"aaaa", L"aa") == 2);
    CHECK(text.CharAt(99) == 0);
    CHECK(text.CharAt(-5) == L'a');
}

TEST_CASE("a surrogate pair is one character to every member that steps over characters")
{
    // U+1F600 between two letters, then blanks.
    const WString text(L"a\xD83D\xDE00z");
    CHECK(text.NextCharIndex(0) == 1);
    CHECK(text.NextCharIndex(1) == 3);
    CHECK(text.NextCharIndex(3) == 4);
    CHECK(text.NextCharIndex(4) == kNone);
    CHECK(text.PrevCharIndex(3) == 1);
    CHECK(text.PrevCharIndex(1) == 0);
    CHECK(text.PrevCharIndex(0) == kNone);
    CHECK(text.SkipChar(L'a') == 1);

    // A lone surrogate is a character of its own.
    CHECK(WString(L"\xDE00x").NextCharIndex(0) == 1);

    WString capital(L"\xD801\xDC28xYZ"); // a Deseret small letter first
    capital.Capitalize();
    CHECK(capital.Length() == 5);
    CHECK(U8(capital.Mid(2)) == "xyz");
}

TEST_CASE("case mapping follows the thread locale beyond ASCII")
{
    WString text(L"\x00E4rger Stra\x00DF"
                 L"e");
    text.ToUpper();
    CHECK(text.Equals(L"\x00C4RGER STRA\x00DF"
                      L"E")); // the sharp s has no one-letter capital
    text.ToLower();
    CHECK(text.Equals(L"\x00E4rger stra\x00DF"
                      L"e"));
    text.Assign(L"hELLO wORLD");
    text.Capitalize();
    CHECK(U8(text) == "Hello world");
}

TEST_CASE("quoting and unquoting literals")
{
    WString text(L"a\"b");
    text.Quote();
    CHECK(U8(text) == "\"a\"\"b\"");
    text.Unquote();
    CHECK(U8(text) == "a\"b");

    struct Case {
        const wchar_t* literal;
        const char* contents;
    };
    for (const Case& item : {Case{L"\"a\"\"b\"", "a\"b"}, {L"\"\"", ""}, {L"plain", "plain"}, {L"\"open", "open"}}) {
        WString unquoted(item.literal);
        unquoted.Unquote();
        CHECK(U8(unquoted) == item.contents);
    }
    WString empty(L"\"\"");
    empty.Unquote();
    CHECK(empty.Get() == nullptr);
}

TEST_CASE("editing members clamp their indexes and replace without rescanning")
{
    WString text(L"abc");
    text.Insert(L"X", 99);
    CHECK(U8(text) == "abcX");
    text.Insert(L"Y", -3);
    CHECK(U8(text) == "YabcX");
    text.Delete(1, 2);
    CHECK(U8(text) == "YcX");
    text.Delete(1, -1);
    CHECK(U8(text) == "Y");
    text.Truncate(-1);
    CHECK(U8(text) == "Y");
    text.DropLastChar();
    CHECK(text.Get() == nullptr);

    text.Assign(L"aaaa");
    text.Replace(L"aa", L"a");
    CHECK(U8(text) == "aa");
    text.Replace(L"a", L"aa");
    CHECK(U8(text) == "aaaa");
    text.Replace(L"aa", L"bb"); // same length: in place
    CHECK(U8(text) == "bbbb");
    text.Replace(L"b", L"");
    CHECK(text.Get() == nullptr);

    text.Assign(L"x = \"x\" & x");
    text.ReplaceOutsideQuotes(L"x", L"long");
    CHECK(U8(text) == "long = \"x\" & long");
    text.ReplaceCharOutsideQuotes(L'&', L'+');
    CHECK(U8(text) == "long = \"x\" + long");
    text.Assign(L"a, #1/2/3#, \"4/5\", 6/7");
    text.ReplaceCharOutsideLiterals(L'/', L'|');
    CHECK(U8(text) == "a, #1/2/3#, \"4/5\", 6|7");

    text.Assign(L"one two one");
    text.ReplaceFirstInPlace(L"one", L"three");
    CHECK(U8(text) == "three two one");

    text.Assign(L"abc");
    text.SetCharAt(3, L'x');
    text.SetCharAt(1, L'\0');
    text.SetCharAt(0, L'A');
    CHECK(U8(text) == "Abc");
}

TEST_CASE("line breaks become CR LF whatever mix they came in")
{
    struct Case {
        const wchar_t* text;
        const wchar_t* normal;
    };
    for (const Case& item : {Case{L"a\rb\nc", L"a\r\nb\r\nc"},
                             {L"a\r\nb\r\n", L"a\r\nb\r\n"},
                             {L"\n\r\n\r", L"\r\n\r\n\r\n"},
                             {L"a\n\nb", L"a\r\n\r\nb"}}) {
        WString text(item.text);
        text.NormalizeLineBreaks();
        CHECK(text.Equals(item.normal));
    }
}

TEST_CASE("substrings")
{
    const WString text(L"abcdef");
    CHECK(U8(text.Left(2)) == "ab");
    CHECK(U8(text.Right(2)) == "ef");
    CHECK(U8(text.Right(10)) == "abcdef");
    CHECK(U8(text.Mid(2, 2)) == "cd");
    CHECK(U8(text.Mid(2)) == "cdef");
    CHECK(text.Mid(6).Get() == nullptr);
    CHECK(U8(WString(L"ab  \t").Left(WString(L"ab  \t").EndWithoutTrailingBlanks(5))) == "ab");
    CHECK(WString(L"a,,,").StartOfTrailingRun(L',', 4) == 1);
}

TEST_CASE("comparisons and conversions")
{
    const WString text(L"Hello");
    CHECK(text.Equals(L"Hello"));
    CHECK(text.NotEquals(L"hello"));
    CHECK(text.EqualsN(L"Hello, world", 5));
    CHECK_FALSE(text.EqualsN(L"Hell", 5));
    CHECK(text.CompareHead(L"HELP", 3) == 0);
    CHECK(text.CompareHead(L"HELP", 4) != 0);
    CHECK(text.ComparePrefixNoCase(L"hello, world") == 0);
    // Heads of 32 units and more are compared from heap copies.
    WString longer;
    longer.Fill(L'a', 40);
    WString upper;
    upper.Fill(L'A', 40);
    upper.Append(L"tail");
    CHECK(longer.CompareHead(upper.Get(), 40) == 0);

    CHECK(WString(L"42abc").ToInt() == 42);
    CHECK(WString(L"-7").ToInt() == -7);
    CHECK(WString().ToInt() == 0);
    CHECK(WString(L"YES").ParseBool() == TextBool::kTrue);
    CHECK(WString(L"0").ParseBool() == TextBool::kFalse);
    CHECK(WString(L"off").ParseBool() == TextBool::kFalse);
    CHECK(WString(L"2").ParseBool() == TextBool::kNeither);
}

TEST_CASE("string resources fall back on a text of their own")
{
    WString text(L"old");
    text.LoadResource(65535, L"fallback");
    CHECK(text.Get() == nullptr);
    text.LoadResource(64999);
    CHECK(U8(text) == "String not defined.");
    text.LoadResource(64999, L"fallback");
    CHECK(U8(text) == "fallback");
    text.LoadResourceOrNumber(64999, -12);
    CHECK(U8(text) == "-12");
}

TEST_CASE("a builder grows to 126 first and then to twice plus one")
{
    WStringBuilder byChar;
    byChar.AddChar(L'x');
    CHECK(byChar.Capacity() == 253);

    WStringBuilder byText;
    byText.AddText(L"0123456789", -1);
    CHECK(byText.Capacity() == 126);

    WString long126;
    long126.Fill(L'y', 126);
    WStringBuilder byLongText;
    byLongText.Add(long126.Get());
    CHECK(byLongText.Capacity() == 253);
    CHECK(byLongText.Length() == 126);

    WStringBuilder empty;
    empty.Add(nullptr);
    CHECK(empty.Get() == nullptr);
    CHECK(empty.Capacity() == 0);

    // Adding its own text to a builder that must grow.
    byText.AddBuilder(byText);
    CHECK(U8(byText.Text()) == "01234567890123456789");
    byText.AddText(L"abcdef", 3);
    byText.RemoveLast();
    byText.Truncate(99);
    CHECK(U8(byText.Text()) == "01234567890123456789ab");
    byText.Truncate(2);
    CHECK(U8(byText.TakeString()) == "01");
    CHECK(byText.Get() == nullptr);
}

TEST_CASE("numbers are padded with zeros or blanks, up to 16 characters")
{
    struct Case {
        long value;
        int radix;
        int width;
        const char* text;
    };
    for (const Case& item : {Case{7, 10, -3, "007"},
                             {7, 10, 3, "  7"},
                             {7, 10, 0, "7"},
                             {255, 16, -4, "00ff"},
                             {123456, 10, 2, "123456"},
                             {5, 2, 0, "101"}}) {
        WStringBuilder builder;
        builder.AddNumber(item.value, item.radix, item.width);
        CHECK(U8(builder.Text()) == item.text);
    }
    WStringBuilder wide;
    wide.AddNumber(1, 10, 40);
    CHECK(wide.Length() == 16);
}

TEST_CASE("replacing in a builder leaves it exactly as long as its capacity")
{
    WStringBuilder builder;
    builder.Add(L"Sub Old() ' Old");
    builder.ReplaceFirst(L"Old", L"Renamed");
    CHECK(U8(builder.Text()) == "Sub Renamed() ' Old");
    CHECK(builder.Capacity() == builder.Length());
    builder.AddChar(L'!');
    CHECK(U8(builder.Text()) == "Sub Renamed() ' Old!");
}

TEST_CASE("a text list is a queue")
{
    StringList queue;
    CHECK(queue.PopFront().Get() == nullptr);
    for (const wchar_t* text : {L"one", L"two", L"three", L"four", L"five"}) queue.Add(text);
    queue.Add(nullptr);
    CHECK(queue.Count() == 6);
    CHECK(U8(queue.PopFront()) == "one");
    CHECK(U8(queue.PopFront()) == "two");
    CHECK(queue.Count() == 4);
    queue.Clear();
    CHECK(queue.Count() == 0);
    CHECK(queue.PopFront().Get() == nullptr);
}

TEST_CASE("a text map finds keys in any case and keeps the order of first setting")
{
    StringMap map;
    CHECK(map.Set(L"Module1", L"First caption") == 0);
    CHECK(map.Set(L"Module2", L"Second") == 1);
    CHECK(map.Set(L"MODULE1", L"Replaced") == 0);
    CHECK(map.Count() == 2);
    CHECK(U8(map.Get(L"module1")) == "Replaced");
    CHECK(U8(map.KeyAt(0)) == "Module1");
    CHECK(U8(map.Get(L"missing", L"none")) == "none");
    CHECK(map.IndexOf(L"missing") == kNone);
    CHECK(map.KeyAt(5, nullptr) == nullptr);
    for (int index = 3; index <= 9; ++index)
        map.Set(WString(L"key").Concat(WString(std::to_wstring(index).c_str())).Get(), L"v");
    CHECK(map.Count() == 9);
    map.RemoveAt(0);
    CHECK(U8(map.KeyAt(0)) == "Module2");
    CHECK(map.IndexOf(L"KEY9") == 7);
}
