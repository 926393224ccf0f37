// The window class of the code text area, its window procedure, and the cursor of its margin.
#include "ide/editor/textarea/text_area_class.h"

#include "base/boundary.h"
#include "ide/editor/textarea/text_area.h"
#include "ide/editor/textarea/text_area_messages.h"
#include "ide/frame/window/resource_ids.h"

#include <new>

namespace kvb::ide {

namespace {

// Registration, unregistration and the check in FromWindow all use this one spelling, so they have
// to agree on it.
constexpr wchar_t kTextAreaClassName[] = L"KorvaneTextArea.9";
// Byte offset into the window's extra bytes, where the pointer to its TextArea lies.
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
    // Room for exactly the one pointer at kRecordSlot.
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
    // The class is checked before the slot is read, because another class may keep something else
    // in its extra bytes or have none. Window class names ignore case, hence lstrcmpiW.
    if (!GetClassNameW(window, name, 32) || lstrcmpiW(name, kTextAreaClassName) != 0) return nullptr;
    return reinterpret_cast<TextArea*>(GetWindowLongPtrW(window, kRecordSlot));
}

TextArea* TextArea::Create(HWND window) noexcept
{
    return Boundary(static_cast<TextArea*>(nullptr), [&] { return new TextArea(window); });
}

/// The margin's cursor, owned by the text area that loads it.
HCURSOR LoadMarginCursor(HINSTANCE instance)
{
    // Loaded without LR_SHARED, so the handle has to be destroyed by its owner; the zero sizes
    // keep the resource's own size.
    return static_cast<HCURSOR>(LoadImageW(instance, MAKEINTRESOURCEW(IDE_CURSOR_MARGIN), IMAGE_CURSOR, 0, 0, 0));
}

} // namespace kvb::ide

using kvb::ide::TextArea;

KVB_API(LRESULT) TextAreaWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(LRESULT{0}, [&]() -> LRESULT {
        if (message == WM_NCCREATE) {
            // Default handling comes first, so that a failure there leaves no TextArea behind.
            // Returning FALSE from WM_NCCREATE makes the window's creation fail.
            if (!DefWindowProcW(window, message, wParam, lParam)) return FALSE;
            TextArea* area = TextArea::Create(window);
            if (!area) return FALSE;
            SetWindowLongPtrW(window, kvb::ide::kRecordSlot, reinterpret_cast<LONG_PTR>(area));
            return TRUE;
        }
        auto* area = reinterpret_cast<TextArea*>(GetWindowLongPtrW(window, kvb::ide::kRecordSlot));
        if (message == WM_NCDESTROY) {
            // The slot is emptied before the release, so a message that arrives during or after it
            // finds no area and gets default handling.
            SetWindowLongPtrW(window, kvb::ide::kRecordSlot, 0);
            if (area) area->Release();
            return DefWindowProcW(window, message, wParam, lParam);
        }
        // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE has stored the
        // pointer.
        if (!area) return DefWindowProcW(window, message, wParam, lParam);
        return area->Dispatch(message, wParam, lParam);
    });
}
