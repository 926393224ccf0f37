// Stops C++ exceptions where our code returns to a caller that is not ours.
#pragma once

#include "base/platform.h"

#include <exception>
#include <type_traits>

namespace kvb {

/// Runs the body of an export or a window procedure; answers `failure` when memory runs out, which is the only reason
/// for which the library throws.
template <class Body>
auto Boundary(std::invoke_result_t<Body> failure, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception&) {
        return failure;
    }
}

/// The same for a body that answers nothing, or an HRESULT, for which the failure is E_OUTOFMEMORY.
template <class Body>
auto Boundary(Body&& body) noexcept
{
    using Result = std::invoke_result_t<Body>;
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, HRESULT>);
    try {
        return body();
    } catch (const std::exception&) {
        if constexpr (!std::is_void_v<Result>) return E_OUTOFMEMORY;
    }
}

} // namespace kvb
