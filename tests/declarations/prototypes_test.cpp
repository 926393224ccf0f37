// The prototypes that hosts give for handlers, and how procedures are matched against them.
#include "tests/support/host.h"

#include <doctest.h>

namespace {

using namespace kvb;

/// The prototype as the handler writes it back; empty when it is refused.
std::string Normalized(test::Host& host, const std::wstring& prototype)
{
    const auto handler = Adopt(CU_CreateHandlerW(host, prototype.c_str()));
    return handler ? test::Take(CU_HandlerPrototypeW(handler.Get())) : "";
}

TEST_CASE("a prototype writes itself back in a form that can be read again")
{
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"Sub Go", "Public Sub Go()"},
        {L"Public Sub Go(ByVal n As Long, Optional v) ' note",
         "Public Sub Go(ByVal n As Long, Optional ByRef v As Variant)"},
        {L"Function Go$(a%(), ParamArray rest())",
         "Public Function Go(ByRef a() As Integer, ParamArray rest() As Variant) As String"},
        {L"Function Go(Type As Object) As Long()", "Public Function Go(ByRef Type_ As Object) As Long()"},
    };
    test::Host host;
    for (const auto& [written, normal] : cases) {
        CHECK(Normalized(host, written) == normal);
        CHECK(Normalized(host, test::Wide(normal)) == normal);
    }
}

TEST_CASE("a bad prototype is refused without an error for the host")
{
    std::wstring tooMany = L"Sub Go(p0";
    for (int i = 1; i <= 30; ++i) tooMany += L", p" + std::to_wstring(i);
    test::Host host;
    for (const std::wstring& prototype : std::initializer_list<std::wstring>{
             L"", L"Property Get Go", L"Sub For", L"Sub MsgBox", L"!Sub Go(Type)", L"Sub Go(Optional a, b)",
             L"Sub Go(Optional n As Integer)", L"Sub Go(s As String * 2)", L"Sub Go(x As Unheard)", L"Sub Go(a",
             L"Sub Go(ParamArray a(), b)", L"Sub Go() As Long", tooMany + L")"}) {
        CAPTURE(test::Narrow(prototype));
        CHECK(Normalized(host, prototype).empty());
    }
    CHECK(host.errors.empty());
    CHECK(test::Take(CU_PrototypesW(host, L"*")).empty());
}

TEST_CASE("a procedure of the wrong shape does not compile")
{
    const std::pair<const char*, long> cases[] = {
        {"Function Go(ByVal a As Long, b As String) As Long\nEnd Function", 0},
        {"Private Sub Go\nEnd Sub", 0},
        {"Sub Go(ByVal a As Long, b As String)\nEnd Sub", 10080},
        {"Function Go(ByVal a As Long, b As String) As String\nEnd Function", 10080},
        {"Function Go(ByVal a As Long) As Long\nEnd Function", 10019},
        {"Function Go(a As Long, b As String) As Long\nEnd Function", 10081},
        {"Function Go(ByVal a As Long, Optional b As String) As Long\nEnd Function", 10082},
    };
    for (const auto& [source, error] : cases) {
        CAPTURE(source);
        test::Host host;
        const auto handler = Adopt(CU_CreateHandlerW(host, L"Function Go(ByVal a As Long, b As String) As Long"));
        host.modules["m"] = source;
        CU_LoadW(host, L"m");
        CHECK(host.LastError() == error);
    }
}

TEST_CASE("a handler follows the module that has its procedure")
{
    test::Host host;
    const auto handler = Adopt(CU_CreateHandlerW(host, L"Sub Go"));
    host.modules["first"] = host.modules["second"] = "Sub Go\nEnd Sub\n";
    CHECK(test::Take(CU_PrototypesW(host, L"*")) == "Go ");
    CHECK_FALSE(CU_HandlerExists(handler.Get()));

    REQUIRE(CU_LoadW(host, L"first"));
    CHECK_FALSE(CU_LoadW(host, L"second"));
    CHECK(host.LastError() == 10204);
    CHECK(CU_HandlerExists(handler.Get()));

    REQUIRE(CU_UnloadW(host, L"first"));
    CHECK_FALSE(CU_HandlerExists(handler.Get()));
    CHECK(CU_LoadW(host, L"second"));
    CHECK(CU_HandlerExists(handler.Get()));
}

} // namespace
