// System.Exception, and how it crosses the COM boundary.
#pragma once

#include "bridge/value.h"
#include "engine/core/error_numbers.h"

#include <korvane/interfaces.h>

namespace kvb::standin {

struct Exception final : Object {
    Exception(const Type& exceptionType, HRESULT failure, std::wstring_view text)
        : type(exceptionType), result(failure), message(text)
    {
    }
    const Type& GetType() const override { return type; }
    std::wstring ToString() const override;

    /// Describes the exception in the thread's error information, and answers its failure.
    HRESULT Report() const;

    const Type& type;
    HRESULT result;
    std::wstring message;
    std::wstring source;
    std::wstring helpFile;
    int32_t helpContext = 0;
    Value inner;
};

/// The exception that suits an error number of the engine or of a macro. No message stands for the engine's own.
std::shared_ptr<Exception> ExceptionForError(int32_t number, std::wstring_view message = {});

struct Thrown {
    std::shared_ptr<Exception> exception;
};

[[noreturn]] void Throw(Error error);
/// Throws for a failure of OLE Automation.
void Check(HRESULT result);

/// Answers the failure of the exception being handled, and hands it to `out` unless that is null.
HRESULT ReportCurrentException(_Box** out) noexcept;

/// Runs the body of a COM method.
template <class Body>
HRESULT Guard(_Box** exception, Body body) noexcept
{
    if (exception) *exception = nullptr;
    try {
        body();
        return S_OK;
    } catch (...) {
        return ReportCurrentException(exception);
    }
}

/// The same for a method whose answer the body gives; it is zero after a failure.
template <class Answer, class Body>
HRESULT Reply(Answer* answer, Body body, _Box** exception = nullptr) noexcept
{
    if (!answer) return E_POINTER;
    *answer = {};
    return Guard(exception, [&] { *answer = body(); });
}

/// For the caller to free.
BSTR NewBstr(std::wstring_view text);

} // namespace kvb::standin
