// Module files in a sheet: the header and '#Reference block kept apart from the code, what is written back, and
// files that are damaged or odd.
#include "ide/frame/window/pending_update.h"
#include "tests/ide/model/model_test_support.h"
#include "tests/support/host.h"

#include <doctest.h>

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

const std::wstring kClassFile = Lines({
    L"'#Uses \"helper.bas\"",
    L"VERSION 1.0 CLASS",
    L"BEGIN",
    L"  MultiUse = -1  'True",
    L"END",
    L"Attribute VB_Name = \"Account\"",
    L"Attribute VB_GlobalNameSpace = False",
    L"Attribute VB_Creatable = True",
    L"Attribute VB_Exposed = True",
    L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation",
    L"Option Explicit",
    L"Public Balance As Currency",
});

// The header as a string that can be searched. The '#Reference lines are not in it: the sheet
// hands those out through ReferenceText.
std::wstring Header(const Sheet& sheet) { return sheet.HeaderText().Text(); }

} // namespace

TEST_CASE("a class file shows only its code and is written back as it was read")
{
    FakeHost host;
    Sheet& sheet = host.Open(L"account.cls", kClassFile);
    CHECK(sheet.GetModuleKind() == ModuleKind::kClass);
    // Lines are counted from 1 and the leading '#Uses line counts as header, which puts MultiUse
    // at 4 and the first Attribute line at 6.
    CHECK(sheet.HeaderLineCount() == 9);
    CHECK(sheet.MultiUseLine() == 4);
    CHECK(sheet.AttributeLine() == 6);
    CHECK(sheet.ReferenceLineCount() == 1);
    // The first line of code lies behind 9 header lines and 1 reference line, so its place in the
    // file is 9 + 1 + 1 = 11.
    CHECK(sheet.FileLineOf(1) == 11);
    CHECK(TextOf(*sheet.View()) == Lines({L"Option Explicit", L"Public Balance As Currency"}));
    CHECK(U8(sheet.ModuleName()) == "Account");
    CHECK(sheet.GetInstancing() == static_cast<int>(Instancing::kMultiUse));
    CHECK_FALSE(sheet.IsModified());
    CHECK(FileOf(sheet) == kClassFile);
}

TEST_CASE("the header's counts follow the file's lines")
{
    // doctest runs the test case again for each SUBCASE, so each one starts with a fresh host.
    FakeHost host;
    SUBCASE("an object module names its type by the last word of its VERSION line")
    {
        Sheet& form = host.Open(L"a.obm", Lines({L"VERSION 5.00 DIALOG", L"Attribute VB_Name = \"A\"", L"Sub Main()"}));
        CHECK(form.GetModuleKind() == ModuleKind::kObject);
        CHECK(form.IsFormFile());
        CHECK(U8(form.ObjectTypeName()) == "Dialog");
        CHECK(form.HeaderLineCount() == 2);
        // Here the last word is the version number, not a type, and the sheet falls back to
        // "Form".
        Sheet& numbered = host.Open(L"b.obm", Lines({L"VERSION 5.00", L"x = 1"}));
        CHECK(U8(numbered.ObjectTypeName()) == "Form");
    }
    SUBCASE("without a VERSION line only the first Attribute line is header")
    {
        // The second Attribute line stays in the view as code: three lines less one of header
        // leave two. The line break at the end does not count as a further, empty line.
        Sheet& module =
            host.Open(L"m.bas", Lines({L"Attribute VB_Name = \"M\"", L"Attribute VB_Description = \"d\"", L"Sub A()"}));
        CHECK(module.GetModuleKind() == ModuleKind::kModule);
        CHECK(module.HeaderLineCount() == 1);
        CHECK(module.View()->LineCount() == 2);
        CHECK(U8(module.ModuleName()) == "M");
    }
    SUBCASE("a plain macro has no header")
    {
        Sheet& macro = host.Open(L"x.kvb", Lines({L"Sub Main()", L"End Sub"}));
        CHECK(macro.GetModuleKind() == ModuleKind::kMacro);
        CHECK(macro.HeaderLineCount() == 0);
        CHECK(macro.ModuleName().IsEmpty());
    }
}

TEST_CASE("instancing 0 to 5 is written into the header and reads back, with or without a MultiUse line")
{
    // This file has no BEGIN block and none of the three attributes that describe instancing. Six
    // values can only read back from it if setting them adds what is missing to the header.
    const std::wstring bare = Lines({L"VERSION 1.0 CLASS", L"Attribute VB_Name = \"Bare\"", L"Dim x"});
    for (const std::wstring* file : {&kClassFile, &bare}) {
        for (int value = 0; value <= 5; ++value) {
            CAPTURE(value);
            // A new host for each value keeps the sheets of the last round out of this one.
            FakeHost host;
            Sheet& sheet = host.Open(L"c.cls", *file);
            sheet.SetInstancing(value);
            CHECK(sheet.GetInstancing() == value);
            // Not simply true: a value the file already has leaves its text as it was, and the
            // sheet must then stay unmodified.
            CHECK(sheet.IsModified() == (FileOf(sheet) != *file));
            // Reopening what would be saved proves that the value is in the text and not just
            // remembered by the sheet. The first sheet must outlive this call, as its code is
            // compared below.
            Sheet& reopened = host.Open(L"d.cls", FileOf(sheet));
            CHECK(reopened.GetInstancing() == value);
            CHECK(TextOf(*reopened.View()) == TextOf(*sheet.View()));
        }
    }
    FakeHost host;
    Sheet& sheet = host.Open(L"c.cls", kClassFile);
    // From the class file's own settings, 5 changes just VB_GlobalNameSpace, from False to True;
    // the MultiUse line and the other two attributes must come through as they were.
    sheet.SetInstancing(5);
    CHECK(Header(sheet).find(L"MultiUse = -1  'True") != std::wstring::npos);
    for (const wchar_t* line : {L"VB_GlobalNameSpace = True", L"VB_Creatable = True", L"VB_Exposed = True"})
        CHECK(Header(sheet).find(line) != std::wstring::npos);
}

TEST_CASE("a module name is written into the header, and one that would break the header is refused")
{
    FakeHost host;
    Sheet& sheet = host.Open(L"account.cls", kClassFile);
    // A quote would end the quoted name early, and a line break, even a lone LF, would let the
    // rest of the name stand as a header line of its own.
    for (const wchar_t* bad : {L"Bad\"Name", L"Two\r\nAttribute VB_Exposed = True", L"Line\nFeed"}) {
        CAPTURE(U8(bad));
        // The call returns the name in force afterwards, so a refusal shows as the old name.
        CHECK(U8(sheet.ModuleName(bad)) == "Account");
        CHECK(Header(sheet).find(L"Attribute VB_Name = \"Account\"") != std::wstring::npos);
        CHECK_FALSE(sheet.IsModified());
    }
    sheet.ModuleName(L"Savings");
    CHECK(sheet.IsModified());
    CHECK(Header(sheet).find(L"Attribute VB_Name = \"Savings\"\r\n") != std::wstring::npos);
    CHECK(U8(host.Open(L"again.cls", FileOf(sheet)).ModuleName()) == "Savings");

    // A header without a VB_Name line gets one, so that the name is saved.
    Sheet& nameless = host.Open(L"n.cls", Lines({L"VERSION 1.0 CLASS", L"Attribute VB_Exposed = True", L"Dim x"}));
    CHECK(nameless.ModuleName().IsEmpty());
    nameless.ModuleName(L"Fresh");
    // Two header lines become three. The code read back below must still begin at "Dim x", or the
    // new line has slipped out of the header.
    CHECK(nameless.HeaderLineCount() == 3);
    Sheet& reread = host.Open(L"n2.cls", FileOf(nameless));
    CHECK(U8(reread.ModuleName()) == "Fresh");
    CHECK(TextOf(*reread.View()) == L"Dim x\r\n");
}

TEST_CASE("the language comes from the header's Attribute line and the '#Language directive")
{
    FakeHost host;
    Sheet& attributed =
        host.Open(L"a.bas", Lines({L"Attribute VB_Name = \"A\"", L"Attribute Language = \"KVB-COM\"", L"Sub Main()"}));
    attributed.ReadDirectives();
    CHECK(attributed.GetLanguage() == static_cast<int>(Dialect::kCom));

    // The same language as above in lower case: the name is matched without regard to case.
    Sheet& directed = host.Open(L"b.kvb", Lines({L"'#Language \"kvb-com\"", L"'#HelpFile \"x.hlp\"", L"Sub Main()"}));
    directed.ReadDirectives();
    CHECK(directed.GetLanguage() == static_cast<int>(Dialect::kCom));
    CHECK(U8(directed.HelpFile()) == "x.hlp");

    // Without a code unit that offers it, .NET is not taken.
    Sheet& net = host.Open(L"c.kvb", Lines({L"'#Language \"KVB.NET\"", L"Sub Main()"}));
    net.ReadDirectives();
    CHECK(net.LanguageField() == -1);
}

TEST_CASE("odd and damaged files load, show their text and are written back unchanged")
{
    // Kept as an array so that its full length is known: a string built from a plain pointer would
    // stop at the first NUL, after "Sub A". The size less one leaves out the literal's own
    // terminator.
    static const wchar_t nuls[] = L"Sub A\0B()\r\n\0\r\nEnd Sub\r\n";
    // The quote is never closed, so the line is also an unfinished string of 1,048,576 characters.
    std::wstring megabyteLine = L"x = \"" + std::wstring(1 << 20, L'a') + L"\r\n";
    std::wstring manyLines;
    for (int i = 0; i < 100000; ++i) manyLines += L"Dim v" + std::to_wstring(i) + L"\r\n";
    // One file to load: the name reported on failure, the exact text, and whether any of its first
    // lines count as header. A bare VERSION is enough for that; a '#Reference line is not, since
    // it is counted apart.
    struct Case {
        const char* name;
        std::wstring text;
        bool hasHeader;
    } cases[] = {
        {"NULs", std::wstring(nuls, std::size(nuls) - 1), false},
        {"lone CR and LF", L"a = 1\rb = 2\nSub C()\r\n\n\rEnd Sub", false},
        {"a line of a megabyte", megabyteLine, false},
        {"100,000 lines", manyLines, false},
        {"unbalanced quotes and brackets", Lines({L"x = \"open", L"y = (((f[", L"Sub F(a, \"b)", L"End"}), false},
        {"a BEGIN block that never ends", Lines({L"VERSION 1.0 CLASS", L"BEGIN", L"  MultiUse = -1", L"Sub M()"}),
         true},
        {"a damaged VERSION line", Lines({L"VERSION", L"Attribute VB_Name = ", L"Sub Main()"}), true},
        {"a '#Reference line of garbage", Lines({L"'#Reference {{{not a reference", L"Sub Main()"}), false},
        {"no final line break", L"Sub Main()\r\nEnd Sub", false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        FakeHost host;
        Sheet& sheet = host.Open(L"odd.kvb", c.text);
        EditView& view = *sheet.View();
        // The scan, the search for the header's end and the move to the last line come before the
        // comparisons, to show that none of them alters the text or marks the sheet modified.
        sheet.ScanDeclarations();
        view.GetHeaderEndLine();
        view.SetCaret(view.LineCount(), -1, 0);
        int shown = 0;
        WString code = view.GetTextAsLoaded(&shown);
        // Header and references stand at the front of the file, so cutting off their combined
        // length leaves the code. Were the two ever longer than the file, substr would throw.
        std::wstring expected = c.text.substr(sheet.HeaderText().Length() + sheet.ReferenceText().Length());
        CHECK((sheet.HeaderLineCount() > 0) == c.hasHeader);
        // Built from pointer and length, because the text may hold NULs.
        CHECK(std::wstring(code.Text(), shown) == expected);
        CHECK_FALSE(sheet.IsModified());
        CHECK(FileOf(sheet) == c.text);
    }
}

TEST_CASE("used modules are opened from the '#Uses lines, and the first that cannot be is shown")
{
    FakeHost host;
    Sheet& none = host.Open(L"a.kvb", Lines({L"Sub Main()", L"End Sub"}));
    none.OpenUsedModules();
    // A module without '#Uses lines gets a message of its own, different from the one for a module
    // that cannot be opened.
    CHECK(host.messages == std::vector<UINT>{580});

    host.Open(L"lib.bas", Lines({L"Public Const Answer = 42"}));
    Sheet& sheet = host.Open(L"b.kvb", Lines({L"'#Uses \"lib.bas\"", L"'#Uses \"missing.bas\"", L"Sub Main()"}));
    // The 580 from the first sheet is still in the list and would spoil the exact comparison.
    host.messages.clear();
    sheet.OpenUsedModules();
    CHECK(host.messages == std::vector<UINT>{564});
    // The selection takes in the failing line's break, so the whole line is marked.
    CHECK(U8(sheet.View()->GetSelectedText()) == "'#Uses \"missing.bas\"\r\n");
    // The failure does not undo what came before it: lib.bas still counts as used.
    CHECK(sheet.UsedSheetCount() == 1);

    // A name without a folder is the module's neighbour, wherever the current folder is.
    host.Open(L"C:\\work\\tools.bas", Lines({L"Public Const Tool = 1"}));
    Sheet& beside = host.Open(L"C:\\work\\c.kvb", Lines({L"'#Uses \"tools.bas\"", L"Sub Main()"}));
    host.messages.clear();
    beside.OpenUsedModules();
    CHECK(host.messages.empty());
    CHECK(beside.UsedSheetCount() == 1);
}

TEST_CASE("saving under a new name renames the module in the engine and asks for the stack and module list")
{
    // Both bits matter: the checks below want neither of them or the two together, so a request
    // for just one fails.
    constexpr std::uint32_t kEngineRefresh = static_cast<std::uint32_t>(PendingUpdate::RemoteStack) |
                                             static_cast<std::uint32_t>(PendingUpdate::LoadedModules);
    // Declared ahead of the host that refers to it, so that it is destroyed after that host.
    test::Host engine;
    FakeHost host;
    host.unit = engine;
    Sheet& sheet = host.Open(L"old.kvb", Lines({L"Sub Main()", L"End Sub"}));
    // Whatever opening the sheet asked for is cleared, so that only requests made by saving are
    // seen.
    host.requested = 0;
    sheet.MarkSaved(L"old.kvb");
    // Saving under the name the sheet already has is no rename, and the engine has nothing to
    // refresh.
    CHECK((host.requested & kEngineRefresh) == 0);
    sheet.MarkSaved(L"new.kvb");
    CHECK(U8(sheet.MacroName()) == "new.kvb");
    CHECK((host.requested & kEngineRefresh) == kEngineRefresh);
    // Without a code unit, nothing is asked.
    host.unit = nullptr;
    // The bits of the last save are still set and must go first, or the check would fail on them.
    host.requested = 0;
    sheet.MarkSaved(L"third.kvb");
    CHECK((host.requested & kEngineRefresh) == 0);
}

TEST_CASE("a host module reads no directives and uses the host's other modules of its prefix")
{
    FakeHost host;
    // The part before '>' is the prefix, compared without regard to case: "app" and "APP" belong
    // together, "else" does not.
    Sheet& first = host.Open(L"app>one", Lines({L"'#Uses \"lib.bas\"", L"Public a As Long"}));
    Sheet& second = host.Open(L"APP>two", Lines({L"Public b As Long"}));
    Sheet& other = host.Open(L"else>three", Lines({L"Public c As Long"}));
    CHECK(first.HasHostName());
    first.ReadDirectives();
    // The text does hold a '#Uses line; in a host module it is passed over.
    CHECK(first.UsesCount() == 0);
    CHECK(first.Uses(second));
    CHECK_FALSE(first.Uses(other));
    second.ResolveUses();
    // The one used sheet is the first: neither the module itself nor the one with another prefix
    // is counted.
    CHECK(second.UsedSheetCount() == 1);
    // This is the module's own name in other letters, so a module counts as using itself when
    // asked by name.
    CHECK(first.UsesModule(L"APP>ONE"));
    CHECK_FALSE(first.UsesModule(L"lib.bas"));
}
