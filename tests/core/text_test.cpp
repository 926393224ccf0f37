// Composed texts: numbers, dumps, and what the debugger shows.
#include "engine/core/arrays/array_ops.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/core/root.h"
#include "engine/core/variant/text_forms.h"

#include <doctest.h>

using namespace kvb;
using namespace std::literals;

namespace {

std::string Text(const TextBuffer& buffer) { return ToAnsiString(buffer.View()); }

std::string Literal(std::wstring_view text, int mode)
{
    TextBuffer out;
    RenderStringLiteral(out, text, mode);
    return Text(out);
}

std::string Display(const VARIANT& value)
{
    TextBuffer out;
    VariantDisplayText(value, out);
    return Text(out);
}

struct Damaged : KV_ {
    void Dump(DumpWriter& writer) const override { writer.Field(L"n", *number); }
    const volatile int* number = nullptr;
};

} // namespace

TEST_CASE("numbers are padded but never cut")
{
    TextBuffer out;
    out.AppendNumber(5, 10, -3).AppendNumber(5, 10, 3).AppendNumber(-1, 16).AppendNumber(-1234, 10, 2);
    CHECK(Text(out) == "005  5ffffffff-1234");
}

TEST_CASE("ReplaceAll ends")
{
    OwnedWString text = L"aba";
    ReplaceAll(text, L"", L"x");
    ReplaceAll(text, L"a", L"aa");
    CHECK(text == L"aabaa");
}

TEST_CASE("a number without a message gets the general one")
{
    CHECK(LoadErrorText(Error::Overflow) == L"Overflow.");
    CHECK(LoadErrorText(Error{10002}) == L"Application specific error.");
    CHECK(LoadErrorText(Error{11100}) == L"Application specific error.");
}

TEST_CASE("a dump nests its sections and survives a damaged object")
{
    TextBuffer out;
    {
        DumpWriter root(out, L"Root");
        root.Field(L"Name", L"first");
        root.Field(L"name", 2);
        DumpWriter(root, L"Empty");
        DumpWriter child(root, L"Child");
        Damaged().DumpGuarded(child);
    }
    CHECK(Text(out).starts_with(
        "Root: first\r\n  name=2\r\n  Empty: (none)\r\n  Child:\r\n    EXCEPTION=failed to dump 0x"));
}

TEST_CASE("a string is shown as an expression")
{
    CHECK(Literal(L"", kWriteForm) == R"("")");
    CHECK(Literal(L"a\"\t", kWriteForm) == "\"a\"\"\t\"");
    CHECK(Literal(L"a\0\0\0"sv, kWriteForm) == R"("a" & String(3,0))");
    CHECK(Literal(L"\0\1ab"sv, kDumpForm) == R"(vbNullChar & "" & Chr(1) & "ab")");
    CHECK(Literal(L"abcdefgh", -4) == R"("abcd" & ...)");
}

TEST_CASE("the debugger shows a value with its type")
{
    CHECK(Display(Variant(short{7})) == "7%");
    CHECK(Display(Variant(1.5)) == "1.5#");
    CHECK(Display(Variant(true)) == "True");
    CHECK(Display(Variant(static_cast<IDispatch*>(nullptr))) == "[Object@Nothing]");

    Variant array;
    array.vt = VT_ARRAY | VT_I2;
    CHECK(Display(array) == "() As Integer");
    const int32_t lower[] = {0, 1}, upper[] = {2, 4};
    REQUIRE(RedimArray(VariantGetArray(array), {lower, upper}));
    CHECK(Display(array) == "(0 To 2, 1 To 4) As Integer");
}
