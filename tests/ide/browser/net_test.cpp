// The object browser in a KVB.NET module, with a bridge that answers for a few names of the .NET library, and
// with none at all.
#include "tests/ide/browser/browser_support.h"
#include "tests/ide/fake_bridge.h"
#include "tests/support/processor_time.h"

#include <algorithm>

using namespace browser_test;

namespace {

constexpr int kBrowseCommand = 373;
constexpr wchar_t kTitle[] = L"ActiveX Automation Members";
// kLibraries and kTypes are combo boxes and kMembers is a list box; Choose relies on this to pick
// its messages.
constexpr int kLibraries = 109, kTypes = 110, kMembers = 111, kKind = 112, kFollow = 114, kExpression = 120;
constexpr long kNetUtility = 25; // the kind of CU_Special that answers the bridge's services
// The '#Language line makes the module a KVB.NET one. The body is a single line of blanks, so the
// browser can be opened with no word at the caret.
constexpr wchar_t kNetModule[] = L"'#Language \"KVB.NET\"\r\nSub Main()\r\n    \r\nEnd Sub\r\n";

// The bridge's questions, by the flags of the name lookups.
constexpr long kNamespaces = 1, kTypes_ = 2, kMembers_ = 3, kMember = 4, kTypeName = 5, kGlobals = 128, kStatic = 256,
               kPrototypes = 1024, kCompleteNames = 8192;

// Stands in for the bridge's name lookup: the flags say what is asked, the prefix about which
// name. Each answer is a list of lines ended by CR LF, and an empty answer means that nothing is
// known.
std::wstring Answer(long flags, const std::wstring& prefix)
{
    // The low eight bits hold the question and the higher bits refine it. For the static members
    // with prototypes the flags are 3 + 256 + 1024 = 1283, and 1283 & 255 gives 3, kMembers_.
    const long mode = flags & 255;
    // True for the short name and for the full one, as both end in the nine letters of ArrayList.
    // The size is tested first because size() - 9 would wrap round for a shorter prefix.
    const bool arrayList = prefix.size() >= 9 && prefix.compare(prefix.size() - 9, 9, L"ArrayList") == 0;
    // Here the whole flags value is compared, so a lookup without kCompleteNames gets no
    // namespaces.
    if (flags == (kNamespaces | kCompleteNames)) return L"System\r\nSystem.Collections\r\n";
    if (flags == (kTypes_ | kCompleteNames) && prefix == L"System.Collections") return L"ArrayList\r\nStack\r\n";
    if (mode == kGlobals && prefix.empty()) return L"Console B\r\n";
    if (mode == kTypeName && arrayList) return L"System.Collections.ArrayList H\r\n";
    if (mode == kTypeName && prefix == L"Console") return L"System.Console H\r\n";
    if (flags == (kMembers_ | kPrototypes) && prefix == L"System.Console") return L"WriteLine(value As String)\r\n";
    // One type has two member lists: with kStatic the answer is Synchronized, without it Count,
    // Clear and Add. The browser test below tells the two views of ArrayList apart by this.
    if (mode == kMembers_ && prefix == L"System.Collections.ArrayList" && (flags & kPrototypes))
        return flags & kStatic ? L"Synchronized(list As IList) As ArrayList\r\n"
                               : L"Count As Integer\r\nClear()\r\nAdd(value As Object) As Integer\r\n";
    // A single member is asked for as the type's full name, a bar and the member's name.
    if (mode == kMember && prefix == L"System.Collections.ArrayList|Add") return L"Add(value As Object) As Integer\r\n";
    return {};
}

// Chooses the entry whose text matches exactly and answers false, with the selection untouched,
// when there is none. The caller decides whether that ends the test.
bool Choose(HWND dialog, int id, const std::wstring& text)
{
    HWND control = GetDlgItem(dialog, id);
    const bool combo = id == kLibraries || id == kTypes;
    const auto entries = combo ? ComboEntries(control) : ListEntries(control);
    const auto found = std::find(entries.begin(), entries.end(), text);
    if (found == entries.end()) return false;
    // The position in the copied entries serves as the control's index. Setting the selection by
    // message does not notify the dialog, so the notification follows by hand.
    SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, found - entries.begin(), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELENDOK : LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
    return true;
}

std::wstring Item(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

// One entry to a line, for the captured values that a failing check prints.
std::string Joined(const std::vector<std::wstring>& lines)
{
    std::wstring all;
    for (const auto& line : lines) all += line + L"\n";
    return Narrow(all);
}

} // namespace

TEST_CASE("in a KVB.NET module the browser lists the bridge's namespaces, a type's static and instance members")
{
    CoInitialize(nullptr);
    // The bridge stands outside the inner block, so the editor is destroyed while the bridge and
    // COM are still there.
    test_bridge::FakeBridge bridge;
    bridge.knowledge.names = Answer;
    {
        Editor editor;
        REQUIRE(editor.window);
        editor.SetText(kNetModule);
        editor.SetCaret(2, 4);
        SetForegroundWindow(editor.window);
        SetFocus(editor.Child(kCodePane));
        Settle();

        const bool shown = RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
            HWND libraries = GetDlgItem(dialog, kLibraries);
            const auto entries = ComboEntries(libraries);
            CAPTURE(Joined(entries));
            const auto at = std::find(entries.begin(), entries.end(), L"System.Collections");
            // The next check turns this iterator into an index, so a missing entry has to end the
            // test here.
            REQUIRE(at != entries.end());
            CHECK(SendMessageW(libraries, CB_GETITEMDATA, at - entries.begin(), 0) == 0);
            // The imported namespaces' global objects belong to "(All Libraries)".
            CHECK(Choose(dialog, kLibraries, L"(All Libraries)"));
            const auto all = ComboEntries(GetDlgItem(dialog, kTypes));
            CAPTURE(Joined(all));
            // A global object lists the members of its type, and its name starts the call.
            REQUIRE(Choose(dialog, kTypes, L"Console."));
            // The bridge's answers chain here: Console is a global, its type is System.Console,
            // and that type's members give WriteLine.
            REQUIRE(Choose(dialog, kMembers, L"WriteLine\t(value As String)"));
            // A parameter is written into the expression as its name with an underscore after it:
            // value becomes value_.
            CHECK(Narrow(Item(dialog, kExpression)) == "Console.WriteLine(value_)");

            REQUIRE(Choose(dialog, kLibraries, L"System.Collections"));
            CHECK(bridge.WasAsked(kTypes_ | kCompleteNames, L"System.Collections"));
            CHECK(ComboEntries(GetDlgItem(dialog, kTypes)) == std::vector<std::wstring>{L"ArrayList", L"Stack"});

            // Chosen from the list, a type shows its static members, marked after the tab.
            REQUIRE(Choose(dialog, kTypes, L"ArrayList"));
            const auto statics = ListEntries(GetDlgItem(dialog, kMembers));
            CAPTURE(Joined(statics));
            // An entry is the member's name, a tab, then the rest of its prototype; the # after
            // the tab marks a static member.
            REQUIRE(statics == std::vector<std::wstring>{L"Synchronized\t#(list As IList) As ArrayList"});
            REQUIRE(Choose(dialog, kMembers, statics[0]));
            CHECK(Narrow(Item(dialog, kKind)) == "Function:");
            // Reached through its type and not through a global object, the member is written with
            // the type's full name.
            CHECK(Narrow(Item(dialog, kExpression)) == "System.Collections.ArrayList.Synchronized(list_)");

            // Followed to its result, the same type shows its instance members.
            REQUIRE(IsWindowEnabled(GetDlgItem(dialog, kFollow)));
            // A button's click arrives as its id with a notification code of 0, so the bare id is
            // enough.
            SendMessageW(dialog, WM_COMMAND, kFollow, 0);
            const auto instance = ListEntries(GetDlgItem(dialog, kMembers));
            CAPTURE(Joined(instance));
            // The bridge answered Count, Clear, Add; the list shows them by name, so Add comes
            // first.
            CHECK(instance ==
                  std::vector<std::wstring>{L"Add\t(value As Object) As Integer", L"Clear\t()", L"Count\tAs Integer"});
            REQUIRE(Choose(dialog, kMembers, L"Count\tAs Integer"));
            // Following a result extends the expression: the call of Synchronized stays and the
            // chosen member is added behind it.
            CHECK(Narrow(Item(dialog, kExpression)) == "System.Collections.ArrayList.Synchronized(list_).Count");
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        CHECK(shown);
    }
    CoUninitialize();
}

TEST_CASE("opened on a call of a .NET type's member, the browser selects the member and keeps the arguments")
{
    CoInitialize(nullptr);
    test_bridge::FakeBridge bridge;
    bridge.knowledge.names = Answer;
    {
        Editor editor;
        REQUIRE(editor.window);
        editor.SetText(L"'#Language \"KVB.NET\"\r\nSub Main()\r\n    ArrayList.Add item\r\nEnd Sub\r\n");
        HWND pane = editor.Child(kCodePane);
        // The place is searched for in the pane's own text, so the test does not depend on how the
        // pane holds the '#Language line.
        const size_t start = TextOf(pane).find(L"ArrayList.Add item");
        REQUIRE(start != std::wstring::npos);
        // 18 is the length of "ArrayList.Add item", so the selection covers the member and its
        // argument.
        SendMessageW(pane, EM_SETSEL, start, start + 18);
        Settle();
        const bool shown = RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
            std::string asked;
            for (const auto& question : bridge.knowledge.asked)
                asked += std::to_string(question.flags) + ":" + Narrow(question.prefix) + " ";
            CAPTURE(asked);
            HWND members = GetDlgItem(dialog, kMembers);
            const int selected = static_cast<int>(SendMessageW(members, LB_GETCURSEL, 0, 0));
            // LB_GETCURSEL answers -1 when nothing is selected, and the value is used as an index
            // below.
            REQUIRE(selected >= 0);
            // The bar stands for the entry's tab, which Narrow writes in this readable form.
            CHECK(Narrow(ListEntries(members)[selected]) == "Add|(value As Object) As Integer");
            // The short name has become the type's full name, while the argument is still item as
            // typed, not the placeholder value_.
            CHECK(Narrow(Item(dialog, kExpression)) == "_System.Collections.ArrayList.Add item");
            CHECK_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK))); // opened on a word, and it stays so
            REQUIRE(Choose(dialog, kMembers, L"Clear\t()"));
            CHECK_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        CHECK(shown);
    }
    CoUninitialize();
}

TEST_CASE("a long dotted word in a KVB.NET module opens the browser without delay")
{
    CoInitialize(nullptr);
    test_bridge::FakeBridge bridge;
    bridge.knowledge.names = Answer;
    {
        Editor editor;
        REQUIRE(editor.window);
        std::wstring dots;
        // A word of 1000 parts and 2000 characters, none of which the bridge knows. Work that grew
        // steeply with the number of parts would show in the time below.
        for (int i = 0; i < 1000; ++i) dots += L"a.";
        editor.SetText(std::wstring(L"'#Language \"KVB.NET\"\r\nSub Main()\r\n    ") + dots + L"\r\nEnd Sub\r\n");
        HWND pane = editor.Child(kCodePane);
        const size_t start = TextOf(pane).find(dots);
        REQUIRE(start != std::wstring::npos);
        SendMessageW(pane, EM_SETSEL, start, start + dots.size());
        // Processor time is measured, not time on the clock, so a busy machine does not fail the
        // test by itself.
        const uint64_t began = test::ProcessorMilliseconds();
        CHECK(RunDialog(editor, kBrowseCommand, kTitle,
                        [&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }));
        CAPTURE(bridge.knowledge.asked.size());
        CHECK(test::ProcessorMilliseconds() - began < 3000);
    }
    CoUninitialize();
}

TEST_CASE("the code unit's .NET utility object is the test's bridge, and answers by name as the editor asks it")
{
    CoInitialize(nullptr);
    test_bridge::FakeBridge bridge;
    bridge.knowledge.assemblies = L"mscorlib, Version=2.0.0.0\r\n";
    {
        Editor editor;
        REQUIRE(editor.window);
        auto* unit = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
        REQUIRE(unit);
        auto* services = reinterpret_cast<IDispatch*>(CU_Special(unit, kNetUtility, 0));
        REQUIRE(services);
        const DISPID gac = OA_GetDispatchIDW(services, L"GAC");
        REQUIRE(gac != DISPID_UNKNOWN);
        // The block is announced with its number of arguments, one, before that argument is added;
        // the call then takes the block as a whole.
        OA_ArgBlock block;
        OA_ArgStart(1, &block);
        OA_ArgAddStringW(&block, L"");
        BSTR answer = OA_InvokeBSTRW(services, gac, &block, nullptr);
        // The answer may be a null BSTR, which is read as an empty text; SysFreeString accepts
        // null as well. The line end that closes the bridge's answer is shown as <>.
        CHECK(Narrow(answer ? answer : L"") == "mscorlib, Version=2.0.0.0<>");
        SysFreeString(answer);
        unit->Release();
    }
    CoUninitialize();
}

TEST_CASE("without a bridge the browser of a KVB.NET module lists no namespaces and still browses the libraries")
{
    CoInitialize(nullptr);
    Editor editor;
    REQUIRE(editor.window);
    editor.SetText(kNetModule);
    editor.SetCaret(2, 4);
    Settle();
    const bool shown = RunDialog(editor, kBrowseCommand, kTitle, [&](HWND dialog) {
        const auto entries = ComboEntries(GetDlgItem(dialog, kLibraries));
        CAPTURE(Joined(entries));
        CHECK(std::find(entries.begin(), entries.end(), L"(All Libraries)") != entries.end());
        // An entry shorter than six characters is compared by what it has, so it simply does not
        // match.
        CHECK(std::none_of(entries.begin(), entries.end(),
                           [](const std::wstring& entry) { return entry.compare(0, 6, L"System") == 0; }));
        CHECK(SendMessageW(GetDlgItem(dialog, kTypes), CB_GETCOUNT, 0, 0) > 0);
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    CHECK(shown);
    CoUninitialize();
}
