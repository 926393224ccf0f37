// The editor's callback object. Each method hands its report to the frame; with no frame (the frame has gone, or the
// object was swapped onto another code unit) it answers as a host without that method would.
#include <windows.h>

#include "ide/frame/callback/callback.h"

#include "base/boundary.h"
#include "base/bstr.h"
#include "ide/editor/model/sheet.h"
#include "ide/frame/callback/host_events.h"
#include "ide/frame/debugger/channel.h"
#include "ide/frame/debugger/errors.h"
#include "ide/frame/files/file_commands.h"
#include "ide/frame/host/host_link.h"
#include "ide/frame/panes/debug_panes.h"
#include "ide/frame/window/editor_frame.h"

#include <korvane/automation.h>

#include <new>

namespace kvb::ide {
namespace {

/// Asked of an object to learn whether it is one of ours; answered only by `CallBack`.
constexpr GUID kOwnObjectId = {0x6c1d8f52, 0x92a4, 0x4d0e, {0x9b, 0x61, 0x2e, 0x07, 0xc4, 0x53, 0xa8, 0x1f}};

BSTR NewBstr(const WString& text) { return SysAllocString(text.Text()); }

} // namespace

CallBack* CallBack::Create(EditorFrame* frame) noexcept
{
    return Boundary(static_cast<CallBack*>(nullptr), [&] { return new (std::nothrow) CallBack(frame); });
}

CallBack::CallBack(EditorFrame* frame) : frame_(frame)
{
    if (ITypeLib* library = OA_LoadLib(nullptr)) {
        typeInfo_ = ComPtr<ITypeInfo>::Adopt(OA_LoadType(library, &__uuidof(_CallBack)));
        library->Release();
    }
    if (typeInfo_) dispTypeInfo_ = ComPtr<ITypeInfo>::Adopt(OA_GetDispatchType(typeInfo_.Get()));
}

CallBack::~CallBack() = default;

CallBack* CallBack::Of(_CodeUnit* unit)
{
    if (!unit) return nullptr;
    IDispatch* held = CU_CallBack(unit);
    if (!held) return nullptr;
    CallBack* ours = nullptr;
    if (SUCCEEDED(held->QueryInterface(kOwnObjectId, reinterpret_cast<void**>(&ours))) && ours) ours->Release();
    held->Release();
    return ours; // the code unit still holds it
}

// ---- IUnknown and IDispatch ----

HRESULT CallBack::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(_CallBack) || iid == kOwnObjectId) {
        *out = static_cast<_CallBack*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CallBack::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

ULONG CallBack::Release()
{
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

HRESULT CallBack::GetTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CallBack::GetTypeInfo(UINT index, LCID, ITypeInfo** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    if (!typeInfo_) return E_FAIL;
    *out = typeInfo_.Get();
    (*out)->AddRef();
    return S_OK;
}

HRESULT CallBack::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!typeInfo_) return E_FAIL;
    return typeInfo_->GetIDsOfNames(names, count, ids);
}

HRESULT CallBack::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                         EXCEPINFO* exception, UINT* argumentError)
{
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!dispTypeInfo_) return E_FAIL;
    // The methods may re-enter the frame and release the last reference to this object; keep it for the call.
    ComPtr<_CallBack> keep(this);
    return DispInvoke(static_cast<_CallBack*>(this), dispTypeInfo_.Get(), id, flags, parameters, result, exception,
                      argumentError);
}

// ---- _CallBack ----

HRESULT CallBack::DebugPrint(_CodeUnit*, BSTR text)
{
    return Boundary([&]() -> HRESULT {
        if (frame_) panes::DebugPrint(*frame_, std::wstring_view(text ? text : L"", text ? SysStringLen(text) : 0));
        return S_OK;
    });
}

HRESULT CallBack::DebugTrace(_CodeUnit*, short type, BSTR text)
{
    return Boundary([&]() -> HRESULT {
        if (frame_) host_events::DebugTrace(*frame_, type, text);
        return S_OK;
    });
}

HRESULT CallBack::DoEvents(_CodeUnit*)
{
    return Boundary([&]() -> HRESULT {
        if (frame_)
            host_events::DoEvents(*frame_);
        else
            host_events::PumpFrameMessages(nullptr);
        return S_OK;
    });
}

HRESULT CallBack::Notify(_CodeUnit*, short code)
{
    return Boundary([&]() -> HRESULT {
        if (frame_) frame_->Notify(code);
        return S_OK;
    });
}

HRESULT CallBack::ReadMacro(_CodeUnit*, BSTR name, BSTR* result)
{
    if (!result) return E_POINTER;
    *result = nullptr;
    return Boundary([&]() -> HRESULT {
        if (frame_) *result = NewBstr(debugger::ReadMacroText(*frame_, name, true));
        return S_OK;
    });
}

HRESULT CallBack::Window(LONG* result)
{
    if (!result) return E_POINTER;
    *result = 0;
    return Boundary([&]() -> HRESULT {
        if (frame_) *result = reinterpret_cast<LONG>(host_events::HostWindow(*frame_));
        return S_OK;
    });
}

HRESULT CallBack::MapMacroName(_CodeUnit*, BSTR name, BSTR baseName, BSTR* result)
{
    if (!result) return E_POINTER;
    *result = nullptr;
    return Boundary([&]() -> HRESULT {
        *result = NewBstr(frame_ ? frame_->MapMacroName(name, baseName) : WString(name));
        return S_OK;
    });
}

HRESULT CallBack::ParseMacroProperties(_CodeUnit*, BSTR name, BSTR properties, VARIANT_BOOL* result)
{
    if (!result) return E_POINTER;
    *result = VARIANT_TRUE;
    return Boundary([&]() -> HRESULT {
        if (!frame_ || (!frame_->host.events && !frame_->host.callbacks.properties)) return S_OK;
        if (Sheet* sheet = frame_->FindSheet(name)) {
            // An open module's properties were offered to the host when its text came in.
            *result = ToVariantBool(sheet->GetPropertiesState() == PropertiesState::kHostParsed);
            return S_OK;
        }
        bool asked = false;
        *result = ToVariantBool(host_events::ParseModuleProperties(*frame_, name, properties, asked));
        return S_OK;
    });
}

HRESULT CallBack::NewMacroInstance(_CodeUnit*, BSTR name, BSTR parameter, IDispatch** result)
{
    if (!result) return E_POINTER;
    *result = nullptr;
    return Boundary([&]() -> HRESULT {
        if (frame_) *result = host_events::NewInstance(*frame_, name, parameter);
        return S_OK;
    });
}

HRESULT CallBack::EditEventCode(_CodeUnit*, BSTR handler, VARIANT_BOOL any)
{
    return Boundary([&]() -> HRESULT {
        if (frame_) errors::EditEventCode(*frame_, handler, any != VARIANT_FALSE);
        return S_OK;
    });
}

HRESULT CallBack::PostMacroRun(_CodeUnit*)
{
    if (frame_) PostMessageW(frame_->Window(), JMM_HOSTCOMMAND, JM_CMD_RUN, 1);
    return S_OK;
}

HRESULT CallBack::SetMacroReferences(_CodeUnit*, BSTR name, VARIANT_BOOL* result)
{
    if (!result) return E_POINTER;
    *result = VARIANT_TRUE;
    return Boundary([&]() -> HRESULT {
        if (!frame_ || !name) return S_OK;
        const int length = static_cast<int>(SysStringLen(name));
        if (length > 0 && name[0] != L'*' && name[length - 1] == L'>') {
            // A project prefix: the host installs the references unless a sheet of that project is open.
            for (Sheet* sheet = frame_->sheets.first; sheet; sheet = sheet->Next())
                if (sheet->MacroName().CompareHead(name, length) == 0) *result = VARIANT_FALSE;
            return S_OK;
        }
        // An open sheet that has handed its '#Reference lines to the engine itself keeps them.
        if (Sheet* sheet = frame_->FindSheet(name); sheet && sheet->ReferencesApplied()) *result = VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CallBack::OverrideModalWindowOwner(_CodeUnit*, LONG* owner)
{
    if (!owner) return E_POINTER;
    return Boundary([&]() -> HRESULT {
        if (frame_) {
            HWND window = reinterpret_cast<HWND>(*owner);
            host_events::OverrideModalOwner(*frame_, window);
            *owner = reinterpret_cast<LONG>(window);
        }
        return S_OK;
    });
}

HRESULT CallBack::DesignModeChanging(_CodeUnit*, VARIANT_BOOL designMode, VARIANT_BOOL* result)
{
    if (!result) return E_POINTER;
    *result = VARIANT_FALSE;
    return Boundary([&]() -> HRESULT {
        if (frame_ && host_events::DesignModeChanging(*frame_, designMode != VARIANT_FALSE)) {
            *result = VARIANT_TRUE;
            frame_->RequestUpdate(PendingUpdate::CommandStates);
        }
        return S_OK;
    });
}

HRESULT CallBack::NotifyAction(_CodeUnit*, BSTR text, LONG id)
{
    return Boundary([&]() -> HRESULT {
        if (frame_ && text) debugger::SendAction(*frame_, text, id, static_cast<int>(SysStringLen(text)));
        return S_OK;
    });
}

HRESULT CallBack::GetMacroCaption(_CodeUnit*, BSTR name, BSTR* result)
{
    if (!result) return E_POINTER;
    *result = nullptr;
    return Boundary([&]() -> HRESULT {
        // The frame's captions ask the engine, whose captions ask this object: the second question goes to the host.
        WString caption(name);
        if (frame_ && captionDepth_ == 0) {
            ++captionDepth_;
            caption = files::GetMacroCaption(*frame_, name);
            --captionDepth_;
        } else if (frame_) {
            AskHostCaption(*frame_, name, caption);
        }
        *result = NewBstr(caption);
        return S_OK;
    });
}

HRESULT CallBack::GetTarget(_CodeUnit*, BSTR* result)
{
    if (!result) return E_POINTER;
    *result = nullptr;
    return Boundary([&]() -> HRESULT {
        Sheet* sheet = frame_ ? frame_->sheets.current : nullptr;
        *result = NewBstr(sheet ? sheet->MacroName() : WString());
        return S_OK;
    });
}

// ---- The frame's side ----

void EditorFrame::AttachCallBack()
{
    if (!CodeUnit()) return;
    CallBack* callback = CallBack::Create(this);
    if (!callback) return; // without memory the code unit gets no callback
    CU_SetCallBack(CodeUnit(), static_cast<_CallBack*>(callback));
    callback->Release(); // the code unit holds the only reference
}

} // namespace kvb::ide
