// The life of a control's object: made at WM_NCCREATE, kept in the window's first extra slot, freed at
// WM_NCDESTROY once no handler of it is running any more.
#pragma once

#include "base/boundary.h"
#include "ide/editor/winutil/window_ref.h"

#include <commctrl.h>

#include <new>

namespace kvb::ide {

/// What the control objects share: their window, and the count of their handlers that are running, so that a window
/// destroyed from inside one of them (a command that pumps messages) frees its object only when that handler returns.
class ControlObject : Pinned {
public:
    explicit ControlObject(HWND window) : window_(window) {}

    WindowRef Window() const { return window_; }

protected:
    ~ControlObject() = default;

private:
    template <class T>
    friend LRESULT RunControlWindow(HWND, UINT, WPARAM, LPARAM);

    WindowRef window_;
    int running_ = 0;
    bool destroyed_ = false;
};

/// The body of a control's window procedure. `T` derives from ControlObject and has a constructor from its window
/// and `LRESULT Handle(UINT, WPARAM, LPARAM)`.
template <class T>
LRESULT RunControlWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Boundary(LRESULT{0}, [&]() -> LRESULT {
        auto* object = reinterpret_cast<T*>(GetWindowLongPtrW(window, 0));
        if (message == WM_NCCREATE) {
            const LRESULT created = DefWindowProcW(window, message, wParam, lParam);
            if (!created) return 0;
            auto* made = new (std::nothrow) T(window);
            if (!made) return 0;
            SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(made));
            return created;
        }
        if (!object) return DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, 0, 0);
            if (object->running_ > 0)
                object->destroyed_ = true;
            else
                delete object;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        ++object->running_;
        struct Leave {
            T* object;
            ~Leave()
            {
                if (--object->running_ == 0 && object->destroyed_) delete object;
            }
        } leave{object};
        return object->Handle(message, wParam, lParam);
    });
}

/// A class of the module with the arrow cursor, no icon and no background brush.
WNDCLASSW ControlClass(HINSTANCE module, const wchar_t* name, UINT style, WNDPROC procedure, int extraBytes);

/// A TOOLINFOW as every version of the tooltip control reads it (its first 44 bytes).
TOOLINFOW ToolInfo(HWND window, UINT_PTR id, const RECT& rect, wchar_t* text);

/// Hands a mouse message to a tooltip window; a tooltip still parented to the desktop is first given the control's
/// top-level window as its parent.
void RelayToTooltip(HWND tooltip, HWND control, UINT message, WPARAM wParam, LPARAM lParam);

/// The paint rectangle filled with a UI colour: the whole client area when painting into a given context (wParam),
/// else only when the background must be erased.
template <class Paint>
void PaintControl(HWND window, WPARAM givenDc, UiColor background, Paint&& paint)
{
    if (givenDc) {
        HDC dc = reinterpret_cast<HDC>(givenDc);
        FillClientWithUiBrush(window, dc, background);
        paint(dc);
        return;
    }
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    if (ps.fErase) FillUiRect(dc, ps.rcPaint, background);
    paint(dc);
    EndPaint(window, &ps);
}

} // namespace kvb::ide
