// The window layer: texts into callers' buffers, tooltip answers, fonts, colours, help, message boxes, owners and
// the offering of a child's input to its parent.
#include "tests/ide/controls/test_parent.h"

#include "ide/editor/text/wstring.h"
#include "ide/editor/winutil/help.h"
#include "ide/editor/winutil/window_ref.h"

#include <korvane/automation.h>

#include <doctest.h>

#include <commctrl.h>

#include <string>
#include <vector>

using namespace kvb;
using namespace kvb::ide;

namespace {

/// Sets the thread's ignore-dialogs flag for a scope.
struct IgnoringDialogs {
    explicit IgnoringDialogs(bool ignore) : saved(OA_IgnoreDialogsGet()) { OA_IgnoreDialogsSet(ignore); }
    ~IgnoringDialogs() { OA_IgnoreDialogsSet(saved); }
    BOOL saved;
};

/// What a stand-in for the HTML Help entry was asked.
struct HelpCall {
    std::string file;
    UINT command = 0;
    DWORD_PTR data = 0;
    HtmlHelpKeywordLink link;
    std::string keyword;
};
HelpCall lastHelp;

HWND WINAPI RecordHelp(HWND, const char* file, UINT command, DWORD_PTR data)
{
    lastHelp = {file, command, data, {}, {}};
    if (command == 13) {
        lastHelp.link = *reinterpret_cast<const HtmlHelpKeywordLink*>(data);
        lastHelp.keyword = lastHelp.link.pszKeywords;
    }
    return nullptr;
}

} // namespace

TEST_CASE("texts go into a caller's buffer cut to its size, with their length answered when there is no room")
{
    struct Case {
        const wchar_t* text;
        int size;
        bool buffer;
        int result;
        const wchar_t* copied;
    };
    const Case cases[] = {
        {L"Immediate", 5, true, 4, L"Imme"},
        {L"Immediate", 0, true, 9, L"untouched"},
        {L"Immediate", 10, false, 9, L"untouched"},
        {L"Immediate", 1, true, 0, L""},
        {nullptr, 8, true, 0, L""},
        {L"Watch", 80, true, 5, L"Watch"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.size);
        wchar_t buffer[16] = L"untouched";
        CHECK(CopyTextToCallerBuffer(true, c.text, c.size, c.buffer ? buffer : nullptr) == c.result);
        CHECK(std::wstring(buffer) == c.copied);
    }
    // An ANSI caller counts bytes.
    char bytes[8] = "xxxxxxx";
    CHECK(CopyTextToCallerBuffer(false, L"Stra\u00dfe 12", 5, bytes) == 4);
    CHECK(std::string(bytes) == "Stra");
    CHECK(CopyTextToCallerBuffer(false, L"Stra\u00dfe 12", 0, bytes) == 9);
}

TEST_CASE("a tooltip answer holds at most 79 characters, in the form the request asks for")
{
    const std::wstring longText(100, L'w');
    NMTTDISPINFOW wide{};
    wide.hdr.code = TTN_NEEDTEXTW;
    CHECK(IsToolTipTextRequest(&wide.hdr));
    AnswerToolTipText(&wide.hdr, longText.c_str());
    CHECK(std::wstring(wide.szText) == std::wstring(79, L'w'));
    NMTTDISPINFOA narrow{};
    narrow.hdr.code = TTN_NEEDTEXTA;
    AnswerToolTipText(&narrow.hdr, L"Stack");
    CHECK(std::string(narrow.szText) == "Stack");
    NMHDR other{nullptr, 0, NM_CLICK};
    CHECK(!IsToolTipTextRequest(&other));
    CHECK(!IsToolTipTextRequest(nullptr));
}

TEST_CASE("a font text gives the point size, the face and the weight")
{
    struct Case {
        const wchar_t* text;
        bool bold;
        int points;
        const wchar_t* face;
        LONG weight;
    };
    const Case cases[] = {{L"10", false, 10, L"Helv", FW_DONTCARE},
                          {L"8:MS Sans Serif", true, 8, L"MS Sans Serif", FW_BOLD},
                          {L"9:Courier New", false, 9, L"Courier New", FW_DONTCARE}};
    HDC screen = CreateCompatibleDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    DeleteDC(screen);
    for (const Case& c : cases) {
        HFONT font = CreateFontFromText(c.text, c.bold, false, 0);
        LOGFONTW info{};
        REQUIRE(GetObjectW(font, sizeof info, &info) == sizeof info);
        CHECK(info.lfHeight == -(c.points * dpi / 72));
        CHECK(std::wstring(info.lfFaceName) == c.face);
        CHECK(info.lfWeight == c.weight);
        DeleteObject(font);
    }
}

TEST_CASE("UI colour numbers follow the system's 3-D colours, and colour values may name a system colour")
{
    const int system[] = {COLOR_WINDOW,       COLOR_BTNTEXT, COLOR_3DDKSHADOW, COLOR_BTNFACE,
                          COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_BTNSHADOW};
    REQUIRE(IsNewLook());
    for (int number = 0; number < 7; ++number) {
        CAPTURE(number);
        CHECK(GetUiColor(static_cast<UiColor>(number)) == GetSysColor(system[number]));
        CHECK(GetUiBrush(static_cast<UiColor>(number)) == GetSysColorBrush(system[number]));
    }
    CHECK(ResolveColor(0x80000005) == GetSysColor(COLOR_WINDOW));
    CHECK(ResolveColor(RGB(1, 2, 3)) == RGB(1, 2, 3));
}

TEST_CASE("help opens WinHelp for .hlp files and HTML Help for the others, with the commands translated")
{
    CHECK(ChooseHelpViewer(L"C:\\Help\\KVB.HLP") == HelpViewer::kWinHelp);
    CHECK(ChooseHelpViewer(L"kvb.Hlp") == HelpViewer::kWinHelp);
    CHECK(ChooseHelpViewer(L"kvb.chm") == HelpViewer::kHtmlHelp);
    CHECK(ChooseHelpViewer(L"kvb") == HelpViewer::kHtmlHelp);
    CHECK(ChooseHelpViewer(L"") == HelpViewer::kNone);
    CHECK(ChooseHelpViewer(nullptr) == HelpViewer::kNone);

    struct Case {
        UINT command;
        ULONG_PTR data;
        UINT htmlCommand;
        DWORD_PTR htmlData;
    };
    const Case cases[] = {{HELP_CONTEXT, 6, 15, 6},
                          {HELP_INDEX, 9, 15, 0},
                          {HELP_QUIT, 0, 18, 0},
                          {HELP_HELPONHELP, 3, HELP_HELPONHELP, 3}};
    for (const Case& c : cases) {
        CAPTURE(c.command);
        CHECK(CallHtmlHelp(RecordHelp, L"kvb.chm", c.command, c.data) == 1);
        CHECK(lastHelp.file == "kvb.chm");
        CHECK(lastHelp.command == c.htmlCommand);
        CHECK(lastHelp.data == c.htmlData);
    }
    CallHtmlHelp(RecordHelp, L"kvb.chm", HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(L"Print"));
    CHECK(lastHelp.command == 13);
    CHECK(lastHelp.link.cbStruct == 32);
    CHECK(lastHelp.keyword == "Print");
    CHECK(lastHelp.link.fIndexOnFail);
    CHECK(!lastHelp.link.pszUrl);

    IgnoringDialogs quiet(true);
    CHECK(WindowRef().ShowHelp(L"kvb.chm", HELP_CONTEXT, 1) == 0);
    CHECK(WindowRef().MessageBox(L"Would you like to end execution so you can edit?", nullptr, MB_YESNO) == IDOK);
    CHECK(WindowRef().MessageBoxResource(582, nullptr, MB_OK) == IDOK);
}

TEST_CASE("the HTML Help library comes from the system folder and offers its entry by ordinal")
{
    const HtmlHelpEntry entry = LoadHtmlHelpEntry();
    const bool loaded = entry != nullptr;
    const bool kept = LoadHtmlHelpEntry() == entry;
    CHECK(loaded);
    CHECK(kept);
}

TEST_CASE("a child's input is offered to its parent once, with the point in the parent's coordinates")
{
    test::TestParent parent;
    HWND child = parent.MakeChild(L"KorvaneStatusbar.9", 0, {50, 30, 250, 60}, 107);
    const WindowRef ref(child);
    LRESULT result = -5;

    CHECK(ref.ForwardInputToParent(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), result));
    CHECK(parent.offeredParams.back() == MAKELPARAM(55, 36));
    CHECK(ref.ForwardInputToParent(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-3), 2), result));
    CHECK(parent.offeredParams.back() == MAKELPARAM(47, 32));
    CHECK(!ref.ForwardInputToParent(WM_SIZE, 0, 0, result));
    CHECK(!ref.ForwardInputToParent(WM_LBUTTONDBLCLK, 0, 0, result));

    // The parent sends the key back; the child then handles it itself instead of offering it again.
    parent.offered.clear();
    SendMessageW(child, WM_KEYDOWN, VK_F5, 0);
    CHECK(parent.offered == std::vector<UINT>{WM_KEYDOWN});
    CHECK(WindowRef::ReadForwardGuard() == nullptr);

    const HWND previous = ref.EnterForwardGuard();
    CHECK(!ref.ForwardInputToParent(WM_KEYDOWN, VK_F5, 0, result));
    WindowRef::RestoreForwardGuard(previous);
    CHECK(WindowRef::ReadForwardGuard() == previous);

    ref.SendCommandToParent(EN_CHANGE);
    CHECK(parent.childCommands == std::vector<WPARAM>{MAKEWPARAM(107, EN_CHANGE)});
    CHECK(ref.GetTopLevel() == parent.Window());
}

TEST_CASE("texts come through pairs of length and text messages")
{
    test::TestParent parent;
    HWND edit = parent.MakeChild(L"EDIT", 0, {0, 0, 100, 20}, 5);
    SetWindowTextW(edit, L"Debug.Print x");
    CHECK(std::wstring(WindowRef(edit).GetText().Text()) == L"Debug.Print x");
    CHECK(std::wstring(WindowRef(parent.Window()).GetDlgItemText(5).Text()) == L"Debug.Print x");
    CHECK(WindowRef(parent.Window()).GetDlgItemText(99).IsEmpty());

    HWND list = parent.MakeChild(L"LISTBOX", 0, {0, 30, 100, 80}, 6);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Main"));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Helper"));
    const WindowRef ref(list);
    CHECK(std::wstring(ref.GetTextByItemMessages(LB_GETTEXTLEN, LB_GETTEXT, 1).Text()) == L"Helper");
    CHECK(std::wstring(ref.GetTextByItemMessages(0, LB_GETTEXT, 0).Text()) == L"Main");
    CHECK(ref.GetTextByItemMessages(LB_GETTEXTLEN, LB_GETTEXT, 7).IsEmpty()); // LB_ERR
}

TEST_CASE("a dialog's owner is the enabled and visible top-level window or the window it owns")
{
    WindowHandle top(CreateWindowExW(0, L"STATIC", L"top", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
    WindowHandle owned(CreateWindowExW(0, L"STATIC", L"owned", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, top.Get(), nullptr,
                                       nullptr, nullptr));
    CHECK(WindowRef(top.Get()).FindOwnedWindow() == owned.Get());
    CHECK(WindowRef(top.Get()).GetActiveOwner() == owned.Get());
    ShowWindow(top.Get(), SW_SHOWNOACTIVATE);
    CHECK(WindowRef(top.Get()).GetActiveOwner() == top.Get());
    ShowWindow(top.Get(), SW_HIDE);
    ShowWindow(owned.Get(), SW_HIDE);
    CHECK(WindowRef(top.Get()).GetActiveOwner() == nullptr);
    CHECK(WindowRef().GetActiveOwner() == nullptr);

    SetWindowPos(top.Get(), nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    WindowRef(top.Get()).CenterOnDesktop();
    RECT work{};
    OA_GetDesktopRect(&work, top.Get());
    const RECT placed = WindowRef(top.Get()).GetWindowRect();
    CHECK(placed.left == work.left + (work.right - work.left - 200) / 2);
    CHECK(placed.top == work.top + (work.bottom - work.top - 100) / 2);
    CHECK(WindowRef(top.Get()).GetFrameSize().cx == 0);
}
