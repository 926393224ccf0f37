// Work that must be undone on every way out of a scope.
#pragma once

#include "base/platform.h"

#include <type_traits>
#include <utility>

namespace kvb {

/// `ScopeExit close([&] { ... });`
template <class Action>
class [[nodiscard]] ScopeExit : Pinned {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit()
    {
        if (armed_) action_();
    }

    void Dismiss() { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

/// Gives a variable another value for a scope: `ScopedValue busy(busy_, true);`
template <class T>
class [[nodiscard]] ScopedValue : Pinned {
public:
    ScopedValue(T& variable, std::type_identity_t<T> value)
        : variable_(variable), saved_(std::exchange(variable, std::move(value)))
    {
    }
    ~ScopedValue() { variable_ = std::move(saved_); }

    const T& Saved() const { return saved_; }

private:
    T& variable_;
    T saved_;
};

} // namespace kvb
