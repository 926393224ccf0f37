// Raising errors by number. Raising records the error with the thread's selected code unit and returns: the caller
// finishes with a harmless result, and the run loop or the compiler acts on the error afterwards.
#pragma once

#include "base/function_ref.h"
#include "base/platform.h"
#include "engine/core/error_numbers.h"
#include "engine/core/text.h"

struct _Box;

namespace kvb {

class CodeUnit;

[[gnu::cold]] void RaiseError(Error error);

/// The message quotes `insert`, unless that is null. `exception` is the .NET exception behind the error, lent.
[[gnu::cold]] void RaiseErrorEx(Error error, const wchar_t* insert, _Box* exception = nullptr);

inline void RaiseErrorEx(Error error, WideText insert, _Box* exception = nullptr)
{
    RaiseErrorEx(error, insert.c_str(), exception);
}

/// Raises the engine's own error for the dispatch failures that have one, otherwise `error` with the system's text.
[[gnu::cold]] void RaiseHResultError(Error error, HRESULT result, _Box* exception = nullptr);

/// Raises and answers a zero result: `return Failure<SAFEARRAY*>(Error::ArrayTooLarge);`
template <class Result = bool>
Result Failure(Error error)
{
    RaiseError(error);
    return Result();
}

/// Whether a raised error is waiting for the run loop. It costs a look-up: prefer `CodeUnit::StopRequested`.
bool IsStopRequested();

/// Whether raising has no effect at present, because the engine is only trying something.
bool AreErrorsIgnored();
/// Runs `attempt` that way, and answers whether it went without an error.
bool TryIgnoringErrors(CodeUnit& unit, FunctionRef<void()> attempt);
/// The same in the selected unit.
bool TryIgnoringErrors(FunctionRef<void()> attempt);
/// The same on the code unit `code`, which is the one selected.
bool TryIgnoringErrors(CodeUnit& code, FunctionRef<void()> attempt);

OwnedWString LoadErrorText(Error error);

/// An entry of the string table in the thread's language; empty when there is none.
OwnedWString LoadStringResource(UINT id);

/// Whether memory has run out once. The first true answer tells the user.
bool ReportOutOfMemory();

/// The same, and raises the error.
bool RaiseIfOutOfMemory();

} // namespace kvb
