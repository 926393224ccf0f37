// The object browser on a small type library, as a user meets it: a property with both accessors is one line,
// following values and going back retraces the expression, Paste writes the call on the blank line it came from,
// and while a macro is paused the browser shows what a live object is.
#include "tests/ide/browser/browser_support.h"

#include "base/com_object.h"
#include "tests/ide/commands/scratch_folder.h"
#include "tests/support/processor_time.h"

#include <algorithm>

using namespace browser_test;

namespace {

// Drives the browser dialog through window messages and checks its lists, labels and buttons, then
// the editor's text. Each test prepares an editor and passes RunDialog a step, which runs inside
// the dialog's own message loop and has to end with OK or Cancel, or the command would not return.
// Results needed after the dialog closes are kept in variables outside the step. The help callback
// and the message box watcher report through globals, as neither is given a pointer to the test's
// data.
std::wstring helpLibrary;
long helpContext = 0;

// Records the request for the test to compare and returns TRUE to say it was handled. A null
// library is stored as an empty string, since a wstring can't be built from null.
BOOL __stdcall TakeTypeLibHelp(HWND, LPCWSTR library, long context)
{
    helpLibrary = library ? library : L"";
    helpContext = context;
    return TRUE;
}

constexpr int kBrowseCommand = 373;
constexpr wchar_t kTitle[] = L"ActiveX Automation Members";
// Ids of the dialog's controls. 109 and 110 are also ids in the editor window's set, so they must
// be looked up in the dialog's handle, not the editor's.
constexpr int kLibraries = 109, kTypes = 110, kMembers = 111, kKind = 112, kFollow = 114, kBack = 119,
              kExpression = 120, kHelpText = 122, kMemberHelp = 123, kParameters = 125;

/// Chooses the entry of a list of the dialog whose text begins with `text`, as a click does.
bool Choose(HWND dialog, int id, const std::wstring& text)
{
    HWND control = GetDlgItem(dialog, id);
    // Combo boxes and list boxes take different messages and send different notification codes, so
    // the kind of control decides both.
    const bool combo = id == kLibraries || id == kTypes;
    const auto entries = combo ? ComboEntries(control) : ListEntries(control);
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const std::wstring& entry) {
        return entry.compare(0, text.size(), text) == 0;
    });
    // Returns without touching the selection when no entry begins with the text; callers wrap the
    // call in REQUIRE or CHECK.
    if (found == entries.end()) return false;
    const int index = static_cast<int>(found - entries.begin());
    SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
    const WORD code = combo ? CBN_SELENDOK : LBN_SELCHANGE;
    // Setting a selection by message sends the parent no notification, so the dialog is told here;
    // otherwise its other controls would still show the previous choice.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    return true;
}

std::wstring Item(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// Goes straight to the dialog procedure and would arrive even with the button disabled, so tests
// check Enabled separately.
void Press(HWND dialog, int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

} // namespace

TEST_CASE("the browser lists a property once, retraces Follow with Back and pastes the call on the blank line")
{
    CoInitialize(nullptr);
    RegisteredSample sample;
    Editor editor;
    REQUIRE(editor.window);
    editor.S(JMM_CALLBACK, JM_CALLBACK_TYPELIBHELP, reinterpret_cast<LPARAM>(TakeTypeLibHelp));
    editor.SetText(SampleReference() + L"\r\nSub Main()\r\n    \r\nEnd Sub\r\n");
    // The reference line stays in the module's header, out of the code pane.
    CHECK(TextOf(editor.Child(kCodePane)).compare(0, 12, L"Sub Main()\r\n") == 0);
    editor.SetCaret(2, 4);
    SetForegroundWindow(editor.window);
    SetFocus(editor.Child(kCodePane));
    Settle();
    REQUIRE(GetFocus() == editor.Child(kCodePane));

    // Filled in before OK closes the dialog, then compared with the module's text.
    std::wstring pasted;
    const bool shown = RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
        const auto libraries = ComboEntries(GetDlgItem(dialog, kLibraries));
        CHECK(std::count(libraries.begin(), libraries.end(), L"(All Libraries)") == 1); // every context's root
        REQUIRE(Choose(dialog, kLibraries, L"BrowserSample"));
        REQUIRE(Choose(dialog, kTypes, L"IWidget"));
        CHECK(ComboShown(GetDlgItem(dialog, kTypes)) == L"IWidget");
        const auto members = ListEntries(GetDlgItem(dialog, kMembers));
        std::wstring all;
        for (const auto& line : members) all += line + L"\n";
        CAPTURE(Narrow(all));
        CHECK(std::count_if(members.begin(), members.end(),
                            [](const std::wstring& line) { return line.compare(0, 5, L"Size\t") == 0; }) == 1);

        // The tab ends the name column, so the prefix matches the whole name and not a longer one
        // that starts with Size.
        REQUIRE(Choose(dialog, kMembers, L"Size\t"));
        CHECK(Enabled(dialog, IDOK));
        CHECK(Narrow(Item(dialog, kKind)) == "Property:");
        CHECK(Item(dialog, kHelpText) == L"The widget's size in pixels");
        CHECK_FALSE(IsWindowVisible(GetDlgItem(dialog, kFollow))); // a Long leads nowhere

        REQUIRE(Choose(dialog, kMembers, L"Part\t"));
        // The label tells the accessors apart: Size, with both, reads "Property:", while Part
        // reads "Property Get:".
        CHECK(Item(dialog, kKind) == L"Property Get:");
        REQUIRE(Enabled(dialog, kFollow));
        const std::wstring first = Item(dialog, kExpression);
        CHECK(Narrow(first) == "_BrowserSample.IWidget.Part");
        // The member's help goes to the host first, which takes it here.
        REQUIRE(Enabled(dialog, kMemberHelp));
        Press(dialog, kMemberHelp);
        // Press uses SendMessage, so the callback has already run and its globals can be read at
        // once.
        CHECK(helpLibrary == kSampleGuid);
        CHECK(helpContext == 42);

        Press(dialog, kFollow);
        CHECK(ComboShown(GetDlgItem(dialog, kTypes)) == L"IWidgetPart");
        // The default member is not named: its assignment follows the object directly.
        REQUIRE(Choose(dialog, kMembers, L"Label\t"));
        CHECK(Narrow(Item(dialog, kExpression)) == "_BrowserSample.IWidget.Part = _String");
        REQUIRE(Choose(dialog, kMembers, L"Owner\t"));
        const std::wstring second = Item(dialog, kExpression);
        CHECK(Narrow(second) == "_BrowserSample.IWidget.Part.Owner");
        Press(dialog, kFollow); // the owner's interface, shown as the class that implements it
        CHECK(Choose(dialog, kMembers, L"Part\t"));
        CHECK(Enabled(dialog, kBack));

        // Two Follows were made, so two Backs are needed: the first returns to IWidgetPart with
        // the Owner expression, the second to IWidget with the Part expression. Then nothing is
        // left to go back to and the button is disabled.
        Press(dialog, kBack);
        CHECK(ComboShown(GetDlgItem(dialog, kTypes)) == L"IWidgetPart");
        CHECK(Item(dialog, kExpression) == second);
        Press(dialog, kBack);
        CHECK(ComboShown(GetDlgItem(dialog, kTypes)) == L"IWidget");
        CHECK(Item(dialog, kExpression) == first);
        CHECK_FALSE(Enabled(dialog, kBack));

        // Every one of a member's many parameters is listed and goes into the call.
        REQUIRE(Choose(dialog, kMembers, L"Many\t"));
        CHECK(SendDlgItemMessageW(dialog, kParameters, LB_GETCOUNT, 0, 0) == 64);
        // Checking the first and last parameters of the call shows that it isn't cut short, which
        // the list's count of 64 alone would not.
        CHECK(Item(dialog, kExpression).find(L"(p1_, p2_,") != std::wstring::npos);
        CHECK(Item(dialog, kExpression).find(L", p64_)") != std::wstring::npos);

        REQUIRE(Choose(dialog, kMembers, L"Resize\t"));
        CHECK(Narrow(Item(dialog, kKind)) == "Sub:");
        pasted = Item(dialog, kExpression);
        CHECK(Narrow(pasted) == "_BrowserSample.IWidget.Resize(width_, height:=_)");
        REQUIRE(Enabled(dialog, IDOK));
        // With no buffer the call returns the size needed, which is zero for an unset variable.
        // Setting KVB_SHOT keeps the finished dialog on screen for six seconds.
        if (GetEnvironmentVariableW(L"KVB_SHOT", nullptr, 0)) Settle(6000);
        Press(dialog, IDOK);
    });
    CHECK(shown);
    CAPTURE(Narrow(editor.FileText()));
    // The call takes over the four-space indent, and a new blank line with the same indent follows
    // it.
    CHECK(editor.FileText().find(L"Sub Main()\r\n    " + pasted + L"\r\n    \r\nEnd Sub") != std::wstring::npos);
    CoUninitialize();
}

TEST_CASE("paused in a macro, the browser on an object variable shows its live type and offers no Paste")
{
    CoInitialize(nullptr);
    Editor editor;
    REQUIRE(editor.window);
    REQUIRE(editor.PauseAt(
        L"Sub Main()\r\n    Dim box As Object\r\n    Set box = Err\r\n    Debug.Print 1\r\nEnd Sub\r\n", 4));
    // Four spaces, "Set", a space and "box" make 4 + 3 + 1 + 3 = 11 columns.
    editor.SetCaret(3, 11); // after "box"

    const bool shown = RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
        Settle(); // the live type is shown by a message the dialog posts itself
        const std::wstring type = ComboShown(GetDlgItem(dialog, kTypes));
        CAPTURE(Narrow(type));
        CHECK(type.find(L" (box) ") != std::wstring::npos);
        const auto members = ListEntries(GetDlgItem(dialog, kMembers));
        CHECK(std::any_of(members.begin(), members.end(),
                          [](const std::wstring& line) { return line.compare(0, 7, L"Number\t") == 0; }));
        REQUIRE(Choose(dialog, kMembers, L"Number\t"));
        CHECK_FALSE(Enabled(dialog, IDOK));
        Press(dialog, IDCANCEL);
    });
    CHECK(shown);
    // Waits until the macro has stopped, so that the editor isn't destroyed with a run still
    // paused.
    editor.EndRun();
    CoUninitialize();
}

TEST_CASE("source types are in the data type list only while the BrowseModules feature is on")
{
    CoInitialize(nullptr);
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(L"Type Point\r\n    x As Long\r\nEnd Type\r\nSub Main()\r\nEnd Sub\r\n");
    auto* unit = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
    REQUIRE(unit);
    // The order matters: the feature is switched off in the second pass and not switched on again,
    // so the pass that expects it on has to come first.
    for (const bool on : {true, false}) {
        CAPTURE(on);
        if (!on) CU_AddExtensionW(unit, L"$Feature BrowseModules False", nullptr);
        editor.SetCaret(5);
        // Starts at the wrong answer, so the check below fails if the step never gets to set it.
        bool listed = !on;
        CHECK(RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
            REQUIRE(Choose(dialog, kLibraries, L"(All Libraries)"));
            const auto types = ComboEntries(GetDlgItem(dialog, kTypes));
            listed = std::find(types.begin(), types.end(), L"Point") != types.end();
            Press(dialog, IDCANCEL);
        }));
        CHECK(listed == on);
    }
    unit->Release();
    CoUninitialize();
}

TEST_CASE("every library's types include the public ones of the modules the module uses")
{
    // The inner block destroys the editor and then the folder, in reverse order of declaration,
    // before COM is shut down.
    CoInitialize(nullptr);
    {
        ScratchFolder folder(L"kvb_browser_uses");
        // Writes the bytes as they are, without the terminating zero, and replaces an existing
        // file.
        const auto write = [](const std::wstring& path, const char* text) {
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
            CloseHandle(file);
        };
        // Pair has no access keyword and counts as public; Secret is its private counterpart.
        write(folder / L"Util.kvb", "Type Pair\r\n    a As Long\r\nEnd Type\r\n"
                                    "Private Type Secret\r\n    b As Long\r\nEnd Type\r\n");
        const std::wstring main = folder / L"Main.kvb";
        write(main,
              "'#Uses \"Util.kvb\"\r\nPrivate Type Own\r\n    c As Long\r\nEnd Type\r\nSub Main()\r\nEnd Sub\r\n");
        Editor editor;
        REQUIRE(editor.window);
        // Each module in a sheet of its own, the one that uses the other current.
        constexpr int kSheetTabs = 0x20;
        editor.S(JMM_STYLEBITSPUT, kSheetTabs, kSheetTabs);
        const std::wstring used = folder / L"Util.kvb";
        REQUIRE(editor.S(JMM_MACROFILE, 1, reinterpret_cast<LPARAM>(used.c_str())) == 0);
        REQUIRE(editor.S(JMM_MACROFILE, 1, reinterpret_cast<LPARAM>(main.c_str())) == 0);
        Settle();
        REQUIRE(editor.S(JMM_SHEETCOUNT) == 2);
        // Switches sheets until the current one contains Sub Main, trying both positions, so the
        // test doesn't depend on the order of the sheets. The comma keeps Settle under the same
        // if.
        for (LPARAM position : {1, 2})
            if (editor.FileText().find(L"Sub Main") == std::wstring::npos)
                editor.S(JMM_CURRENTSHEETPUT, 0, position), Settle();
        REQUIRE(editor.FileText().find(L"Sub Main") != std::wstring::npos);
        editor.SetCaret(5);
        std::vector<std::wstring> types;
        CHECK(RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
            REQUIRE(Choose(dialog, kLibraries, L"(All Libraries)"));
            types = ComboEntries(GetDlgItem(dialog, kTypes));
            Press(dialog, IDCANCEL);
        }));
        const auto listed = [&](const wchar_t* name) {
            return std::find(types.begin(), types.end(), name) != types.end();
        };
        // Own is private too, but belongs to the module being browsed from, so it is listed;
        // Secret is private to the other module and is not.
        CHECK(listed(L"Own"));
        CHECK(listed(L"Pair"));
        CHECK_FALSE(listed(L"Secret"));
    }
    CoUninitialize();
}

TEST_CASE("opened on a word of any shape, the browser comes up at once on the default type")
{
    CoInitialize(nullptr);
    RegisteredSample sample;
    Editor editor;
    REQUIRE(editor.window);
    std::wstring dots;
    // Gives a member chain of 1000 links, 2000 characters long.
    for (int i = 0; i < 1000; ++i) dots += L"a.";
    for (const std::wstring& word : {std::wstring(L"Size((((("), dots, std::wstring(L"\"Part.Owner\" & )"),
                                     std::wstring(L"x ' Part.Owner"), std::wstring(L"Part _"), std::wstring(L"._")}) {
        CAPTURE(Narrow(word.substr(0, 20)));
        editor.SetText(SampleReference() + L"\r\nSub Main()\r\n    " + word + L"\r\nEnd Sub\r\n");
        HWND pane = editor.Child(kCodePane);
        // The offset is taken from the pane's text, because EM_SETSEL counts in that text and the
        // reference line isn't part of it.
        const size_t start = TextOf(pane).find(word);
        REQUIRE(start != std::wstring::npos);
        SendMessageW(pane, EM_SETSEL, start, start + word.size());
        const uint64_t began = test::ProcessorMilliseconds();
        bool listed = false;
        CHECK(RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
            // CB_GETCURSEL is negative when nothing is selected, so this requires both a chosen
            // type and a filled member list.
            listed = SendDlgItemMessageW(dialog, kTypes, CB_GETCURSEL, 0, 0) >= 0 &&
                     SendDlgItemMessageW(dialog, kMembers, LB_GETCOUNT, 0, 0) > 0;
            Press(dialog, IDCANCEL);
        }));
        CHECK(listed);
        // The reading is taken anew for each word, so one slow word can't hide behind quick ones.
        CHECK(test::ProcessorMilliseconds() - began < 5000);
    }
    CoUninitialize();
}

namespace {

/// An object that refuses every call but the ones that hold it.
class RefusingObject final : public kvb::ComObject<IDispatch> {
public:
    // The methods fail without writing to their output arguments, so a caller has only the result
    // code to go by.
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_FAIL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_FAIL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_FAIL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_FAIL;
    }
};

// A plain bool is enough: the timer callback that sets it is dispatched on the thread that runs
// the test.
bool noBrowsingShown = false;

// Looks at one window of the enumeration: TRUE goes on to the next, FALSE stops once the message
// box is found.
BOOL CALLBACK CloseIfNoBrowsing(HWND window, LPARAM)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    // The browser is a #32770 dialog as well, so the message's exact text is what identifies the
    // box.
    HWND text = FindWindowExW(window, nullptr, L"Static", L"Object doesn't support browsing.");
    if (!text) return TRUE;
    noBrowsingShown = true;
    // Posted, not sent, so the box closes from its own loop after the enumeration has returned.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return FALSE;
}

void CALLBACK LookForNoBrowsing(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), CloseIfNoBrowsing, 0);
}

} // namespace

TEST_CASE("paused in a macro, an object that refuses every call is shown as one without type information")
{
    CoInitialize(nullptr);
    Editor editor;
    REQUIRE(editor.window);
    auto* unit = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
    REQUIRE(unit);
    auto refusing = kvb::MakeCom<RefusingObject>();
    // The name makes the object available to the macro, whose third line assigns it to box.
    REQUIRE(CU_AddExtensionW(unit, L"Stubborn.", refusing.Get()));
    REQUIRE(editor.PauseAt(
        L"Sub Main()\r\n    Dim box As Object\r\n    Set box = Stubborn\r\n    Debug.Print 1\r\nEnd Sub\r\n", 4));
    editor.SetCaret(3, 11); // after "box"

    noBrowsingShown = false;
    // Runs beside RunDialog's own timer. The message box has a loop of its own, which dispatches
    // this timer too; without it nothing would close the box and the step's Settle would not
    // return.
    const UINT_PTR closer = SetTimer(nullptr, 0, 50, LookForNoBrowsing);
    std::wstring type;
    CHECK(RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
        Settle(400);
        type = ComboShown(GetDlgItem(dialog, kTypes));
        CHECK(SendDlgItemMessageW(dialog, kMembers, LB_GETCOUNT, 0, 0) == 0);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    // A timer without a window is known only by the id SetTimer returned, and this one repeats
    // until it is killed.
    KillTimer(nullptr, closer);
    CHECK(Narrow(type) == "(No typeinfo) (box) ");
    CHECK(noBrowsingShown);
    editor.EndRun();
    unit->Release();
    CoUninitialize();
}
