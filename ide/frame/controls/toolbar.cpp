// The toolbar: rows of image buttons that wrap by groups, with per-button states, hot tracking and tooltips. What a
// button does is the parent's business: the toolbar only reports presses and releases, and shows the states it is
// given.
#include "ide/frame/controls/control_classes.h"
#include "ide/frame/controls/control_window.h"
#include "ide/frame/controls/toolbar_protocol.h"

#include "ide/editor/text/wstring.h"

#include <initializer_list>

namespace kvb::ide {
namespace {

constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kRowGap = 4; ///< extra room above a row that begins with a group
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;
constexpr int kImageWidth = 17;
constexpr int kImageHeight = 16;
constexpr int kImageInset = 3;
constexpr COLORREF kTransparentGrey = RGB(192, 192, 192);
constexpr int kStateBits = 32;
constexpr int kMinWrapWidth = 50;
constexpr int kMaxWrapWidth = 28672;
constexpr int kTipTextSize = 80;

constexpr std::uint16_t kNoButton = 0xFFFF;
constexpr int kLayoutPass = -3;
constexpr int kExtent = -1;

/// The window's extra slots, in order.
enum Slot : int {
    kVisibleBits = 0,
    kEnabledBits = 4,
    kRaisedBits = 8,
    kRowStartBits = 12,
    kWrapWidth = 16,
    kHotId = 20,
    kSpec = 24,
    kTooltip = 28,
    kTipTexts = 32,
};

bool IsNormalButton(std::uint16_t id) { return id < 0x8000; }

WPARAM SignExtended(std::uint16_t id) { return static_cast<WPARAM>(static_cast<LONG>(static_cast<short>(id))); }

/// The walk state of the group being laid out: none since the last separator, split over rows, or its position.
constexpr int kGroupNone = -1;
constexpr int kGroupSplit = -2;

class Toolbar {
public:
    explicit Toolbar(HWND window) : window_(window) {}

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    // ---- state ----
    DWORD Style() const { return static_cast<DWORD>(window_.GetLong(GWL_STYLE)) & 0xFFFF; }
    bool Flat() const { return Style() & kToolbarFlat; }
    bool Palette() const { return Style() & kToolbarPalette; }
    LONG Get(Slot slot) const { return GetWindowLongW(window_, slot); }
    void Set(Slot slot, LONG value) const { SetWindowLongW(window_, slot, value); }
    const ToolbarSpec* Spec() const { return reinterpret_cast<const ToolbarSpec*>(Get(kSpec)); }
    const std::uint16_t* Ids() const { return Spec() ? Spec()->ids : nullptr; }
    HWND Tooltip() const { return reinterpret_cast<HWND>(Get(kTooltip)); }
    std::uint16_t HotId() const { return static_cast<std::uint16_t>(Get(kHotId)); }
    int WrapWidth() const { return Get(kWrapWidth); }

    bool Bit(Slot slot, int position) const
    {
        return position >= 0 && position < kStateBits && (static_cast<DWORD>(Get(slot)) >> position & 1);
    }
    /// Answers whether the bit changed.
    bool SetBit(Slot slot, int position, bool on) const
    {
        if (position < 0 || position >= kStateBits) return false;
        const DWORD bits = static_cast<DWORD>(Get(slot));
        const DWORD changed = on ? bits | (1u << position) : bits & ~(1u << position);
        Set(slot, static_cast<LONG>(changed));
        return changed != bits;
    }

    /// The position of a button id, -1 when absent (or a separator, or the end).
    int IndexOf(std::uint16_t id) const
    {
        const std::uint16_t* ids = Ids();
        if (!ids || id == kToolbarSeparator || id == kToolbarListEnd) return -1;
        for (int p = 0; ids[p] != kToolbarListEnd; ++p)
            if (ids[p] == id) return p;
        return -1;
    }
    int StatePosition(std::uint16_t id) const
    {
        const int p = IndexOf(id);
        return p < kStateBits ? p : -1;
    }
    /// The image cell of an entry: the button entries before it.
    int CellOf(int position) const
    {
        int cell = 0;
        for (int p = 0; p < position; ++p) cell += Ids()[p] != kToolbarSeparator;
        return cell;
    }

    // ---- geometry ----
    int X0() const { return Flat() ? 3 : 6; }
    int Y0() const { return ((Style() & kToolbarTopLine) ? 1 : 0) + (Flat() ? 2 : 4); }
    int SeparatorGap() const { return Flat() ? 5 : 8; }
    int FitMargin() const { return Flat() ? 2 : 8; }

    struct Placed {
        int position;
        std::uint16_t id;
        RECT rect;
    };

    /// Walks the shown buttons as they are laid out. `target` is a button id, kLayoutPass (which sets the row
    /// starts) or kExtent. Calls `visit` for each placed button; answers whether the target was found, and its
    /// rectangle or the extent's.
    template <class Visit>
    bool Walk(int target, RECT* out, Visit&& visit) const;
    bool Layout(int target, RECT* out) const
    {
        return Walk(target, out, [](const Placed&) {});
    }
    void LayoutPass() const { Layout(kLayoutPass, nullptr); }
    RECT ButtonRect(std::uint16_t id) const
    {
        RECT rect{};
        Layout(id, &rect);
        return rect;
    }
    SIZE MeasureSize() const
    {
        RECT extent{};
        Layout(kExtent, &extent);
        return {extent.left + kButtonWidth + (Flat() ? 4 : 6), extent.top + (Flat() ? 25 : 26)};
    }
    std::uint16_t HitTest(int x, int y) const
    {
        std::uint16_t hit = kNoButton;
        Walk(kExtent, nullptr, [&](const Placed& placed) {
            const POINT point{x, y};
            if (hit == kNoButton && Bit(kEnabledBits, placed.position) && PtInRect(&placed.rect, point))
                hit = placed.id;
        });
        return hit;
    }
    void InvalidateButton(std::uint16_t id) const
    {
        RECT rect{};
        if (Layout(id, &rect)) InvalidateRect(window_, &rect, FALSE);
    }

    // ---- painting ----
    void Paint(HDC dc) const;
    void PaintButtons(HDC dc, int only) const;
    void DrawButtonFrame(HDC dc, const RECT& rect, bool raised, bool edgeless) const;
    void DrawImage(HDC dc, const RECT& rect, int cell, bool raised, bool enabled) const;

    // ---- mouse ----
    void SetHot(std::uint16_t id) const;
    void SetRaisedBit(std::uint16_t id, bool on) const
    {
        if (id == kNoButton || !IsNormalButton(id)) return;
        if (SetBit(kRaisedBits, StatePosition(id), on)) InvalidateButton(id);
    }
    void Notify(WPARAM wParam, LPARAM lParam) const
    {
        PostMessageW(GetParent(window_), ToolbarNotifyMessage(), wParam, lParam);
    }
    void OnButtonDown(int x, int y) const;
    void OnButtonUp(int x, int y) const;
    void OnMove(int x, int y, bool held) const;
    void OnCaptureChanged(HWND taker) const;

    // ---- tooltips and states ----
    void UpdateTools(bool add) const;
    LRESULT AnswerTipRequest(NMHDR* request) const;
    void SetSpec(const ToolbarSpec* spec) const;
    void SetWrapWidth(int width, bool forced) const;
    void SetVisible(std::uint16_t id, bool on) const
    {
        if (SetBit(kVisibleBits, StatePosition(id), on)) SetWrapWidth(WrapWidth(), true);
    }
    void SetStateBit(Slot slot, std::uint16_t id, bool on) const
    {
        if (SetBit(slot, StatePosition(id), on)) InvalidateButton(id);
    }
    void FreeTipTexts() const
    {
        WString::FreeBuffer(reinterpret_cast<wchar_t*>(Get(kTipTexts)));
        Set(kTipTexts, 0);
    }

    WindowRef window_;
};

template <class Visit>
bool Toolbar::Walk(int target, RECT* out, Visit&& visit) const
{
    const bool layoutPass = target == kLayoutPass;
    const int x0 = X0();
    const int y0 = Y0();
    int x = x0, y = y0, maxX = x0, maxY = y0;
    int group = kGroupNone;
    bool found = false;
    if (layoutPass) Set(kRowStartBits, 0);
    const std::uint16_t* ids = Ids();
    for (int p = 0; ids && p < kStateBits && ids[p] != kToolbarListEnd; ++p) {
        const std::uint16_t id = ids[p];
        if (id == kToolbarSeparator) {
            if (group == kGroupSplit)
                x = WrapWidth(); // the next group starts a row of its own
            else if (group != kGroupNone)
                x += SeparatorGap();
            group = kGroupNone;
            continue;
        }
        if (!Bit(kVisibleBits, p)) continue;
        if (Bit(kRowStartBits, p)) {
            x = x0;
            y += kButtonHeight;
            if (group == kGroupNone)
                y += kRowGap;
            else if (group != kGroupSplit)
                group = kGroupNone;
        }
        if (static_cast<int>(id) == target) {
            found = true;
            maxX = x;
            maxY = y;
            break;
        }
        if (group == kGroupNone) group = p;
        if (layoutPass && x + FitMargin() + kButtonWidth > WrapWidth()) {
            if (group > 0 && !Bit(kRowStartBits, group)) {
                SetBit(kRowStartBits, group, true); // start the row at the group, and lay the group out again
                p = group - 1;
            } else {
                SetBit(kRowStartBits, p, true);
                group = kGroupSplit;
                --p;
            }
            continue;
        }
        maxX = x > maxX ? x : maxX;
        maxY = y > maxY ? y : maxY;
        visit(Placed{p, id, {x, y, x + kButtonWidth, y + kButtonHeight}});
        x += kButtonWidth;
    }
    if (out) *out = {maxX, maxY, maxX + kButtonWidth, maxY + kButtonHeight};
    return found;
}

void Toolbar::Paint(HDC dc) const
{
    if (Style() & kToolbarTopLine) {
        const int width = window_.GetClientRect().right;
        DrawUiLine(dc, UiColor::Shadow, 0, 0, width, 0);
        if (!Flat()) DrawUiLine(dc, UiColor::Highlight, 0, 1, width, 1);
    }
    PaintButtons(dc, kExtent);
}

void Toolbar::PaintButtons(HDC dc, int only) const
{
    const bool flat = Flat();
    const bool bands = flat && only == kExtent;
    const std::uint16_t hot = HotId();
    int bandRight = 0, bandTop = 0, lastTop = 0;
    bool painted = false, groupEnded = false;
    int lastPosition = -1;

    auto drawBand = [&] { DrawButtonFrame(dc, {0, bandTop - 2, bandRight + 2, lastTop + 24}, true, false); };

    Walk(kExtent, nullptr, [&](const Placed& placed) {
        if (only != kExtent && static_cast<int>(placed.id) != only) return;
        // A separator between the last painted button and this one ends a group.
        for (int p = lastPosition + 1; painted && p < placed.position; ++p)
            if (Ids()[p] == kToolbarSeparator) groupEnded = true;
        lastPosition = placed.position;
        const RECT& r = placed.rect;
        if (bands && painted && groupEnded) {
            groupEnded = false;
            if (r.top != lastTop) {
                drawBand();
                bandRight = 0;
                bandTop = r.top;
            } else {
                DrawUiLine(dc, UiColor::Shadow, bandRight + 1, lastTop, bandRight + 1, lastTop + kButtonHeight);
                DrawUiLine(dc, UiColor::Highlight, bandRight + 2, lastTop, bandRight + 2, lastTop + kButtonHeight);
            }
        }
        if (!painted) bandTop = r.top;
        const bool raised = Bit(kRaisedBits, placed.position);
        const bool enabled = Bit(kEnabledBits, placed.position);
        const bool edgeless = flat && placed.id != hot && (IsNormalButton(placed.id) || raised);
        DrawButtonFrame(dc, r, raised, edgeless);
        DrawImage(dc, r, CellOf(placed.position), raised, enabled);
        bandRight = r.right > bandRight ? r.right : bandRight;
        lastTop = r.top;
        painted = true;
    });
    if (bands && painted) drawBand();
}

void Toolbar::DrawButtonFrame(HDC dc, const RECT& rect, bool raised, bool edgeless) const
{
    const auto [l, t, r, b] = rect;
    auto line = [&](UiColor color, int x1, int y1, int x2, int y2) { DrawUiLine(dc, color, x1, y1, x2, y2); };
    auto outer = [&](UiColor a, UiColor bColor) {
        line(a, l, t, r - 1, t);
        line(a, l, t, l, b - 1);
        line(bColor, l, b - 1, r, b - 1);
        line(bColor, r - 1, t, r - 1, b);
    };
    if (!IsNewLook()) { // before version 4
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        DrawLine(dc, l + 1, t, r, t);
        DrawLine(dc, l + 1, b - 1, r, b - 1);
        DrawLine(dc, l, t + 1, l, b - 1);
        DrawLine(dc, r, t + 1, r, b - 1);
        SelectObject(dc, old);
        const int d = raised ? 0 : 1;
        const UiColor light = raised ? UiColor::Highlight : UiColor::Shadow;
        const UiColor dark = raised ? UiColor::Shadow : UiColor::ButtonFace;
        line(light, l + 1, t + 1, r - 1 + d, t + 1);
        line(light, l + 1, t + 1, l + 1, b - 2 + d);
        line(dark, l + d + 1, b - 2, r, b - 2);
        line(dark, l + 2, b - 3, r, b - 3);
        line(dark, r - 1, t + d + 1, r - 1, b - 1);
        line(dark, r - 2, t + 2, r - 2, b - 1);
        return;
    }
    if (Flat()) {
        if (edgeless)
            outer(UiColor::ButtonFace, UiColor::ButtonFace);
        else if (raised)
            outer(UiColor::Highlight, UiColor::Shadow);
        else
            outer(UiColor::Shadow, UiColor::Highlight);
        return;
    }
    outer(raised ? UiColor::Highlight : UiColor::DarkShadow, raised ? UiColor::DarkShadow : UiColor::Highlight);
    const UiColor c = raised ? UiColor::ButtonFace : UiColor::Shadow;
    const UiColor d = raised ? UiColor::Shadow : UiColor::ButtonFace;
    line(c, l + 1, t + 1, r - 2, t + 1);
    line(c, l + 1, t + 1, l + 1, b - 2);
    line(d, l + 1, b - 2, r - 1, b - 2);
    line(d, r - 2, t + 1, r - 2, b - 1);
}

void Toolbar::DrawImage(HDC dc, const RECT& rect, int cell, bool raised, bool enabled) const
{
    HBITMAP strip = Spec() ? Spec()->bitmap : nullptr;
    HDC image = CreateCompatibleDC(dc);
    HDC source = CreateCompatibleDC(dc);
    HDC mask = CreateCompatibleDC(dc);
    HBITMAP imageBitmap = CreateCompatibleBitmap(dc, kImageWidth, kImageHeight);
    HBITMAP maskBitmap = CreateBitmap(kCellWidth, kCellHeight, 1, 1, nullptr);
    if (image && source && mask && imageBitmap && maskBitmap) {
        HGDIOBJ oldImage = SelectObject(image, imageBitmap);
        const RECT area{0, 0, kImageWidth, kImageHeight};
        FillUiRect(image, area, UiColor::ButtonFace);
        if (strip) {
            HGDIOBJ oldSource = SelectObject(source, strip);
            HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
            const int cellX = cell * kCellWidth;
            // The mask is white where the cell is transparent grey, black where it has a picture.
            SetBkColor(source, kTransparentGrey);
            BitBlt(mask, 0, 0, kCellWidth, kCellHeight, source, cellX, 0, SRCCOPY);
            SetBkColor(image, RGB(255, 255, 255));
            SetTextColor(image, RGB(0, 0, 0));
            if (enabled) {
                const int offset = raised ? 0 : 1;
                BitBlt(image, offset, offset, kCellWidth, kCellHeight, source, cellX, 0, SRCINVERT);
                BitBlt(image, offset, offset, kCellWidth, kCellHeight, mask, 0, 0, SRCAND);
                BitBlt(image, offset, offset, kCellWidth, kCellHeight, source, cellX, 0, SRCINVERT);
            } else {
                // Embossed: the shape in the highlight colour, and over it, one pixel up and left, in the shadow.
                constexpr DWORD kBrushWhereMaskIsBlack = 0x00B8074A;
                const struct {
                    UiColor color;
                    int offset;
                } layers[] = {{UiColor::Highlight, 1}, {UiColor::Shadow, 0}};
                for (const auto& layer : layers) {
                    HBRUSH brush = CreateSolidBrush(GetUiColor(layer.color));
                    HGDIOBJ oldBrush = SelectObject(image, brush);
                    BitBlt(image, layer.offset, layer.offset, kCellWidth, kCellHeight, mask, 0, 0,
                           kBrushWhereMaskIsBlack);
                    SelectObject(image, oldBrush);
                    DeleteObject(brush);
                }
            }
            SelectObject(mask, oldMask);
            SelectObject(source, oldSource);
        }
        BitBlt(dc, rect.left + kImageInset, rect.top + kImageInset, kImageWidth, kImageHeight, image, 0, 0, SRCCOPY);
        SelectObject(image, oldImage);
    }
    if (maskBitmap) DeleteObject(maskBitmap);
    if (imageBitmap) DeleteObject(imageBitmap);
    if (mask) DeleteDC(mask);
    if (source) DeleteDC(source);
    if (image) DeleteDC(image);
}

void Toolbar::SetHot(std::uint16_t id) const
{
    const std::uint16_t old = HotId();
    Set(kHotId, static_cast<LONG>(static_cast<short>(id)));
    if (Flat()) {
        if (old != kNoButton) InvalidateButton(old);
        if (id != kNoButton) InvalidateButton(id);
    } else {
        SendMessageW(GetParent(window_), ToolbarNotifyMessage(), SignExtended(id), kToolbarPressed);
    }
}

void Toolbar::OnButtonDown(int x, int y) const
{
    const std::uint16_t hit = HitTest(x, y);
    if (hit == kNoButton) return;
    if (Palette()) {
        if (Bit(kRaisedBits, StatePosition(hit))) Notify(SignExtended(hit), kToolbarRunCommand);
        return;
    }
    SetHot(hit);
    SetRaisedBit(hit, false);
    Notify(SignExtended(hit), kToolbarPressed);
    SetCapture(window_);
}

void Toolbar::OnButtonUp(int x, int y) const
{
    if (Palette()) return;
    Notify(kToolbarReleased, kToolbarPressed);
    const std::uint16_t hit = HitTest(x, y);
    const std::uint16_t hot = HotId();
    if (hit != kNoButton && Flat() && hit != hot) {
        SetRaisedBit(hot, false); // the press ended over another button: nothing runs
    } else if (hot == kNoButton) {
        return;
    } else if (hit == hot) {
        SetRaisedBit(hot, true);
        Notify(SignExtended(hot), kToolbarRunCommand);
    }
    SetHot(kNoButton);
    ReleaseCapture();
    OnMove(x, y, false);
}

void Toolbar::OnMove(int x, int y, bool held) const
{
    if (Palette()) return;
    const std::uint16_t hit = HitTest(x, y);
    const std::uint16_t hot = HotId();
    if (!Flat()) {
        if (held && hot != kNoButton) SetRaisedBit(hot, hit != hot); // drawn up again until the pointer returns
        return;
    }
    if (hit == kNoButton && hot != kNoButton && !held) {
        SetHot(kNoButton);
        ReleaseCapture();
    } else if (hit == hot) {
        SetRaisedBit(hot, !held);
    } else if (hit != kNoButton && !held) {
        if (hot == kNoButton) SetCapture(window_); // to see the pointer leave
        SetHot(hit);
        SetRaisedBit(hit, true);
    } else {
        SetRaisedBit(hot, true);
    }
}

void Toolbar::OnCaptureChanged(HWND taker) const
{
    if (!Flat() || taker == window_ || HotId() == kNoButton) return;
    if (taker)
        SetHot(kNoButton);
    else
        SetCapture(window_);
}

void Toolbar::UpdateTools(bool add) const
{
    HWND tooltip = Tooltip();
    const std::uint16_t* ids = Ids();
    if (!tooltip || !ids) return;
    const bool ownTexts = Style() & kToolbarTipsFromStrings;
    wchar_t* texts = nullptr;
    int textsEnd = 0;
    if (ownTexts && add) {
        WString all;
        for (int p = 0; ids[p] != kToolbarListEnd; ++p) {
            if (ids[p] == kToolbarSeparator) continue;
            WString tip;
            tip.LoadResource(ids[p]);
            const int lineFeed = tip.FindChar(L'\n');
            if (lineFeed >= 0) tip = tip.Mid(lineFeed + 1);
            all.Append(tip);
            all.Append(L"\n");
        }
        textsEnd = all.Length();
        texts = all.Detach();
        for (int i = 0; i < textsEnd; ++i)
            if (texts[i] == L'\n') texts[i] = 0;
    }
    int next = 0; // the offset of the next entry's text

    for (int p = 0; ids[p] != kToolbarListEnd; ++p) {
        const std::uint16_t id = ids[p];
        if (id == kToolbarSeparator) continue;
        wchar_t* own = texts && next < textsEnd ? texts + next : nullptr;
        if (own) next += lstrlenW(own) + 1;
        if (p >= kStateBits) continue;
        const bool shown = Bit(kVisibleBits, p);
        TOOLINFOW info = ToolInfo(window_, SignExtended(id), ButtonRect(id),
                                  ownTexts ? (own ? own : const_cast<wchar_t*>(L"")) : LPSTR_TEXTCALLBACKW);
        SendMessageW(tooltip, add && shown ? TTM_ADDTOOLW : TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    FreeTipTexts();
    Set(kTipTexts, reinterpret_cast<LONG>(texts));
}

LRESULT Toolbar::AnswerTipRequest(NMHDR* request) const
{
    wchar_t buffer[kTipTextSize] = {};
    SendMessageW(GetParent(window_), ToolbarNotifyMessage(), SignExtended(static_cast<std::uint16_t>(request->idFrom)),
                 reinterpret_cast<LPARAM>(buffer));
    buffer[kTipTextSize - 1] = 0;
    AnswerToolTipText(request, buffer);
    return 1;
}

void Toolbar::SetSpec(const ToolbarSpec* spec) const
{
    UpdateTools(false); // the tools of the old list
    Set(kSpec, reinterpret_cast<LONG>(spec));
    for (Slot slot : {kVisibleBits, kEnabledBits, kRaisedBits, kRowStartBits}) Set(slot, -1);
    Set(kWrapWidth, kMaxWrapWidth);
    LayoutPass();
    UpdateTools(true);
    InvalidateRect(window_, nullptr, TRUE);
}

void Toolbar::SetWrapWidth(int width, bool forced) const
{
    const LONG oldRows = Get(kRowStartBits);
    Set(kWrapWidth, width);
    LayoutPass();
    if (!forced && Get(kRowStartBits) == oldRows) return;
    UpdateTools(false);
    UpdateTools(true);
    InvalidateRect(window_, nullptr, TRUE);
}

LRESULT Toolbar::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((Style() & kToolbarOffersInput) && HotId() == kNoButton) {
        LRESULT forwarded = 0;
        if (window_.ForwardInputToParent(message, wParam, lParam, forwarded)) return forwarded;
    }
    if (IsPlainMouseMessage(message)) RelayToTooltip(Tooltip(), window_, message, wParam, lParam);
    const std::uint16_t id = LOWORD(wParam);
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_CREATE:
        SetSpec(nullptr);
        Set(kHotId, static_cast<LONG>(static_cast<short>(kNoButton)));
        return window_.DefProc(message, wParam, lParam);
    case WM_DESTROY: UpdateTools(false); return window_.DefProc(message, wParam, lParam);
    case WM_NCDESTROY: FreeTipTexts(); return window_.DefProc(message, wParam, lParam);
    case TBM_GETSPEC: return reinterpret_cast<LRESULT>(Spec());
    case TBM_ISENABLED: return Bit(kEnabledBits, StatePosition(id));
    case TBM_ISRAISED: return Bit(kRaisedBits, StatePosition(id));
    case TBM_ISVISIBLE: return Bit(kVisibleBits, StatePosition(id));
    case TBM_SETSPEC: SetSpec(reinterpret_cast<const ToolbarSpec*>(lParam)); return 0;
    case TBM_SETENABLED: SetStateBit(kEnabledBits, id, lParam != 0); return 0;
    case TBM_SETRAISED: SetStateBit(kRaisedBits, id, lParam != 0); return 0;
    case TBM_SETVISIBLE: SetVisible(id, lParam != 0); return 0;
    case TBM_GETNEEDEDWIDTH: return MeasureSize().cx;
    case TBM_GETNEEDEDHEIGHT: return MeasureSize().cy;
    case TBM_SETWRAPWIDTH:
        SetWrapWidth(lParam < kMinWrapWidth ? kMinWrapWidth : lParam > kMaxWrapWidth ? kMaxWrapWidth : lParam, false);
        return 0;
    case TBM_SETTOOLTIP:
        UpdateTools(false);
        Set(kTooltip, static_cast<LONG>(wParam));
        UpdateTools(true);
        return 0;
    case TBM_GETBUTTONRECT: {
        RECT rect{};
        const bool found = Layout(id, &rect);
        if (lParam) *reinterpret_cast<RECT*>(lParam) = rect;
        return found ? 0 : 1;
    }
    case WM_PAINT: PaintControl(window_, wParam, UiColor::ButtonFace, [&](HDC dc) { Paint(dc); }); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_LBUTTONDOWN: OnButtonDown(x, y); return 0;
    case WM_LBUTTONUP: OnButtonUp(x, y); return 0;
    case WM_MOUSEMOVE: OnMove(x, y, (wParam & MK_LBUTTON) != 0); return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return 0;
    case WM_CANCELMODE:
        SetHot(kNoButton);
        if (GetCapture() == window_) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(reinterpret_cast<HWND>(lParam)); return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (IsToolTipTextRequest(header)) return AnswerTipRequest(header);
        return window_.DefProc(message, wParam, lParam);
    }
    case WM_COMMAND:
        return SendMessageW(GetParent(window_), ToolbarNotifyMessage(), SignExtended(id), kToolbarRunCommand);
    case WM_INITMENU: return SendMessageW(GetParent(window_), message, wParam, lParam);
    default: return window_.DefProc(message, wParam, lParam);
    }
}

} // namespace
} // namespace kvb::ide

extern "C" LRESULT CALLBACK ToolBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kvb::Boundary(LRESULT{0}, [&] { return kvb::ide::Toolbar(window).Handle(message, wParam, lParam); });
}
