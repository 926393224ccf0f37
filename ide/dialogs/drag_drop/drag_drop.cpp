// The data object, format enumerator, drop source and drop target of a code text area's drag and drop.
#include "ide/dialogs/drag_drop/drag_drop.h"

#include "base/boundary.h"
#include "base/com_object.h"
#include "ide/editor/text/wstring.h"
#include "ide/editor/winutil/global_text.h"

#include <initializer_list>

namespace kvb::ide {
namespace {

// The size of the format array and the count given to the enumerator. The constructor of
// ImplDataObject must list exactly this many formats, as an element without an initializer would
// be offered as an empty format.
constexpr DWORD kTextFormatCount = 2;

bool IsTextFormat(CLIPFORMAT format) { return format == CF_TEXT || format == CF_UNICODETEXT; }

class DataObject;

/// The IDataObject face of a DataObject; it has no count of its own.
class ImplDataObject final : public IDataObject {
public:
    // The outer object is held by plain reference. That is enough because this face is a member of
    // it and ends together with it; a counted reference would be a cycle that keeps both alive
    // forever.
    ImplDataObject(DataObject& outer, DragDropSite& site);

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium) return E_INVALIDARG;
        // Aspect and medium are bit masks, so a request that accepts several media is served as
        // long as global memory is among them.
        if (!(format->dwAspect & DVASPECT_CONTENT) || !IsTextFormat(format->cfFormat) ||
            !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        // The text is requested from the site at each call and not stored here, so the site and
        // its selection must still be there when the receiver asks.
        return site_.RenderSelection(*medium, format->cfFormat == CF_TEXT);
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override
    {
        if (!format || !(format->dwAspect & DVASPECT_CONTENT)) return DV_E_FORMATETC;
        if (!IsTextFormat(format->cfFormat)) return S_FALSE;
        return (format->tymed & TYMED_HGLOBAL) ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (!out) return E_INVALIDARG;
        // Only the target device is filled in; the return code tells the caller that its own
        // format serves equally well.
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return DV_E_FORMATETC; }
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP DUnadvise(DWORD connection) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** out) override;

private:
    DataObject& outer_;
    DragDropSite& site_;
    FORMATETC formats_[kTextFormatCount];
};

/// Owns its IDataObject face and the advise holder; its own face is only IUnknown.
class DataObject final : public IUnknown {
public:
    explicit DataObject(DragDropSite& site) : inner_(*this, site) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Either face answers IUnknown with this same pointer, as COM requires for comparing the
        // identity of objects. The IDataObject pointer is a different address, but shares the
        // count.
        if (iid == IID_IUnknown)
            *out = static_cast<IUnknown*>(this);
        else if (iid == IID_IDataObject)
            *out = static_cast<IDataObject*>(&inner_);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because the object, and its counter with it, may be
        // gone when the value is returned.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return left;
    }

    ComPtr<IDataAdviseHolder>& AdviseHolder() { return adviseHolder_; }

private:
    // Being private, the destructor can be reached only through Release, which rules out objects
    // on the stack and stray deletes.
    ~DataObject() = default;

    // The creator starts with one reference and has to release it, as MakeSelectionDataObject
    // does.
    LONG references_ = 1;
    ImplDataObject inner_;
    ComPtr<IDataAdviseHolder> adviseHolder_;
};

// Walks over its own copy of the formats, so it stays usable after the data object that made it is
// gone. The position runs from 0 to the count and never passes it.
class EnumFormatEtc final : public ComObject<IEnumFORMATETC> {
public:
    EnumFormatEtc(ULONG count, const FORMATETC* records, ULONG position)
        : records_(new FORMATETC[count]), count_(count), position_(position)
    {
        for (ULONG i = 0; i < count; ++i) records_[i] = records[i];
    }

    STDMETHODIMP Next(ULONG wanted, FORMATETC* out, ULONG* fetched) override
    {
        if (count_ == 0) return S_FALSE;
        // COM allows the fetched count to be left out only when a single element is requested;
        // otherwise the caller could not tell how many it received.
        if (!fetched && wanted != 1) return E_POINTER;
        if (!out || position_ >= count_) {
            if (fetched) *fetched = 0;
            return S_FALSE;
        }
        ULONG copied = 0;
        while (copied < wanted && position_ < count_) out[copied++] = records_[position_++];
        if (fetched) *fetched = copied;
        // A partial result is S_FALSE: with 2 records and the position at 1, asking for 2 copies
        // one, sets fetched to 1 and returns S_FALSE.
        return copied == wanted ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG skipped) override
    {
        // Comparing with the remainder avoids the overflow that adding a huge skip to the position
        // could cause. A skip that goes too far leaves the position where it was.
        if (count_ == 0 || skipped > count_ - position_) return S_FALSE;
        position_ += skipped;
        return S_OK;
    }
    STDMETHODIMP Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFORMATETC** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Copying the records allocates memory and can throw, and no exception may leave a COM
        // method, hence the call through Boundary. The clone starts at the current position, not
        // at the first record.
        return Boundary([&] {
            *out = MakeCom<EnumFormatEtc>(count_, records_.get(), position_).Detach();
            return S_OK;
        });
    }

private:
    std::unique_ptr<FORMATETC[]> records_;
    ULONG count_;
    ULONG position_;
};

ImplDataObject::ImplDataObject(DataObject& outer, DragDropSite& site)
    : outer_(outer), site_(site), formats_{TextFormat(CF_TEXT), TextFormat(CF_UNICODETEXT)}
{
}

// Identity and lifetime are left to the outer object, so a caller holding just the IDataObject
// pointer keeps the whole object alive. These bodies stand here because they need the complete
// DataObject class.
STDMETHODIMP ImplDataObject::QueryInterface(REFIID iid, void** out) { return outer_.QueryInterface(iid, out); }
STDMETHODIMP_(ULONG) ImplDataObject::AddRef() { return outer_.AddRef(); }
STDMETHODIMP_(ULONG) ImplDataObject::Release() { return outer_.Release(); }

STDMETHODIMP ImplDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_FAIL;
    const HRESULT made = Boundary([&] {
        *out = MakeCom<ide::EnumFormatEtc>(kTextFormatCount, formats_, 0).Detach();
        return S_OK;
    });
    return SUCCEEDED(made) ? S_OK : E_FAIL;
}

STDMETHODIMP ImplDataObject::DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection)
{
    // The holder is created with the first connection and kept for later ones. Until then there is
    // nothing to remove or enumerate, so DUnadvise and EnumDAdvise return E_FAIL.
    ComPtr<IDataAdviseHolder>& holder = outer_.AdviseHolder();
    if (!holder && FAILED(CreateDataAdviseHolder(holder.Put()))) return E_OUTOFMEMORY;
    return holder->Advise(this, format, flags, sink, connection);
}

STDMETHODIMP ImplDataObject::DUnadvise(DWORD connection)
{
    ComPtr<IDataAdviseHolder>& holder = outer_.AdviseHolder();
    return holder ? holder->Unadvise(connection) : E_FAIL;
}

STDMETHODIMP ImplDataObject::EnumDAdvise(IEnumSTATDATA** out)
{
    ComPtr<IDataAdviseHolder>& holder = outer_.AdviseHolder();
    if (!holder) {
        if (out) *out = nullptr;
        return E_FAIL;
    }
    return holder->EnumAdvise(out);
}

class DropSource final : public ComObject<IDropSource> {
public:
    STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override
    {
        // Escape is tested first, so it cancels even when the button is released at the same
        // moment. Only the left button keeps the drag going.
        if (escapePressed) return DRAGDROP_S_CANCEL;
        if (!(keyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Passes each call on to the site, with the point split into its screen coordinates. The site is
// held by plain reference and must outlive this object, so the registration of the target has to
// be revoked before the site goes away.
class DropTarget final : public ComObject<IDropTarget> {
public:
    explicit DropTarget(DragDropSite& site) : site_(site) {}

    STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override
    {
        return site_.OnDragEnter(data, keyState, point.x, point.y, effect);
    }
    STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) override
    {
        return site_.OnDragOver(keyState, point.x, point.y, effect);
    }
    STDMETHODIMP DragLeave() override { return site_.OnDragLeave(); }
    STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override
    {
        return site_.OnDrop(data, keyState, point.x, point.y, effect);
    }

private:
    DragDropSite& site_;
};

} // namespace

// The index -1 stands for the whole content, and global memory is the only medium offered.
FORMATETC TextFormat(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

ComPtr<IDataObject> MakeSelectionDataObject(DragDropSite& site)
{
    auto* outer = new DataObject(site);
    // The count goes from 1 at creation to 2 here and back to 1 with the Release. Had the query
    // failed, that Release would delete the object and the result would be null.
    ComPtr<IDataObject> data = Query<IDataObject>(outer);
    outer->Release(); // the data object's face now holds the only reference
    return data;
}

ComPtr<IDropSource> MakeDropSource() { return MakeCom<DropSource>(); }

ComPtr<IDropTarget> MakeDropTarget(DragDropSite& site) { return MakeCom<DropTarget>(site); }

HRESULT DragSelectionOut(DragDropSite& site, bool allowMove, DWORD& effect)
{
    // Set before anything can fail, so the caller never takes an old value for the outcome of this
    // drag.
    effect = DROPEFFECT_NONE;
    return Boundary([&] {
        ComPtr<IDataObject> data = MakeSelectionDataObject(site);
        ComPtr<IDropSource> source = MakeDropSource();
        if (!data || !source) return E_FAIL;
        const DWORD allowed = DROPEFFECT_COPY | (allowMove ? DROPEFFECT_MOVE : 0);
        // Runs its own message loop and returns only when the drag has ended; OLE must be
        // initialized on this thread. A move is merely reported in `effect`: the dragged text is
        // not removed here.
        return DoDragDrop(data.Get(), source.Get(), allowed, &effect);
    });
}

HRESULT RenderTextToMedium(const wchar_t* text, int length, bool ansi, STGMEDIUM& medium)
{
    HGLOBAL block = MakeGlobalText(text, length, ansi, GMEM_MOVEABLE | GMEM_SHARE);
    if (!block) return STG_E_MEDIUMFULL;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    // With no release object given, the receiver owns the block and ReleaseStgMedium frees it. If
    // the allocation fails, the medium is left untouched.
    medium.pUnkForRelease = nullptr;
    return S_OK;
}

bool ReadTextFromDataObject(IDataObject* data, WString& text)
{
    if (!data) return false;
    // Unicode is tried first because ANSI text can lose characters. The second format gets its
    // turn both when the source refuses the first and when its block cannot be read; `text`
    // changes only on success.
    for (CLIPFORMAT format : {static_cast<CLIPFORMAT>(CF_UNICODETEXT), static_cast<CLIPFORMAT>(CF_TEXT)}) {
        FORMATETC wanted = TextFormat(format);
        STGMEDIUM medium{};
        if (FAILED(data->GetData(&wanted, &medium))) continue;
        bool read = false;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            WString got;
            read = ReadGlobalText(medium.hGlobal, format == CF_TEXT, got);
            if (read) text = std::move(got);
        }
        // Every successful GetData hands over a medium that must be released, whether or not it
        // could be read, so this comes before the return.
        ReleaseStgMedium(&medium);
        if (read) return true;
    }
    return false;
}

} // namespace kvb::ide
