// Reference lines as text: how they are read, shown and written back, and the frame's texts around them.
#include <windows.h>

#include "ide/dialogs/references/reference.h"
#include "ide/dialogs/references/references_dialog.h"
#include "ide/frame/files/module_references.h"
#include "tests/ide/references/reference_support.h"

#include <doctest.h>

using namespace kvb::ide;
using test_refs::Narrow;

namespace {

// Checks how module reference lines are read, shown and written back. Type-library, project and
// by-file lines go through Read into a ComReference, while assembly lines are parsed into a
// NetReference directly. Both kinds are then asked for their text again, so a change to parsing
// shows up in the fields and a change to writing shows up in the round trip. The later cases call
// the free functions that build '#Uses paths and cut, replace or merge the comment block at the
// head of a module. Wide texts are narrowed before comparing so that a failure prints readably.
constexpr wchar_t kGuid[] = L"{00020430-0000-0000-C000-000000000046}";

// Parses into a fresh reference, so no row of a table inherits fields from the one before. A
// nameOverride stands in for the name the line does not give; the stdole case below shows it
// becoming the description.
ComReference Read(const wchar_t* line, const wchar_t* nameOverride = nullptr)
{
    ComReference reference;
    reference.InitFromText(line, nameOverride, false);
    return reference;
}

} // namespace

// The parse is allowed to stop early but must not lose text: each row has to come back from
// GetText as it was given, less the prefix, even when most fields were never filled.
TEST_CASE("A type-library line gives its fields up to the first one missing, and comes back as it was read")
{
    struct Case {
        const wchar_t* line;
        const wchar_t* versionText;
        int major, minor;
        const wchar_t* lcid;
        const wchar_t* path;
        const wchar_t* description;
        const wchar_t* name;
    };
    // Version numbers are hexadecimal. In "a.1f" the major is 10 and the minor 1 * 16 + 15 = 31.
    // In "1x." the x still multiplies by 16, so the major is 16, and the missing minor reads as 0.
    // Numbers that were not read at all stay at -1.
    const Case cases[] = {
        {L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#C:\\stdole2.tlb#OLE Automation#Ole", L"2.0", 2, 0,
         L"0", L"C:\\stdole2.tlb", L"OLE Automation", L"Ole"},
        // Without a name field the whole text stays the description until the library is resolved.
        {L"'#REFERENCE {00020430-0000-0000-C000-000000000046}#2.0#0#C:\\stdole2.tlb#OLE Automation", L"2.0", 2, 0, L"0",
         L"C:\\stdole2.tlb", L"{00020430-0000-0000-C000-000000000046}#2.0#0#C:\\stdole2.tlb#OLE Automation", L""},
        {L"{00020430-0000-0000-C000-000000000046}#a.1f#409#p#d#", L"a.1f", 10, 31, L"409", L"p", L"d", L""},
        // A version without '.' ends the parse before the locale.
        {L"{00020430-0000-0000-C000-000000000046}#2#409#p#d#n", L"2", -1, -1, L"", L"",
         L"{00020430-0000-0000-C000-000000000046}#2#409#p#d#n", L""},
        // Other characters shift without adding.
        {L"{00020430-0000-0000-C000-000000000046}#1x.#0#p#d#n", L"1x.", 16, 0, L"0", L"p", L"d", L"n"},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.line));
        const ComReference reference = Read(c.line);
        CHECK(Narrow(reference.guid) == Narrow(kGuid));
        CHECK(Narrow(reference.versionText) == Narrow(c.versionText));
        CHECK(reference.major == c.major);
        CHECK(reference.minor == c.minor);
        CHECK(Narrow(reference.lcidText) == Narrow(c.lcid));
        CHECK(Narrow(reference.path) == Narrow(c.path));
        CHECK(Narrow(reference.description) == Narrow(c.description));
        CHECK(Narrow(reference.name) == Narrow(c.name));
        const wchar_t* text = c.line;
        // GetText leaves the prefix out, so it is taken off the expected text too. The match
        // ignores case because one row spells it '#REFERENCE; rows without a prefix are compared
        // whole.
        if (StartsWithNoCase(text, kReferencePrefix)) text += kReferencePrefixLength;
        CHECK(Narrow(reference.GetText()) == Narrow(text));
        // A reference that comes from a line counts as checked, even when its parse ended at the
        // version.
        CHECK(reference.checked);
    }
}

TEST_CASE("Other forms of the line: a project, a library by file, a name given by the editor, a renamed library")
{
    test_refs::Environment env;
    const ComReference project = Read(L"'#Reference Tools>C:\\Tools\\tools.prj");
    CHECK(project.IsProject());
    // For a project the guid field holds the name with its '>', and the path is all that follows.
    // GetText only has to join the two again.
    CHECK(Narrow(project.guid) == "Tools>");
    CHECK(Narrow(project.path) == "C:\\Tools\\tools.prj");
    CHECK(project.description.IsEmpty());
    CHECK(Narrow(project.GetText()) == "Tools>C:\\Tools\\tools.prj");
    CHECK(Narrow(project.GetDisplayText(env)) == "Project Tools>");

    // The file form is not nested in the type-library form when it is written back.
    ComReference byFile = Read(L"'#Reference {}C:\\lib\\sample.tlb");
    CHECK(Narrow(byFile.GetText()) == "{}C:\\lib\\sample.tlb");
    // The flag bad is not the opposite of resolved: here both are false after Resolve, so callers
    // must test the one they mean.
    byFile.Resolve(env);
    CHECK_FALSE(byFile.resolved);
    CHECK_FALSE(byFile.bad);

    // The line ends before its description, so the given name is used for it, and the version is
    // added in parentheses for display.
    ComReference known = Read(L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#", L"stdole");
    CHECK(Narrow(known.description) == "stdole");
    CHECK(Narrow(known.GetDisplayText(env)) == "stdole (2.0)");

    // Without a name field the description holds the line's whole text, as in the table above. It
    // is therefore set to the plain title before SetName, or that whole text would be written as
    // the description. GetLine adds the prefix and the line end that GetText omits.
    ComReference renamed = Read(L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#p#OLE Automation");
    renamed.description.Assign(L"OLE Automation");
    renamed.SetName(L"Ole");
    CHECK(Narrow(renamed.GetLine()) ==
          "'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#p#OLE Automation#Ole\r\n");
}

TEST_CASE("A library's display and language texts")
{
    test_refs::Environment env;
    // The line's text has the minor version in hexadecimal, the display in decimal: "1.f" is shown
    // as 1.15.
    ComReference bad(L"Sample", kGuid, L"1.f", L"0", L"C:\\s.tlb", L"", 1, 15, true);
    bad.bad = true;
    CHECK(Narrow(bad.GetDisplayText(env)) == "Bad reference: Sample (1.15)");
    CHECK(Narrow(bad.GetLanguageText(env)) == "Standard");

    // The display text falls back step by step: without a description it is the path, and once the
    // path is freed it is the GUID.
    ComReference byPath(L"", kGuid, L"", L"409", L"C:\\s.tlb", L"", -1, -1, false);
    byPath.hasDescription = false;
    CHECK(Narrow(byPath.GetDisplayText(env)) == "C:\\s.tlb");
    const WString language = byPath.GetLanguageText(env);
    // Only the shape is checked: some text, then a '/'.
    CHECK(language.FindChar(L'/') > 0);
    byPath.path.Free();
    CHECK(Narrow(byPath.GetDisplayText(env)) == Narrow(kGuid));
}

TEST_CASE("Assembly lines: the Path attribute, the architecture, the texts shown")
{
    test_refs::Environment env;
    struct Case {
        const wchar_t* line;
        const wchar_t* displayName;
        const wchar_t* path;
        bool bad;
    };
    // Path is taken out of the display name wherever it stands, and the attributes around it close
    // up. AMD64 and IA64 make a reference bad, msil and x86 do not, with or without the
    // '#Reference prefix.
    const Case cases[] = {
        {L"'#Reference #Tools, Version=1.0.0.0, Culture=neutral, Path=C:\\bin\\Tools.dll",
         L"Tools, Version=1.0.0.0, Culture=neutral", L"C:\\bin\\Tools.dll", false},
        {L"'#Reference #Tools, Path=C:\\Tools.dll, Version=1.0.0.0", L"Tools, Version=1.0.0.0", L"C:\\Tools.dll",
         false},
        {L"'#Reference #Tools, Version=1.0.0.0, processorArchitecture=AMD64", nullptr, L"", true},
        {L"'#Reference #Tools, Version=1.0.0.0, processorArchitecture=msil", nullptr, L"", false},
        {L"'#Reference #Tools, Version=1.0.0.0, processorArchitecture=x86", nullptr, L"", false},
        {L"Tools, Version=1.0.0.0, processorArchitecture=IA64", nullptr, L"", true},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.line));
        NetReference reference;
        reference.InitFromText(c.line, true);
        // Rows about the architecture carry a null here and leave the display name unchecked.
        if (c.displayName) CHECK(Narrow(reference.displayName) == Narrow(c.displayName));
        CHECK(Narrow(reference.path) == Narrow(c.path));
        CHECK(reference.bad == c.bad);
    }

    NetReference shown;
    shown.InitFromText(L"'#Reference #System, Version=4.0.0.0, Culture=de, PublicKeyToken=b77a5c561934e089", false);
    // Display stops after the version and the culture moves to the language text, yet GetLine
    // further down must still give back every attribute.
    CHECK(Narrow(shown.GetDisplayText(env)) == "System, Version=4.0.0.0");
    CHECK(Narrow(shown.GetLanguageText(env)) == "de");
    CHECK(Narrow(shown.GetName()) == "System");
    CHECK(Narrow(shown.GetLocation()) == "Global Assembly Cache");
    CHECK(Narrow(shown.GetLine()) ==
          "'#Reference #System, Version=4.0.0.0, Culture=de, PublicKeyToken=b77a5c561934e089\r\n");

    // Built from parts, the path is written as the last attribute, where the parser can cut it out
    // again.
    const NetReference built(L"Tools, Version=2.0.0.0", L"C:\\Tools.dll", true);
    CHECK(Narrow(built.GetText()) == "#Tools, Version=2.0.0.0, Path=C:\\Tools.dll");
}

TEST_CASE("A '#Uses path is relative to the sheet only below a folder both names share")
{
    struct Case {
        const wchar_t* sheet;
        const wchar_t* chosen;
        const char* line;
    };
    // One "..\" is written for each folder of the sheet below the last shared one. From
    // C:\A\B\C\x.kvb to C:\A\y.kvb the shared part is C:\A\, so B and C give "..\..\y.kvb". Bx and
    // B share a letter but no folder. A drive root alone does not count as shared, so the full
    // path stays.
    const Case cases[] = {
        {L"C:\\A\\B\\x.kvb", L"C:\\A\\C\\y.kvb", "'#Uses \"..\\C\\y.kvb\""},
        {L"C:\\A\\B\\x.kvb", L"C:\\A\\B\\y.kvb", "'#Uses \"y.kvb\""},
        {L"C:\\A\\Bx\\m.kvb", L"C:\\A\\B\\y.kvb", "'#Uses \"..\\B\\y.kvb\""},
        {L"C:\\A\\B\\C\\x.kvb", L"C:\\A\\y.kvb", "'#Uses \"..\\..\\y.kvb\""},
        {L"C:\\A\\x.kvb", L"D:\\A\\y.kvb", "'#Uses \"D:\\A\\y.kvb\""},
        {L"C:\\x.kvb", L"C:\\y.kvb", "'#Uses \"C:\\y.kvb\""},
        {L"?A1", L"C:\\A\\y.kvb", "'#Uses \"C:\\A\\y.kvb\""},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.chosen));
        CHECK(Narrow(files::UsesLine(c.sheet, c.chosen)) == c.line);
    }
}

TEST_CASE("A container's reference lines are its leading comments, and a new block replaces just them")
{
    // The notes line ends in a lone carriage return, which must count as a line end too. Module1
    // then stops the block, and the comment after it is not part of it.
    const wchar_t* module = L"'#Reference {a}#1.0#0#p#d\r\n' notes\rModule1\r\n'later\r\n";
    CHECK(Narrow(files::LeadingCommentLines(module)) == "'#Reference {a}#1.0#0#p#d\r\n' notes\r");
    CHECK(Narrow(files::ReplaceLeadingCommentLines(module, L"'#Reference B>\r\n")) ==
          "'#Reference B>\r\nModule1\r\n'later\r\n");
    // A text made up of comments only is returned whole, even without a final line end.
    CHECK(Narrow(files::LeadingCommentLines(L"' only\r\n' comments")) == "' only\r\n' comments");
    CHECK(files::LeadingCommentLines(nullptr).IsEmpty());
    // The prefix includes its '>'. A name that starts with '*' and a plain file path have none.
    CHECK(Narrow(files::MacroContainerPrefix(L"Project>Module1")) == "Project>");
    CHECK(files::MacroContainerPrefix(L"*Host>Module1").IsEmpty());
    CHECK(files::MacroContainerPrefix(L"C:\\m.kvb").IsEmpty());
}

TEST_CASE("OK keeps the lines that no list took where they stood around the lists' block")
{
    // One note and one line of each kind, so that a row shows which list owns what. The project
    // line belongs to the assembly list: it stays while only type libraries were listed and goes
    // once assemblies were.
    const wchar_t* module = L"' container notes\r\n"
                            L"'#Reference {a}#1.0#0#p#d\r\n"
                            L"'#Reference Tools>\r\n"
                            L"'#Reference {b}#1.0#0#p#d\r\n"
                            L"'#Reference #System, Version=4.0.0.0\r\n";
    struct Case {
        const wchar_t* block;
        bool typeLibsListed, assembliesListed;
        const char* written;
    };
    // Old and new lines are paired by GUID without regard to case, so {A}#2.0 takes the place of
    // {a}#1.0. A new line without a partner, such as {c}, goes to the end. The note survives in
    // every row, even when the block is empty.
    const Case cases[] = {
        // Outside .NET the project and assembly lines stay; untouched, the block reads as before.
        {L"'#Reference {a}#1.0#0#p#d\r\n'#Reference {b}#1.0#0#p#d\r\n", true, false,
         "' container notes\r\n'#Reference {a}#1.0#0#p#d\r\n'#Reference Tools>\r\n'#Reference {b}#1.0#0#p#d\r\n"
         "'#Reference #System, Version=4.0.0.0\r\n"},
        // A line the lists did not write again leaves its kept neighbour where the line before it stood.
        {L"'#Reference {b}#1.0#0#p#d\r\n'#Reference {c}#2.0#0#p#d\r\n", true, false,
         "' container notes\r\n'#Reference Tools>\r\n'#Reference {b}#1.0#0#p#d\r\n"
         "'#Reference #System, Version=4.0.0.0\r\n'#Reference {c}#2.0#0#p#d\r\n"},
        // Lines the lists wrote anew for the same libraries still hold the project line between them.
        {L"'#Reference {A}#2.0#0#q#d#alias\r\n'#Reference {b}#1.0#0#r#d#b\r\n", true, false,
         "' container notes\r\n'#Reference {A}#2.0#0#q#d#alias\r\n'#Reference Tools>\r\n'#Reference {b}#1.0#0#r#d#b\r\n"
         "'#Reference #System, Version=4.0.0.0\r\n"},
        // The type-library list never shown: its lines stay, in front of the assemblies, whose list took the project.
        {L"'#Reference #System, Version=2.0.0.0\r\n", false, true,
         "' container notes\r\n'#Reference {a}#1.0#0#p#d\r\n'#Reference {b}#1.0#0#p#d\r\n"
         "'#Reference #System, Version=2.0.0.0\r\n"},
        {L"", true, true, "' container notes\r\n"},
    };
    for (const Case& c : cases) {
        CAPTURE(Narrow(c.block));
        CHECK(Narrow(ComposeReferenceBlock(module, c.block, c.typeLibsListed, c.assembliesListed)) == c.written);
    }
}
