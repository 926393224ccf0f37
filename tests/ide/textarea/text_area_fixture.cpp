// The test parent window and the fixture that puts a text area into it.
#include "tests/ide/textarea/text_area_fixture.h"

#include "ide/editor/textarea/text_area_messages.h"

namespace kvb::ide::testing {

namespace {

// Creates a parent window with a child text area bound to a sheet, then drives that area through
// window messages and its view. The parent's window procedure stores the wParam of each text area
// command in one list that all parents share and a new parent empties. The helpers that change the
// area pump the thread's queue before they return, so a test reads the state that follows the
// posted work.
constexpr wchar_t kParentClass[] = L"TextAreaTestParent";

LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TextAreaCommandMessage()) {
        TestParent::Commands().push_back(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses()
{
    // A window class stays registered for the process and a second registration of its name fails,
    // so later parents skip this.
    static bool registered = false;
    if (registered) return;
    registered = true;
    REQUIRE(RegisterTextAreaClass(GetModuleHandleW(nullptr)));
    WNDCLASSW parent{};
    parent.lpfnWndProc = ParentProcedure;
    parent.hInstance = GetModuleHandleW(nullptr);
    parent.lpszClassName = kParentClass;
    parent.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    REQUIRE(RegisterClassW(&parent));
}

} // namespace

std::vector<WPARAM>& TestParent::Commands()
{
    static std::vector<WPARAM> commands;
    return commands;
}

TestParent::TestParent(int width, int height, int left, int top)
{
    RegisterClasses();
    window_ = CreateWindowExW(0, kParentClass, L"text area test", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                              left, top, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    REQUIRE(window_);
    // The list outlives each parent; without this, commands from an earlier test would count in
    // the next.
    Commands().clear();
}

TestParent::~TestParent()
{
    DestroyWindow(window_);
    Pump();
}

AreaFixture::AreaFixture(SheetKind kind, int width, int height, int id, int left, int top)
    : parent_(width + 40, height + 60, left, top)
{
    sheet_ = kind == SheetKind::kCode ? std::make_unique<Sheet>(host, kind, &host.first, &host.last)
                                      : std::make_unique<Sheet>(host, kind);
    area_ = CreateWindowExW(0, L"KorvaneTextArea.9", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 4, 4, width,
                            height, parent_.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    REQUIRE(area_);
    SendMessageW(area_, view_message::kShowSheet, 0, reinterpret_cast<LPARAM>(sheet_.get()));
    SetFocus(area_);
    Pump();
}

AreaFixture::~AreaFixture()
{
    SetModifiers(false, false);
    // The pointer goes where no other test's window will appear under it.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    // The area got a bare pointer to the sheet, so its window goes first and the queue is served
    // while the sheet still exists. The parent window goes last, as a member.
    DestroyWindow(area_);
    Pump();
    sheet_.reset();
}

void AreaFixture::SetText(const wchar_t* text)
{
    SendMessageW(area_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    Pump();
}

WString AreaFixture::Text() const
{
    const int length = static_cast<int>(SendMessageW(area_, WM_GETTEXTLENGTH, 0, 0));
    // The reported length leaves out the terminating null, while WM_GETTEXT counts it: 5
    // characters need a buffer of 6.
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(area_, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return WString(buffer.c_str());
}

WString AreaFixture::Line(int line) const
{
    const LineEntry* entry = View().LineAt(line);
    // A missing line reads the same as an empty one.
    if (!entry) return WString();
    int count = 0;
    const wchar_t* text = entry->GetText(&count);
    return WString(text, count);
}

void AreaFixture::Type(const wchar_t* text)
{
    for (; *text; ++text) {
        if (*text == L'\n') {
            Key(VK_RETURN);
            continue;
        }
        SendMessageW(area_, WM_CHAR, *text, 1);
        Pump();
    }
}

void AreaFixture::Key(UINT key, bool shift, bool ctrl)
{
    // The modifiers stay down until the key-down and what it posted are served, then are released
    // so that they don't leak into the next key.
    SetModifiers(shift, ctrl);
    SendMessageW(area_, WM_KEYDOWN, key, 1);
    Pump();
    // Bits 30 and 31 mark a key that was down and is being released; the low 1 is the repeat
    // count.
    SendMessageW(area_, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
    SetModifiers(false, false);
    Pump();
}

void AreaFixture::Caret(int line, int column) { Select(line, column, line, column); }

void AreaFixture::Select(int anchorLine, int anchorColumn, int caretLine, int caretColumn)
{
    // The first move sets the anchor, the second extends to the caret; Caret passes one place
    // twice for an empty selection.
    View().MoveCaret(anchorLine, anchorColumn, false, false, 1);
    View().MoveCaret(caretLine, caretColumn, true, false, 1);
    Pump();
}

} // namespace kvb::ide::testing
