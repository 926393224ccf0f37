// The window class of the code text area, its window procedure, and the cursor of its margin.
#include "ide/editor/textarea/text_area_class.h"

#include "base/boundary.h"
#include "ide/editor/textarea/text_area.h"
#include "ide/editor/textarea/text_area_messages.h"

#include <array>
#include <new>

namespace kvb::ide {

namespace {

constexpr wchar_t kTextAreaClassName[] = L"KorvaneTextArea.9";
constexpr int kRecordSlot = 0;

} // namespace

UINT TextAreaCommandMessage()
{
    static const UINT message = RegisterWindowMessageW(kCommandMessageName);
    return message;
}

bool TextArea::Register(HINSTANCE instance)
{
    TextAreaCommandMessage();
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = TextAreaWindowProc;
    windowClass.cbWndExtra = sizeof(TextArea*);
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kTextAreaClassName;
    return RegisterClassW(&windowClass) != 0;
}

void TextArea::Unregister(HINSTANCE instance) { UnregisterClassW(kTextAreaClassName, instance); }

bool RegisterTextAreaClass(HINSTANCE instance) { return TextArea::Register(instance); }
void UnregisterTextAreaClass(HINSTANCE instance) { TextArea::Unregister(instance); }

TextArea* TextArea::FromWindow(HWND window)
{
    if (!window) return nullptr;
    wchar_t name[32];
    if (!GetClassNameW(window, name, 32) || lstrcmpiW(name, kTextAreaClassName) != 0) return nullptr;
    return reinterpret_cast<TextArea*>(GetWindowLongPtrW(window, kRecordSlot));
}

TextArea* TextArea::Create(HWND window) noexcept
{
    return Boundary(static_cast<TextArea*>(nullptr), [&] { return new TextArea(window); });
}

/// The margin's cursor: an arrow that points up and to the right, towards the line it selects.
/// '#' is black, 'o' white, and every other cell lets the screen show through.
HCURSOR CreateMarginCursor(HINSTANCE instance)
{
    static constexpr std::array<const char*, 17> kArrow = {
        "               #", "              ##", "             #o#", "            #oo#", "           #ooo#",
        "          #oooo#", "         #ooooo#", "        #oooooo#", "       #ooooooo#", "      #oooooooo#",
        "     #####ooooo#", "        #oo#oo#",  "       #oo# #o#",  "       #oo#  ##",  "      #oo#    #",
        "      #oo#     ",  "       ##      ",
    };
    const int width = GetSystemMetrics(SM_CXCURSOR);
    const int height = GetSystemMetrics(SM_CYCURSOR);
    if (width < 16 || height < 17 || width % 8 != 0) return nullptr;
    const int stride = width / 8;
    std::array<BYTE, 64 * 64 / 8> andMask;
    std::array<BYTE, 64 * 64 / 8> xorMask{};
    if (static_cast<size_t>(stride * height) > andMask.size()) return nullptr;
    andMask.fill(0xFF);
    for (size_t row = 0; row < kArrow.size(); ++row) {
        for (int column = 0; kArrow[row][column]; ++column) {
            const char cell = kArrow[row][column];
            if (cell != '#' && cell != 'o') continue;
            const size_t byte = row * stride + column / 8;
            const BYTE bit = static_cast<BYTE>(0x80 >> (column % 8));
            andMask[byte] &= static_cast<BYTE>(~bit);
            if (cell == 'o') xorMask[byte] |= bit;
        }
    }
    return ::CreateCursor(instance, 15, 0, width, height, andMask.data(), xorMask.data());
}

} // namespace kvb::ide

using kvb::ide::TextArea;

KVB_API(LRESULT) TextAreaWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(LRESULT{0}, [&]() -> LRESULT {
        if (message == WM_NCCREATE) {
            if (!DefWindowProcW(window, message, wParam, lParam)) return FALSE;
            TextArea* area = TextArea::Create(window);
            if (!area) return FALSE;
            SetWindowLongPtrW(window, kvb::ide::kRecordSlot, reinterpret_cast<LONG_PTR>(area));
            return TRUE;
        }
        auto* area = reinterpret_cast<TextArea*>(GetWindowLongPtrW(window, kvb::ide::kRecordSlot));
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, kvb::ide::kRecordSlot, 0);
            if (area) area->Release();
            return DefWindowProcW(window, message, wParam, lParam);
        }
        if (!area) return DefWindowProcW(window, message, wParam, lParam);
        return area->Dispatch(message, wParam, lParam);
    });
}
