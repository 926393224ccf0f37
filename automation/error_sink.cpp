// Raising an automation exception from inside a host function.
#include "automation/error_sink.h"

#include "automation/strings.h"
#include "automation/thread_record.h"

#include <memory>

namespace kvb {

ErrorSink::ErrorSink(EXCEPINFO* error) : error_(error), outer_(std::exchange(OaThreadRecord::Current().errorSink, this))
{
    if (error_) *error_ = {};
}

ErrorSink::~ErrorSink() { OaThreadRecord::Current().errorSink = outer_; }

void ErrorSink::Raise(DWORD code, const wchar_t* source, const wchar_t* description, const wchar_t* helpFile,
                      DWORD helpContext)
{
    if (std::exchange(raised_, true) || !error_) return;
    error_->wCode = code <= MAXWORD ? code : 0;
    error_->scode = code <= MAXWORD ? 0 : code;
    error_->bstrSource = OA_SysAllocString(source);
    error_->bstrDescription = OA_SysAllocString(description);
    error_->bstrHelpFile = OA_SysAllocString(helpFile);
    error_->dwHelpContext = helpContext;
}

HRESULT ErrorSink::Finish(HRESULT status)
{
    if (!raised_) return status;
    if (SUCCEEDED(status)) return DISP_E_EXCEPTION;
    if (error_) {
        for (BSTR* text : {&error_->bstrSource, &error_->bstrDescription, &error_->bstrHelpFile})
            OA_SysFreeString(text);
        *error_ = {};
    }
    return status;
}

KVB_API(void) OA_RaiseError2W(DWORD code, LPCWSTR source, LPCWSTR description, LPCWSTR helpFile, DWORD helpContext)
{
    if (ErrorSink* sink = OaThreadRecord::Current().errorSink)
        sink->Raise(code, source, description, helpFile, helpContext);
    else
        ShowFailureBox(description, L"RaiseError not in object.");
}

KVB_API(void) OA_RaiseError2A(DWORD code, LPCSTR source, LPCSTR description, LPCSTR helpFile, DWORD helpContext)
{
    OA_RaiseError2W(code, ToWide(source).Text(), ToWide(description).Text(), ToWide(helpFile).Text(), helpContext);
}

KVB_API(void) OA_RaiseErrorW(WORD code, LPCWSTR source, LPCWSTR description, LPCWSTR helpFile, DWORD helpContext)
{
    OA_RaiseError2W(code, source, description, helpFile, helpContext);
}

KVB_API(void) OA_RaiseErrorA(WORD code, LPCSTR source, LPCSTR description, LPCSTR helpFile, DWORD helpContext)
{
    OA_RaiseError2A(code, source, description, helpFile, helpContext);
}

KVB_API(void) OA_PreInvokeError(EXCEPINFO* error)
{
    if (auto* sink = new (std::nothrow) ErrorSink(error)) sink->belongsToHost = true;
}

KVB_API(HRESULT) OA_PostInvokeError(HRESULT result)
{
    ErrorSink* sink = OaThreadRecord::Current().errorSink;
    return sink && sink->belongsToHost ? std::unique_ptr<ErrorSink>(sink)->Finish(result) : result;
}

} // namespace kvb
