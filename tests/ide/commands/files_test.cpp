// Module files and module names, without a frame.
#include <windows.h>

#include "ide/frame/files/module_file.h"
#include "ide/frame/files/module_names.h"

#include "base/handles.h"
#include "tests/ide/commands/scratch_folder.h"

#include <doctest.h>

#include <string>

using namespace kvb;
using namespace kvb::ide;

TEST_CASE("A module is saved in its encoding, and as UTF-8 with its mark where the code page would lose characters")
{
    ModuleEncoding used{};
    CHECK(EncodeModuleText(L"Sub Main\r\n", ModuleEncoding::Ansi, 1252, &used) == "Sub Main\r\n");
    CHECK(used == ModuleEncoding::Ansi);
    CHECK(EncodeModuleText(L"' caf\u00e9", ModuleEncoding::Ansi, 1252, &used) == "' caf\xe9");
    CHECK(EncodeModuleText(L"' \u0416\u20ac", ModuleEncoding::Ansi, 1252, &used) ==
          "\xEF\xBB\xBF' \xD0\x96\xE2\x82\xAC");
    CHECK(used == ModuleEncoding::Utf8);
    CHECK(EncodeModuleText(L"x", ModuleEncoding::Utf16, 1252, &used) == std::string("\xFF\xFEx\0", 4));
    CHECK(EncodeModuleText(L"", ModuleEncoding::Utf8, 1252, &used) == "\xEF\xBB\xBF");
    // A lone surrogate has no UTF-8 form: only UTF-16 keeps it.
    const std::wstring lone = L"' \xD800x";
    for (ModuleEncoding asked : {ModuleEncoding::Ansi, ModuleEncoding::Utf8}) {
        CHECK(EncodeModuleText(lone, asked, 1252, &used) == std::string("\xFF\xFE'\0 \0\x00\xD8x\0", 10));
        CHECK(used == ModuleEncoding::Utf16);
    }
}

TEST_CASE("A file is replaced whole or not at all")
{
    ScratchFolder folder(L"kvb_files");
    std::wstring path = folder / L"Foo.kvb";

    CHECK(ReplaceFileContents(path, "first") == WriteFailure::None);
    CHECK(ReplaceFileContents(path, "second") == WriteFailure::None);
    CHECK(ReadBytes(path) == "second");
    CHECK(folder.FileCount() == 1); // no temporary file stays behind

    SUBCASE("a read-only file stays as it was")
    {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        CHECK(ReplaceFileContents(path, "third") == WriteFailure::ReadOnly);
        CHECK(ReadBytes(path) == "second");
    }
    SUBCASE("a file that another program holds open stays as it was")
    {
        KernelHandle holder(
            ValidOrNull(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
        REQUIRE(holder);
        CHECK(ReplaceFileContents(path, "third") != WriteFailure::None);
        holder.Reset();
        CHECK(ReadBytes(path) == "second");
        CHECK(folder.FileCount() == 1);
    }
    SUBCASE("a folder or a missing folder is refused")
    {
        std::wstring sub = folder / L"sub";
        CreateDirectoryW(sub.c_str(), nullptr);
        CHECK(ReplaceFileContents(sub, "x") == WriteFailure::IsFolder);
        CHECK(ReplaceFileContents(folder / L"missing\\Foo.kvb", "x") == WriteFailure::NoFolder);
    }
}

TEST_CASE("Name forms")
{
    struct Case {
        const wchar_t* name;
        bool file, host, hidden;
        int kind;
    } cases[] = {
        {L"C:\\m\\Foo.kvb", true, false, false, 0}, {L"?D1", false, false, false, 3},
        {L"?Z2", false, false, false, 0},           {L"*App*", false, true, true, 0},
        {L"Doc>Macro", false, true, false, 0},      {L"", false, false, false, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name, c.name + wcslen(c.name)));
        CHECK(IsFileMacroName(c.name) == c.file);
        CHECK(IsHostModuleName(c.name) == c.host);
        CHECK(IsHiddenModuleName(c.name) == c.hidden);
        CHECK(UntitledKind(c.name) == c.kind);
    }
    CaptionWords words;
    CHECK(UntitledCaption(UntitledName(kKindClassModule, 1), words) == L"Class1");
    CHECK(UntitledCaption(L"?Q7x", words) == L"Macro7x");
    CHECK(UntitledCaption(L"C:\\Foo.kvb", words) == L"C:\\Foo.kvb");
}

TEST_CASE("New modules")
{
    NewModuleText macro = MakeNewModuleText({});
    CHECK(macro.text == L"Sub Main\r\n\t\r\nEnd Sub\r\n");
    CHECK(macro.caretLine == 2);
    CHECK(macro.caretColumn == 1);

    NewModuleSettings classModule{.kind = kKindClassModule, .caption = L"Class1", .appLanguage = 1};
    NewModuleText text = MakeNewModuleText(classModule);
    CHECK(text.text.find(L"VERSION 1.0 CLASS\r\n") == 0);
    CHECK(text.text.find(L"Attribute VB_Name = \"Class1\"\r\n'#Language \"KVB-COM\"\r\n\r\nOption Explicit\r\n\r\n") !=
          std::wstring::npos);
    CHECK(text.caretLine == 5);
    CHECK(text.caretColumn == 0);

    NewModuleText object = MakeNewModuleText({.kind = kKindObjectModule, .objectKindName = L"Form"});
    CHECK(object.text.find(L"VERSION 1.0 FORM\r\n") == 0);

    NewModuleText net = MakeNewModuleText({.appLanguage = 2, .tabAsSpaces = true, .tabWidth = 4});
    CHECK(net.text.find(L"'#Language \"KVB.NET\"\r\n\r\nSub Main") == 0);
    CHECK(net.caretLine == 4);
    CHECK(net.caretColumn == 4);
    CHECK(MakeNewModuleText({.projectMode = true}).text.empty());
}

TEST_CASE("Window titles")
{
    TitleParts parts{
        .base = L"App", .caption = L"Foo.kvb", .defaultExtension = L"kvb", .kindText = L"Macro", .state = L"[run]"};
    CHECK(ComposeTitle(parts) == L"Foo (macro) - App [run]");
    parts.newLook = false;
    CHECK(ComposeTitle(parts) == L"App - [run] Foo (macro)");
    parts.newLook = true;
    parts.caption = L"A - B.bas";
    parts.modified = true;
    parts.state.clear();
    CHECK(ComposeTitle(parts) == L"A -- B.bas * (macro) - App");

    CHECK(StripTitle(L"Foo (macro) - App [break]", true) == L"App");
    CHECK(StripTitle(L"App - [run] Foo (macro)", false) == L"App");
    CHECK(StripTitle(L"Plain", true) == L"Plain");
}
