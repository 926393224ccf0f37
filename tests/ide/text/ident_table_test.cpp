// Word tables answer the spelling a word was declared with, and untyped names get their default types.
#include "ide/editor/text/ident_table.h"
#include "tests/ide/text/text_test_support.h"

#include <doctest.h>

#include <string>

using namespace kvb::ide;
using kvb::ide::testing::U8;

// Builds word tables from blank-separated text and checks that a word asked for in any case comes
// back as it was first spelled. Lookup starts from text, while Find takes the hash and length that
// HashIdentifier worked out beforehand; both must reach the same entry. Two further cases cover
// tables without words and the growth of the slot count. The last case is about the type text
// added to names declared without a type.
TEST_CASE("a table answers the first spelling of each word that a blank ends")
{
    const IdentTable table(L"Dim Foo foo myValue \x00C4rger .Name Alpha Beta");
    CHECK(U8(table.Lookup(L"FOO")) == "Foo");
    CHECK(U8(table.Lookup(L"foo")) == "Foo");
    CHECK(U8(table.Lookup(L"MYVALUE")) == "myValue");
    CHECK(U8(table.Lookup(L"dim")) == "Dim");
    // Case is ignored beyond ASCII too.
    CHECK(U8(table.Lookup(L"\x00E4RGER")) == U8(L"\x00C4rger"));
    // What follows the identifier is not looked at.
    CHECK(U8(table.Lookup(L"Foo.Bar")) == "Foo");
    CHECK(U8(table.Lookup(L"foo(1)")) == "Foo");
    // Member entries carry their dot.
    CHECK(U8(table.Lookup(L".name")) == ".Name");
    // The dot is part of the entry, so a member and a plain name of the same spelling stay apart.
    CHECK(table.Lookup(L"Name") == nullptr);
    // The last word has no blank after it.
    CHECK(U8(table.Lookup(L"alpha")) == "Alpha");
    CHECK(table.Lookup(L"Beta") == nullptr);
    CHECK(table.Lookup(L"Fo") == nullptr);
    CHECK(table.Lookup(L"") == nullptr);
    CHECK(table.Lookup(nullptr) == nullptr);

    // The list shows foo next to Foo: the duplicate is kept, though Lookup answers with the first.
    // The separator follows each word, the last one included, and Beta is absent because no blank
    // ended it.
    WStringBuilder words;
    table.AppendWords(words, L"|");
    CHECK(U8(words.Text()) == U8(L"Dim|Foo|foo|myValue|\x00C4rger|.Name|Alpha|"));

    // Find takes the hash of an upper-case line's identifier, as pretty-listing computes it once.
    const wchar_t* line = L"MYVALUE = FOO";
    int length = 0;
    // The hash stops at the blank after MYVALUE. Find needs the length as well, since the line
    // runs on behind the identifier.
    const auto hash = HashIdentifier(line, &length);
    CHECK(length == 7);
    CHECK(U8(table.Find(hash, line, length)) == "myValue");
    // A hash of 0 together with a length of 0 says that no identifier starts here.
    CHECK(HashIdentifier(L"= x", &length) == 0);
    CHECK(length == 0);
}

TEST_CASE("an empty table finds nothing")
{
    // The cast gives the list a single element type, which a bare nullptr beside the literals
    // would prevent.
    for (const wchar_t* text : {static_cast<const wchar_t*>(nullptr), L"", L"NoBlank"}) {
        const IdentTable table(text);
        CHECK(table.Lookup(L"NoBlank") == nullptr);
        WStringBuilder words;
        table.AppendWords(words, L" ");
        CHECK(words.Length() == 0);
    }
}

TEST_CASE("tables keep at least four slots a word up to 512 words and two above")
{
    struct Case {
        int words;
        int slots;
    };
    // The counts fit rounding up to a power of two. 512 words need 4 * 512 = 2048 slots. 513 words
    // need only 2 * 513 = 1026, which again gives 2048, and 1025 words need 2050 and get 4096.
    for (const Case& item : {Case{0, 0}, {1, 4}, {2, 8}, {512, 2048}, {513, 2048}, {1025, 4096}}) {
        std::wstring text;
        // Each word gets its blank, or the last one would not be entered.
        for (int word = 0; word < item.words; ++word) text += L"w" + std::to_wstring(word) + L" ";
        const IdentTable table(text.c_str());
        CAPTURE(item.words);
        CHECK(table.SlotCount() == item.slots);
        if (item.words) {
            const std::wstring last = std::to_wstring(item.words - 1);
            CHECK(U8(table.Lookup((L"W" + last).c_str())) == "w" + std::to_string(item.words - 1));
        }
    }
}

TEST_CASE("an untyped name gets its suffix's type, else its Def type, else the language's default")
{
    DefaultTypes none{};
    DefaultTypes longs{};
    // Entries are indexed by the upper-case letter, and x finds the entry of X further down.
    longs[L'X'] = static_cast<std::uint16_t>(DefStatementType(L"deflng", 6));
    // Only the first six characters are read, so the X behind DefStr does not matter.
    CHECK(DefStatementType(L"DefStrX", 6) == TypeCode::kString);
    CHECK(DefStatementType(L"Dim", 3) == TypeCode::kDefault);

    CHECK(U8(TypeSuffixText(none, Dialect::kClassic, L'x', L'$')) == " As String");
    CHECK(U8(TypeSuffixText(none, Dialect::kClassic, L'x', L'@')) == " As Currency");
    CHECK(U8(TypeSuffixText(none, Dialect::kClassic, L'x', L'?')) == " As PortInt");
    CHECK(U8(TypeSuffixText(longs, Dialect::kClassic, L'x', 0)) == " As Long");
    CHECK(U8(TypeSuffixText(longs, Dialect::kClassic, L'X', L'%')) == " As Integer");
    CHECK(U8(TypeSuffixText(longs, Dialect::kClassic, L'y', 0)) == " As Variant");
    CHECK(U8(TypeSuffixText(none, Dialect::kNet, L'x', 0)) == " As Object");
    CHECK(U8(TypeSuffixText(none, Dialect::kUnknown, L'x', 0)) == " As Variant");
    // Names beyond ASCII share the entry of character 0.
    DefaultTypes zero{};
    zero[0] = static_cast<std::uint16_t>(TypeCode::kDate);
    CHECK(U8(TypeSuffixText(zero, Dialect::kClassic, L'\x00E4', 0)) == " As Date");
    CHECK(U8(TypeText(TypeCode::kObject)) == " As Object");
}
