// Clipboard texts: both formats are put on it, either is read back, line breaks are made CR LF, and a clipboard
// without text leaves the caller's text alone.
#include "ide/editor/text/wstring.h"
#include "ide/editor/winutil/window_ref.h"

#include "base/handles.h"

#include <doctest.h>

#include <string>

using namespace kvb;
using namespace kvb::ide;

namespace {

struct Owner {
    Owner() : window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) {}
    WindowRef Ref() const { return window.Get(); }
    WindowHandle window;
};

std::string AnsiOnClipboard()
{
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

void PutOnly(UINT format, const void* data, size_t bytes)
{
    REQUIRE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    CopyMemory(GlobalLock(block), data, bytes);
    GlobalUnlock(block);
    SetClipboardData(format, block);
    CloseClipboard();
}

struct Attempt {
    int set = -1, get = -1;
};

DWORD WINAPI TryClipboard(void* parameter)
{
    auto& result = *static_cast<Attempt*>(parameter);
    WString read;
    result.set = WindowRef().SetClipboardText(L"x", 1);
    result.get = WindowRef().GetClipboardText(read);
    return 0;
}

} // namespace

TEST_CASE("a text goes on the clipboard in both forms and comes back with CR LF line breaks")
{
    Owner owner;
    const std::wstring text = L"Sub Main\nDebug.Print \"\u00e9t\u00e9\"\rEnd Sub";
    REQUIRE(owner.Ref().SetClipboardText(text.c_str(), static_cast<int>(text.size())) == 1);
    CHECK(AnsiOnClipboard() == "Sub Main\nDebug.Print \"\xe9t\xe9\"\rEnd Sub");
    WString read(L"old");
    REQUIRE(owner.Ref().GetClipboardText(read) == 1);
    CHECK(std::wstring(read.Text()) == L"Sub Main\r\nDebug.Print \"\u00e9t\u00e9\"\r\nEnd Sub");

    // Only ANSI text on the clipboard: converted.
    PutOnly(CF_TEXT, "Dim x\n", 7);
    REQUIRE(owner.Ref().GetClipboardText(read) == 1);
    CHECK(std::wstring(read.Text()) == L"Dim x\r\n");
}

TEST_CASE("a clipboard without text, or with a damaged one, leaves the caller's text as it was or reads it safely")
{
    Owner owner;
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    REQUIRE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, picture);
    CloseClipboard();
    WString text(L"unchanged");
    CHECK(owner.Ref().GetClipboardText(text) == 1);
    CHECK(std::wstring(text.Text()) == L"unchanged");

    const wchar_t unterminated[] = {L'a', L'b', L'c', L'd'};
    PutOnly(CF_UNICODETEXT, unterminated, sizeof unterminated);
    CHECK(owner.Ref().GetClipboardText(text) == 1);
    // The system may end the block with a zero of its own; either way nothing past the block is read.
    CHECK(std::wstring(L"abcd").starts_with(text.Text()));
    CHECK(text.Length() >= 3);

    // An empty text still replaces what was there.
    REQUIRE(owner.Ref().SetClipboardText(L"", 0) == 1);
    CHECK(IsClipboardFormatAvailable(CF_UNICODETEXT));
    CHECK(!IsClipboardFormatAvailable(CF_BITMAP));
}

TEST_CASE("a clipboard that another window holds open cannot be read or written")
{
    Owner owner, other;
    REQUIRE(OpenClipboard(other.window.Get()));
    WString text(L"kept");
    // Wine lets the thread that holds the clipboard open it again, so ask from another thread.
    Attempt attempt;
    HANDLE thread = CreateThread(nullptr, 0, TryClipboard, &attempt, 0, nullptr);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseClipboard();
    CHECK(attempt.set == 0);
    CHECK(attempt.get == 0);
}
