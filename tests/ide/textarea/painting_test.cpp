// Painting a text area, checked by sampled pixels at the cells the text metrics give: the colours of keywords,
// literals, comments, the selection and breakpoint lines, the separator under a procedure, matched parentheses, and
// the plain look of the Immediate pane.
#include "tests/ide/textarea/text_area_fixture.h"

#include <cstdio>
#include <cstdlib>

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

// A COLORREF holds blue in its high byte and red in its low one, so 0xFF0000 is pure blue and
// 0x0000C0 a dark red.
constexpr COLORREF kKeywordColor = 0xFF0000;
constexpr COLORREF kCommentColor = 0x008000;
constexpr COLORREF kBreakpointColor = 0x0000C0;
constexpr COLORREF kSelectionColor = 0x800000;
constexpr COLORREF kStringColor = 0x000080;
constexpr COLORREF kBackground = 0xFFFFFF;

constexpr wchar_t kModule[] = L"Sub Main(a)\r\n"
                              L"\tx = \"str\" ' note\r\n"
                              L"\tIf (a) Then\r\n"
                              L"End Sub\r\n"
                              L"Sub B\r\n";

/// A picture of what a text area paints, in a bitmap of its client size.
class Picture {
public:
    explicit Picture(HWND area)
    {
        GetClientRect(area, &client);
        BITMAPINFO info{};
        // The negative height stores the rows from the top down, and 32 bits per pixel leave no
        // padding between them, so Save can write the memory as it is.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all = client;
        // The bitmap starts out gray, so a white pixel found later was really painted by the area.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    ~Picture()
    {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one is
        // put back first. The pixel memory goes away with the bitmap.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }

    bool Any(const RECT& rect, COLORREF color) const
    {
        // The right and bottom edges are excluded, so neighbouring cells share no pixels. The
        // comparison is exact, and one pixel is enough, which is why the glyphs must not be
        // smoothed.
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (GetPixel(dc_, x, y) == color) return true;
        return false;
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

    /// Saves the picture as a bitmap file, for a person to look at.
    void Save(const char* path) const
    {
        const int width = client.right, height = client.bottom;
        // The pixels begin at byte 54, behind 14 bytes of file header and 40 of bitmap header, and
        // take 4 bytes each.
        BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(54 + width * height * 4), 0, 0, 54};
        BITMAPINFOHEADER header{sizeof(header), width, -height, 1, 32, BI_RGB};
        // A path that cannot be opened is passed over quietly; the picture is an aid and no part
        // of the checks.
        if (FILE* out = std::fopen(path, "wb")) {
            std::fwrite(&file, sizeof(file), 1, out);
            std::fwrite(&header, sizeof(header), 1, out);
            std::fwrite(bits_, 4, static_cast<size_t>(width * height), out);
            std::fclose(out);
        }
    }

    // Public because PaintInto takes the size of its request from it.
    RECT client{};

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

/// The cells of display columns from..to on a line.
RECT Cells(TextArea& area, int line, int from, int to)
{
    return RECT{area.ColumnX(line, from), area.LineY(line), area.ColumnX(line, to),
                area.LineY(line) + area.LineHeight()};
}

/// Sharp glyphs, so that a glyph's pixels have exactly the colour it is drawn in.
HFONT SharpFont()
{
    // A negative height asks for the height of the characters without the internal leading, not of
    // the whole cell.
    return CreateFontW(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY,
                       FIXED_PITCH | FF_MODERN, L"Liberation Mono");
}

void PaintInto(AreaFixture& area, Picture& picture)
{
    PaintRequest request;
    // The request carries its own font. Taking the one set on the window keeps the glyphs in step
    // with the metrics that Cells reads from the area.
    request.font = reinterpret_cast<HFONT>(SendMessageW(area.Area(), WM_GETFONT, 0, 0));
    request.right = picture.client.right;
    request.bottom = picture.client.bottom;
    CHECK(SendMessageW(area.Area(), view_message::kPaintInto, reinterpret_cast<WPARAM>(picture.Dc()),
                       reinterpret_cast<LPARAM>(&request)) == 1);
}

void Prepare(AreaFixture& area, HFONT font)
{
    // The host's table supplies the breakpoint colour at index 6 and the selection colour at index
    // 10. The test values differ from the keyword, comment and string colours, so a sampled pixel
    // cannot be mistaken.
    area.host.colors[6] = kBreakpointColor;
    area.host.colors[10] = kSelectionColor;
    SendMessageW(area.Area(), WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    area.SetText(kModule);
}

} // namespace

TEST_CASE("A code pane paints keywords, literals, comments, breakpoints and separators in their colours")
{
    HFONT font = SharpFont();
    AreaFixture area;
    Prepare(area, font);
    area.View().SetBreakpointMark(3, 1);
    area.Caret(1, 11); // just after "(a)": the parentheses are matched
    TextArea& ta = area.Record();
    Picture picture(area.Area());
    PaintInto(area, picture);

    CHECK(picture.Any(Cells(ta, 1, 0, 3), kKeywordColor));
    // Columns 4 to 8 hold "Main", a plain name, which must not take on the keyword colour of the
    // "Sub" before it.
    CHECK_FALSE(picture.Any(Cells(ta, 1, 4, 8), kKeywordColor));
    CHECK(picture.Any(Cells(ta, 2, 8, 13), kStringColor));
    CHECK(picture.Any(Cells(ta, 2, 14, 20), kCommentColor));
    // In "Sub Main(a)" the parentheses stand at columns 8 and 10, and the caret at 11 touches the
    // closing one; both must get the light gray.
    CHECK(picture.Any(Cells(ta, 1, 8, 9), RGB(0xC0, 0xC0, 0xC0)));
    CHECK(picture.Any(Cells(ta, 1, 10, 11), RGB(0xC0, 0xC0, 0xC0)));

    // A breakpoint line: its own background, its text in the contrasting colour, a circle in the glyph column.
    const int middle = ta.LineY(3) + ta.LineHeight() / 2;
    // Four pixels from the right edge there is no text, so this shows that the background runs
    // across the full width.
    CHECK(picture.At(picture.client.right - 4, middle) == kBreakpointColor);
    // Half a line height to the right and down is the middle of the circle, which fills a square
    // at the left edge.
    CHECK(picture.At(ta.LineHeight() / 2, middle) == kBreakpointColor);
    CHECK(picture.Any(Cells(ta, 3, 4, 6), RGB(255, 255, 255)));
    CHECK_FALSE(picture.Any(Cells(ta, 3, 4, 6), kKeywordColor));

    // The glyph column is light gray with its black edge; a separator runs under End Sub.
    CHECK(picture.At(2, ta.LineY(5) + 2) == RGB(0xC0, 0xC0, 0xC0));
    CHECK(picture.At(ta.GlyphWidth() - 1, ta.LineY(5) + 2) == RGB(0, 0, 0));
    CHECK(picture.At(ta.TextStart() + 30, ta.LineY(5) - 1) == RGB(0x80, 0x80, 0x80));
    CHECK(picture.At(ta.TextStart() + 30, ta.LineY(3) - 1) == kBackground);

    // WM_PAINT with a device context paints the same.
    Picture again(area.Area());
    // Passing the device context in wParam makes the window draw there instead of on the screen; a
    // second picture is used so that nothing from the first can satisfy the checks.
    SendMessageW(area.Area(), WM_PAINT, reinterpret_cast<WPARAM>(again.Dc()), 0);
    CHECK(again.Any(Cells(ta, 1, 0, 3), kKeywordColor));
    CHECK(again.At(picture.client.right - 4, middle) == kBreakpointColor);

    // Pictures are written only when this variable names a directory; otherwise the test leaves no
    // files.
    if (const char* path = std::getenv("KVB_TEXTAREA_PICTURES"))
        picture.Save((std::string(path) + "/code.bmp").c_str());
    DeleteObject(font);
}

TEST_CASE("The selection is painted while the area has the focus look, and not without it")
{
    HFONT font = SharpFont();
    AreaFixture area;
    Prepare(area, font);
    // The selected "Sub" is a keyword, so the test can tell that selected text gives up its own
    // colour for white and gets it back without the focus look.
    area.Select(5, 0, 5, 3);
    TextArea& ta = area.Record();
    // The look is switched by message, so the result does not depend on which window really has
    // the focus.
    SendMessageW(area.Area(), view_message::kSetFocusLook, 1, 0);
    {
        Picture picture(area.Area());
        PaintInto(area, picture);
        CHECK(picture.Any(Cells(ta, 5, 0, 3), kSelectionColor));
        CHECK(picture.Any(Cells(ta, 5, 0, 3), RGB(255, 255, 255)));
        CHECK_FALSE(picture.Any(Cells(ta, 5, 0, 3), kKeywordColor));
    }
    SendMessageW(area.Area(), view_message::kSetFocusLook, 0, 0);
    Picture picture(area.Area());
    PaintInto(area, picture);
    CHECK_FALSE(picture.Any(Cells(ta, 5, 0, 3), kSelectionColor));
    CHECK(picture.Any(Cells(ta, 5, 0, 3), kKeywordColor));
    DeleteObject(font);
}

TEST_CASE("The Immediate pane has neither colours nor a margin")
{
    HFONT font = SharpFont();
    AreaFixture pane(SheetKind::kImmediate, 400, 200, 102);
    Prepare(pane, font);
    TextArea& ta = pane.Record();
    CHECK(ta.GlyphWidth() == 0);
    // With no glyph column the text begins three pixels from the edge. That strip is examined
    // below and must hold no black, neither a margin line nor part of a glyph.
    CHECK(ta.TextStart() == 3);
    Picture picture(pane.Area());
    PaintInto(pane, picture);
    CHECK(picture.Any(Cells(ta, 1, 0, 3), RGB(0, 0, 0)));
    CHECK_FALSE(picture.Any(Cells(ta, 1, 0, 3), kKeywordColor));
    CHECK_FALSE(picture.Any(Cells(ta, 2, 8, 13), kStringColor));
    CHECK_FALSE(picture.Any(RECT{0, 0, 3, picture.client.bottom}, RGB(0, 0, 0)));
    CHECK(picture.At(1, 2) == kBackground);
    if (const char* path = std::getenv("KVB_TEXTAREA_PICTURES"))
        picture.Save((std::string(path) + "/immediate.bmp").c_str());
    DeleteObject(font);
}

TEST_CASE("Without colour every text is black on white")
{
    HFONT font = SharpFont();
    AreaFixture area;
    Prepare(area, font);
    TextArea& ta = area.Record();
    Picture picture(area.Area());
    PaintRequest request;
    request.font = font;
    request.right = picture.client.right;
    request.bottom = picture.client.bottom;
    // The host's colours stay set and the text is the same, so the missing colours can only come
    // from this flag.
    request.color = false;
    ta.Paint(picture.Dc(), request);
    CHECK(picture.Any(Cells(ta, 1, 0, 3), RGB(0, 0, 0)));
    CHECK_FALSE(picture.Any(Cells(ta, 1, 0, 3), kKeywordColor));
    CHECK_FALSE(picture.Any(Cells(ta, 2, 8, 20), kStringColor));
    CHECK_FALSE(picture.Any(Cells(ta, 2, 8, 20), kCommentColor));
    DeleteObject(font);
}

TEST_CASE("Printing goes on page after page, cutting long lines, until the last line is printed")
{
    HFONT font = SharpFont();
    AreaFixture area;
    Prepare(area, font);
    std::wstring text = L"Sub Main()\r\n\tx = \"";
    text += std::wstring(200, L'w');
    text += L"\"\r\nEnd Sub\r\n";
    area.SetText(text.c_str());
    TextArea& ta = area.Record();
    Picture picture(area.Area());
    PaintRequest request;
    request.font = font;
    request.print = true;
    request.right = picture.client.right;
    // Room for two rows and one spare pixel. Uncut, the short text would fit on two pages, so
    // needing more than two shows that the long line was broken up.
    request.bottom = 2 * ta.LineHeight() + 1;
    int pages = 0, result = 1;
    int lastLine = 0, lastContinuation = -1;
    // The limit keeps a Paint that never finishes from hanging the test; such a run then fails on
    // the final result, which would still be 1.
    while (result == 1 && pages < 50) {
        // Paint moves the request on to where the next page starts, so the same object must be
        // passed each time. It returns 1 while text remains and 0 at the end.
        result = ta.Paint(picture.Dc(), request);
        ++pages;
        if (result == 1) {
            // Progress means a later line, or the same line at a later continuation. A page that
            // repeats or goes back is caught here.
            const bool advanced = request.firstLine > lastLine ||
                                  (request.firstLine == lastLine && request.continuation > lastContinuation);
            CHECK(advanced);
            lastLine = request.firstLine;
            lastContinuation = request.continuation;
        }
    }
    CHECK(result == 0);
    CHECK(pages > 2);
    DeleteObject(font);
}
