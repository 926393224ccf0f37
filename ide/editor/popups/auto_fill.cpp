// The completion list: a popup that never takes the focus, holding a sorted, duplicate-free list of completion
// lines, each drawn with its kind icon. The text area drives it through its dispatch interface and keeps the keyboard.
#include "ide/editor/popups/auto_fill.h"

#include "base/boundary.h"
#include "ide/editor/popups/popup_font.h"
#include "ide/editor/popups/popup_ids.h"
#include "ide/editor/popups/popup_object.h"
#include <korvane/interfaces.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kvb::ide {
namespace {

constexpr wchar_t kPopupClass[] = L"KorvaneAutoFill.9";
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;
constexpr int kCells = 16;
constexpr int kVisibleRows = 11;
constexpr int kTextX = 21;
constexpr int kTextClipX = 19;
constexpr UINT_PTR kScrollTimer = 1;
constexpr UINT kScrollInterval = 250;

wchar_t FoldUnit(wchar_t unit)
{
    if (unit >= L'A' && unit <= L'Z') return static_cast<wchar_t>(unit + 32);
    return unit;
}

class AutoFill final : public PopupObject<_IAutoFill> {
public:
    AutoFill() : PopupObject(IID__IAutoFill, DIID__IAutoFillEvents)
    {
        strip_ = static_cast<HBITMAP>(
            LoadImageW(ThisModule(), MAKEINTRESOURCEW(IDE_BITMAP_KIND_ICONS), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
        closedMessage_ = RegisterWindowMessageW(kAutoFillEventMessage);
    }
    ~AutoFill() override
    {
        closing_ = true;
        DestroyPopup();
        if (strip_) DeleteObject(strip_);
        if (icons_) DeleteObject(icons_);
    }

    STDMETHODIMP get_Index(LONG* value) override
    {
        if (!value) return E_POINTER;
        if (!list_) return E_INVALIDARG;
        *value = static_cast<LONG>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
        return S_OK;
    }
    STDMETHODIMP put_Index(LONG value) override
    {
        if (!list_) return E_INVALIDARG;
        Select(value);
        return S_OK;
    }
    STDMETHODIMP get_Selected(BSTR* value) override
    {
        if (!value) return E_POINTER;
        *value = nullptr;
        if (!list_) return E_INVALIDARG;
        // Read from the list each time: the arrow keys and the mouse move its selection without telling us.
        const std::wstring chosen = SelectedName();
        *value = SysAllocString(chosen.c_str());
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP put_Selected(BSTR value) override
    {
        if (!list_) return E_INVALIDARG;
        Select(FindByPrefix(value));
        return S_OK;
    }
    STDMETHODIMP Show(LONG owner, LONG font, LONG x, LONG y, LONG lineHeight, BSTR* data, LONG* window) override
    {
        return Boundary([&]() -> HRESULT { return DoShow(owner, font, x, y, lineHeight, data, window); });
    }
    STDMETHODIMP Hide() override
    {
        Close(false);
        return S_OK;
    }
    STDMETHODIMP Move(LONG x, LONG y) override
    {
        x_ = x;
        y_ = y;
        Place();
        return S_OK;
    }
    STDMETHODIMP get_Count(LONG* value) override
    {
        if (!value) return E_POINTER;
        if (!popup_) return E_INVALIDARG;
        *value = static_cast<LONG>(items_.size());
        return S_OK;
    }
    STDMETHODIMP get_Item(LONG index, BSTR* value) override
    {
        if (!value) return E_POINTER;
        *value = nullptr;
        if (!popup_) return E_INVALIDARG;
        if (index < 0 || index >= static_cast<LONG>(items_.size())) return DISP_E_BADINDEX;
        *value = SysAllocString(items_[index]);
        return *value ? S_OK : E_OUTOFMEMORY;
    }

    static LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HRESULT DoShow(LONG owner, LONG font, LONG x, LONG y, LONG lineHeight, BSTR* data, LONG* window);
    void Close(bool chosen);
    void DestroyPopup();
    void Place();
    void Select(int target);
    int FindByPrefix(const wchar_t* text) const;
    std::wstring SelectedName() const;
    void TrackPoint(LPARAM point);
    void DrawItem(const DRAWITEMSTRUCT& item);
    HBITMAP IconsOver(HDC dc, COLORREF window);
    LRESULT OnListMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    HWND popup_ = nullptr;
    HWND list_ = nullptr;
    WNDPROC listProc_ = nullptr;
    RECT lastPopup_{};
    RECT lastList_{};
    HWND owner_ = nullptr;
    int x_ = 0, y_ = 0, lineHeight_ = 0;
    int width_ = 0, itemHeight_ = 15;
    HFONT font_ = nullptr;
    HBITMAP strip_ = nullptr;
    HBITMAP icons_ = nullptr; // the strip over the window colour, for `iconsColor_`
    COLORREF iconsColor_ = 0;
    int textHeight_ = 0;
    UINT closedMessage_ = 0;
    std::unique_ptr<wchar_t[]> text_;
    std::vector<const wchar_t*> items_;
    std::vector<std::wstring> folded_; // the items folded to lower case, in the same sorted order
    bool closing_ = false;
};

void RegisterPopupClass()
{
    static bool registered = false;
    if (registered) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = AutoFill::PopupProc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kPopupClass;
    registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HRESULT AutoFill::DoShow(LONG owner, LONG font, LONG x, LONG y, LONG lineHeight, BSTR* data, LONG* window)
{
    if (window) *window = 0;
    const HWND ownerWindow = reinterpret_cast<HWND>(static_cast<LONG_PTR>(owner));
    if (!IsWindow(ownerWindow) || !data || !*data) return E_INVALIDARG;
    if (popup_) Close(false);
    owner_ = ownerWindow;
    if (font_) DeleteObject(font_);
    font_ = MakePopupFont(owner_, reinterpret_cast<HFONT>(static_cast<LONG_PTR>(font)), FW_DONTCARE);
    HDC dc = GetDC(owner_);
    const HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    itemHeight_ = std::max<int>(metrics.tmHeight + 2, kCellHeight);
    textHeight_ = metrics.tmHeight;
    x_ = x, y_ = y, lineHeight_ = lineHeight, width_ = 0;
    items_.clear();
    folded_.clear();
    text_.reset();

    const UINT length = SysStringLen(*data);
    if (length) {
        text_.reset(new wchar_t[length + 1]);
        std::copy(*data, *data + length, text_.get());
        text_[length] = 0;
        wchar_t* line = text_.get();
        for (wchar_t* p = text_.get(); p + 1 < text_.get() + length; ++p) {
            if (p[0] != L'\r' || p[1] != L'\n') continue;
            *p = 0;
            items_.push_back(line);
            line = p + 2;
            ++p;
        }
        // Fold once, then sort and compare ordinally.
        std::vector<std::wstring> folded(items_.size());
        std::vector<int> order(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) {
            folded[i] = items_[i];
            for (wchar_t& unit : folded[i]) unit = FoldUnit(unit);
            order[i] = static_cast<int>(i);
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return folded[a] < folded[b]; });
        std::vector<const wchar_t*> kept;
        kept.reserve(order.size());
        folded_.clear();
        folded_.reserve(order.size());
        for (int index : order) {
            if (!folded_.empty() && folded_.back() == folded[index]) continue;
            folded_.push_back(std::move(folded[index]));
            kept.push_back(items_[index]);
            SIZE extent{};
            GetTextExtentPoint32W(dc, items_[index], lstrlenW(items_[index]), &extent);
            width_ = std::max<int>(width_, extent.cx);
        }
        items_.swap(kept);
    }
    SelectObject(dc, old);
    ReleaseDC(owner_, dc);
    width_ += 2 * (GetSystemMetrics(SM_CXFRAME) + metrics.tmAveCharWidth);

    RegisterPopupClass();
    popup_ = CreateWindowExW(WS_EX_TOPMOST, kPopupClass, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_DLGFRAME, 0, 0, 100, 100,
                             PopupOwner(owner_), nullptr, ThisModule(), this);
    if (!popup_ || !list_) {
        DestroyPopup();
        return S_OK;
    }
    SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list_, LB_INITSTORAGE, items_.size(), 0);
    for (const wchar_t* item : items_) SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    Place();
    if (window && IsWindowVisible(popup_)) *window = static_cast<LONG>(reinterpret_cast<LONG_PTR>(list_));
    return S_OK;
}

void AutoFill::Place()
{
    if (!popup_) return;
    RECT work{};
    OA_GetDesktopRect(&work, owner_);
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    int w = std::min(width_, workWidth);
    const int count = static_cast<int>(items_.size());
    const int n = std::min(count, kVisibleRows);
    const int h = std::min((n + 1) * itemHeight_ - 1, workHeight / 4);
    if (count > kVisibleRows) w += GetSystemMetrics(SM_CXVSCROLL);
    const RECT listRect{0, 0, w, h};
    if (!EqualRect(&listRect, &lastList_)) {
        lastList_ = listRect;
        MoveWindow(list_, 0, 0, w, h, FALSE);
    }
    RECT rect{};
    GetWindowRect(list_, &rect);
    RECT outer{}, client{};
    GetWindowRect(popup_, &outer);
    GetClientRect(popup_, &client);
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    rect.right += frameWidth;
    rect.bottom += frameHeight;
    POINT caret{x_, y_};
    ClientToScreen(owner_, &caret);
    OffsetRect(&rect, caret.x - frameWidth / 2 - kTextX - rect.left, caret.y + lineHeight_ - rect.top);
    if (rect.bottom > work.bottom) OffsetRect(&rect, 0, caret.y - rect.bottom);
    if (rect.left < work.left)
        OffsetRect(&rect, work.left - rect.left, 0);
    else if (rect.right > work.right)
        OffsetRect(&rect, work.right - rect.right, 0);
    if (!EqualRect(&rect, &lastPopup_)) {
        lastPopup_ = rect;
        MoveWindow(popup_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        ShowWindow(popup_, SW_SHOWNA);
    }
}

void AutoFill::Select(int target)
{
    if (!list_) return;
    if (static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0)) != target)
        SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
}

int AutoFill::FindByPrefix(const wchar_t* text) const
{
    if (!text || !*text) return -1;
    // Items that begin with the text lie together in the sorted order, from the first one not below it.
    std::wstring key(text);
    for (wchar_t& unit : key) unit = FoldUnit(unit);
    const auto found = std::lower_bound(folded_.begin(), folded_.end(), key);
    if (found == folded_.end() || found->compare(0, key.size(), key) != 0) return -1;
    return static_cast<int>(found - folded_.begin());
}

std::wstring AutoFill::SelectedName() const
{
    const int index = list_ ? static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0)) : -1;
    if (index < 0 || index >= static_cast<int>(items_.size())) return {};
    const int length = lstrlenW(items_[index]);
    return length >= 2 ? std::wstring(items_[index], length - 2) : std::wstring();
}

void AutoFill::Close(bool chosen)
{
    if (!owner_ || closing_) return;
    closing_ = true; // a second close from inside the notifications (a double-click then Hide) does nothing
    AddRef();
    SendMessageW(owner_, closedMessage_, chosen ? 1 : 0, 0);
    VARIANT selected;
    VariantInit(&selected);
    V_VT(&selected) = VT_BOOL;
    V_BOOL(&selected) = chosen ? VARIANT_TRUE : VARIANT_FALSE;
    sinks_.FireClosed(&selected, 1);
    DestroyPopup();
    owner_ = nullptr;
    closing_ = false;
    Release();
}

void AutoFill::DestroyPopup()
{
    if (popup_) {
        const HWND popup = popup_;
        popup_ = nullptr;
        DestroyWindow(popup);
    }
    list_ = nullptr;
    if (font_) DeleteObject(font_);
    font_ = nullptr;
    lastPopup_ = lastList_ = RECT{};
}

void AutoFill::TrackPoint(LPARAM point)
{
    const short y = static_cast<short>(HIWORD(point));
    int target;
    if (y < 0) {
        target = static_cast<int>(SendMessageW(list_, LB_GETTOPINDEX, 0, 0)) - 1;
    } else {
        const LRESULT hit = SendMessageW(list_, LB_ITEMFROMPOINT, 0, point);
        if (HIWORD(hit)) return; // outside the list: the selection stays
        target = static_cast<int>(LOWORD(hit));
    }
    if (target < 0) target = 0;
    if (static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0)) != target)
        SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
}

LRESULT AutoFill::OnListMessage(UINT message, WPARAM, LPARAM lParam, bool& handled)
{
    handled = true;
    switch (message) {
    case WM_LBUTTONDOWN:
        SetCapture(list_);
        SetTimer(list_, kScrollTimer, kScrollInterval, nullptr);
        TrackPoint(lParam);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == list_) TrackPoint(lParam);
        return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        if (GetCapture() == list_) {
            ReleaseCapture();
            KillTimer(list_, kScrollTimer);
        }
        return 0;
    case WM_TIMER: {
        POINT point{};
        GetCursorPos(&point);
        ScreenToClient(list_, &point);
        TrackPoint(MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (GetCapture() == list_) ReleaseCapture();
        KillTimer(list_, kScrollTimer);
        Close(true);
        return 0;
    default: handled = false; return 0;
    }
}

// Every cell at once: the strip over the window colour, its white pixels turned into that colour through a
// monochrome mask. Kept until the window colour changes, so that drawing an entry is one copy.
HBITMAP AutoFill::IconsOver(HDC dc, COLORREF window)
{
    if (icons_ && iconsColor_ == window) return icons_;
    if (icons_) DeleteObject(icons_);
    icons_ = nullptr;
    if (!strip_) return nullptr;
    constexpr int kWidth = kCellWidth * kCells;
    HDC cells = CreateCompatibleDC(dc);
    HDC memory = CreateCompatibleDC(dc);
    HDC maskDc = CreateCompatibleDC(dc);
    HDC fill = CreateCompatibleDC(dc);
    HBITMAP icons = CreateCompatibleBitmap(dc, kWidth, kCellHeight);
    HBITMAP mask = CreateBitmap(kWidth, kCellHeight, 1, 1, nullptr);
    HBITMAP fillBitmap = CreateCompatibleBitmap(dc, kWidth, kCellHeight);
    if (cells && memory && maskDc && fill && icons && mask && fillBitmap) {
        const HGDIOBJ oldStrip = SelectObject(cells, strip_);
        const HGDIOBJ oldIcons = SelectObject(memory, icons);
        const HGDIOBJ oldMask = SelectObject(maskDc, mask);
        const HGDIOBJ oldFill = SelectObject(fill, fillBitmap);
        RECT all{0, 0, kWidth, kCellHeight};
        HBRUSH windowBrush = CreateSolidBrush(window);
        SetBkColor(cells, RGB(255, 255, 255)); // white cell pixels give 1 bits in the mask
        BitBlt(maskDc, 0, 0, kWidth, kCellHeight, cells, 0, 0, SRCCOPY);
        BitBlt(memory, 0, 0, kWidth, kCellHeight, cells, 0, 0, SRCCOPY);
        SetBkColor(memory, RGB(0, 0, 0));
        SetTextColor(memory, RGB(255, 255, 255));
        BitBlt(memory, 0, 0, kWidth, kCellHeight, maskDc, 0, 0, SRCAND); // white pixels cleared
        FillRect(fill, &all, windowBrush);
        SetBkColor(fill, RGB(255, 255, 255));
        SetTextColor(fill, RGB(0, 0, 0));
        BitBlt(fill, 0, 0, kWidth, kCellHeight, maskDc, 0, 0, SRCAND); // the window colour only there
        BitBlt(memory, 0, 0, kWidth, kCellHeight, fill, 0, 0, SRCPAINT);
        DeleteObject(windowBrush);
        SelectObject(fill, oldFill);
        SelectObject(maskDc, oldMask);
        SelectObject(memory, oldIcons);
        SelectObject(cells, oldStrip);
        icons_ = icons;
        icons = nullptr;
        iconsColor_ = window;
    }
    if (icons) DeleteObject(icons);
    if (mask) DeleteObject(mask);
    if (fillBitmap) DeleteObject(fillBitmap);
    for (HDC made : {cells, memory, maskDc, fill})
        if (made) DeleteDC(made);
    return icons_;
}

void AutoFill::DrawItem(const DRAWITEMSTRUCT& item)
{
    if (static_cast<int>(item.itemID) < 0 || item.hwndItem != list_) return;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(item.itemData);
    const int length = text ? lstrlenW(text) : 0;
    if (!length) return;
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // The icon: the cell over the window colour, its white pixels made transparent.
    const int cell = text[length - 1] - L'A';
    const int iconY = (r.top + r.bottom - kCellHeight) / 2;
    RECT strip{r.left, r.top, r.left + kTextClipX, r.bottom};
    HBRUSH windowBrush = CreateSolidBrush(window);
    FillRect(dc, &strip, windowBrush);
    DeleteObject(windowBrush);
    if (HBITMAP icons = cell >= 0 && cell < kCells ? IconsOver(dc, window) : nullptr) {
        HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(memory, icons);
        BitBlt(dc, r.left + 2, iconY, kCellWidth, kCellHeight, memory, cell * kCellWidth, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }

    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const HGDIOBJ oldFont = SelectObject(dc, font_);
    RECT textRect{r.left + kTextClipX, r.top, r.right, r.bottom};
    ExtTextOutW(dc, r.left + kTextX, (r.top + r.bottom - textHeight_) / 2, ETO_OPAQUE | ETO_CLIPPED, &textRect, text,
                length - 1, nullptr);
    SelectObject(dc, oldFont);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &textRect);
}

LRESULT CALLBACK AutoFill::PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<AutoFill*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        self = static_cast<AutoFill*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        break;
    case WM_CREATE:
        if (!self) return -1;
        self->lastPopup_ = self->lastList_ = RECT{};
        self->list_ = CreateWindowExW(0, L"ListBox", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED, 0, 0,
                                      0, 0, window, nullptr, ThisModule(), nullptr);
        if (self->list_) {
            SetWindowLongPtrW(self->list_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->listProc_ = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(self->list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
        }
        return 0;
    case WM_MEASUREITEM:
        if (self) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = self->itemHeight_;
        return TRUE;
    case WM_DRAWITEM:
        if (self) Boundary([&] { self->DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); });
        return TRUE;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_NCDESTROY: SetWindowLongPtrW(window, GWLP_USERDATA, 0); break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK AutoFill::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<AutoFill*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    const WNDPROC original = self->listProc_;
    if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    bool handled = false;
    const LRESULT result = Boundary(LRESULT{0}, [&] { return self->OnListMessage(message, wParam, lParam, handled); });
    if (handled) return result;
    return CallWindowProcW(original, window, message, wParam, lParam);
}

} // namespace

IDispatch* CreateAutoFill() noexcept
{
    return Boundary(static_cast<IDispatch*>(nullptr), [] {
        ComPtr<AutoFill> fill = MakeCom<AutoFill>();
        return static_cast<IDispatch*>(static_cast<_IAutoFill*>(fill.Detach()));
    });
}

} // namespace kvb::ide
