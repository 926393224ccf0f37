// The status bar: one message in a sunken panel, and an optional indicator panel at the right end.
#include "ide/frame/controls/control_classes.h"
#include "ide/frame/controls/control_window.h"
#include "ide/frame/controls/status_protocol.h"

#include "ide/editor/text/wstring.h"

namespace kvb::ide {
namespace {

/// The message panel sits this far inside the client area.
constexpr int kMarginX = 4;
// The margins are more than empty space: DrawPanel fills them itself and draws the panel's edge
// lines inside them.
constexpr int kMarginY = 3;
/// The gap between the message panel and the indicator panel.
constexpr int kPanelGap = 8;

// A null `text` compares as the empty string.
bool SameText(const WString& current, const wchar_t* text) { return current.Equals(text ? text : L""); }

// Holds two texts and paints each in its own panel. `indicatorWidth_` decides the layout: zero
// gives the message the whole inner width, anything else splits off a panel at the right. The
// setters store the new text and invalidate only what it changes; drawing happens later in
// WM_PAINT.
class StatusBar : public ControlObject {
public:
    explicit StatusBar(HWND window) : ControlObject(window) {}

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        LRESULT forwarded = 0;
        // Input that the helper forwards to the parent never reaches the switch below.
        if (Window().ForwardInputToParent(message, wParam, lParam, forwarded)) return forwarded;
        switch (message) {
        // The text is kept in `text_` and not passed on to the default procedure, which is why
        // WM_GETTEXT and WM_GETTEXTLENGTH have to be answered here as well.
        case WM_SETTEXT: SetText(Window().TextFromMessage(reinterpret_cast<const void*>(lParam))); return 1;
        case WM_GETTEXT:
            return CopyWStringToBuffer(text_, static_cast<int>(wParam), reinterpret_cast<wchar_t*>(lParam));
        case WM_GETTEXTLENGTH: return text_.Length();
        case WM_SETFONT:
            font_ = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) {
                InvalidateRect(Window(), nullptr, TRUE);
                MeasureIndicator();
            }
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
        case SBM_GETNEEDEDHEIGHT: return NeededHeight();
        case SBM_SETINDICATOR: SetIndicator(Window().TextFromMessage(reinterpret_cast<const void*>(lParam))); return 1;
        case WM_PAINT: PaintControl(Window(), wParam, UiColor::ButtonFace, [&](HDC dc) { Paint(dc); }); return 0;
        // Returning 0 tells the system that the background is not erased yet, so BeginPaint sets
        // `fErase` and PaintControl does the filling.
        case WM_ERASEBKGND:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: return 0;
        default: return Window().DefProc(message, wParam, lParam);
        }
    }

private:
    int NeededHeight() const
    {
        HDC dc = GetDC(Window());
        if (!dc) return 0;
        HGDIOBJ old = SelectObject(dc, font_);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(Window(), dc);
        // The 6 matches the top and bottom `kMarginY` that Inner takes off again. A font 16 high
        // without external leading needs 22, which leaves a panel of exactly 16. Without a device
        // context the answer is 0.
        return metrics.tmHeight + 2 * metrics.tmExternalLeading + 6;
    }

    RECT Inner() const
    {
        RECT inner = Window().GetClientRect();
        InflateRect(&inner, -kMarginX, -kMarginY);
        return inner;
    }

    RECT MessagePanel() const
    {
        RECT panel = Inner();
        // With a client 300 wide and an indicator of 40, Inner runs from 4 to 296, this panel from
        // 4 to 248 and the indicator from 256 to 296.
        if (indicatorWidth_) panel.right -= kPanelGap + indicatorWidth_;
        return panel;
    }

    RECT IndicatorPanel() const
    {
        RECT panel = Inner();
        panel.left = panel.right - indicatorWidth_;
        return panel;
    }

    void Paint(HDC dc) const
    {
        DrawPanel(dc, text_, MessagePanel());
        if (indicatorWidth_) DrawPanel(dc, indicator_, IndicatorPanel());
    }

    void DrawPanel(HDC dc, const WString& text, const RECT& panel) const
    {
        const auto [l, t, r, b] = panel;
        HGDIOBJ oldFont = SelectObject(dc, font_);
        const COLORREF oldText = SetTextColor(dc, GetUiColor(UiColor::ButtonText));
        const COLORREF oldBack = SetBkColor(dc, GetUiColor(UiColor::ButtonFace));
        // ETO_OPAQUE paints background and text in one call, which avoids the flicker of filling
        // first. Empty text takes the plain fill, which clears what was shown before.
        if (!text.IsEmpty())
            ExtTextOutW(dc, l, t, ETO_OPAQUE | ETO_CLIPPED, &panel, text.Text(), static_cast<UINT>(text.Length()),
                        nullptr);
        else
            FillUiRect(dc, panel, UiColor::ButtonFace);
        SetBkColor(dc, oldBack);
        SetTextColor(dc, oldText);
        SelectObject(dc, oldFont);

        // Four strips surround the panel: left, right, top and bottom. Between two panels the
        // right strip of one meets the left strip of the other, because the gap of 8 is twice
        // `kMarginX`.
        const RECT margins[] = {
            {l - kMarginX, t - kMarginY, l, b + kMarginY},
            {r, t - kMarginY, r + kMarginX, b + kMarginY},
            {l - kMarginX, t - kMarginY, r + kMarginX, t},
            {l - kMarginX, b, r + kMarginX, b + kMarginY},
        };
        for (const RECT& margin : margins) FillUiRect(dc, margin, UiColor::ButtonFace);

        // The edge lines lie inside the strips, so they must be drawn after them. Shadow at the
        // left and top with highlight at the right and bottom makes the panel look sunken.
        DrawUiLine(dc, UiColor::Shadow, l - 2, b, l - 2, t - 1);
        DrawUiLine(dc, UiColor::Shadow, l - 2, t - 1, r + 1, t - 1);
        DrawUiLine(dc, UiColor::Highlight, r + 1, t - 1, r + 1, b);
        DrawUiLine(dc, UiColor::Highlight, r + 1, b, l - 3, b);
    }

    void SetText(const WString& text)
    {
        // Setting the same text again causes no repaint, so callers may repeat themselves without
        // flicker.
        if (SameText(text_, text.Get())) return;
        text_ = text;
        // A new message never moves the panels, so repainting its own panel is enough.
        const RECT panel = MessagePanel();
        InvalidateRect(Window(), &panel, TRUE);
    }

    void SetIndicator(const WString& text)
    {
        if (SameText(indicator_, text.Get())) return;
        indicator_ = text;
        MeasureIndicator();
    }

    void MeasureIndicator()
    {
        const int width = indicator_.IsEmpty() ? 0 : Window().MeasureTextInFont(font_, indicator_.Text()).cx;
        // At an unchanged width only the indicator's own panel needs repainting. Any other width,
        // including 0 after the text was emptied, moves the right edge of the message panel, so
        // the whole bar is redrawn.
        if (!indicator_.IsEmpty() && width == indicatorWidth_) {
            const RECT panel = IndicatorPanel();
            InvalidateRect(Window(), &panel, TRUE);
            return;
        }
        indicatorWidth_ = width;
        InvalidateRect(Window(), nullptr, TRUE);
    }

    // A stock font serves until WM_SETFONT arrives. The handle is borrowed in both cases and is
    // never deleted here.
    HFONT font_ = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    WString text_;
    WString indicator_;
    // Zero means that there is no indicator panel.
    int indicatorWidth_ = 0;
};

} // namespace
} // namespace kvb::ide

extern "C" LRESULT CALLBACK StatusBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::ide::RunControlWindow<kvb::ide::StatusBar>(window, message, wParam, lParam);
}
