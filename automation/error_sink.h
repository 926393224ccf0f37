// Where an error goes that a host function raises in the middle of a call.
#pragma once

#include "base/platform.h"

namespace kvb {

/// While it lives, `OA_RaiseError` on this thread writes to `error`, which may be null. Sinks nest as calls do.
class ErrorSink : Pinned {
public:
    explicit ErrorSink(EXCEPINFO* error);
    ~ErrorSink();

    void Raise(DWORD code, const wchar_t* source, const wchar_t* description, const wchar_t* helpFile,
               DWORD helpContext);

    /// The result of a call that itself answered `status`.
    HRESULT Finish(HRESULT status);

    bool belongsToHost = false; ///< made by `OA_PreInvokeError`

private:
    EXCEPINFO* error_;
    ErrorSink* outer_;
    bool raised_ = false;
};

} // namespace kvb
