// The popups' shared pieces: their font and owner, their connection point and their type information.
#include "ide/editor/popups/popup_object.h"
#include "ide/editor/popups/popup_font.h"

#include <olectl.h>

namespace kvb::ide {

// Gives the popups a font, an owner window, their type information and an outgoing event
// connection. EventSinks has no reference count of its own: it passes AddRef and Release to its
// owner, so a client holding the connection point keeps the popup alive. Advise puts a sink into
// the first empty slot or a new one, Unadvise empties the slot, and FireClosed calls the sinks
// that are left. A cookie is the slot's index plus one, so slots are emptied but not erased, which
// keeps the other cookies valid.
HFONT MakePopupFont(HWND owner, HFONT base, int weight)
{
    LOGFONTW font{};
    GetObjectW(base ? base : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), sizeof font, &font);
    HDC dc = GetDC(owner);
    // A negative height sets the character height without internal leading: at 96 dpi, 96 * 9 / 72
    // gives 12, so nine points become -12.
    font.lfHeight = -(GetDeviceCaps(dc, LOGPIXELSY) * 9 / 72);
    ReleaseDC(owner, dc);
    if (font.lfCharSet == ANSI_CHARSET || font.lfCharSet == RUSSIAN_CHARSET) {
        font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        lstrcpyW(font.lfFaceName, L"Arial");
    }
    font.lfWeight = weight;
    return CreateFontIndirectW(&font);
}

HWND PopupOwner(HWND window)
{
    while (window && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
    return window;
}

ComPtr<ITypeInfo> LibraryTypeInfo(REFGUID iid)
{
    ComPtr<ITypeLib> library = Adopt(OA_LoadLib(nullptr));
    if (!library) return nullptr;
    ComPtr<ITypeInfo> info;
    if (FAILED(library->GetTypeInfoOfGuid(iid, info.Put()))) return nullptr;
    return info;
}

EventSinks::~EventSinks()
{
    for (IDispatch* sink : sinks_)
        if (sink) sink->Release();
}

STDMETHODIMP EventSinks::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP EventSinks::GetConnectionInterface(IID* iid)
{
    if (!iid) return E_POINTER;
    *iid = events_;
    return S_OK;
}

STDMETHODIMP EventSinks::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container) return E_POINTER;
    owner_.AddRef();
    *container = &owner_;
    return S_OK;
}

STDMETHODIMP EventSinks::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    IDispatch* dispatch = nullptr;
    // The event interface is tried first and plain IDispatch second; FireClosed calls through
    // Invoke, so either will do.
    if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    try {
        for (size_t i = 0; i < sinks_.size(); ++i) {
            if (!sinks_[i]) {
                sinks_[i] = dispatch;
                *cookie = static_cast<DWORD>(i + 1);
                return S_OK;
            }
        }
        sinks_.push_back(dispatch);
    } catch (...) {
        // The reference from QueryInterface has found no slot to own it.
        dispatch->Release();
        return E_OUTOFMEMORY;
    }
    *cookie = static_cast<DWORD>(sinks_.size());
    return S_OK;
}

STDMETHODIMP EventSinks::Unadvise(DWORD cookie)
{
    if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
    IDispatch* sink = sinks_[cookie - 1];
    // Emptied before Release, because releasing can run the sink's own code, which must find the
    // cookie gone.
    sinks_[cookie - 1] = nullptr;
    sink->Release();
    return S_OK;
}

STDMETHODIMP EventSinks::EnumConnections(IEnumConnections** connections)
{
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

void EventSinks::FireClosed(VARIANT* arguments, UINT count)
{
    // A sink may unadvise while it is called: take each one with a reference of its own first.
    for (size_t i = 0; i < sinks_.size(); ++i) {
        // The size is read anew each round, so a sink advised into a new slot during a call is
        // reached in the same pass.
        ComPtr<IDispatch> sink(sinks_[i]);
        if (!sink) continue;
        DISPPARAMS parameters{arguments, nullptr, count, 0};
        sink->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
    }
}

} // namespace kvb::ide
