// Name lookup through a sheet's contexts: its own source first, the engine's view of it next, its used sheets last.
#include "base/platform.h"
#include "ide/editor/model/sheet.h"
#include "tests/ide/model/model_test_support.h"

#include <doctest.h>

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

/// A type as the engine would report it for the module, declared here without a type library.
BrowseType* AddEngineType(Sheet& sheet, const wchar_t* name, const wchar_t* members)
{
    DeclarationRecord record;
    record.name.Assign(name);
    record.kind = SourceTypeKind::kRecord;
    record.isPublic = true;
    record.line = 1;
    record.memberLines.Add(members);
    BrowseContext& engine = sheet.EngineContext();
    if (!engine.IsLoaded()) engine.AddRootLibrary();
    return engine.AddSourceType(name, nullptr, nullptr, true, false, &record);
}

bool In(const Sheet& sheet, BrowseContext& context, const BrowseItem& item)
{
    (void)sheet;
    return item.type && &item.type->Context() == &context;
}

} // namespace

TEST_CASE("types are found in the source first, the engine's view second and public types of used sheets last")
{
    FakeHost host;
    Sheet& main = host.Open(L"main.kvb", Lines({L"'#Uses \"shapes.kvb\"", L"Type Point", L"  x As Long", L"End Type",
                                                L"Sub Main()", L"End Sub"}));
    Sheet& shapes =
        host.Open(L"shapes.kvb", Lines({L"Public Type Circle", L"  r As Double", L"End Type", L"Private Type Secret",
                                        L"  k As Long", L"End Type", L"Type Point", L"  y As Long", L"End Type"}));
    AddEngineType(main, L"Point", L"1:z As Long\r\n");
    AddEngineType(main, L"Compiled", L"1:c As Long\r\n");

    const BrowseItem scope;
    const BrowseItem point = main.FindType(scope, L"point", false);
    CHECK(In(main, main.SourceContext(), point));
    CHECK(In(main, main.EngineContext(), main.FindType(scope, L"Compiled", false)));
    CHECK(In(shapes, shapes.SourceContext(), main.FindType(scope, L"Circle", false)));
    // Another module's private type stays out of reach, and a nested search does not go on to the used sheets.
    CHECK(main.FindType(scope, L"Secret", false).IsEmpty());
    CHECK(main.FindType(scope, L"Circle", true).IsEmpty());

    // Dropping the declarations empties the source context; the engine's type of the same name then answers.
    main.DropDeclarations();
    CHECK(main.SourceContext().firstLibrary != nullptr);
    main.SetText(L"Sub Main()\r\nEnd Sub\r\n");
    CHECK(In(main, main.EngineContext(), main.FindType(scope, L"Point", false)));
    // Forgetting the engine's tables forgets its view of the module as well.
    main.SetIdentTable(nullptr);
    CHECK(main.FindType(scope, L"Compiled", false).IsEmpty());
}

TEST_CASE("global names come from the module's own source before those of used sheets")
{
    FakeHost host;
    Sheet& main = host.Open(
        L"main.kvb", Lines({L"'#Uses \"util.kvb\"", L"Public Function Twice(a As Long) As Long", L"End Function"}));
    host.Open(L"util.kvb", Lines({L"Public Function Twice(a As String) As String", L"End Function",
                                  L"Public Function Half(a As Long) As Long", L"End Function"}));
    const BrowseItem scope;
    WString prototype;
    BrowseItem item;
    BrowseItem owner;
    REQUIRE(main.FindGlobalName(scope, L"Twice", prototype, item, true, false, &owner));
    CHECK(std::wstring(prototype.Text()).find(L"a As Long") != std::wstring::npos);
    CHECK(In(main, main.SourceContext(), owner));

    prototype = WString();
    REQUIRE(main.FindGlobalName(scope, L"Half", prototype, item, true, false));
    CHECK(std::wstring(prototype.Text()).find(L"Half") != std::wstring::npos);
    CHECK_FALSE(main.FindGlobalName(scope, L"Half", prototype, item, true, true));
    CHECK_FALSE(main.FindGlobalName(scope, L"Nowhere", prototype, item, true, false));
}
