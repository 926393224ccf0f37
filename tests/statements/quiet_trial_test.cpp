// An attempt that may be given up keeps its errors to itself, and only those of the parser it was opened on.
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/unit_scope.h"
#include "engine/compiler/parser.h"
#include "engine/core/errors.h"
#include "tests/support/host.h"

#include <doctest.h>

namespace {

using namespace kvb;

/// Whether a raise now is recorded as the run's error; forgets it again.
bool RaiseIsRecorded(kvb::CodeUnit& code)
{
    RaiseError(Error::Overflow);
    const bool recorded = code.StopRequested();
    code.ClearPending(Pending::RunError);
    return recorded;
}

} // namespace

TEST_CASE("a quiet trial notes the errors raised on its parser, and a text with a parser of its own raises its own")
{
    test::Host host;
    KV_CodeImp& code = static_cast<KV_Code*>(host.unit.Get())->Imp();
    CodeUnitScope selected(code);
    REQUIRE(RaiseIsRecorded(code));

    SUBCASE("only noted, until the outermost trial closes")
    {
        {
            const QuietTrial outer(code);
            {
                const QuietTrial inner(code);
                CHECK_FALSE(RaiseIsRecorded(code));
                CHECK(inner.Failed());
            }
            CHECK(outer.Failed());
            CHECK(AreErrorsIgnored());
        }
        CHECK_FALSE(AreErrorsIgnored());
        CHECK(RaiseIsRecorded(code));
        const QuietTrial again(code);
        CHECK_FALSE(again.Failed());
    }

    SUBCASE("a fresh parser starts with no trial open, and leaves the trials of the one it replaced as they were")
    {
        const QuietTrial outer(code);
        const auto checkFreshParser = [&] {
            TextParseScope text(code, L"1 + 1", true);
            CHECK_FALSE(code.Quiet().WasNoted());
            CHECK(RaiseIsRecorded(code));
            const QuietTrial own(code);
            CHECK_FALSE(RaiseIsRecorded(code));
            CHECK(own.Failed());
        };
        checkFreshParser();
        CHECK_FALSE(outer.Failed());
        CHECK_FALSE(RaiseIsRecorded(code));
        checkFreshParser();
        CHECK(outer.Failed());
        CHECK_FALSE(RaiseIsRecorded(code));
    }
}
