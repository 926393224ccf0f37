// Modules that the host keeps ("*name"), read and written through its callbacks; and an event object, which takes
// the place of every C callback once the host gives one.
#include <doctest.h>

#include "tests/ide/debugger/debugger_fixture.h"

#include <map>

using namespace debugging;

namespace {

// The callbacks are plain functions without a context argument, so what they share with a test
// lives at file scope, and each test sets it before use. This map plays the host's storage, from
// module name to text.
std::map<std::wstring, std::wstring> hostModules;
int printed = 0;

// Returns the length without the terminating NUL, or -1 for an unknown name. A null buffer asks
// for the length only; otherwise the buffer must have room for one character more than that
// length.
int __stdcall ReadModule(HWND, LPCWSTR name, LPWSTR buffer)
{
    const auto found = hostModules.find(name);
    if (found == hostModules.end()) return -1;
    if (buffer) lstrcpyW(buffer, found->second.c_str());
    return static_cast<int>(found->second.size());
}

BOOL __stdcall WriteModule(HWND, LPCWSTR name, LPCWSTR text)
{
    // Adds the module or replaces the text it had.
    hostModules[name] = text;
    return TRUE;
}

void __stdcall CountPrint(HWND, LPCWSTR) { ++printed; }

} // namespace

TEST_CASE("a host module opens, runs and saves through the host, and an event object silences the C callbacks")
{
    Editor editor(JM_STYLE_SPLIT | JM_STYLE_STATUSBAR | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.window);
    hostModules = {{L"*Host", L"Sub Main\r\n\tDebug.Print \"from the host\"\r\nEnd Sub\r\n"}};
    printed = 0;
    // The callbacks are in place before the module is opened, because its text exists only in the
    // map.
    editor.S(JMM_READMACROCALLBACK, 0, reinterpret_cast<LPARAM>(ReadModule));
    editor.S(JMM_WRITEMACROCALLBACK, 0, reinterpret_cast<LPARAM>(WriteModule));
    editor.S(JMM_DEBUGPRINTCALLBACK, 0, reinterpret_cast<LPARAM>(CountPrint));

    REQUIRE(editor.S(JMM_MACROFILE, 1, L"*Host") == 0);
    CHECK(FileText(editor) == hostModules[L"*Host"]);
    editor.Command(JM_CMD_RUN);
    // Not running is also true before a run has begun, so the wait asks for a print as well.
    REQUIRE(editor.WaitUntil([&] { return !editor.Running() && printed > 0; }));
    CHECK(printed == 1);
    CHECK(Narrow(editor.PaneText(kImmediate)) == "from the host\\r\\n");

    const wchar_t edited[] = L"Sub Main\r\n\tDebug.Print \"edited\"\r\nEnd Sub\r\n";
    editor.SetText(edited);
    // With 1 the message opened the module; with 0 it saves the current text under that name, and
    // the map shows the result.
    CHECK(editor.S(JMM_MACROFILE, 0, L"*Host") == 0);
    CHECK(hostModules[L"*Host"] == edited);

    // Event 3 is the debug output: the object hears it, the C callback no longer does.
    int heard = 0;
    auto events = kvb::MakeCom<test::ScriptedObject>();
    // Two members that do nothing take the first two places, which makes DebugPrint the third.
    events->Define(L"One", [](test::ScriptedObject::Call&) {});
    events->Define(L"Two", [](test::ScriptedObject::Call&) {});
    events->Define(L"DebugPrint", [&](test::ScriptedObject::Call&) { ++heard; });
    editor.S(JMM_EVENTSPUT, 0, reinterpret_cast<LPARAM>(events.Get()));
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return !editor.Running() && heard > 0; }));
    CHECK(heard == 1);
    // The count from the first run has not moved, although the pane shows the new output too.
    CHECK(printed == 1);
    CHECK(Narrow(editor.PaneText(kImmediate)) == "from the host\\r\\nedited\\r\\n");
    // The editor was declared first and so outlives both the object and the counter its handler
    // refers to; the object is withdrawn while they still exist.
    editor.S(JMM_EVENTSPUT, 0, LPARAM{0});
}

namespace {

std::wstring typedName;

// Takes the first window of the thread that has a child with this id; TRUE passes on to the next
// window and FALSE ends the search.
BOOL CALLBACK TypeName(HWND window, LPARAM)
{
    HWND name = GetDlgItem(window, 180);
    if (!name) return TRUE;
    // The leading digit, the dot, the hyphen and the space are dropped, which leaves "BadNamexy".
    SetWindowTextW(name, L"9Bad.Name-x y"); // each change is cleaned as it comes
    typedName = WindowText(name);
    SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
}

void CALLBACK TypeIntoProperties(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer without a window repeats until it is killed, so it goes first and the dialog is
    // handled once.
    KillTimer(nullptr, timer);
    EnumThreadWindows(GetCurrentThreadId(), TypeName, 0);
}

// Sets the query text, then sends the arguments as an array, which is empty when there is no
// argument. The caller releases the result, which is null when nobody answers.
_Result* Query(const Editor& editor, const wchar_t* command, const wchar_t* argument)
{
    editor.S(JMM_QUERYTEXTPUT, 0, command);
    SAFEARRAY* arguments = SafeArrayCreateVector(VT_VARIANT, 0, argument ? 1 : 0);
    if (argument) {
        LONG index = 0;
        VARIANT value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(argument);
        SafeArrayPutElement(arguments, &index, &value);
        // SafeArrayPutElement stored a copy of the string, so this one is freed here and the copy
        // goes with the array.
        VariantClear(&value);
    }
    auto* result = reinterpret_cast<_Result*>(editor.S(JMM_QUERY, 0, reinterpret_cast<LPARAM>(arguments)));
    SafeArrayDestroy(arguments);
    return result;
}

std::wstring Item(_Result* result, const wchar_t* key)
{
    VARIANT name, value;
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(key);
    // An empty value converts to an empty string, so a key that yields nothing reads as "".
    // Numbers become text, which is why the tests compare with "2" or "0".
    VariantInit(&value);
    result->get_Item(name, &value);
    VariantChangeType(&value, &value, 0, VT_BSTR);
    std::wstring text = value.vt == VT_BSTR && value.bstrVal ? value.bstrVal : L"";
    VariantClear(&value);
    VariantClear(&name);
    return text;
}

} // namespace

TEST_CASE("the Properties dialog keeps only what a module name may hold, and takes it when it closes")
{
    OA_IgnoreDialogsSet(FALSE);
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1\r\nEND\r\nAttribute VB_Name = \"Thing\"\r\n"
                   L"Sub Foo\r\nEnd Sub\r\n");
    // The timer is set before the dialog opens, because the next call returns only once the dialog
    // has closed.
    SetTimer(nullptr, 0, 400, TypeIntoProperties);
    editor.S(JMM_PROPERTIESDIALOG);
    OA_IgnoreDialogsSet(TRUE);
    CHECK(Narrow(typedName) == "BadNamexy");
    wchar_t name[64] = {};
    editor.S(JMM_MODULENAME, 64, reinterpret_cast<LPARAM>(name));
    CHECK(Narrow(name) == "BadNamexy");
}

TEST_CASE("the editor's queries describe its editors and its feature next to the engine's answers")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\nEnd Sub\r\n");
    editor.SetCaret(kCode, 2, 3);

    _Result* info = Query(editor, L"GetEditorInfo", nullptr);
    REQUIRE(info);
    CHECK(Narrow(Item(info, L"Editor")) == "Macro");
    CHECK(Item(info, L"CaretLine") == L"2");
    // The line break at the end does not count as a third line.
    CHECK(Item(info, L"LineCount") == L"2");
    info->Release();
    _Result* watch = Query(editor, L"GetEditorInfo", L"watch");
    REQUIRE(watch);
    CHECK(Narrow(Item(watch, L"Editor")) == "Watch");
    watch->Release();
    // Nobody answers for an editor of that name.
    _Result* none = Query(editor, L"GetEditorInfo", L"Foo");
    CHECK(none == nullptr);
    if (none) none->Release();

    // A question mark before the name asks for a description of the query instead of running it.
    _Result* described = Query(editor, L"?GetSymbolInfo", nullptr);
    REQUIRE(described);
    CHECK(Narrow(Item(described, L"Args")) == "[SymbolName]");
    described->Release();

    _Result* feature = Query(editor, L"Feature", L"RunModules");
    REQUIRE(feature);
    feature->Release();
    editor.S(JMM_QUERYTEXTPUT, 0, L"Features");
    // This query is sent with no array at all, where the helper would send an empty one.
    _Result* features = reinterpret_cast<_Result*>(editor.S(JMM_QUERY, 0, LPARAM{0}));
    REQUIRE(features);
    CHECK(Item(features, L"RunModules") == L"0");
    features->Release();
}

HWND closing = nullptr;
void CALLBACK CloseEditor(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    DestroyWindow(closing);
}

TEST_CASE("an editor destroyed while its macro runs ends the macro cleanly")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\n\tDo\r\n\t\tDoEvents\r\n\tLoop\r\nEnd Sub\r\n");
    // The macro runs inside the posted command; the host destroys the window from a timer its DoEvents serves.
    closing = editor.window;
    // Posting returns at once, so the endless macro starts inside the pumping below, which also
    // serves the timer.
    PostMessageW(editor.window, JMM_HOSTCOMMAND, JM_CMD_RUN, 1);
    SetTimer(nullptr, 0, 400, CloseEditor);
    test::PumpUntil([&] { return !IsWindow(editor.window); });
    CHECK_FALSE(IsWindow(editor.window));
}

namespace {
HWND reentered = nullptr;
int prints = 0;
void __stdcall EndFromPrint(HWND, LPCWSTR)
{
    // SendMessageW returns only after the command is handled, so the run is told to end while its
    // print is still in progress. Testing for exactly 3 sends the command once, even if more
    // prints followed.
    if (++prints == 3) SendMessageW(reentered, JMM_HOSTCOMMAND, JM_CMD_END, 1);
}
void __stdcall CloseFromPrint(HWND, LPCWSTR)
{
    if (++prints == 3) DestroyWindow(reentered);
}
} // namespace

TEST_CASE("a host's debug output callback may end the run or close the editor from inside it")
{
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Sub Main\r\n\tDo\r\n\t\tDebug.Print 1\r\n\t\tDoEvents\r\n\tLoop\r\nEnd Sub\r\n");
    reentered = editor.window;
    prints = 0;
    editor.S(JMM_DEBUGPRINTCALLBACK, 0, reinterpret_cast<LPARAM>(EndFromPrint));
    editor.Command(JM_CMD_RUN);
    REQUIRE(editor.WaitUntil([&] { return prints >= 3 && !editor.Running(); }));
    // Exactly three lines: the print that ended the run still reaches the pane, and none comes
    // after it.
    CHECK(Narrow(editor.PaneText(kImmediate)) == " 1\\r\\n 1\\r\\n 1\\r\\n");

    // Without this reset the count would already be past 3 and the second callback would never
    // close the window.
    prints = 0;
    editor.S(JMM_DEBUGPRINTCALLBACK, 0, reinterpret_cast<LPARAM>(CloseFromPrint));
    PostMessageW(editor.window, JMM_HOSTCOMMAND, JM_CMD_RUN, 1);
    test::PumpUntil([&] { return !IsWindow(editor.window); });
    CHECK_FALSE(IsWindow(editor.window));
}
