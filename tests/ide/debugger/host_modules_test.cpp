// Modules that the host keeps ("*name"), read and written through its callbacks; and an event object, which takes
// the place of every C callback once the host gives one.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"

#include <map>

using namespace debugging;

namespace {

std::map<std::wstring, std::wstring> hostModules;
int printed = 0;

int __stdcall ReadModule(HWND, LPCWSTR name, LPWSTR buffer)
{
    const auto found = hostModules.find(name);
    if (found == hostModules.end()) return -1;
    if (buffer) lstrcpyW(buffer, found->second.c_str());
    return static_cast<int>(found->second.size());
}

BOOL __stdcall WriteModule(HWND, LPCWSTR name, LPCWSTR text)
{
    hostModules[name] = text;
    return TRUE;
}

void __stdcall CountPrint(HWND, LPCWSTR) { ++printed; }

std::wstring FileText(const Editor& editor)
{
    const LRESULT length = editor.S(JMM_FILETEXT);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    editor.S(JMM_FILETEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

} // namespace

TEST_CASE("a host module opens, runs and saves through the host, and an event object silences the C callbacks")
{
    Editor editor(JM_STYLE_SPLIT | JM_STYLE_STATUSBAR | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    hostModules = {{L"*Host", L"Sub Main\r\n\tDebug.Print \"from the host\"\r\nEnd Sub\r\n"}};
    printed = 0;
    editor.S(JMM_READMACROCALLBACK, 0, reinterpret_cast<LPARAM>(ReadModule));
    editor.S(JMM_WRITEMACROCALLBACK, 0, reinterpret_cast<LPARAM>(WriteModule));
    editor.S(JMM_DEBUGPRINTCALLBACK, 0, reinterpret_cast<LPARAM>(CountPrint));

    REQUIRE(editor.S(JMM_MACROFILE, 1, L"*Host") == 0);
    CHECK(FileText(editor) == hostModules[L"*Host"]);
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running() && printed > 0; }));
    CHECK(printed == 1);
    CHECK(Narrow(editor.PaneText(kImmediate)) == "from the host\\r\\n");

    const wchar_t edited[] = L"Sub Main\r\n\tDebug.Print \"edited\"\r\nEnd Sub\r\n";
    editor.SetText(edited);
    CHECK(editor.S(JMM_MACROFILE, 0, L"*Host") == 0);
    CHECK(hostModules[L"*Host"] == edited);

    // Event 3 is the debug output: the object hears it, the C callback no longer does.
    int heard = 0;
    auto events = kvb::MakeCom<test::ScriptedObject>();
    events->Define(L"One", [](test::ScriptedObject::Call&) {});
    events->Define(L"Two", [](test::ScriptedObject::Call&) {});
    events->Define(L"DebugPrint", [&](test::ScriptedObject::Call&) { ++heard; });
    editor.S(JMM_EVENTSPUT, 0, reinterpret_cast<LPARAM>(events.Get()));
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running() && heard > 0; }));
    CHECK(heard == 1);
    CHECK(printed == 1);
    CHECK(Narrow(editor.PaneText(kImmediate)) == "from the host\\r\\nedited\\r\\n");
    editor.S(JMM_EVENTSPUT, 0, LPARAM{0});
}
