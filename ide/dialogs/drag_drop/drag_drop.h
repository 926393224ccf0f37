// The OLE objects with which a code text area offers its selection to a drag and accepts dropped text.
#pragma once

#include "base/com_ptr.h"

namespace kvb::ide {

class WString;

/// The window side of a drag: the code text area. The objects below only pass their calls on to it; what is
/// rendered, which effect is given and where dropped text goes are its decisions.
class DragDropSite {
public:
    /// The current selection into a new global block: ANSI when `ansi`, else UTF-16, each with its zero.
    virtual HRESULT RenderSelection(STGMEDIUM& medium, bool ansi) = 0;
    virtual HRESULT OnDragEnter(IDataObject* data, DWORD keyState, int x, int y, DWORD* effect) = 0;
    virtual HRESULT OnDragOver(DWORD keyState, int x, int y, DWORD* effect) = 0;
    virtual HRESULT OnDragLeave() = 0;
    virtual HRESULT OnDrop(IDataObject* data, DWORD keyState, int x, int y, DWORD* effect) = 0;

protected:
    ~DragDropSite() = default;
};

/// A data object offering the site's selection as CF_TEXT and CF_UNICODETEXT. Throws std::bad_alloc.
ComPtr<IDataObject> MakeSelectionDataObject(DragDropSite& site);
ComPtr<IDropSource> MakeDropSource();
/// The target a text area registers for its window (RegisterDragDrop) when it is created.
ComPtr<IDropTarget> MakeDropTarget(DragDropSite& site);

/// Runs a drag of the site's selection: DoDragDrop with copying, and moving when `allowMove`. Answers DoDragDrop's
/// result; `effect` receives the final effect. The caller deletes moved text itself.
HRESULT DragSelectionOut(DragDropSite& site, bool allowMove, DWORD& effect);

/// Puts a text with its zero into a new GMEM_MOVEABLE | GMEM_SHARE block of the medium, converted to ANSI when
/// `ansi`; STG_E_MEDIUMFULL when the block cannot be had. The usual body of RenderSelection.
HRESULT RenderTextToMedium(const wchar_t* text, int length, bool ansi, STGMEDIUM& medium);

/// The format records a text is offered and asked for in: CF_TEXT or CF_UNICODETEXT, content, HGLOBAL.
FORMATETC TextFormat(CLIPFORMAT format);

/// Reads a dropped text: CF_UNICODETEXT when offered, else CF_TEXT converted from ANSI. False when neither
/// could be read; the text is then unchanged.
bool ReadTextFromDataObject(IDataObject* data, WString& text);

} // namespace kvb::ide
