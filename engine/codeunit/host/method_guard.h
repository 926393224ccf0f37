// What every method of `_CodeUnit` does before and after its own work.
#pragma once

#include "base/boundary.h"
#include "engine/codeunit/code.h"
#include "engine/codeunit/code_imp.h"
#include "engine/codeunit/diagnostics/reports.h"
#include "engine/core/errors.h"

#include <concepts>

namespace kvb {

/// Whether a method serves while memory is short. Most do not; what describes the last error must.
enum class InShortage { Refuse, Serve };

/// Runs `body` with the code unit kept alive and selected. It answers an HRESULT, or nothing for S_OK.
template <class Body>
HRESULT EnterMethod(KV_Code& unit, const wchar_t* method, Body body, InShortage shortage = InShortage::Refuse)
{
    if (shortage == InShortage::Refuse && ReportOutOfMemory()) return E_OUTOFMEMORY;
    return Boundary([&]() -> HRESULT {
        const ComPtr<KV_Code> alive(&unit);
        const CodeUnitScope scope(unit.Imp());
        if (scope.IsWrongThread()) return ReportMethodFailure(unit.Imp(), method, RPC_E_WRONG_THREAD);
        const ScopeExit tidy([&] { unit.Imp().DropStrayError(); });
        if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    });
}

/// The same for a method whose result `body` answers: a truth value, a number, a text or a `ComPtr`.
template <class Result, class Body>
HRESULT AnswerMethod(KV_Code& unit, const wchar_t* method, Result* result, Body body,
                     InShortage shortage = InShortage::Refuse)
{
    if (!result) return E_POINTER;
    *result = {};
    return EnterMethod(
        unit, method,
        [&]() -> HRESULT {
            auto answer = body();
            if constexpr (std::same_as<decltype(answer), bool>) {
                *result = ToVariantBool(answer);
            } else if constexpr (std::same_as<Result, BSTR>) {
                *result = Bstr(std::wstring_view(answer)).Detach();
                if (!*result) return E_OUTOFMEMORY;
            } else if constexpr (std::is_pointer_v<Result>) {
                *result = answer.Detach();
            } else {
                *result = static_cast<Result>(answer);
            }
            return S_OK;
        },
        shortage);
}

} // namespace kvb
