// The picture control of user dialogs.
#include "engine/core/engine_windows.h"

#include "base/boundary.h"
#include "base/flags.h"
#include "base/scope.h"
#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "resources/string_ids.h"

#include <cstdlib>
#include <span>

namespace kvb {
namespace {

using Bitmap = GdiObject<HBITMAP>;

/// Where the window's extra bytes keep its bitmap.
constexpr int kBitmapSlot = 0;

// Null while no picture is loaded, because Windows zeroes a new window's extra bytes. The window
// class must reserve room for a pointer there.
HBITMAP BitmapOf(HWND window) { return reinterpret_cast<HBITMAP>(GetWindowLongPtrW(window, kBitmapSlot)); }

void ReplaceBitmap(HWND window, Bitmap bitmap)
{
    // Takes over the old handle, which is released on return, after the slot has been overwritten.
    // Passing an empty bitmap just clears the slot.
    const Bitmap old(BitmapOf(window));
    SetWindowLongPtrW(window, kBitmapSlot, reinterpret_cast<LONG_PTR>(bitmap.Detach()));
}

/// The bytes of the colour table or masks, which follow the header.
uint64_t ColorTableSize(const BITMAPINFOHEADER& header)
{
    // Without an explicit count, a palette has 2 to the power of the bit depth entries: 8 bits
    // give 256, or 1024 bytes. Above 8 bits there is none by default.
    const uint64_t colors = header.biClrUsed ? header.biClrUsed : header.biBitCount <= 8 ? 1u << header.biBitCount : 0;
    // Only the plain 40-byte header is followed by three separate masks; longer headers contain
    // them.
    const bool hasMasks = header.biCompression == BI_BITFIELDS && header.biSize == sizeof(header);
    return (colors + (hasMasks ? 3 : 0)) * sizeof(RGBQUAD);
}

uint64_t PixelDataSize(const BITMAPINFOHEADER& header)
{
    if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) return header.biSizeImage;
    // Rows are padded to 32 bits: 10 pixels of 24 bits make 240 bits, rounded up to 8 units of 4
    // bytes, so 32 bytes.
    const uint64_t rowSize = (static_cast<uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    // A row beyond 32 bits is returned unmultiplied, since the product could overflow 64 bits. A
    // top-down bitmap has a negative height, widened before `abs` so that the lowest value also
    // has a positive counterpart.
    return rowSize > UINT32_MAX ? rowSize : rowSize * std::abs(int64_t{header.biHeight});
}

/// `rest` follows the file header. Windows reads as much as the info header claims, so every claim is checked.
Bitmap BitmapFromFile(HWND window, const BITMAPFILEHEADER& file, std::span<const std::byte> rest)
{
    constexpr WORD kSignature = MAKEWORD('B', 'M');
    if (file.bfType != kSignature || rest.size() < sizeof(BITMAPINFOHEADER) || file.bfOffBits < sizeof(file)) return {};
    const auto& info = *reinterpret_cast<const BITMAPINFO*>(rest.data());
    const BITMAPINFOHEADER& header = info.bmiHeader;
    // `bfOffBits` counts from the start of the file, `rest` from behind the 14-byte file header:
    // 54 becomes 40. The test above keeps this from wrapping below zero.
    const uint32_t pixels = file.bfOffBits - sizeof(file);
    if (header.biSize < sizeof(header) || header.biWidth <= 0 || header.biSize + ColorTableSize(header) > rest.size() ||
        pixels + PixelDataSize(header) > rest.size())
        return {};

    HDC dc = GetDC(window);
    const ScopeExit release([&] { ReleaseDC(window, dc); });
    return Bitmap(CreateDIBitmap(dc, &header, CBM_INIT, rest.data() + pixels, &info, DIB_RGB_COLORS));
}

Bitmap LoadBitmapFile(HWND window)
{
    // The window's text is the file name. CreateFileW signals failure by INVALID_HANDLE_VALUE
    // rather than null, hence the conversion before `!file` is tested.
    const KernelHandle file(
        ValidOrNull(CreateFileW(GetWindowTextString(window).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr)));
    const auto read = [&](void* into, DWORD size) {
        DWORD got = 0;
        // ReadFile also succeeds at the end of the file with fewer bytes, so a short read has to
        // be rejected separately.
        return ReadFile(file.Get(), into, size, &got, nullptr) && got == size;
    };
    BITMAPFILEHEADER header;
    // The order matters: `header` is meaningful only once the read has succeeded. The lower bound
    // on `bfSize` keeps the subtraction below from wrapping.
    if (!file || !read(&header, sizeof(header)) || header.bfSize < sizeof(header) ||
        header.bfSize > GetFileSize(file.Get(), nullptr))
        return {};

    const DWORD size = header.bfSize - sizeof(header);
    const TaskMemory<std::byte> rest(static_cast<std::byte*>(CoTaskMemAlloc(size)));
    return rest && read(rest.Get(), size) ? BitmapFromFile(window, header, {rest.Get(), size}) : Bitmap();
}

Bitmap CopyClipboardBitmap(HWND window)
{
    if (!OpenClipboard(window)) return {};
    const ScopeExit close(CloseClipboard);
    HANDLE original = GetClipboardData(CF_BITMAP);
    // The clipboard keeps ownership of its handle, so the window gets a copy, made before `close`
    // runs.
    return Bitmap(original ? static_cast<HBITMAP>(CopyImage(original, IMAGE_BITMAP, 0, 0, 0)) : nullptr);
}

/// Answers whether there is a failure to report.
bool ReloadPicture(HWND window)
{
    const DWORD style = LOWORD(GetWindowLongW(window, GWL_STYLE));
    const DWORD source = style & ~kPictureReportsFailure;
    ReplaceBitmap(window, {});
    // An unknown source leaves the window empty and counts as a failure even when the style does
    // not ask for reports.
    if (source != kPictureFromFile && source != kPictureFromClipboard) return true;
    ReplaceBitmap(window, source == kPictureFromFile ? LoadBitmapFile(window) : CopyClipboardBitmap(window));
    InvalidateRect(window, nullptr, TRUE);
    return (style & kPictureReportsFailure) && !BitmapOf(window);
}

void PaintPicture(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // Runs on the early return too; without EndPaint the painting would never be completed.
    const ScopeExit end([&] { EndPaint(window, &paint); });

    BITMAP picture;
    // GetObjectW gives 0 for a null handle, so an empty slot leads to the notice.
    if (!GetObjectW(BitmapOf(window), sizeof(picture), &picture)) {
        const OwnedWString notice = LoadStringResource(ToNumber(StringId::MissingPicture));
        TextOutW(dc, 0, 0, notice.data(), notice.size());
        return;
    }
    RECT client;
    GetClientRect(window, &client);
    const MemoryDc source(CreateCompatibleDC(dc));
    HGDIOBJ previous = SelectObject(source.Get(), BitmapOf(window));
    // Fills the whole client area without keeping proportions: a 100 by 50 picture in a 200 by 200
    // window is drawn 200 by 200.
    StretchBlt(dc, 0, 0, client.right, client.bottom, source.Get(), 0, 0, picture.bmWidth, picture.bmHeight, SRCCOPY);
    // A bitmap cannot be deleted while selected into a device context, so it is taken out before a
    // later ReplaceBitmap may release it.
    SelectObject(source.Get(), previous);
}

} // namespace

LRESULT CALLBACK KV_PictureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Boundary(0, [&]() -> LRESULT {
        switch (message) {
        case WM_DESTROY: ReplaceBitmap(window, {}); return 0;
        case WM_PAINT: PaintPicture(window); return 0;
        // The sender receives 1 for a failure to report and 0 otherwise.
        case kReloadPictureMessage: return ReloadPicture(window);
        default: return DefWindowProcW(window, message, wParam, lParam);
        }
    });
}

} // namespace kvb
