// The declaration scanner: names, default types and prototypes from a module's source, across '#Uses, and enum
// values that the engine folds without running anything.
#include "ide/editor/scanner/declaration_scanner.h"
#include "tests/ide/model/model_test_support.h"
#include "tests/support/host.h"

#include <doctest.h>

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

/// The source types the scanner put into the sheet's context, the module's own last.
std::vector<const BrowseType*> SourceTypes(Sheet& sheet)
{
    // A sheet without a root library yields an empty list, so a caller has to know that something
    // was scanned before it takes back() or [0].
    std::vector<const BrowseType*> types;
    if (BrowseLibrary* root = sheet.SourceContext().firstLibrary)
        for (const BrowseType* type = root->firstType; type; type = type->nextType) types.push_back(type);
    return types;
}

/// A source type's member lines, without the line break its description starts with.
std::wstring MembersOf(const BrowseType* type)
{
    std::wstring text = type->declMemberText.Text();
    // rfind with position 0 tests only the very start of the text, so it is a prefix check: a line
    // break further in, between two members, is left alone.
    return text.rfind(L"\r\n", 0) == 0 ? text.substr(2) : text;
}

// A plain substring test. The expected member lines below carry their closing CR LF, which makes
// the end of the line count: a longer type or value would not match.
bool Has(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// Answers an empty string, never null, for a missing table or an unknown word, so that the result
// can be compared or dereferenced directly, as in `*Spelling(...) == 0`.
const wchar_t* Spelling(const IdentTable* table, const wchar_t* word)
{
    const wchar_t* found = table ? table->Lookup(word) : nullptr;
    return found ? found : L"";
}

/// Types a line at the end of the sheet and leaves it, so that it is committed and re-cased.
std::wstring TypeLine(Sheet& sheet, const wchar_t* text)
{
    EditView& view = *sheet.View();
    view.SetCaret(view.LineCount() + 1, 0, 0);
    Type(view, text);
    int line = view.CaretLine();
    view.SetCaret(1, 0, 0);
    return LineText(view, line);
}

} // namespace

TEST_CASE("a declared name is answered in its declared spelling, also through '#Uses, but not in literals")
{
    FakeHost host;
    // The same word three times: as a name, in a string and in a comment. Only the first may
    // change, so a replacement that ignored the context would show up in the other two.
    const wchar_t* typed = L"x = MYVALUE & \"MYVALUE\" ' MYVALUE";
    SUBCASE("in the module itself")
    {
        Sheet& sheet = host.Open(L"main.kvb", Lines({L"Dim myValue", L"Sub Main()", L"End Sub"}));
        sheet.ResolveUses();
        CHECK(U8(Spelling(sheet.PrivateNames(), L"MYVALUE")) == "myValue");
        CHECK(U8(TypeLine(sheet, typed)) == "x = myValue & \"MYVALUE\" ' MYVALUE");
    }
    SUBCASE("in a used module, when it is public")
    {
        // The used module is opened first because the fake frame opens nothing by itself: its
        // OpenUsedModule succeeds only for a sheet already in its list.
        Sheet& used = host.Open(L"lib.bas", Lines({L"Public myValue As Long", L"Private hidden As Long"}));
        Sheet& sheet = host.Open(L"main.kvb", Lines({L"'#Uses \"lib.bas\"", L"Sub Main()", L"End Sub"}));
        // The first sheet opened became the current one, here lib.bas, so the module under test is
        // made current by hand.
        host.current = &sheet;
        sheet.ResolveUses();
        CHECK(sheet.UsedSheetCount() == 1);
        CHECK(U8(Spelling(used.PublicNames(), L"MYVALUE")) == "myValue");
        CHECK(U8(TypeLine(sheet, typed)) == "x = myValue & \"MYVALUE\" ' MYVALUE");
        // `hidden` is private to lib.bas, so the word stays as typed instead of taking the
        // declared spelling.
        CHECK(U8(TypeLine(sheet, L"y = HIDDEN")) == "y = HIDDEN");
    }
}

TEST_CASE("declarations become names, default types and prototypes")
{
    // Declared before the frame and so destroyed after it: the frame holds the unit as a raw
    // pointer, and its destructor still deletes the sheets.
    test::Host engine;
    FakeHost host;
    host.unit = engine;
    Sheet& sheet =
        host.Open(L"main.kvb", Lines({
                                   L"Public x As Integer, y",
                                   L"Private z$",
                                   L"DefInt A-C, X",
                                   L"DefLng A-Z",
                                   L"Const Mask& = &H10",
                                   L"Public Const Title = \"a, b\", Count% = 3",
                                   L"Enum Colour",
                                   L"  Red",
                                   L"  Green = 5",
                                   L"  Blue",
                                   L"End Enum",
                                   L"Type Point",
                                   L"  px As Long",
                                   L"  py",
                                   L"End Type",
                                   L"Public Property Let Name(s As String)",
                                   L"End Property",
                                   L"Sub Main()",
                                   L"  Dim local1",
                                   L"End Sub",
                                   L"Private Declare Function Tick Lib \"kernel32\" Alias \"GetTickCount\" () As Long",
                                   L"Public Event Changed(ByVal v As Long)",
                                   L"Function Twice$(a)",
                                   L"End Function",
                                   L"Static s",
                               }));
    sheet.ScanDeclarations();
    // Colour, Point and the module itself. The checks below index this list, so a wrong size has
    // to end the test here.
    REQUIRE(SourceTypes(sheet).size() == 3);
    std::wstring module = MembersOf(SourceTypes(sheet).back());
    CAPTURE(U8(module));
    for (const wchar_t* line : {
             L"1:x As Integer=NewValue As Integer\r\n",
             L"1:y As Long=NewValue As Long\r\n",
             L"5:_Mask As Long=[Const]&H10\r\n",
             L"6:Title As Long=[Const]\"a, b\"\r\n",
             L"6:Count As Integer=[Const]3\r\n",
             L"16:Name() As String=<\r\n",
             L"18:Main\r\n",
             L"21:_Tick() As Long\r\n",
             L"23:Twice(a As Integer) As String\r\n",
             L"2:_z As String=NewValue As String\r\n",
         })
        CHECK(Has(module, line));
    CHECK_FALSE(Has(module, L"local1"));
    // The module-level `Static s` gives no member either; the colon and the blank around the
    // letter keep other names from matching.
    CHECK_FALSE(Has(module, L":s "));
    CHECK(U8(SourceTypes(sheet).back()->declEventText.Text()) == "Changed(ByVal v As Long)\r\n");

    // DefInt took A, B, C and X first; DefLng only the rest.
    CHECK(sheet.DefType(L'b') == static_cast<int>(TypeCode::kInteger));
    CHECK(sheet.DefType(L'X') == static_cast<int>(TypeCode::kInteger));
    CHECK(sheet.DefType(L'D') == static_cast<int>(TypeCode::kLong));

    const BrowseType* colour = SourceTypes(sheet)[0];
    CHECK(colour->kindSuffix == JM_ENUM);
    // A value written in the source keeps its text, blanks included, while a missing one is worked
    // out: Red starts at 0, and Blue follows Green with 5 + 1 = 6.
    CHECK(U8(MembersOf(colour)) ==
          "8:Red As Long=[Const]0\r\n9:Green  As Long=[Const] 5\r\n10:Blue As Long=[Const]6\r\n");
    // Members of a Type do not follow the Def lines: `py` is Variant although DefLng covers the
    // letter P.
    CHECK(U8(MembersOf(SourceTypes(sheet)[1])) ==
          "13:px As Long=NewValue As Long\r\n14:py As Variant=NewValue As Variant\r\n");

    for (const wchar_t* name : {L"x", L"y", L"Title", L"Count", L"Colour", L"Point", L"Name", L"Main", L"Changed"})
        CHECK(U8(Spelling(sheet.PublicNames(), name)) == U8(name));
    // The name tables hold the bare name; the underscore of private names belongs to the member
    // text only.
    for (const wchar_t* name : {L"Mask", L"Tick"}) CHECK(U8(Spelling(sheet.PrivateNames(), name)) == U8(name));
    CHECK(*Spelling(sheet.PrivateNames(), L"local1") == 0);
}

TEST_CASE("enum values are folded by the engine, which runs none of the module's code")
{
    test::Host engine;
    // Gives the engine a real Touch that could be called. Were folding to run it, "touched" would
    // be printed and B2 would become 8 instead of 1.
    engine.Run("Function Touch()\nPrint \"touched\"\nTouch = 7\nEnd Function\nSub Main\nEnd Sub\n");
    // Empties the output, so that the check at the end sees only what the scan caused.
    engine.TakeOutput();
    wchar_t marker[MAX_PATH];
    GetTempPathW(MAX_PATH, marker);
    lstrcatW(marker, L"kvb_enum_marker.txt");
    // A file left from an earlier run would make the last check fail without any Shell call.
    DeleteFileW(marker);

    FakeHost host;
    host.unit = engine;
    std::wstring shell = std::wstring(L"  A = Shell(\"cmd /c echo x > ") + marker + L"\")";
    Sheet& sheet = host.Open(L"main.kvb", Lines({L"Enum Quiet", shell.c_str(), L"  A2", L"  B = Touch()", L"  B2",
                                                 L"  C = &H10 + 1", L"  D", L"End Enum"}));
    sheet.ScanDeclarations();
    REQUIRE_FALSE(SourceTypes(sheet).empty());
    std::wstring members = MembersOf(SourceTypes(sheet)[0]);
    CAPTURE(U8(members));
    // What the engine declines counts as 0.
    CHECK(Has(members, L"3:A2 As Long=[Const]1\r\n"));
    CHECK(Has(members, L"5:B2 As Long=[Const]1\r\n"));
    CHECK(Has(members, L"6:C  As Long=[Const] &H10 + 1\r\n"));
    // C keeps its expression as text, so D is what shows the folded value: &H10 + 1 is 17, and the
    // next one is 18.
    CHECK(Has(members, L"7:D As Long=[Const]18\r\n"));
    CHECK(engine.TakeOutput().empty());
    CHECK(GetFileAttributesW(marker) == INVALID_FILE_ATTRIBUTES);
}

TEST_CASE("class modules list their public names as members too, and their own name")
{
    FakeHost host;
    Sheet& sheet = host.Open(L"account.cls", Lines({L"VERSION 1.0 CLASS", L"Attribute VB_Name = \"Account\"",
                                                    L"Public Balance As Currency", L"Private secret As Long"}));
    sheet.ScanDeclarations();
    const BrowseType* module = SourceTypes(sheet).back();
    CHECK(module->kindSuffix == JM_CLASS);
    CHECK(U8(module->name) == "Account");
    CHECK(U8(Spelling(sheet.PublicNames(), L"account")) == "Account");
    // Public names of a class are entered a second time with a leading dot, with the declared
    // spelling kept there too. The private one has no such entry.
    CHECK(U8(Spelling(sheet.PublicNames(), L".balance")) == ".Balance");
    CHECK(*Spelling(sheet.PublicNames(), L".secret") == 0);
}

TEST_CASE("prototypes are normalized: suffixes become types and every parameter is typed")
{
    FakeHost host;
    Sheet& sheet = host.AddSheet();
    // The sheet is empty, so no Def line applies and untyped parameters become Variant. The cases
    // also cover a bare name, which gains its parentheses, a parenthesis inside a string, which
    // must not count as nesting, a trailing comment, which is dropped, and an unclosed string and
    // list, which are both closed.
    struct {
        const wchar_t* source;
        const char* prototype;
    } cases[] = {
        {L"F%(a$, b As Long = 5, c)", "F(a As String, b As Long = 5, c As Variant) As Integer"},
        {L"Changed", "Changed()"},
        {L"G(ByVal n, Optional x = \"(\") ' note", "G(ByVal n As Variant, Optional x As Variant = \"(\")"},
        {L"H(a, \"b", "H(a As Variant, \"b\" As Variant)"},
    };
    for (const auto& c : cases) CHECK(U8(NormalizePrototype(c.source, sheet)) == c.prototype);
}

TEST_CASE("a WithEvents declaration without a type is reported at its line in the file")
{
    FakeHost host;
    Sheet& sheet = host.Open(L"form.cls",
                             Lines({L"VERSION 1.0 CLASS", L"Attribute VB_Name = \"F\"", L"Dim WithEvents good As Timer",
                                    L"Dim WithEvents bad As", L"Sub Main()", L"End Sub"}));
    // Asking for the end of the header is enough to have the declarations read and the error
    // reported; nothing else is called before the checks.
    sheet.View()->GetHeaderEndLine();
    REQUIRE(host.errors.size() == 1);
    CHECK(host.errors[0].id == 625);
    // Counted from the top of the file, with the VERSION and Attribute lines included: those are 1
    // and 2, `good` is 3 and `bad` is 4.
    CHECK(host.errors[0].fileLine == 4);
    // The incomplete declaration is reported but not recorded, so only `good` remains.
    REQUIRE(sheet.WithEventsRecords().size() == 1);
    CHECK(U8(sheet.WithEventsRecords()[0].handlerPrefix) == "good_");

    // Without handlers, the variable is offered in the object list, once.
    ComboBoxRef list{
        CreateWindowExW(0, L"COMBOBOX", L"", CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr)};
    REQUIRE(list.window);
    sheet.AddWithEventsNames(list);
    sheet.AddWithEventsNames(list);
    CHECK(list.GetCount() == 1);
    CHECK(U8(list.GetText(0)) == "good");
    DestroyWindow(list.window);
}

TEST_CASE("the header's types are listed for completion, the private ones only in their own module")
{
    FakeHost host;
    host.Open(L"lib.bas", Lines({L"Public Type Shared", L"  a As Long", L"End Type", L"Private Enum Inner", L"  k",
                                 L"End Enum", L"Sub Lib()", L"End Sub"}));
    Sheet& sheet =
        host.Open(L"main.cls", Lines({L"VERSION 1.0 CLASS", L"Attribute VB_Name = \"Main\"", L"'#Uses \"lib.bas\"",
                                      L"Private Delegate Sub Handler(x)", L"Public Enum Mode", L"  On", L"End Enum",
                                      L"Sub Main()", L"End Sub"}));
    WStringBuilder out;
    // Handler is private yet listed, since main.cls declares it itself; Inner, private to lib.bas,
    // must not appear.
    sheet.AppendTypeList(out, 0, false);
    // The source context's types first (each once), then what only the header walk found, then the used module's.
    CHECK(U8(out.Text()) == "Mode F\r\nMain H\r\nHandler H\r\nShared J\r\n");
}

TEST_CASE("a local name is answered with its declaration in the procedure at the caret")
{
    FakeHost host;
    Sheet& sheet = host.Open(L"main.kvb", Lines({
                                              L"Sub Main(ByVal count As Integer, Optional label$ = \"x\")",
                                              L"    Dim total As Long, items()",
                                              L"    Dim grid() As Long",
                                              L"    Static seen",
                                              L"    For Each item As Object In items",
                                              L"    Next",
                                              L"    ReDim items(10) As String",
                                              L"    ReDim grid(5)",
                                              L"    x = total + count",
                                              L"End Sub",
                                          }));
    sheet.View()->SetCaret(9, 4, 0);
    struct {
        const wchar_t* name;
        const char* declaration;
    } cases[] = {
        {L"TOTAL", "total As Long"},
        {L"items", "items(10) As String"},
        {L"count", "count As Integer"},
        {L"label", "label As String"},
        {L"seen", "seen As Variant"},
        {L"item", "item As Object"},
        {L"grid", "grid(5) As Long"},
        {L"x", ""},
        {L"Other", ""},
    };
    for (const auto& c : cases) {
        CAPTURE(U8(c.name));
        // A ReDim is merged with the earlier Dim: `items` gets both bounds and type from it, while
        // `grid` takes the bounds 5 and keeps Long from its Dim. ByVal, Optional and default
        // values are left out. `x` is assigned but never declared, so the answer is empty, as for
        // an unknown name.
        CHECK(U8(sheet.FindLocalDeclaration(c.name, 1)) == c.declaration);
    }
    CHECK(U8(sheet.DescribeMe()) == "Me As Object");
    Sheet& account = host.Open(L"a.cls", Lines({L"VERSION 1.0 CLASS", L"Attribute VB_Name = \"Account\"", L"Dim x"}));
    // In a class module Me has the type named by the VB_Name attribute, not by the file, which is
    // a.cls here.
    CHECK(U8(account.DescribeMe()) == "Me As Account");
}
