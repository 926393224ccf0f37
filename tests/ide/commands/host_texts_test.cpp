// The text work behind the host control messages.
#include <windows.h>

#include "ide/frame/files/module_file.h"
#include "ide/frame/host/host_texts.h"

#include <doctest.h>

using namespace kvb::ide;

TEST_CASE("Module name arguments")
{
    const std::wstring full = GetFullPath(L"Foo.kvb");
    struct Case {
        const wchar_t* text;
        NameArgMode mode;
        bool projectMode;
        std::wstring name, second;
    } cases[] = {
        {L"\"Foo.kvb\" a b", NameArgMode::FirstToken, false, full, L"a b"},
        {L"Foo.kvb  a", NameArgMode::FirstToken, false, full, L"a"},
        {L"Foo.kvb a", NameArgMode::WholeOrQuoted, false, GetFullPath(L"Foo.kvb a"), L""},
        {L"\"Foo.kvb\" rest", NameArgMode::WholeOrQuoted, false, full, L"rest"},
        {L"Foo.kvb|", NameArgMode::WholeOrQuoted, true, full, L""},
        {L"*App*", NameArgMode::WholeOrQuoted, false, L"*App*", L""},
        {L"\"unclosed", NameArgMode::FirstToken, false, GetFullPath(L"unclosed"), L""},
        {L"Foo.kvb|Handler", NameArgMode::ModuleAndRest, false, full + L"|Handler", full},
        {L"|Handler", NameArgMode::ModuleAndRest, false, L"?A1|Handler", L"?A1"},
        {L"NoBar", NameArgMode::ModuleAndRest, false, L"NoBar", L""},
        {L"", NameArgMode::WholeOrQuoted, false, L"", L""},
    };
    for (const Case& c : cases) {
        NameArg arg = ResolveMacroNameArg(c.text, L"", c.mode, c.projectMode, L"?A1");
        CHECK(arg.text == c.name);
        CHECK(arg.second == c.second);
    }
    CHECK(ResolveMacroNameArg(L"", L"?B2", NameArgMode::WholeOrQuoted, false, L"").text == L"?B2");
    // Quotes and line breaks inside a name are the name's own: nothing is cut or run.
    CHECK(ResolveMacroNameArg(L"*a\"b\r\nc*", L"", NameArgMode::WholeOrQuoted, false, L"").text == L"*a\"b\r\nc*");
}

TEST_CASE("Version text, object-module setting and file filter")
{
    CHECK(FormatVersionText(L"9.30.082/Unicode", 0x409) == L"v9.30.082 [409]");
    CHECK(FormatVersionText(L"", 0x7) == L"v [007]");

    ObjectModuleWords words;
    ApplyObjectModuleText(L"Sheet|Sheets", words);
    CHECK(words.kind == L"Sheets");
    CHECK(words.name == L"Object");
    ApplyObjectModuleText(L"Form.frm", words);
    CHECK(words.name == L"Form");
    CHECK(words.extension == L"frm");
    CHECK(words.kind == L"Object");

    auto bars = [](std::wstring filter) {
        for (wchar_t& c : filter)
            if (c == L'\0') c = L'|';
        return filter;
    };
    CHECK(bars(BuildFileFilter(L"Korvane Basic|All Files", L"KVB|*", true, L"obm", L"KVB")) ==
          L"Korvane Basic (*.KVB;*.bas;*.obm;*.cls)|*.KVB;*.bas;*.obm;*.cls|All Files (*.*)|*.*|");
    CHECK(bars(BuildFileFilter(L"Macros", L"kvb;bas", false, L"obm", L"kvb")) == L"Macros (*.kvb;*.bas)|*.kvb;*.bas|");
    // The default extension of a sheet goes first.
    CHECK(bars(BuildFileFilter(L"M", L"kvb", true, L"obm", L"cls")) ==
          L"M (*.cls;*.kvb;*.bas;*.obm)|*.cls;*.kvb;*.bas;*.obm|");
    // A host whose modules are object modules gets their pattern once.
    CHECK(bars(BuildFileFilter(L"Forms", L"obm", true, L"obm", L"obm")) ==
          L"Forms (*.obm;*.bas;*.cls)|*.obm;*.bas;*.cls|");
}
