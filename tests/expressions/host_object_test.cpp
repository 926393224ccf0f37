// What an object of the host sees of late-bound calls.
#include "tests/support/host.h"

#include <doctest.h>

namespace {

/// Knows every name: its id is the place of its first letter in the alphabet. Each value that it is asked for is 10.
class Recorder final : public test::ScriptedObject {
public:
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        for (UINT i = 0; i < count; ++i) ids[i] = towlower(names[i][0]) - L'a' + 1;
        return S_OK;
    }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO*,
                        UINT*) override
    {
        log += flags & DISPATCH_PROPERTYPUT ? "put " : flags & DISPATCH_PROPERTYGET ? "get " : "call ";
        log += std::to_string(id);
        for (UINT i = arguments->cArgs; i-- > 0;) {
            log += " ";
            if (i < arguments->cNamedArgs) log += std::to_string(arguments->rgdispidNamedArgs[i]) + ":=";
            log += arguments->rgvarg[i].vt == VT_ERROR ? "missing" : test::TextOf(arguments->rgvarg[i]);
        }
        log += "; ";
        if (result) *result = kvb::Variant(10).Detach();
        return S_OK;
    }

    std::string log;
};

} // namespace

TEST_CASE("late-bound uses reach the object as the calls that they stand for")
{
    const std::pair<const char*, const char*> cases[] = {
        {"o.Move 1, c:=2, b:=3", "call 13 1 3:=2 2:=3; "},
        {"o.Move(1, , 3)", "call 13 1 missing 3; "},
        {"o.Move (1 + 2) * 3, 4", "call 13 9 4; "},
        {"o.Add(7) += 5", "get 1 7; put 1 7 -3:=15; "},
        {"v = o!x", "get 0 x; "},
        {"o!x = 2", "put 0 x -3:=2; "},
        {"v = o(1)", "get 0 1; "},
    };
    for (const auto& [line, calls] : cases) {
        INFO(std::string(line));
        test::Host host;
        const auto object = kvb::Adopt(new Recorder);
        REQUIRE(CU_AddExtensionW(host, L"Target.", object.Get()));
        host.Run(std::string("Sub Main\nDim o As Object, v\nSet o = Target\n") + line + "\nEnd Sub\n");
        CHECK(host.LastError() == 0);
        CHECK(object->log == calls);
    }
}
