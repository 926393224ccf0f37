/*
 * Implements a COM server that reads its type library from the running executable, and a helper
 * that calls automation objects by member name. A call by name enters Invoke, which hands it to
 * the type information, and that calls the typed method through IGadget. Events go the other way:
 * Advise stores a sink, and Ping calls the sinks still connected. Call joins the name lookup to
 * the invocation and gathers status, value and error number in one Answer.
 */
#include "tests/interop/gadget.h"

#include <olectl.h>

#include <algorithm>

namespace test {

std::string ProgramPath()
{
    wchar_t path[MAX_PATH];
    // The call fills the buffer and yields the length while the argument is being built, so the
    // text is read only once both are ready.
    return Narrow({path, GetModuleFileNameW(nullptr, path, MAX_PATH)});
}

ComPtr<ITypeInfo> GadgetType(const IID& iid)
{
    ComPtr<ITypeLib> library;
    ComPtr<ITypeInfo> type;
    // REGKIND_NONE loads the library without registering it, so a test run leaves the registry
    // alone.
    LoadTypeLibEx(Wide(ProgramPath()).c_str(), REGKIND_NONE, library.Put());
    library->GetTypeInfoOfGuid(iid, type.Put());
    return type;
}

STDMETHODIMP TestGadget::Twice(LONG* number, BSTR* text)
{
    *number *= 2;
    // The text is copied first because SysReAllocString replaces the string it came from: "ab"
    // becomes "abab".
    const std::wstring once(kvb::BstrView(*text));
    SysReAllocString(text, (once + once).c_str());
    return S_OK;
}

STDMETHODIMP TestGadget::Sum(double start, SAFEARRAY* terms, double* sum)
{
    *sum = start;
    // A null array leaves the sum at start. The elements must be VARIANTs in one dimension; start
    // 1 with the terms "2" and 3 gives 6.
    for (ULONG index = 0; terms && index < terms->rgsabound->cElements; ++index) {
        Variant term;
        if (FAILED(VariantChangeType(&term, static_cast<VARIANT*>(terms->pvData) + index, 0, VT_R8)))
            return E_INVALIDARG;
        *sum += term.dblVal;
    }
    return S_OK;
}

STDMETHODIMP TestGadget::Fail(LONG status, BSTR text)
{
    // The description travels in the thread's error object, apart from the status, which is
    // returned just as the caller chose it.
    ComPtr<ICreateErrorInfo> error;
    CreateErrorInfo(error.Put());
    error->SetDescription(text);
    error->SetSource(Bstr(L"Gadget").Get());
    SetErrorInfo(0, kvb::Query<IErrorInfo>(error).Get());
    return status;
}

STDMETHODIMP TestGadget::Ping(LONG number, LONG* reply)
{
    *reply = 0;
    // The loop runs over a copy, so a listener may connect or disconnect during the event without
    // upsetting it.
    for (const auto& listener : std::vector(listeners_)) {
        // Arguments are stored last to first: slot 1 holds the number, slot 0 the reply by
        // reference. A later listener therefore sees what an earlier one left in the reply.
        VARIANT arguments[2] = {{}, Variant(number)};
        arguments[0].vt = VT_BYREF | VT_I4;
        arguments[0].plVal = reply;
        DISPPARAMS sent{arguments, nullptr, 2, 0};
        if (listener) listener->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &sent, nullptr, nullptr, nullptr);
    }
    return S_OK;
}

STDMETHODIMP TestGadget::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                                EXCEPINFO* exception, UINT* badArgument)
{
    ++invokeCount;
    // The exchange puts -1 back, so one call is refused and the next goes through. The caller must
    // supply badArgument for the refused call.
    if (refusedArgument >= 0) {
        *badArgument = std::exchange(refusedArgument, -1);
        return DISP_E_TYPEMISMATCH;
    }
    // The type information calls through the vtable it is given, so the pointer must be the
    // IGadget one among this object's several interfaces.
    return type_->Invoke(static_cast<IGadget*>(this), member, flags, arguments, result, exception, badArgument);
}

STDMETHODIMP TestGadget::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    *point = iid == __uuidof(GadgetEvents) ? this : nullptr;
    return *point ? (AddRef(), S_OK) : CONNECT_E_NOCONNECTION;
}

STDMETHODIMP TestGadget::Advise(IUnknown* sink, DWORD* cookie)
{
    // A sink without the event interface still takes up an entry, an empty one. The cookie is the
    // entry's position counted from one, so the first sink gets 1.
    listeners_.push_back(kvb::Query<IDispatch>(sink, __uuidof(GadgetEvents)));
    *cookie = listeners_.size();
    return listeners_.back() ? S_OK : CONNECT_E_CANNOTCONNECT;
}

STDMETHODIMP TestGadget::Unadvise(DWORD cookie)
{
    // The entry is emptied, not erased, which keeps the cookies of later sinks valid.
    listeners_.at(cookie - 1).Reset();
    return S_OK;
}

size_t TestGadget::ListenerCount() const
{
    return std::ranges::count_if(listeners_, [](const auto& listener) { return static_cast<bool>(listener); });
}

std::string GadgetReference() { return "'#Reference {}" + ProgramPath() + "\n"; }

Answer Call(IDispatch* object, const wchar_t* member, std::vector<VARIANT> arguments, WORD flags, bool wantResult)
{
    Answer answer{};
    DISPID id = DISPID_UNKNOWN;
    answer.status = object->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(&member), 1, 0, &id);
    if (FAILED(answer.status)) return answer;

    // DISPPARAMS wants the last argument first. The vector is this function's own, so the caller's
    // order stays as it was.
    std::ranges::reverse(arguments);
    // A property put has to name its new value with this id. The count of named arguments is the
    // flag itself, 1 for a put and 0 otherwise.
    DISPID put = DISPID_PROPERTYPUT;
    const bool assigns = flags & DISPATCH_PROPERTYPUT;
    DISPPARAMS sent{arguments.data(), &put, arguments.size(), assigns};
    kvb::ExcepInfo exception;
    VARIANT* result = wantResult && !assigns ? &answer.value : nullptr;
    answer.status = object->Invoke(id, IID_NULL, 0, flags, &sent, result, &exception, nullptr);
    // An exception carries its number in either wCode or scode; with neither set the answer holds
    // 0.
    answer.errorNumber = exception.wCode ? exception.wCode : exception.scode;
    return answer;
}

std::string ClassHeader(const std::string& name)
{
    return "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1\nEND\nAttribute VB_Name = \"" + name + "\"\n";
}

} // namespace test
