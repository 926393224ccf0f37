/*
 * Gives the control tests a real top-level window that stands in for the frame and records what
 * the controls ask of it. The window procedure finds the TestParent through the window's user data
 * and passes messages to Handle, which sorts them into lists that the tests read. Input reaches a
 * control by a direct send, while Pump empties the message queue and notes which message it is
 * dispatching, so that posted and sent notifications can be told apart. A Canvas has a control
 * paint into a bitmap in memory, whose pixels can then be compared.
 */
#include "tests/ide/controls/test_parent.h"

#include "ide/editor/text/wstring.h"
#include "ide/editor/winutil/drawing.h"
#include "ide/editor/winutil/window_ref.h"
#include "ide/frame/controls/toolbar_protocol.h"

namespace kvb::test {
namespace {

constexpr wchar_t kParentClass[] = L"KvbControlsTestParent";

/// The message Pump is dispatching: a message that matches it came from the queue, not from SendMessage.
const MSG* dispatching = nullptr;

// Gives false outside Pump, when no message is noted. All four values must agree, because Handle
// sees only the message itself and not how it arrived.
bool IsBeingDispatched(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return dispatching && dispatching->hwnd == window && dispatching->message == message &&
           dispatching->wParam == wParam && dispatching->lParam == lParam;
}

// The pointer to the TestParent arrives with WM_NCCREATE and is stored then. Messages that come
// before it, and WM_NCCREATE itself, get the default handling.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* parent = reinterpret_cast<TestParent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!parent || message == WM_NCCREATE) return DefWindowProcW(window, message, wParam, lParam);
    return parent->Handle(message, wParam, lParam);
}

// A window class can be registered only once in a process, but each test makes its own parent.
void RegisterOnce()
{
    static bool registered = false;
    if (registered) return;
    registered = true;
    ide::WinLibInit();
    ide::RegisterControlClasses(ThisModule());
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ParentProc;
    windowClass.hInstance = ThisModule();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    windowClass.lpszClassName = kParentClass;
    RegisterClassW(&windowClass);
}

bool IsInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || ide::IsPlainMouseMessage(message);
}

} // namespace

TestParent::TestParent(int width, int height)
{
    RegisterOnce();
    // A toolbar tracks the pointer: one that an earlier test left over the window would make a button hot.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    font_.Reset(ide::CreateFontFromText(L"8:Liberation Sans", false, false, 0));
    boldFont_.Reset(ide::CreateFontFromText(L"8:Liberation Sans", true, false, 0));
    // Passing this as the creation parameter is what lets ParentProc find the object.
    window_.Reset(CreateWindowExW(0, kParentClass, L"Controls", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, width,
                                  height, nullptr, nullptr, ThisModule(), this));
    Attach(window_.Get(), this);
    ShowWindow(window_.Get(), SW_SHOWNOACTIVATE);
    // Handles what showing the window has queued, so that a test starts with an empty queue.
    Pump();
}

// Undoes the constructor in reverse: Detach still needs the window handle, so it comes before the
// window is destroyed.
TestParent::~TestParent()
{
    Detach(window_.Get());
    window_.Reset();
    Pump();
}

// For a child window the menu parameter carries the control's id. The rectangle gives edges, which
// are turned into a width and a height.
HWND TestParent::MakeChild(const wchar_t* className, DWORD style, const RECT& rect, int id)
{
    HWND child = CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, window_.Get(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
    Pump();
    return child;
}

// Position 0 is the front pane; a position outside the list gives 102.
int TestParent::PaneIdAt(int position)
{
    return position >= 0 && position < static_cast<int>(paneOrder.size()) ? paneOrder[position] : 102;
}

// Sheets are counted from 1, so position 2 reads element 1. Anything outside the list gives an
// empty caption.
ide::WString TestParent::SheetCaptionAt(int position)
{
    if (position < 1 || position > CountSheets()) return {};
    return ide::WString(sheetCaptions[position - 1].c_str());
}

// Only notes the command and reports 1; nothing is carried out.
LRESULT TestParent::RunCommand(int commandId, bool)
{
    commands.push_back(commandId);
    return 1;
}

void TestParent::ShowCommandMessage(int commandId, bool)
{
    if (commandId == -1) ++statusClears;
}

LRESULT TestParent::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == ide::ToolbarNotifyMessage()) {
        // The same message carries either one of two codes or the address of a text buffer in
        // lParam, so the codes have to be ruled out before it is used as a pointer.
        if (lParam != ide::kToolbarRunCommand && lParam != ide::kToolbarPressed) {
            // a tooltip text request: a buffer of 80 characters
            const std::wstring tip = L"Tip " + std::to_wstring(static_cast<long>(wParam));
            // The 80 includes the terminating zero, so a longer tip would be cut to 79 characters.
            lstrcpynW(reinterpret_cast<wchar_t*>(lParam), tip.c_str(), 80);
            return 0;
        }
        notes.push_back({static_cast<long>(wParam), static_cast<long>(lParam),
                         IsBeingDispatched(window_.Get(), message, wParam, lParam)});
        return 0;
    }
    if (HWND child = ide::WindowRef::ReadForwardGuard(); child && IsInputMessage(message)) {
        offered.push_back(message);
        // Kept as it arrived, before the coordinates are converted below.
        offeredParams.push_back(lParam);
        if (offeredInput == OfferedInput::kTake) return 0;
        if (ide::IsPlainMouseMessage(message)) {
            // The casts to short keep negative coordinates, which occur when the pointer is left
            // of or above the window. The point is in the parent's coordinates and must be in the
            // child's before the message goes back.
            POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            MapWindowPoints(window_.Get(), child, &point, 1);
            lParam = MAKELPARAM(point.x, point.y);
        }
        return SendMessageW(child, message, wParam, lParam);
    }
    // A non-zero lParam marks a command from a control; menus and accelerators send zero.
    if (message == WM_COMMAND && lParam) childCommands.push_back(wParam);
    return DefWindowProcW(window_.Get(), message, wParam, lParam);
}

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        dispatching = &message;
        DispatchMessageW(&message);
        // The pointer refers to a local variable, so it must not outlast the dispatch.
        dispatching = nullptr;
    }
}

Canvas::Canvas(HWND control)
{
    RECT client{};
    GetClientRect(control, &client);
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    // Made to match the screen, because a new memory context holds a monochrome bitmap and one
    // made to match it would lose the colours.
    bitmap_ = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    // Starts from black, so that pixels the control leaves unpainted have a known value.
    PatBlt(dc_, 0, 0, client.right, client.bottom, BLACKNESS);
    // The control is handed the memory context in wParam and paints there instead of on the
    // screen.
    SendMessageW(control, WM_PAINT, reinterpret_cast<WPARAM>(dc_), 0);
}

Canvas::~Canvas()
{
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

// The right and bottom edges are not counted, as is usual for a RECT: {4, 3, 60, 21} covers 56 by
// 18 pixels.
int Canvas::Count(const RECT& rect, COLORREF color) const
{
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) count += At(x, y) == color;
    return count;
}

// Sent, not posted, so the control has acted by the time this returns. The casts to WORD keep a
// negative x from spilling into the half that holds y.
LRESULT Mouse(HWND control, UINT message, int x, int y, WPARAM keys)
{
    return SendMessageW(control, message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

} // namespace kvb::test
