// The editor's own callback object: what a frame sets on its code unit, so that the engine's reports (debug output,
// notifications, debugger replies, module texts and names) reach the frame.
#pragma once

#include "base/com_ptr.h"
#include "base/platform.h"

#include <korvane/interfaces.h>

namespace kvb::ide {

class EditorFrame;

class CallBack final : public _CallBack, Pinned {
public:
    /// A new object with one reference for the caller; null when memory runs out.
    static CallBack* Create(EditorFrame* frame) noexcept;

    /// The frame's callback on a code unit, when the unit holds one of ours; else null (not counted).
    static CallBack* Of(_CodeUnit* unit);
    EditorFrame* Frame() const { return frame_; }
    /// Points the object at another frame (null: the object answers as one without a frame).
    void Rebind(EditorFrame* frame) { frame_ = frame; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: the type library's description of _CallBack drives the dispatch, so the slots are the ones the
    // interface declares, in its order.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // _CallBack
    HRESULT STDMETHODCALLTYPE DebugPrint(_CodeUnit* unit, BSTR text) override;
    HRESULT STDMETHODCALLTYPE DebugTrace(_CodeUnit* unit, short type, BSTR text) override;
    HRESULT STDMETHODCALLTYPE DoEvents(_CodeUnit* unit) override;
    HRESULT STDMETHODCALLTYPE Notify(_CodeUnit* unit, short code) override;
    HRESULT STDMETHODCALLTYPE ReadMacro(_CodeUnit* unit, BSTR name, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE Window(LONG* result) override;
    HRESULT STDMETHODCALLTYPE MapMacroName(_CodeUnit* unit, BSTR name, BSTR baseName, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE ParseMacroProperties(_CodeUnit* unit, BSTR name, BSTR properties,
                                                   VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE NewMacroInstance(_CodeUnit* unit, BSTR name, BSTR parameter, IDispatch** result) override;
    HRESULT STDMETHODCALLTYPE EditEventCode(_CodeUnit* unit, BSTR handler, VARIANT_BOOL any) override;
    HRESULT STDMETHODCALLTYPE PostMacroRun(_CodeUnit* unit) override;
    HRESULT STDMETHODCALLTYPE SetMacroReferences(_CodeUnit* unit, BSTR name, VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE OverrideModalWindowOwner(_CodeUnit* unit, LONG* owner) override;
    HRESULT STDMETHODCALLTYPE DesignModeChanging(_CodeUnit* unit, VARIANT_BOOL designMode,
                                                 VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE NotifyAction(_CodeUnit* unit, BSTR text, LONG id) override;
    HRESULT STDMETHODCALLTYPE GetMacroCaption(_CodeUnit* unit, BSTR name, BSTR* result) override;
    HRESULT STDMETHODCALLTYPE GetTarget(_CodeUnit* unit, BSTR* result) override;

private:
    explicit CallBack(EditorFrame* frame);
    ~CallBack();

    LONG refCount_ = 1;
    int captionDepth_ = 0;
    ComPtr<ITypeInfo> typeInfo_;
    ComPtr<ITypeInfo> dispTypeInfo_;
    EditorFrame* frame_; // not counted: the frame takes the object off its code unit before it goes
};

} // namespace kvb::ide
