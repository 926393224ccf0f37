// The references dialog and the module's reference lines in a real editor window, as a host drives them.
#include <windows.h>

#include "tests/ide/commands/scratch_folder.h"
#include "tests/ide/references/module_file.h"
#include "tests/ide/references/sample_library.h"
#include "tests/support/host.h"
#include "tests/support/screen_shot.h"

#include <doctest.h>
#include <korvane/automation.h>
#include <korvane/codeunit.h>
#include <korvane/editor.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using test_refs::kSampleGuid;
using test_refs::SampleLine;
using test_refs::SamplePath;
using test_refs::WriteModuleFile;

namespace {

constexpr int kReferencesCommand = 338;
// The list of type libraries. The other controls are addressed by number in the tests: 131 is Up,
// 132 is Dn, 133 is Browse, 137 and 138 are the two radio buttons, and 180 is the box for a
// library's name.
constexpr int kComList = 130;
constexpr wchar_t kHostLibraryLine[] = L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#";
// No library is registered under this GUID. The dialog shows such a line as a bad reference and
// has to keep it word for word.
constexpr wchar_t kUnknownLine[] = L"'#Reference {5E0B7A12-0000-0000-0000-00000000DEAD}#1.0#0#C:\\gone.tlb#Gone#";

// Makes texts printable in a failure message. Characters beyond ASCII become '?', so two texts
// that differ in those alone compare equal.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Keeps messages moving for about 200 ms, so that posted messages and timers get their turn before
// a test looks at the result. A plain Sleep would leave them waiting in the queue.
void Settle()
{
    const DWORD until = GetTickCount() + 200;
    test::PumpUntil([&] { return GetTickCount() > until; });
}

struct Editor {
    Editor() : window(JM_CreateOverlappedWindow(20, 20, 800, 600)) { Settle(); }
    ~Editor()
    {
        // The window may already have been closed by then, and its handle would no longer be
        // valid.
        if (IsWindow(window)) DestroyWindow(window);
    }
    LRESULT S(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessageW(window, message, wParam, lParam);
    }
    // Asks twice: a size of 0 returns the length, and the second call fills a buffer with room for
    // the final NUL. The string is cut to the count the second call reports.
    std::wstring Text(UINT message) const
    {
        const LRESULT length = S(message, 0, 0);
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT copied = S(message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        return std::wstring(buffer.data(), static_cast<size_t>(copied));
    }
    HWND window;
};

// Opens COM for the thread and closes it again. It has to outlive whatever uses COM in a test.
struct Apartment {
    Apartment() { CoInitialize(nullptr); }
    ~Apartment() { CoUninitialize(); }
};

/// An editor window and a folder for its module file, with the sample library registered meanwhile.
struct ModuleInEditor {
    // The path is built from the folder, so the folder must be declared first; members follow
    // their declaration order, not the order of this list.
    ModuleInEditor(const wchar_t* folderName, const wchar_t* fileName) : folder(folderName), path(folder / fileName)
    {
        REQUIRE(editor.window);
    }
    /// Writes the module file and opens it in the editor.
    void Open(const std::wstring& text) const
    {
        WriteModuleFile(path, text);
        REQUIRE(editor.S(JMM_MACROFILE, 1, reinterpret_cast<LPARAM>(path.c_str())) == 0);
    }

    // The order matters at the end too, when members are destroyed from the last to the first: the
    // editor window goes before the samples are unregistered, and COM is closed last.
    Apartment apartment;
    test_refs::RegisteredSamples samples;
    Editor editor;
    ScratchFolder folder;
    std::wstring path;
};

// ---- Driving the modal dialog from a timer of the test's thread ----

std::function<void(HWND)> dialogStep;
bool dialogSeen = false;

// Returning TRUE lets the enumeration go on and FALSE ends it. The title begins with 13 fixed
// characters and the rest varies, so the prefix alone is compared. A dialog not yet visible is
// left for the next tick.
BOOL CALLBACK MatchReferencesDialog(HWND window, LPARAM param)
{
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (wcsncmp(title, L"References - ", 13) != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
}

HWND FindReferencesDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchReferencesDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

void CALLBACK LookForDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindReferencesDialog();
    if (!dialog) return;
    // The timer goes before the step runs. A step that calls Settle handles messages, and a timer
    // still alive would start the same step a second time inside itself.
    KillTimer(nullptr, timer);
    dialogSeen = true;
    dialogStep(dialog);
}

/// Runs the References command; `step` acts on the open dialog and ends it.
void RunReferencesDialog(const Editor& editor, std::function<void(HWND)> step)
{
    dialogStep = std::move(step);
    dialogSeen = false;
    OA_IgnoreDialogsSet(FALSE); // the tests' host suppresses dialogs
    // The timer has to be set first, because sending the command does not return until the dialog
    // is closed. The dialog's own message loop then runs the callback, which gets the timer's id
    // as an argument. A step must end the dialog, or the call below never comes back.
    SetTimer(nullptr, 0, 50, LookForDialog);
    editor.S(WM_COMMAND, kReferencesCommand, 0);
    OA_IgnoreDialogsSet(TRUE);
    // Shows that the step really ran. Without a dialog the checks inside it would be skipped and
    // the test would pass on nothing.
    CHECK(dialogSeen);
}

// ---- The open-file dialog of "&Browse..." ----

std::wstring pickedFile;
HWND referencesDialog = nullptr;

BOOL CALLBACK MatchFileDialog(HWND window, LPARAM param)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // The references dialog has the same window class as the open-file dialog, so it is told apart
    // by its handle. The handle must be set before the timer starts.
    if (window == referencesDialog || !IsWindowVisible(window) || lstrcmpW(name, L"#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
}

void CALLBACK PickFile(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchFileDialog, reinterpret_cast<LPARAM>(&found));
    if (!found) return;
    KillTimer(nullptr, timer);
    SetDlgItemTextW(found, 0x47C, pickedFile.c_str()); // the file name box
    // Posted, so that this callback returns before the dialog begins to close.
    PostMessageW(found, WM_COMMAND, IDOK, 0);
}

/// Presses "&Browse..." and picks the file in the open-file dialog.
void BrowseFor(HWND dialog, const std::wstring& file)
{
    referencesDialog = dialog;
    pickedFile = file;
    // Set before the button is pressed, for the same reason as in RunReferencesDialog: the message
    // returns after the file dialog has closed.
    SetTimer(nullptr, 0, 50, PickFile);
    SendMessageW(dialog, WM_COMMAND, 133, 0);
}

void CALLBACK PressOkLater(HWND window, UINT, UINT_PTR timer, DWORD)
{
    // This timer belongs to the dialog window, so it is ended with that window's handle and not
    // with null as the thread timers are.
    KillTimer(window, timer);
    PostMessageW(window, WM_COMMAND, IDOK, 0);
}

void PressOk(HWND dialog)
{
    // KVB_SCREENSHOT_MS keeps the dialog open a while, for a picture of it.
    const char* wait = std::getenv("KVB_SCREENSHOT_MS");
    // Posting lets the running step finish before the dialog handles OK. With the variable set, a
    // timer does the posting after that many milliseconds.
    if (!wait) return (void)PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    SetTimer(dialog, 1, static_cast<UINT>(std::atoi(wait)), PressOkLater);
}

// The entries in the order of the list, top first. That order is the priority, so the tests
// compare positions as well as texts.
std::vector<std::wstring> ListTexts(HWND dialog)
{
    std::vector<std::wstring> texts;
    HWND list = GetDlgItem(dialog, kComList);
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[1024] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.emplace_back(text);
    }
    return texts;
}

// Compares beginnings only, since an entry may go on after the part a test knows. Gives -1 when
// nothing matches, which some tests expect.
int IndexOf(const std::vector<std::wstring>& texts, const std::wstring& prefix)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
}

// A final line break adds no empty line: "a\r\nb\r\n" gives "a" and "b". A last part without a
// break counts as a line, and the start then moves past the end and stops the loop.
std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace

TEST_CASE("The references dialog: OK untouched keeps the module, a third library checked and moved is written by "
          "priority, a line of no registered library stays, the host's library is fixed and never written")
{
    ModuleInEditor opened(L"kvb_references", L"Refs.kvb");
    const Editor& editor = opened.editor;
    const std::wstring sampleLine = SampleLine("1_0", L"#Sample");
    const std::wstring module =
        sampleLine + L"\r\n'#Reference Tools>\r\n" + kUnknownLine + L"\r\nSub Main\r\nEnd Sub\r\n";
    // The host's own library, added through the editor, which then looks its global names up afresh.
    REQUIRE(editor.S(JMM_EXTENSIONNAMEPUT, 0, reinterpret_cast<LPARAM>(kHostLibraryLine)) == 0);
    REQUIRE(editor.S(JMM_ADDEXTENSION) == 0);
    opened.Open(module);
    REQUIRE(editor.Text(JMM_FILETEXT) == module);

    RunReferencesDialog(editor, [&](HWND dialog) {
        const auto texts = ListTexts(dialog);
        const int unknown = IndexOf(texts, L"Bad reference: Gone");
        const int sample = IndexOf(texts, L"Korvane reference sample (1.0)");
        CHECK(unknown >= 0);
        CHECK(sample == unknown + 1); // the module's lines at the top, its last line first
        CHECK(IndexOf(texts, L"Korvane reference sample (2.0)") > sample);
        PressOk(dialog);
    });
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == Narrow(module));

    std::wstring third;
    RunReferencesDialog(editor, [&](HWND dialog) {
        const auto texts = ListTexts(dialog);
        const int sample = IndexOf(texts, L"Korvane reference sample (1.0)");
        REQUIRE(sample + 1 < static_cast<int>(texts.size()));
        // Which library comes next depends on what is registered on the machine, so its text is
        // kept and looked for after the move.
        third = texts[sample + 1];
        HWND list = GetDlgItem(dialog, kComList);
        SendMessageW(list, LB_SETCURSEL, sample + 1, 0);
        // LB_SETCURSEL does not notify the parent window. The dialog learns of the new selection
        // from this message, sent as the list box would after a click.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kComList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        SendMessageW(dialog, WM_COMMAND, 131, 0); // Up: above the module's library, below its first line
        SendMessageW(list, WM_CHAR, L' ', 1);     // checks it
        Settle();
        CHECK(ListTexts(dialog)[sample] == third);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    const auto lines = Lines(editor.Text(JMM_FILETEXT));
    REQUIRE(lines.size() >= 6);
    // From the top the list now reads the unknown library, the third one, the sample. The file
    // gets them from the bottom up, so the sample is first and the unknown line last. The "Tools>"
    // line is not in that order and keeps its place after the sample's line.
    CHECK(Narrow(lines[0]) == Narrow(sampleLine));
    CHECK(Narrow(lines[1]) == "'#Reference Tools>");
    CHECK(lines[2].compare(0, 13, L"'#Reference {") == 0);
    CHECK(lines[2] != sampleLine);
    CHECK(Narrow(lines[3]) == Narrow(kUnknownLine));
    CHECK(Narrow(lines[4]) == "Sub Main");

    // The host's library heads the list and cannot be moved, unchecked or written.
    RunReferencesDialog(editor, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kComList);
        // With the host's library at index 0 the module's own entries start below it.
        REQUIRE(Narrow(ListTexts(dialog)[0]) == "OLE Automation (2.0)");
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kComList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        CHECK_FALSE(IsWindowEnabled(GetDlgItem(dialog, 131)));
        CHECK_FALSE(IsWindowEnabled(GetDlgItem(dialog, 132)));
        CHECK_FALSE(IsWindowVisible(GetDlgItem(dialog, 180))); // no name to give
        // A space would uncheck an ordinary entry. For this fixed one it must do nothing, and the
        // texts read after OK show whether it did.
        SendMessageW(list, WM_CHAR, L' ', 1);
        Settle();
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    CHECK(Narrow(Lines(editor.Text(JMM_FILETEXT))[0]) == Narrow(sampleLine));
    CHECK(editor.Text(JMM_FILETEXT).find(L"00020430") == std::wstring::npos);
}

TEST_CASE("A line for a version between two registered ones is written back as the higher; an unknown one stays")
{
    ModuleInEditor opened(L"kvb_versions", L"Versions.kvb");
    const Editor& editor = opened.editor;
    // The samples are registered as 1.0 and 2.0, so 1.5 lies between them and is resolved upwards.
    opened.Open(std::wstring(L"'#Reference ") + kSampleGuid + L"#1.5#0#C:\\old.tlb#Old sample#Sample\r\n" +
                kUnknownLine + L"\r\nSub Main\r\nEnd Sub\r\n");
    RunReferencesDialog(editor, [&](HWND dialog) {
        const auto texts = ListTexts(dialog);
        const int unknown = IndexOf(texts, L"Bad reference: Gone (1.0)");
        CHECK(unknown >= 0);
        CHECK(IndexOf(texts, L"Korvane reference sample (2.0)") == unknown + 1);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    const auto lines = Lines(editor.Text(JMM_FILETEXT));
    REQUIRE(lines.size() >= 3);
    // The path and the description are replaced along with the version, while the name "Sample" at
    // the end is kept.
    CHECK(Narrow(lines[0]) == Narrow(SampleLine("2_0", L"#Sample")));
    CHECK(Narrow(lines[1]) == Narrow(kUnknownLine));
}

TEST_CASE("In the dialog a click in an entry's box checks it, a click on its text only selects it, and a name given "
          "to a library becomes its alias")
{
    ModuleInEditor opened(L"kvb_named_refs", L"Named.kvb");
    const Editor& editor = opened.editor;
    opened.Open(L"Sub Main\r\nEnd Sub\r\n");
    RunReferencesDialog(editor, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kComList);
        const int sample = IndexOf(ListTexts(dialog), L"Korvane reference sample (2.0)");
        REQUIRE(sample >= 0);
        RECT item{};
        SendMessageW(list, LB_GETITEMRECT, sample, reinterpret_cast<LPARAM>(&item));
        const int middle = (item.top + item.bottom) / 2;
        // The box is at the left edge of an entry. 60 pixels in is on the text and selects, 4
        // pixels in is in the box and checks. Down and up are both sent, as a real click would do.
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 60, middle)); // on the text
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(item.left + 60, middle));
        Settle();
        CHECK(SendMessageW(list, LB_GETCURSEL, 0, 0) == sample);
        CHECK_FALSE(IsWindowVisible(GetDlgItem(dialog, 180))); // not checked: no name to give
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 4, middle)); // in the box
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(item.left + 4, middle));
        Settle();
        // The name box appears once the entry is checked. A library that is not referenced has no
        // name to give.
        REQUIRE(IsWindowVisible(GetDlgItem(dialog, 180)));
        SetDlgItemTextW(dialog, 180, L"Smp");
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == Narrow(SampleLine("2_0", L"#Smp") + L"\r\nSub Main\r\nEnd Sub\r\n"));
}

TEST_CASE("A module of the .NET dialect without .NET at hand: its assembly lines and, until the type libraries are "
          "listed, its library lines come back; a library unchecked in the COM list goes")
{
    ModuleInEditor opened(L"kvb_net_refs", L"Net.kvb");
    const Editor& editor = opened.editor;
    const std::wstring sampleLine = SampleLine("2_0", L"#Sample");
    const std::wstring assemblyLine = L"'#Reference #System, Version=4.0.0.0, Culture=neutral";
    // This attribute in the first line puts the module in the .NET dialect, and the reference
    // lines follow below it.
    const std::wstring header = L"Attribute Language = \"KVB.NET\"\r\n";
    const std::wstring code = L"Sub Main\r\nEnd Sub\r\n";
    const std::wstring module = header + sampleLine + L"\r\n" + assemblyLine + L"\r\n" + code;
    opened.Open(module);

    RunReferencesDialog(editor, [&](HWND dialog) {
        CHECK(IsWindowVisible(GetDlgItem(dialog, 137)));
        CHECK(IsDlgButtonChecked(dialog, 137) == BST_CHECKED);
        CHECK(IsWindowVisible(GetDlgItem(dialog, 139)));
        // The dialog starts on the .NET side with the COM list hidden. OK at this point must write
        // the library line back although that list was never shown.
        CHECK_FALSE(IsWindowVisible(GetDlgItem(dialog, kComList)));
        PressOk(dialog);
    });
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == Narrow(module));

    RunReferencesDialog(editor, [&](HWND dialog) {
        CheckRadioButton(dialog, 137, 138, 138);
        // CheckRadioButton changes the look of the buttons but sends nothing. The click message is
        // what makes the dialog show the COM list.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(138, BN_CLICKED), 0);
        HWND list = GetDlgItem(dialog, kComList);
        REQUIRE(IsWindowVisible(list));
        const int sample = IndexOf(ListTexts(dialog), L"Korvane reference sample (2.0)");
        REQUIRE(sample >= 0);
        SendMessageW(list, LB_SETCURSEL, sample, 0);
        SendMessageW(list, WM_CHAR, L' ', 1); // unchecked
        Settle();
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // Visiting the COM list makes its check marks count, so the unchecked sample goes. The
    // assembly line has no entry there and stays.
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == Narrow(header + assemblyLine + L"\r\n" + code));
}

namespace {

/// Whether the code unit knows the sample library's coclass for a module.
bool EngineKnowsSample(const Editor& editor, const std::wstring& module)
{
    _CodeUnit* unit = reinterpret_cast<_CodeUnit*>(editor.S(JMM_CODEUNIT));
    if (!unit) return false;
    VARIANT types;
    VariantInit(&types);
    BSTR names = CU_ExtensionTypesW(unit, module.c_str(), &types);
    bool found = false;
    // The names come as one block: each ends with a NUL, and an empty name ends the block. A null
    // result, with no names at all, skips the loop, and SysFreeString accepts null.
    for (const wchar_t* p = names; p && *p; p += lstrlenW(p) + 1)
        found |= lstrcmpW(p, L"ReferenceSample.SampleItem") == 0;
    SysFreeString(names);
    VariantClear(&types);
    // The message hands out a reference of its own, so it is given back once the unit has been
    // asked.
    unit->Release();
    return found;
}

} // namespace

TEST_CASE("A library picked with Browse is registered, listed checked and selected, and written by OK; the module "
          "keeps it when the code unit holds it")
{
    ModuleInEditor opened(L"kvb_browse_refs", L"Browse.kvb");
    const Editor& editor = opened.editor;
    GUID guid{};
    IIDFromString(kSampleGuid, &guid);
    // The fixture registered version 2.0. It is taken out again so that Browse has something to
    // register, and the check in the dialog confirms that it is no longer listed.
    UnRegisterTypeLib(guid, 2, 0, 0, SYS_WIN32);
    opened.Open(L"Sub Main\r\nEnd Sub\r\n");
    RunReferencesDialog(editor, [&](HWND dialog) {
        REQUIRE(IndexOf(ListTexts(dialog), L"Korvane reference sample (2.0)") < 0);
        BrowseFor(dialog, SamplePath("2_0"));
        Settle();
        const int picked = IndexOf(ListTexts(dialog), L"Korvane reference sample (2.0)");
        CHECK(picked >= 0);
        // The picked library is selected as well as added, so a name could be typed for it
        // straight away.
        CHECK(SendDlgItemMessageW(dialog, kComList, LB_GETCURSEL, 0, 0) == picked);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // No name was given, so the library's own name is written as the alias.
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) ==
          Narrow(SampleLine("2_0", L"#ReferenceSample") + L"\r\nSub Main\r\nEnd Sub\r\n"));
    ITypeLib* registered = nullptr;
    // Found through the registry, which shows that Browse registered the file and did not merely
    // list it. The loaded library is released at once.
    REQUIRE(SUCCEEDED(LoadRegTypeLib(guid, 2, 0, 0, &registered)));
    registered->Release();

    // Now the code unit holds the library for the module, as it holds the host's own: it is still the module's.
    REQUIRE(EngineKnowsSample(editor, opened.path));
    const std::wstring written = editor.Text(JMM_FILETEXT);
    RunReferencesDialog(editor, [&](HWND dialog) {
        const int entry = IndexOf(ListTexts(dialog), L"Korvane reference sample (2.0)");
        CHECK(SendDlgItemMessageW(dialog, kComList, LB_GETCURSEL, 0, 0) == entry); // the first that is not fixed
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    CHECK(editor.Text(JMM_FILETEXT) == written);
}

namespace {

// A global, because the callback is a plain function and has no place for a pointer to the test's
// data. Tests clear it before the part they look at.
std::vector<std::wstring> statusTexts;
BOOL __stdcall KeepStatus(HWND, LPCWSTR text, BOOL important)
{
    // Ordinary status texts are ignored, so the number kept is the number of complaints.
    if (important) statusTexts.emplace_back(text);
    return TRUE;
}

} // namespace

TEST_CASE("A module whose second reference the engine refuses says so, naming that line, and keeps none of them")
{
    ModuleInEditor opened(L"kvb_bad_refs", L"Bad.kvb");
    const Editor& editor = opened.editor;
    // The callback is in place before the module opens, since the complaint comes during the
    // opening.
    editor.S(JMM_STATUSCALLBACK, 0, reinterpret_cast<LPARAM>(KeepStatus));
    statusTexts.clear();
    opened.Open(
        std::wstring(L"'#Reference {00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE Automation#\r\n") +
        kUnknownLine + L"\r\n" + SampleLine("2_0", L"#") + L"\r\nSub Main\r\nEnd Sub\r\n");
    REQUIRE(statusTexts.size() == 1);
    // The message names the line without its first 12 characters, which are "'#Reference ".
    CHECK(Narrow(statusTexts[0]) == "Bad reference: " + Narrow(kUnknownLine + 12));
    CHECK_FALSE(EngineKnowsSample(editor, opened.path)); // the line after the bad one was withdrawn too
}

TEST_CASE("Damaged reference lines are reported when the module opens, and the dialog writes them back unchanged")
{
    // The path alone is 1048576 characters long, far beyond what a buffer of fixed size would
    // hold.
    const std::wstring huge =
        L"'#Reference {5E0B7A12-0000-0000-0000-00000000BEEF}#1.0#0#" + std::wstring(1 << 20, L'x') + L"#Huge#";
    struct Case {
        std::wstring line;
        bool refused; // by the engine, when the module opens
    };
    // The line with the oversized version is the one that opens without a complaint. The dialog
    // must leave it alone like the others.
    const Case cases[] = {
        {L"'#Reference {5E0B7A12-3C44-XXXX}#1.0#0#C:\\x.tlb#Damaged#", true},
        {std::wstring(L"'#Reference ") + kSampleGuid + L"#ffffffff.ffffffff#0#C:\\x.tlb#Huge version#", false},
        {L"'#Reference {}C:\\nowhere\\lib.tlb", true},
        {L"'#Reference {}C:\\windows\\win.ini", true},
        {huge, true},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters, or the huge line would fill the report.
        CAPTURE(Narrow(c.line.substr(0, 80)));
        // A new editor and folder for each line, so nothing the previous line left in the code
        // unit can affect the next.
        ModuleInEditor opened(L"kvb_damaged_refs", L"Damaged.kvb");
        const Editor& editor = opened.editor;
        editor.S(JMM_STATUSCALLBACK, 0, reinterpret_cast<LPARAM>(KeepStatus));
        const std::wstring module = c.line + L"\r\nSub Main\r\nEnd Sub\r\n";
        statusTexts.clear();
        opened.Open(module);
        CHECK(statusTexts.size() == (c.refused ? 1u : 0u));
        if (!statusTexts.empty()) CHECK(statusTexts[0].compare(0, 15, L"Bad reference: ") == 0);
        RunReferencesDialog(editor, [&](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); });
        CHECK(editor.Text(JMM_FILETEXT) == module);
    }
}

TEST_CASE("A module's references are in the code unit while its sheet is open, and leave with the sheet")
{
    ModuleInEditor opened(L"kvb_closed_refs", L"Closed.kvb");
    const Editor& editor = opened.editor;
    const std::wstring& path = opened.path;
    editor.S(JMM_STYLEBITSPUT, JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS, JM_STYLE_SHEETTABS | JM_STYLE_FILECOMMANDS);
    REQUIRE(editor.S(JMM_RUNCOMMAND, 0, LPARAM{300}) == 1); // a second sheet, so that closing removes the first
    opened.Open(SampleLine("2_0", L"#") + L"\r\nSub Main\r\nEnd Sub\r\n");
    REQUIRE(editor.S(JMM_SHEETCOUNT) == 2);
    CHECK(EngineKnowsSample(editor, path));
    // The sheet of the module has index 0, and its references have to leave the code unit with it.
    // The second sheet keeps the window and its code unit alive to be asked afterwards.
    CHECK(editor.S(JMM_CLOSESHEET, 0, LPARAM{0}) == 0);
    REQUIRE(editor.S(JMM_SHEETCOUNT) == 1);
    CHECK_FALSE(EngineKnowsSample(editor, path));

    // Opened again, its references are applied again without complaint.
    statusTexts.clear();
    editor.S(JMM_STATUSCALLBACK, 0, reinterpret_cast<LPARAM>(KeepStatus));
    REQUIRE(editor.S(JMM_MACROFILE, 1, reinterpret_cast<LPARAM>(path.c_str())) == 0);
    CHECK(EngineKnowsSample(editor, path));
    CHECK(statusTexts.empty());
}

TEST_CASE("A '#Reference line put into the code moves into the module's reference block")
{
    ModuleInEditor opened(L"kvb_moved_refs", L"Moved.kvb");
    const Editor& editor = opened.editor;
    opened.Open(L"'#Reference Tools>\r\nSub Main\r\nEnd Sub\r\n");
    // Offset 0 is the start of the code. The reference block is kept apart from it, so the line
    // goes in before "Sub Main" and not before the existing reference.
    editor.S(JMM_SELSTARTPUT, 0, 0);
    editor.S(JMM_SELTEXTPUT, 0, reinterpret_cast<LPARAM>(L"'#Reference Other>\r\n"));
    // The line is moved a little later and not while it is inserted, so the messages must run
    // first.
    Settle();
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == "'#Reference Tools>\r\n'#Reference Other>\r\nSub Main\r\nEnd Sub\r\n");
    CHECK(editor.S(EM_GETMODIFY) != 0);
}

TEST_CASE("While the editor is read only the dialog toggles nothing and OK writes nothing")
{
    ModuleInEditor opened(L"kvb_readonly_refs", L"ReadOnly.kvb");
    const Editor& editor = opened.editor;
    const std::wstring module = SampleLine("1_0", L"") + L"\r\nSub Main\r\nEnd Sub\r\n";
    opened.Open(module);
    // Set after opening, so the module is loaded in the normal way and the dialog alone meets the
    // read-only state.
    editor.S(JMM_READONLYPUT, 0, 1);
    RunReferencesDialog(editor, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kComList);
        const int sample = IndexOf(ListTexts(dialog), L"Korvane reference sample (1.0)");
        SendMessageW(list, LB_SETCURSEL, sample, 0);
        // This space would uncheck the sample and OK would then remove its line. The unchanged
        // text at the end shows that neither happened.
        SendMessageW(list, WM_CHAR, L' ', 1);
        Settle();
        CHECK_FALSE(IsWindowEnabled(GetDlgItem(dialog, 133))); // Browse
        CHECK_FALSE(IsWindowEnabled(GetDlgItem(dialog, 132))); // Dn
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == Narrow(module));
}

namespace {

// Stands in for the host's storage, from a module's name to its text. A name that ends in ">" is
// the project itself.
std::map<std::wstring, std::wstring> hostModules;

// Called with a null buffer it gives the length, and with a buffer it also copies the text and its
// final NUL, so the buffer needs one character more than the number returned. An unknown name
// gives -1, which differs from an empty module's 0.
int __stdcall ReadHostModule(HWND, LPCWSTR name, LPWSTR buffer)
{
    const auto found = hostModules.find(name);
    if (found == hostModules.end()) return -1;
    if (buffer) lstrcpyW(buffer, found->second.c_str());
    return static_cast<int>(found->second.size());
}

BOOL __stdcall WriteHostModule(HWND, LPCWSTR name, LPCWSTR text)
{
    hostModules[name] = text;
    return TRUE;
}

} // namespace

TEST_CASE("A project module's references are its project's leading comments, written back through the host")
{
    ModuleInEditor opened(L"kvb_project_refs", L"unused.kvb"); // the host holds the modules
    const Editor& editor = opened.editor;
    // Both callbacks must be known before the module is opened, because from then on the editor
    // reads and writes through them instead of the disk.
    editor.S(JMM_READMACROCALLBACK, 0, reinterpret_cast<LPARAM>(ReadHostModule));
    editor.S(JMM_WRITEMACROCALLBACK, 0, reinterpret_cast<LPARAM>(WriteHostModule));
    const std::wstring sampleLine = SampleLine("1_0", L"#");
    // The references lie between the project's notes and its list of modules. Writing them back
    // must leave both neighbours as they are.
    const std::wstring project = L"' the project's notes\r\n" + sampleLine + L"\r\nModule1\r\n";
    hostModules = {{L"Proj>", project}, {L"Proj>Module1", L"Sub Main\r\nEnd Sub\r\n"}};
    REQUIRE(editor.S(JMM_MACROFILE, 1, reinterpret_cast<LPARAM>(L"Proj>Module1")) == 0);

    RunReferencesDialog(editor, [&](HWND dialog) {
        const auto texts = ListTexts(dialog);
        const int sample = IndexOf(texts, L"Korvane reference sample (1.0)");
        REQUIRE(sample >= 0);
        HWND list = GetDlgItem(dialog, kComList);
        SendMessageW(list, LB_SETCURSEL, sample, 0);
        SendMessageW(list, WM_CHAR, L' ', 1); // unchecked
        Settle();
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    // The notes stay, the unchecked library goes, the module list is the project's own.
    CHECK(Narrow(hostModules[L"Proj>"]) == "' the project's notes\r\nModule1\r\n");
}

// ---- Typed and clicked as the user does ----

namespace {

void SendKeys(std::initializer_list<INPUT> inputs)
{
    std::vector<INPUT> all(inputs);
    // The inputs go out in one call, so no other key or mouse event can come between them. The
    // copy is needed because SendInput takes a pointer to data it may change.
    SendInput(static_cast<UINT>(all.size()), all.data(), sizeof(INPUT));
}

// With a unit given, the character itself is sent and the key code must be 0; without one, the key
// code is used. This way text does not depend on the keyboard layout.
INPUT KeyInput(WORD key, bool up, wchar_t unit = 0)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = unit ? 0 : key;
    input.ki.wScan = unit;
    input.ki.dwFlags = (unit ? KEYEVENTF_UNICODE : 0) | (up ? KEYEVENTF_KEYUP : 0);
    return input;
}

void PressKey(WORD key) { SendKeys({KeyInput(key, false), KeyInput(key, true)}); }

void TypeText(const wchar_t* text)
{
    for (; *text; ++text) SendKeys({KeyInput(0, false, *text), KeyInput(0, true, *text)});
    Settle();
}

void ClickAt(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    // Absolute positions run from 0 to 65535 over the screen. The 1 added makes up for rounding:
    // on a width of 1920, pixel 1 becomes 34, which would map back to 0.996 and so to pixel 0,
    // while 35 gives 1.03.
    const LONG x = MulDiv((rect.left + rect.right) / 2, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    const LONG y = MulDiv((rect.top + rect.bottom) / 2, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    INPUT mouse[3] = {};
    const DWORD flags[3] = {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 3; ++i) {
        mouse[i].type = INPUT_MOUSE;
        mouse[i].mi.dx = x;
        mouse[i].mi.dy = y;
        // Each of the three events carries the position, so the button goes down and up at the
        // same point even if the mouse is moved meanwhile.
        mouse[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    SendInput(3, mouse, sizeof(INPUT));
}

/// The code pane of a shown editor window, with the keyboard's focus.
HWND FocusCodePane(const Editor& editor)
{
    ShowWindow(editor.window, SW_SHOW);
    // Input from SendInput goes to the foreground window, so the editor must be in front before
    // keys are sent.
    SetForegroundWindow(editor.window);
    HWND code = GetDlgItem(editor.window, 106);
    SetFocus(code);
    Settle();
    return code;
}

std::vector<std::wstring> filterTexts;

BOOL CALLBACK ReadFilterCombo(HWND child, LPARAM)
{
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (lstrcmpiW(name, L"ComboBox") != 0) return TRUE;
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendMessageW(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        texts.emplace_back(text);
    }
    // The file dialog has more than one combo box. The one whose last entry names "*.*" is the
    // filter list, and the texts of the others are dropped.
    if (!texts.empty() && texts.back().find(L"(*.*)") != std::wstring::npos) filterTexts = texts;
    return TRUE;
}

void CALLBACK ReadFiltersAndCancel(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchFileDialog, reinterpret_cast<LPARAM>(&found));
    if (!found) return;
    KillTimer(nullptr, timer);
    // The combo boxes may lie inside other child windows, which this enumeration visits as well.
    // The texts must be read before the dialog is cancelled.
    EnumChildWindows(found, ReadFilterCombo, 0);
    test::SaveScreenShot(found, "references_browse");
    PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
}

} // namespace

TEST_CASE("A '#Reference line typed inside a procedure stays where it was typed, and its undo with it")
{
    const struct {
        const char* name;
        bool outdented; // Backspace takes the indentation that Enter gave
        const wchar_t* typed;
        const char* expected;
    } cases[] = {
        {"indented by Enter", false, L"'#Reference Tools>", "Sub Main\r\n\t'#Reference Tools>\r\nEnd Sub\r\n"},
        {"a blank after the '#", true, L"'# Reference Tools>", "Sub Main\r\n'# Reference Tools>\r\nEnd Sub\r\n"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.name);
        ModuleInEditor opened(L"kvb_typed_refs", L"Typed.kvb");
        const Editor& editor = opened.editor;
        opened.Open(L"Sub Main\r\nEnd Sub\r\n");
        HWND code = FocusCodePane(editor);
        // Without the focus the keys would go elsewhere, so the test stops here instead of failing
        // later on a text that was never typed.
        REQUIRE(GetFocus() == code);
        editor.S(JMM_SELSTARTPUT, 0, 8); // the end of "Sub Main"
        PressKey(VK_RETURN);
        // Enter on the "Sub" line indents the new line by a tab. Taking it away puts the comment
        // in column 0, where a line of the reference block would stand.
        if (c.outdented) PressKey(VK_BACK);
        TypeText(c.typed);
        PressKey(VK_DOWN); // leaves the line, which is then read for what it is
        Settle();
        test::SaveScreenShot(editor.window, c.outdented ? "typed_reference_outdented" : "typed_reference");
        CHECK(Narrow(editor.Text(JMM_FILETEXT)) == c.expected);
        CHECK(SendMessageW(code, EM_CANUNDO, 0, 0) != 0);
        // Control goes down first and comes up last, so that Z is seen as Ctrl+Z.
        SendKeys({KeyInput(VK_CONTROL, false), KeyInput('Z', false), KeyInput('Z', true), KeyInput(VK_CONTROL, true)});
        Settle();
        const std::string undone = Narrow(editor.Text(JMM_FILETEXT));
        // The undo must find the typed line where it was put. Had the line been moved away, the
        // undo could leave it in place or damage the "Sub Main" line above.
        CHECK(undone.find("Reference") == std::string::npos);
        CHECK(undone.rfind("Sub Main\r\n", 0) == 0);
    }
}

TEST_CASE("Browse offers its four kinds of file, and OK untouched writes an unnamed line back as it was")
{
    ModuleInEditor opened(L"kvb_untouched_refs", L"Untouched.kvb");
    const Editor& editor = opened.editor;
    const std::wstring module = SampleLine("1_0", L"") + L"\r\nSub Main\r\nEnd Sub\r\n";
    opened.Open(module);
    FocusCodePane(editor);
    REQUIRE(editor.S(EM_GETMODIFY) == 0);

    filterTexts.clear();
    RunReferencesDialog(editor, [&](HWND dialog) {
        // Set by hand because this test clicks the button itself and does not go through
        // BrowseFor.
        referencesDialog = dialog;
        SetTimer(nullptr, 0, 50, ReadFiltersAndCancel);
        // A real click returns at once, before the file dialog is open. The wait below lasts until
        // its filters have been read, and the Settle after it lets the file dialog close, so that
        // the click on OK reaches the references dialog.
        ClickAt(GetDlgItem(dialog, 133)); // "&Browse..."
        Settle();
        test::PumpUntil([&] { return !filterTexts.empty(); });
        Settle();
        ClickAt(GetDlgItem(dialog, IDOK));
    });
    REQUIRE(filterTexts.size() == 4);
    CHECK(Narrow(filterTexts[0]) == "Libraries (*.olb;*.tlb;*.dll)");
    CHECK(Narrow(filterTexts[1]) == "Executable Files (*.exe;*.dll)");
    CHECK(Narrow(filterTexts[2]) == "ActiveX Controls (*.ocx)");
    CHECK(Narrow(filterTexts[3]) == "All Files (*.*)");
    CHECK(Narrow(editor.Text(JMM_FILETEXT)) == Narrow(module));
    // OK with nothing changed must not even mark the sheet as modified, although it goes through
    // the same path as a real change.
    CHECK(editor.S(EM_GETMODIFY) == 0);
}
