// Declare calls of shapes that no system library offers. The functions are this program's own.
#include "tests/interop/gadget.h"

#include <doctest.h>

#include <cstring>

/// Exports a __stdcall function under its bare name.
#define EXPORTED(name, argumentBytes)                                                                                  \
    asm(".section .drectve\n.ascii \" -export:" #name "=" #name "@" #argumentBytes "\"\n.text")

#pragma pack(push, 4)
// With four-byte packing one byte of padding follows the code, and the text pointer lies at offset
// 4, for 8 bytes in all.
struct Inner {
    char code[3];
    BSTR text;
};
// The two inner records fill offsets 4 to 19, so the weight starts at 20; natural alignment would
// move it to 24.
struct Outer {
    short number;
    Inner inner[2];
    double weight;
};
#pragma pack(pop)

extern "C" {

long __stdcall OnlyNarrowA(const char* text) { return std::strlen(text); }
EXPORTED(OnlyNarrowA, 4);

// The 44 bytes in the export are the stack slots: 4 each for the octet, the short and the float, 8
// each for the double and the currency, and 16 for the VARIANT.
float __stdcall Mixed(BYTE octet, short small, float real, double wide, CY money, VARIANT any)
{
    // A currency is an integer scaled by 10000, so 3 arrives as 30000. Adding the type code makes
    // a misplaced VARIANT show in the sum.
    return octet + small + real + wide + money.int64 / 10000 + any.vt;
}
EXPORTED(Mixed, 44);

// A returned VARIANT travels through a hidden first pointer, which is also the return value. The
// script therefore declares only the second parameter.
VARIANT* __stdcall CopyOf(VARIANT* result, VARIANT* given) { return VariantCopyInd(result, given), result; }
EXPORTED(CopyOf, 8);

// The old string goes to the caller as the result and a new one takes its place, so the caller
// owns both. Its length counts bytes, as the text is narrow.
BSTR __stdcall Exchange(BSTR* text) { return std::exchange(*text, SysAllocStringByteLen("narrow", 6)); }
EXPORTED(Exchange, 4);

// Swapping moves the string pointers along with the records, so ownership stays balanced. The byte
// length reveals the encoding: "seven77" gives 7 when narrow and would give 14 when wide.
void __stdcall Swap(Outer* outer)
{
    std::swap(outer->inner[0], outer->inner[1]);
    outer->number = SysStringByteLen(outer->inner[0].text);
    outer->weight *= 2;
}
EXPORTED(Swap, 4);

Inner* __stdcall MakeInner(Inner* result)
{
    return *result = {{'a', 'b', 'c'}, SysAllocStringByteLen("made", 4)}, result;
}
EXPORTED(MakeInner, 4);

// The caller receives its old array as the result and finds a new one in the variable, with two
// elements and lower bound 5.
SAFEARRAY* __stdcall TakeArray(SAFEARRAY** items) { return std::exchange(*items, SafeArrayCreateVector(VT_I4, 5, 2)); }
EXPORTED(TakeArray, 4);

} // extern "C"

namespace test {
namespace {

/// In `declarations`, "@" stands for the Lib clause.
std::string RunDeclared(std::string declarations, const std::string& body)
{
    // The blanks around the sign matter: they spare the type suffix in "ByVal e@". The loop ends
    // when no placeholder is left.
    for (size_t at; (at = declarations.find(" @ ")) != declarations.npos;)
        declarations.replace(at, 3, " Lib \"" + ProgramPath() + "\" ");
    Host host;
    const std::string output = host.Run(declarations + "\nSub Main\n" + body + "\nEnd Sub\n");
    CHECK(host.LastError() == 0);
    return output;
}

TEST_CASE("values of every width keep their places")
{
    // The sum is 200 - 1 + 0.5 + 2 + 3 + 8, the last being the type code of a string.
    CHECK(RunDeclared(R"(
        Declare Function Mixed @ (ByVal a As Byte, ByVal b%, ByVal c!, ByVal d#, ByVal e@, ByVal f) As Single
        Declare Function CopyOf @ (given))",
                      R"(
        given = "copied"
        Debug.Print Mixed(200, -1, 0.5, 2, 3, "text"); CopyOf(given))") == " 212.5copied\n");
}

TEST_CASE("an ANSI entry gets narrow strings, and gives them back")
{
    // Only the name ending in A is exported, so that entry is the one reached. The fixed-length
    // field cuts "narrow" to "nar", and the number is passed as the text "1234", of length 4,
    // while the variable itself stays a Long.
    CHECK(RunDeclared(R"(
        Declare Function OnlyNarrow @ Alias "UNICODE:" (ByVal text As String) As Long
        Declare Function Exchange @ (text As String) As String)",
                      R"(
        Dim texts(1) As String, field As String * 3
        texts(1) = "wide" : field = "abc" : number = 1234
        Debug.Print Exchange(texts(1)); texts(1); Exchange(field); field; OnlyNarrow(number); TypeName(number))") ==
          "widenarrowabcnar 4Long\n");
}

TEST_CASE("records travel in their ANSI layout, with the records and arrays in them")
{
    // After the swap the "xyz" record comes first and the one from MakeInner second. Number holds
    // the 7 bytes of "seven77", and the weight has doubled from 1.5 to 3.
    CHECK(RunDeclared(R"(
        Type Inner
            code As String * 3
            text As String
        End Type
        Type Outer
            number As Integer
            inner(1) As Inner
            weight As Double
        End Type
        Declare Sub Swap @ (both As Outer)
        Declare Function MakeInner @ () As Inner)",
                      R"(
        Dim list(1) As Outer
        With list(1)
            .inner(0) = MakeInner()
            .inner(1).code = "xyz" : .inner(1).text = "seven77" : .weight = 1.5
            Swap list(1)
            Debug.Print .number; .inner(0).code; .inner(0).text; .inner(1).code; .inner(1).text; .weight
        End With)") == " 7xyzseven77abcmade 3\n");
}

TEST_CASE("a function may take an array away and leave another")
{
    // The result is the array that was passed in, so element 3 still holds 7, while given now runs
    // from 5 to 6.
    CHECK(RunDeclared("Declare Function TakeArray @ (items() As Long) As Long()", R"(
        Dim given() As Long, taken() As Long
        ReDim given(3)
        given(3) = 7
        taken = TakeArray(given)
        Debug.Print taken(3); LBound(given); UBound(given))") == " 7 5 6\n");
}

} // namespace
} // namespace test
