// The drag and drop objects, driven directly: what the data object offers and answers, its format enumerator and
// advise connections, the drop source's answers, and a drop target that hands every call to its text area.
#include "ide/dialogs/drag_drop/drag_drop.h"

#include "ide/editor/text/wstring.h"

#include <doctest.h>

#include <string>

using namespace kvb;
using namespace kvb::ide;

namespace {

/// A text area as the objects see it: it renders a fixed selection and records the drag calls.
struct FakeArea final : DragDropSite {
    // Ten characters, the line break included. The area keeps only the pointer, so a test that
    // sets its own text must hand in one that outlives the area, such as a literal.
    const wchar_t* selection = L"Sub Main\r\n";
    // Fails the UTF-16 request only, so a reader has to fall back to CF_TEXT to get the text.
    bool unicodeFails = false;
    bool damaged = false; ///< renders a block without its terminating zero
    std::string calls;
    IDataObject* lastData = nullptr;
    DWORD lastKeys = 0;
    int lastX = 0, lastY = 0;

    // The order of the checks matters: a failing UTF-16 request returns before any block is
    // allocated, and the damaged block is built by hand because RenderTextToMedium is given the
    // length and makes the ordinary one.
    HRESULT RenderSelection(STGMEDIUM& medium, bool ansi) override
    {
        if (!ansi && unicodeFails) return E_FAIL;
        if (damaged) {
            // Six bytes are either the six letters "abcdef" or the three UTF-16 units of "abc", so
            // neither form has room for a terminating zero.
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
            CopyMemory(GlobalLock(block), ansi ? static_cast<const void*>("abcdef") : L"abc", 6);
            GlobalUnlock(block);
            // The null last member names no other owner, so whoever receives the medium frees the
            // block through ReleaseStgMedium.
            medium = {TYMED_HGLOBAL, {.hGlobal = block}, nullptr};
            return S_OK;
        }
        return RenderTextToMedium(selection, lstrlenW(selection), ansi, medium);
    }
    // Enter, over and drop each write a different effect (copy, move, none), so a test can tell
    // whose answer reached the caller.
    HRESULT OnDragEnter(IDataObject* data, DWORD keys, int x, int y, DWORD* effect) override
    {
        Record("enter", data, keys, x, y);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT OnDragOver(DWORD keys, int x, int y, DWORD* effect) override
    {
        Record("over", nullptr, keys, x, y);
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
    HRESULT OnDragLeave() override
    {
        calls += "leave ";
        return S_OK;
    }
    // S_FALSE is a success code other than S_OK; a target that answered with a fixed S_OK would be
    // noticed.
    HRESULT OnDrop(IDataObject* data, DWORD keys, int x, int y, DWORD* effect) override
    {
        Record("drop", data, keys, x, y);
        *effect = DROPEFFECT_NONE;
        return S_FALSE;
    }
    // Appends the name and a space, so a whole sequence can be compared as one string. The data
    // pointer is stored without a reference and serves only for comparison; a drag-over call
    // passes null and so clears it.
    void Record(const char* what, IDataObject* data, DWORD keys, int x, int y)
    {
        calls += std::string(what) + " ";
        lastData = data;
        lastKeys = keys;
        lastX = x;
        lastY = y;
    }
};

// Copies the whole block, its terminating zero and any bytes the system added when rounding up the
// size. A caller that wants only the text cuts the copy at the first zero with c_str().
std::string BlockBytes(HGLOBAL block)
{
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    std::string copy(bytes, GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

// An advise sink that lives on the test's stack. Its reference counts are constants and nothing
// deletes it, so a connection to it has to end before it goes out of scope.
class Sink final : public IAdviseSink {
public:
    // Hands out the object without counting a reference, which is enough here because the counts
    // are fixed. An interface it does not have gives a null pointer as well as the error.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IAdviseSink ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override {}
    STDMETHODIMP_(void) OnRename(IMoniker*) override {}
    STDMETHODIMP_(void) OnSave() override {}
    STDMETHODIMP_(void) OnClose() override {}
};

} // namespace

TEST_CASE("the data object offers the selection as UTF-16 and as ANSI text, in global memory, and nothing else")
{
    FakeArea area;
    area.selection = L"x = \"Stra\u00dfe\"";
    ComPtr<IDataObject> data = MakeSelectionDataObject(area);

    FORMATETC unicode = TextFormat(CF_UNICODETEXT);
    STGMEDIUM medium{};
    REQUIRE(data->GetData(&unicode, &medium) == S_OK);
    CHECK(medium.tymed == TYMED_HGLOBAL);
    // With no releasing object in the medium, the caller owns the memory, and ReleaseStgMedium
    // below is what frees it.
    CHECK(!medium.pUnkForRelease);
    CHECK(std::wstring(static_cast<const wchar_t*>(GlobalLock(medium.hGlobal))) == L"x = \"Stra\u00dfe\"");
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);

    FORMATETC ansi = TextFormat(CF_TEXT);
    REQUIRE(data->GetData(&ansi, &medium) == S_OK);
    // Twelve ANSI characters and the terminating zero make 13 bytes. GlobalSize may report more
    // than was asked for, hence no exact comparison.
    CHECK(GlobalSize(medium.hGlobal) >= 13);
    // The literal is split after \xdf because a hex escape takes in every hex digit that follows,
    // and the "e" would become part of it.
    CHECK(std::string(BlockBytes(medium.hGlobal).c_str()) == "x = \"Stra\xdf"
                                                             "e\"");
    ReleaseStgMedium(&medium);

    // GetData and QueryGetData have separate expectations because they refuse differently: an
    // unknown format or medium gives an error from the first but S_FALSE from the second, while a
    // wrong aspect gives the error from both.
    struct Case {
        FORMATETC format;
        HRESULT get, query;
    };
    const Case cases[] = {
        {TextFormat(CF_HDROP), DV_E_FORMATETC, S_FALSE},
        {{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_FORMATETC, S_FALSE},
        {{CF_TEXT, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_FORMATETC, DV_E_FORMATETC},
        {{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM}, S_OK, S_OK},
    };
    for (const Case& c : cases) {
        CAPTURE(c.format.cfFormat);
        // The methods take a pointer to a writable format, so each case works on a copy.
        FORMATETC format = c.format;
        STGMEDIUM got{};
        CHECK(data->GetData(&format, &got) == c.get);
        // Only a successful GetData leaves a medium that has to be released.
        if (SUCCEEDED(c.get)) ReleaseStgMedium(&got);
        CHECK(data->QueryGetData(&format) == c.query);
    }
    CHECK(data->GetDataHere(&unicode, &medium) == E_NOTIMPL);
    CHECK(data->SetData(&unicode, &medium, FALSE) == DV_E_FORMATETC);
    // The device pointer starts as a non-null dummy, so the null found afterwards shows that the
    // call cleared it.
    FORMATETC canonical{CF_TEXT, reinterpret_cast<DVTARGETDEVICE*>(8), DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    CHECK(data->GetCanonicalFormatEtc(&unicode, &canonical) == DATA_S_SAMEFORMATETC);
    CHECK(!canonical.ptd);
    CHECK(data->GetCanonicalFormatEtc(&unicode, nullptr) == E_INVALIDARG);

    // The object answers as one: its IUnknown is the same whichever face is asked.
    ComPtr<IUnknown> fromData = Query<IUnknown>(data.Get());
    ComPtr<IUnknown> again = Query<IUnknown>(Query<IDataObject>(fromData.Get()).Get());
    CHECK(fromData == again);
    CHECK(!Query<IDropTarget>(data.Get()));
}

TEST_CASE("the format enumerator walks, skips, resets and clones over the two text formats")
{
    FakeArea area;
    ComPtr<IDataObject> data = MakeSelectionDataObject(area);
    ComPtr<IEnumFORMATETC> formats;
    // Only the reading direction can be enumerated. The refusal leaves the pointer empty, ready
    // for the next Put.
    CHECK(data->EnumFormatEtc(DATADIR_SET, formats.Put()) == E_FAIL);
    CHECK(!formats);
    REQUIRE(data->EnumFormatEtc(DATADIR_GET, formats.Put()) == S_OK);

    FORMATETC got[3]{};
    // A value that no call could return here, so the 2 below must have been written by Next.
    ULONG fetched = 99;
    CHECK(formats->Next(3, got, &fetched) == S_FALSE);
    CHECK(fetched == 2);
    CHECK(got[0].cfFormat == CF_TEXT);
    CHECK(got[1].cfFormat == CF_UNICODETEXT);
    CHECK(got[1].tymed == TYMED_HGLOBAL);
    CHECK(formats->Next(1, got, &fetched) == S_FALSE); // at the end
    // The count pointer may be null only when a single element is asked for, as in the clone's
    // Next below.
    CHECK(formats->Next(2, got, nullptr) == E_POINTER);

    CHECK(formats->Reset() == S_OK);
    // A skip past the end must not move the position: after the failed Skip(3) the enumerator is
    // still at the first format, so Skip(1) succeeds and leaves it at the second.
    CHECK(formats->Skip(3) == S_FALSE);
    CHECK(formats->Skip(1) == S_OK);
    ComPtr<IEnumFORMATETC> clone;
    REQUIRE(formats->Clone(clone.Put()) == S_OK);
    CHECK(clone->Next(1, got, nullptr) == S_OK);
    CHECK(got[0].cfFormat == CF_UNICODETEXT);
    // The clone has read the second format, but the original has its own position and still has
    // that one left to skip.
    CHECK(formats->Skip(1) == S_OK);
    CHECK(formats->Skip(1) == S_FALSE);
}

TEST_CASE("advise connections need an advise first")
{
    FakeArea area;
    ComPtr<IDataObject> data = MakeSelectionDataObject(area);
    CHECK(data->DUnadvise(1) == E_FAIL);
    // Starts as a non-null dummy to show that the failing call sets it to null.
    IEnumSTATDATA* connections = reinterpret_cast<IEnumSTATDATA*>(8);
    CHECK(data->EnumDAdvise(&connections) == E_FAIL);
    CHECK(!connections);

    // Declared after the data object and so destroyed before it; the DUnadvise below ends the
    // connection while the sink still exists.
    Sink sink;
    FORMATETC format = TextFormat(CF_UNICODETEXT);
    DWORD connection = 0;
    REQUIRE(data->DAdvise(&format, 0, &sink, &connection) == S_OK);
    CHECK(connection != 0);
    CHECK(data->DUnadvise(connection) == S_OK);
}

TEST_CASE("the drop source cancels on Escape and drops when the left button is up")
{
    ComPtr<IDropSource> source = MakeDropSource();
    // Escape wins even while the left button is still down.
    CHECK(source->QueryContinueDrag(TRUE, MK_LBUTTON) == DRAGDROP_S_CANCEL);
    // Only the left button keeps a drag alive: Ctrl alone means a drop, and Shift beside the
    // button changes nothing.
    CHECK(source->QueryContinueDrag(FALSE, MK_CONTROL) == DRAGDROP_S_DROP);
    CHECK(source->QueryContinueDrag(FALSE, MK_LBUTTON | MK_SHIFT) == S_OK);
    CHECK(source->GiveFeedback(DROPEFFECT_MOVE) == DRAGDROP_S_USEDEFAULTCURSORS);
    CHECK(Query<IDropSource>(source.Get()) == source);
}

TEST_CASE("the drop target hands every call with its arguments to the text area and answers what it answers")
{
    FakeArea area;
    ComPtr<IDropTarget> target = MakeDropTarget(area);
    ComPtr<IDataObject> data = MakeSelectionDataObject(area);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The negative y checks that the sign of a screen coordinate survives, as it can occur on a
    // monitor above the main one.
    CHECK(target->DragEnter(data.Get(), MK_LBUTTON, {120, -7}, &effect) == S_OK);
    CHECK((area.lastData == data.Get() && area.lastKeys == MK_LBUTTON && area.lastX == 120 && area.lastY == -7));
    CHECK(effect == DROPEFFECT_COPY);
    CHECK(target->DragOver(MK_CONTROL, {5, 6}, &effect) == S_OK);
    CHECK(effect == DROPEFFECT_MOVE);
    CHECK(target->DragLeave() == S_OK);
    CHECK(target->Drop(data.Get(), 0, {7, 8}, &effect) == S_FALSE);
    CHECK((area.lastX == 7 && area.lastY == 8 && effect == DROPEFFECT_NONE));
    CHECK(area.calls == "enter over leave drop ");
}

TEST_CASE("dropped text is read as UTF-16, else as ANSI, and never past the end of its block")
{
    FakeArea area;
    ComPtr<IDataObject> data = MakeSelectionDataObject(area);
    WString text(L"old");
    REQUIRE(ReadTextFromDataObject(data.Get(), text));
    CHECK(std::wstring(text.Text()) == L"Sub Main\r\n");

    // UTF-16 now fails, so the accented letters must come back through the ANSI form and its code
    // page.
    area.unicodeFails = true;
    area.selection = L"Dim \u00e9t\u00e9";
    REQUIRE(ReadTextFromDataObject(data.Get(), text));
    CHECK(std::wstring(text.Text()) == L"Dim \u00e9t\u00e9");

    area.unicodeFails = false;
    // The UTF-16 block now holds three units and no zero, so the length has to be limited by the
    // size of the block.
    area.damaged = true;
    REQUIRE(ReadTextFromDataObject(data.Get(), text));
    CHECK(std::wstring(text.Text()) == L"abc");

    // A null data object is refused, and the text from the previous read stays in place.
    CHECK(!ReadTextFromDataObject(nullptr, text));
    CHECK(std::wstring(text.Text()) == L"abc");
}
