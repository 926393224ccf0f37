// The pointer, drops and protection of a text area: what a read-only pane refuses and still allows, text dropped
// from outside and dragged inside the area, hostile input, and the data tip's evaluation.
#include "tests/ide/textarea/text_area_fixture.h"

#include "base/com_object.h"
#include "ide/dialogs/drag_drop/drag_drop.h"
#include "ide/editor/winutil/window_ref.h"
#include "tests/support/host.h"

#include <commctrl.h>
#include <imm.h>

#include <string>

using namespace kvb::ide;
using namespace kvb::ide::testing;

namespace {

/// A data object offering one text in the formats it is given; `damaged` offers them but cannot deliver.
class TestData final : public kvb::ComObject<IDataObject> {
public:
    // The two format flags decide what QueryGetData admits, while `damaged` spoils only GetData,
    // so a damaged object looks acceptable until its text is fetched.
    TestData(std::wstring text, bool unicode, bool ansi, bool damaged = false)
        : text_(std::move(text)), unicode_(unicode), ansi_(ansi), damaged_(damaged)
    {
    }

    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        // QueryGetData also turns away a null format, so `format` can be dereferenced below. Any
        // refusal is reported as DV_E_FORMATETC, even one that was about the medium.
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        // This comes after the format check, so a target that asked first and got S_OK still has
        // to cope with a failing delivery.
        if (damaged_) return E_UNEXPECTED;
        // The length is passed along, so an empty text is delivered as a successful rendering of
        // zero characters and not as an error. The third argument is true just for CF_TEXT.
        return RenderTextToMedium(text_.c_str(), static_cast<int>(text_.size()), format->cfFormat == CF_TEXT, *medium);
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override
    {
        // `tymed` is a set of bits: a caller that accepts global memory among other media is
        // served, and one that does not name it is refused.
        if (!format || !(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        if (format->cfFormat == CF_UNICODETEXT && unicode_) return S_OK;
        if (format->cfFormat == CF_TEXT && ansi_) return S_OK;
        return DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // OLE requires the target device to be null on return even when the method is not
        // implemented, since the caller may otherwise try to free it.
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // Without an enumerator, a drop target can find out about the formats only by asking for each
    // one through QueryGetData or GetData.
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::wstring text_;
    bool unicode_, ansi_, damaged_;
};

/// The screen point of a position's cell, a little inside it.
POINTL ScreenPoint(AreaFixture& area, int line, int column)
{
    TextArea& ta = area.Record();
    // ColumnX and LineY give client coordinates. One pixel right and half a line down keeps the
    // point off the cell's borders, where it could count for a neighbouring column or line.
    POINT point{ta.ColumnX(line, column) + 1, ta.LineY(line) + ta.LineHeight() / 2};
    ClientToScreen(area.Area(), &point);
    return POINTL{point.x, point.y};
}

/// Drops a data object at a position through a drop target made for the area, as OLE would.
DWORD DropAt(AreaFixture& area, IDataObject* data, int line, int column, DWORD keys = MK_LBUTTON)
{
    kvb::ComPtr<IDropTarget> target = MakeDropTarget(area.Record());
    const POINTL point = ScreenPoint(area, line, column);
    // The effect goes in as what the source allows and comes out as what the target chose. It is
    // set anew before each call, because a refusal left in it would otherwise be the allowance for
    // the next one.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target->DragEnter(data, keys, point, &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target->DragOver(keys, point, &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // At the drop the button is already up, so MK_LBUTTON is taken out of the keys while modifiers
    // such as MK_CONTROL stay.
    target->Drop(data, keys & ~MK_LBUTTON, point, &effect);
    Pump();
    // This is the answer to Drop alone, since the earlier answers were overwritten.
    // DROPEFFECT_NONE means the text was refused.
    return effect;
}

void SetClipboard(HWND window, const wchar_t* text) { WindowRef(window).SetClipboardText(text, TextLength(text)); }

WString ClipboardText(HWND window)
{
    WString text;
    WindowRef(window).GetClipboardText(text);
    return text;
}

} // namespace

TEST_CASE("A read-only area refuses every change, yet copies and moves the caret")
{
    AreaFixture area;
    area.SetText(L"alpha\r\nbeta\r\n");
    area.Caret(1, 5);
    // The typed "!" leaves something to undo. Without it the undo messages below would change
    // nothing even in an area that ignored its protection.
    area.Type(L"!");
    SendMessageW(area.Area(), EM_SETREADONLY, 1, 0);
    const std::string before = Shown(area.Text());
    // This selects "alp". The selection has to outlive every refused change below, as the final
    // copy and the caret move start from it.
    area.Select(1, 0, 1, 3);

    area.Type(L"x");
    area.Key(VK_RETURN);
    area.Key(VK_BACK);
    area.Key(VK_DELETE);
    // Besides feeding the paste, this puts a different text on the clipboard, so that finding
    // "alp" there afterwards proves that the cut copied the selection.
    SetClipboard(area.Area(), L"pasted");
    SendMessageW(area.Area(), WM_PASTE, 0, 0);
    SendMessageW(area.Area(), WM_CUT, 0, 0);
    CHECK(Shown(ClipboardText(area.Area())) == "alp");
    SendMessageW(area.Area(), WM_CLEAR, 0, 0);
    SendMessageW(area.Area(), EM_UNDO, 0, 0);
    SendMessageW(area.Area(), WM_UNDO, 0, 0);
    SendMessageW(area.Area(), view_message::kRedo, 0, 0);
    // In a writable area this message would delete the selection, so it belongs to the changes to
    // refuse.
    SendMessageW(area.Area(), WM_IME_STARTCOMPOSITION, 0, 0);
    kvb::ComPtr<IDataObject> data = kvb::MakeCom<TestData>(L"dropped", true, true);
    CHECK(DropAt(area, data.Get(), 2, 2) == DROPEFFECT_NONE);
    CHECK(Shown(area.Text()) == before);
    CHECK(area.View().HasSelection());

    SendMessageW(area.Area(), WM_COPY, 0, 0);
    CHECK(Shown(ClipboardText(area.Area())) == "alp");
    area.Key(VK_RIGHT);
    // The caret stood at column 3, the end of the selection, and the key takes it on to 4 instead
    // of merely dropping the selection.
    CHECK(area.View().CaretColumn() == 4);
}

TEST_CASE("A composition that starts takes the selection away first")
{
    AreaFixture area;
    area.SetText(L"abcdef\r\n");
    // Columns 1 to 3 hold "bc", so "adef" is left once the composition has begun.
    area.Select(1, 1, 1, 3);
    SendMessageW(area.Area(), WM_IME_STARTCOMPOSITION, 0, 0);
    if (!ImmGetDefaultIMEWnd(area.Area())) return; // no input method on this desktop: nothing starts
    CHECK(Shown(area.Line(1)) == "adef");
    CHECK_FALSE(area.View().HasSelection());
    SendMessageW(area.Area(), WM_IME_ENDCOMPOSITION, 0, 0);
    // The caret stays where the deleted selection began, at column 1, so the composed character
    // lands between "a" and "def".
    SendMessageW(area.Area(), WM_IME_CHAR, L'z', 1);
    CHECK(Shown(area.Line(1)) == "azdef");
}

TEST_CASE("Text dropped from outside arrives from either text format, normalised, as a step of its own")
{
    struct Case {
        bool unicode, ansi;
        const wchar_t* text;
        const char* line1;
        const char* line2;
    };
    // Each text is dropped at column 2 of "one". "new" gives "on" + "new" + "e". In the last case
    // a lone CR and a lone LF both count as line breaks, so the lines become "ona", "b" and "ce",
    // followed by "two".
    const Case cases[] = {
        {true, false, L"new", "onnewe", "two"},
        {false, true, L"new", "onnewe", "two"},
        {true, true, L"a\rb\nc", "ona", "b"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.unicode);
        CAPTURE(c.ansi);
        AreaFixture area;
        area.SetText(L"one\r\ntwo\r\n");
        kvb::ComPtr<IDataObject> data = kvb::MakeCom<TestData>(c.text, c.unicode, c.ansi);
        CHECK(DropAt(area, data.Get(), 1, 2) != DROPEFFECT_NONE);
        CHECK(Shown(area.Line(1)) == c.line1);
        CHECK(Shown(area.Line(2)) == c.line2);
        // One undo has to restore the whole text, including the case where the drop added two
        // lines.
        SendMessageW(area.Area(), WM_UNDO, 0, 0);
        CHECK(Shown(area.Text()) == "one\\r\\ntwo\\r\\n");
        // Lines count from 1, so 0 says that no drop marker is left.
        CHECK(area.View().DropLine() == 0);
    }
}

TEST_CASE("Text dropped into the Watch pane asks the frame to evaluate the watches again")
{
    AreaFixture watch(SheetKind::kWatch, 300, 100, 103);
    watch.SetText(L"a\r\n");
    // Cleared after the text is set, so that whatever is requested from here on comes from the
    // drop.
    watch.host.requested = 0;
    kvb::ComPtr<IDataObject> data = kvb::MakeCom<TestData>(L"b", true, true);
    CHECK(DropAt(watch, data.Get(), 2, 0) == DROPEFFECT_COPY);
    CHECK(Shown(watch.Text()) == "a\\r\\nb\\r\\n");
    // Just the one bit is tested, so other requests made by the same drop do not disturb the
    // check.
    CHECK((watch.host.requested & 0x4) != 0);
}

TEST_CASE("Empty or damaged data objects change nothing and leave no drop marker")
{
    AreaFixture area;
    area.SetText(L"one\r\n");
    // Three ways to deliver nothing: `none` is refused when asked for a format, `damaged` agrees
    // and then fails in GetData, and `empty` succeeds with a text of no characters.
    kvb::ComPtr<IDataObject> none = kvb::MakeCom<TestData>(L"x", false, false);
    kvb::ComPtr<IDataObject> damaged = kvb::MakeCom<TestData>(L"x", true, true, true);
    kvb::ComPtr<IDataObject> empty = kvb::MakeCom<TestData>(L"", true, true);
    // The list holds plain pointers; the three ComPtr variables above keep the objects alive for
    // the whole loop.
    for (IDataObject* data : {none.Get(), damaged.Get(), empty.Get()}) {
        DropAt(area, data, 1, 1);
        CHECK(Shown(area.Text()) == "one\\r\\n");
        CHECK(area.View().DropLine() == 0);
    }
    // A drop that changed nothing must not leave an empty undo step behind. Setting the text
    // leaves none either, or this would fail.
    CHECK_FALSE(SendMessageW(area.Area(), EM_CANUNDO, 0, 0));
}

TEST_CASE("Hostile characters, offsets and pastes never corrupt the text or its undo")
{
    AreaFixture area;
    area.SetText(L"Sub A\r\nEnd Sub\r\n");
    const std::string original = Shown(area.Text());
    // The pairs cover negative offsets, ends far beyond the text, a start behind its end as in {7,
    // 2}, an empty range, and the largest int, where adding anything would overflow.
    const int offsets[][2] = {{-5, 3}, {0, 100000}, {7, 2}, {-1, -1}, {3, 3}, {0x7FFFFFFF, 0}};
    for (const auto& pair : offsets) {
        SendMessageW(area.Area(), EM_SETSEL, static_cast<WPARAM>(pair[0]), pair[1]);
        Pump();
        // Unpaired halves of a surrogate pair, a noncharacter and control codes are sent one by
        // one, with an ordinary letter last so that each selection also gets a plain edit.
        for (wchar_t unit :
             {wchar_t(0xD800), wchar_t(0xDC00), wchar_t(0xFFFF), wchar_t(0x7F), wchar_t(1), wchar_t(L'x')})
            SendMessageW(area.Area(), WM_CHAR, unit, 1);
        Pump();
    }
    std::wstring binary(70000, L'y');
    binary[10] = 0;
    SetClipboard(area.Area(), binary.c_str());
    SendMessageW(area.Area(), WM_PASTE, 0, 0);
    std::wstring huge(50000, L'z');
    // Every hundredth character becomes a bare LF, which makes 499 breaks and so 500 lines from
    // one paste, all of them still to be normalised.
    for (size_t i = 100; i < huge.size(); i += 100) huge[i] = L'\n';
    SetClipboard(area.Area(), huge.c_str());
    SendMessageW(area.Area(), WM_PASTE, 0, 0);
    Pump();
    // The length kept by the view and the one the window reports must agree after all the edits; a
    // break counted differently by the two would show here.
    CHECK(area.View().TextLength() == static_cast<int>(SendMessageW(area.Area(), WM_GETTEXTLENGTH, 0, 0)));
    while (SendMessageW(area.Area(), EM_CANUNDO, 0, 0)) SendMessageW(area.Area(), WM_UNDO, 0, 0);
    // The loop above ends only when nothing is left to undo, so each step must both shrink the
    // history and reverse its edit exactly to arrive at the first text.
    CHECK(Shown(area.Text()) == original);
}

TEST_CASE("A press in the glyph column toggles a breakpoint; a synthetic one does not")
{
    AreaFixture area;
    area.SetText(L"a\r\nb\r\nc\r\n");
    TextArea& ta = area.Record();
    const int y = ta.LineY(2) + 2;
    // The synthetic click goes first, while no command has been recorded, so the empty list below
    // can be put down to it. It hits the same point as the real press.
    SendMessageW(area.Area(), view_message::kClickAt, 2, y);
    Pump();
    CHECK(TestParent::Commands().empty());
    SendMessageW(area.Area(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, y));
    SendMessageW(area.Area(), WM_LBUTTONUP, 0, MAKELPARAM(2, y));
    Pump();
    // REQUIRE, because the next line reads the first element. A count of one also shows that the
    // release adds no second toggle.
    REQUIRE(TestParent::Commands().size() == 1);
    CHECK(TestParent::Commands()[0] == 369);
    CHECK(area.View().CaretLine() == 2);
}

TEST_CASE("A double click selects the word, a press in the margin the line, and a drag there the lines")
{
    AreaFixture area;
    area.SetText(L"Sub A\r\n\tCall one_two\r\nEnd Sub\r\nx\r\n");
    TextArea& ta = area.Record();
    const int y2 = ta.LineY(2) + 2, y3 = ta.LineY(3) + 2;
    // A double click arrives after the press and release that put the caret on its line.
    const LPARAM word = MAKELPARAM(ta.ColumnX(2, 11), y2);
    SendMessageW(area.Area(), WM_LBUTTONDOWN, MK_LBUTTON, word);
    SendMessageW(area.Area(), WM_LBUTTONUP, 0, word);
    SendMessageW(area.Area(), WM_LBUTTONDBLCLK, MK_LBUTTON, word);
    // The point is display column 11. The tab fills columns 0 to 3 and "Call " 4 to 8, so
    // "one_two" covers 9 to 15 and the click falls inside it. The underscore does not split the
    // word.
    CHECK(Shown(area.View().GetSelectedText()) == "one_two");

    // Two pixels beyond the glyph column, so that the press selects a line and does not toggle a
    // breakpoint.
    const int margin = ta.GlyphWidth() + 2;
    // Over the margin the pointer is the margin's own arrow, over the text the I-beam.
    SendMessageW(area.Area(), WM_MOUSEMOVE, 0, MAKELPARAM(margin, y3));
    const HCURSOR marginCursor = GetCursor();
    CHECK(marginCursor != nullptr);
    // The margin's cursor must be one of its own, not merely the system arrow.
    CHECK(marginCursor != LoadCursorW(nullptr, IDC_ARROW));
    SendMessageW(area.Area(), WM_MOUSEMOVE, 0, MAKELPARAM(ta.ColumnX(3, 2), y3));
    CHECK(GetCursor() == LoadCursorW(nullptr, IDC_IBEAM));
    SendMessageW(area.Area(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(margin, y2));
    // A single press leaves the line's break out of the selection, whereas the drag below takes in
    // the breaks of both lines.
    CHECK(Shown(area.View().GetSelectedText()) == "\\tCall one_two");
    SendMessageW(area.Area(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(margin, y3));
    SendMessageW(area.Area(), WM_LBUTTONUP, 0, MAKELPARAM(margin, y3));
    CHECK(Shown(area.View().GetSelectedText()) == "\\tCall one_two\\r\\nEnd Sub\\r\\n");

    // A double click in the margin selects the procedure around the line.
    SendMessageW(area.Area(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(margin, y2));
    CHECK(Shown(area.View().GetSelectedText()) == "Sub A\\r\\n\\tCall one_two\\r\\nEnd Sub\\r\\n");
    Pump();
}

TEST_CASE("The wheel, the scroll bar and caret moves scroll the view")
{
    AreaFixture area(SheetKind::kCode, 400, 200);
    std::wstring text;
    for (int line = 1; line <= 100; ++line) text += L"line " + std::to_wstring(line) + L"\r\n";
    area.SetText(text.c_str());
    TextArea& ta = area.Record();
    const int rows = ta.VisibleRows();
    SendMessageW(area.Area(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    CHECK(area.View().TopLine() == 4);
    SendMessageW(area.Area(), WM_VSCROLL, SB_PAGEDOWN, 0);
    CHECK(area.View().TopLine() == 4 + rows - 1);
    SendMessageW(area.Area(), WM_VSCROLL, SB_BOTTOM, 0);
    CHECK(area.View().TopLine() == 100 - rows + 2);
    SendMessageW(area.Area(), WM_VSCROLL, SB_TOP, 0);
    CHECK(area.View().TopLine() == 1);
    area.View().SetCaret(50, 0, 4);
    Pump();
    CHECK(area.View().TopLine() == 50 - rows / 2);
    area.Key(VK_NEXT);
    CHECK(area.View().CaretLine() == 50 + rows - 1);
}

TEST_CASE("Holding the button below the text scrolls a line every other tick, extending the selection")
{
    AreaFixture area(SheetKind::kCode, 300, 100);
    std::wstring text;
    for (int line = 1; line <= 50; ++line) text += L"row\r\n";
    area.SetText(text.c_str());
    TextArea& ta = area.Record();
    SendMessageW(area.Area(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ta.ColumnX(1, 1), ta.LineY(1) + 2));
    RECT client;
    GetClientRect(area.Area(), &client);
    POINT below{ta.ColumnX(1, 1), client.bottom + 20};
    ClientToScreen(area.Area(), &below);
    // WM_TIMER brings no position with it, so the real pointer is put 20 pixels below the client
    // area for the ticks to find.
    SetCursorPos(below.x, below.y);
    for (int tick = 0; tick < 4; ++tick) SendMessageW(area.Area(), WM_TIMER, 0, 0);
    CHECK(area.View().TopLine() == 3);
    CHECK(area.View().CaretLine() == 3);
    CHECK(area.View().AnchorLine() == 1);
    SendMessageW(area.Area(), WM_CANCELMODE, 0, 0);
    // Cancelling must give up the mouse capture, or the area would go on receiving the pointer
    // after the drag has ended.
    CHECK(GetCapture() != area.Area());
}

TEST_CASE("A drag with the mouse selects text, and a press on it then moves it as one undo step")
{
    AreaFixture area;
    area.SetText(L"one two three\r\n");
    TextArea& ta = area.Record();
    const int y = ta.LineY(1) + 2;
    SendMessageW(area.Area(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ta.ColumnX(1, 4), y));
    SendMessageW(area.Area(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ta.ColumnX(1, 8), y));
    SendMessageW(area.Area(), WM_LBUTTONUP, 0, MAKELPARAM(ta.ColumnX(1, 8), y));
    Pump();
    // Columns 4 to 8 hold "two" and the space after it; the end column is not included.
    CHECK(Shown(area.View().GetSelectedText()) == "two ");

    // With the button already up, the drag that a press on the selection starts drops at the pointer at once.
    POINT target{ta.ColumnX(1, 13) + 1, y};
    ClientToScreen(area.Area(), &target);
    // The pointer is placed before the press, because the drag starts inside that message and
    // reads the real position.
    SetCursorPos(target.x, target.y);
    SendMessageW(area.Area(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ta.ColumnX(1, 5), y));
    Pump();
    // Taking "two " out leaves "one three", and the text lands behind it. The target column 13 was
    // measured in the old line and has to be shifted by the 4 characters removed before it.
    CHECK(Shown(area.Line(1)) == "one threetwo ");
    CHECK(Shown(area.View().GetSelectedText()) == "two ");
    SendMessageW(area.Area(), WM_UNDO, 0, 0);
    // Removal and insertion belong to a single step; two steps would leave the text missing after
    // this one undo.
    CHECK(Shown(area.Line(1)) == "one two three");
}

TEST_CASE("A copy dragged with Ctrl inside the area is an undo step of its own, apart from the typing before it")
{
    AreaFixture area;
    area.SetText(L"one two\r\n");
    area.Caret(1, 7);
    // Typing directly before the drag gives the copy a step it could wrongly be merged with, in
    // which case one undo would also take the "!" away.
    area.Type(L"!");
    area.Select(1, 0, 1, 3);
    TextArea& ta = area.Record();
    const int y = ta.LineY(1) + 2;
    POINT target{ta.ColumnX(1, 8) + 1, y};
    ClientToScreen(area.Area(), &target);
    SetCursorPos(target.x, target.y);
    SetModifiers(false, true); // the drag reads Ctrl from the keyboard state
    SendMessageW(area.Area(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(ta.ColumnX(1, 1), y));
    // The modifiers are released before anything else is sent, so that later messages are not read
    // as Ctrl input.
    SetModifiers(false, false);
    Pump();
    CHECK(Shown(area.Line(1)) == "one two!one");
    SendMessageW(area.Area(), WM_UNDO, 0, 0);
    CHECK(Shown(area.Line(1)) == "one two!");
}

TEST_CASE("Text dragged out to another area moves there, and a read-only area only lets it be copied")
{
    for (bool readOnly : {false, true}) {
        CAPTURE(readOnly);
        AreaFixture source(SheetKind::kCode, 300, 120, 106, 20, 20);
        // The second window lies well below the first, so the screen point chosen further down
        // belongs to the target alone.
        AreaFixture target(SheetKind::kCode, 300, 120, 106, 20, 300);
        source.SetText(L"keep move keep\r\n");
        target.SetText(L"\r\n");
        // Only the source is protected. The target accepts the text in both rounds, and the
        // difference shows in whether the source loses it.
        if (readOnly) SendMessageW(source.Area(), EM_SETREADONLY, 1, 0);
        source.Select(1, 5, 1, 10);
        TextArea& from = source.Record();
        TextArea& to = target.Record();
        POINT point{to.ColumnX(1, 0) + 1, to.LineY(1) + 2};
        ClientToScreen(target.Area(), &point);
        SetCursorPos(point.x, point.y);
        const int y = from.LineY(1) + 2;
        SendMessageW(source.Area(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.ColumnX(1, 6), y));
        Pump();
        CHECK(Shown(target.Line(1)) == "move ");
        // Columns 5 to 10 hold "move ", so a move leaves "keep keep", while the read-only source
        // keeps its full line.
        CHECK(Shown(source.Line(1)) == (readOnly ? "keep move keep" : "keep keep"));
    }
}

namespace {

/// The text of the data tip that the area shows, or empty.
std::string TipText(HWND tooltip, HWND area)
{
    wchar_t text[80] = {};
    // The size of the older structure, without its last field, is accepted by old and new versions
    // of the common controls alike.
    TOOLINFOW tool{TTTOOLINFOW_V2_SIZE};
    // The window and the id together name the tool, so both must match those the area registered;
    // otherwise the buffer stays empty.
    tool.hwnd = area;
    tool.uId = 1;
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    return Shown(WString(text));
}

/// Hovers at a position and serves the frame's data-tip command as the frame would.
void HoverAt(AreaFixture& area, int line, int column)
{
    TextArea& ta = area.Record();
    // Emptied first, so that the command found below was caused by this hover and not by an
    // earlier one.
    TestParent::Commands().clear();
    SendMessageW(area.Area(), WM_MOUSEMOVE, 0, MAKELPARAM(ta.ColumnX(line, column) + 1, ta.LineY(line) + 2));
    Pump();
    REQUIRE_FALSE(TestParent::Commands().empty());
    CHECK(TestParent::Commands().back() == 298);
    SendMessageW(area.Area(), view_message::kShowPopup, 2, 0);
}

} // namespace

TEST_CASE("While a macro is paused, a data tip shows the value under the mouse and never runs code")
{
    test::Host engine;
    const char* source = "Function Twice(n)\nDebug.Print \"ran\"\nTwice = 2 * n\nEnd Function\n"
                         "Sub Main\nDim count As Long\ncount = 41\nStop\nx = Twice(count)\nEnd Sub";
    engine.Run(source);
    AreaFixture area;
    area.host.unit = engine;
    std::wstring text;
    // The pane gets the same lines as the engine, merely with CR LF breaks, so line numbers mean
    // the same in both.
    for (const char* c = source; *c; ++c) text += *c == '\n' ? std::wstring(L"\r\n") : std::wstring(1, *c);
    area.SetText(text.c_str());
    HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(tooltip);
    SendMessageW(area.Area(), view_message::kSetTooltip, reinterpret_cast<WPARAM>(tooltip), 0);
    SendMessageW(area.Area(), view_message::kSetHoverEvaluation, 0, 1);
    TextArea& ta = area.Record();

    HoverAt(area, 7, 2); // count = 41
    CHECK(ta.IsTipShown());
    // The value is shown with "&", the type character of Long, as `count` was declared.
    CHECK(TipText(tooltip, area.Area()) == "41&");

    // A selection is evaluated as it stands; a call is declined, so nothing of the macro runs.
    area.Select(9, 4, 9, 16);
    HoverAt(area, 9, 6); // Twice(count)
    CHECK_FALSE(ta.IsTipShown());
    // The output would hold "ran" if the declined call had been carried out after all.
    CHECK(engine.TakeOutput() == "");

    // Switching hover evaluation off takes a tip away.
    area.Caret(7, 0);
    HoverAt(area, 7, 2);
    CHECK(ta.IsTipShown());
    SendMessageW(area.Area(), view_message::kSetHoverEvaluation, 0, 0);
    CHECK_FALSE(ta.IsTipShown());
    DestroyWindow(tooltip);
}
