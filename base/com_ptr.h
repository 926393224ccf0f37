// The owner of one reference to a COM object, or to anything else with AddRef and Release.
#pragma once

#include "base/platform.h"

#include <concepts>
#include <utility>

namespace kvb {

template <class T>
class ComPtr {
public:
    constexpr ComPtr() = default;
    constexpr ComPtr(std::nullptr_t) {}
    /// Takes a reference of its own. To take over the caller's, use `Adopt`.
    explicit ComPtr(T* lent) : object_(lent)
    {
        if (object_) object_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(other.Detach()) {}
    template <class U>
    requires std::convertible_to<U*, T*> ComPtr(ComPtr<U> other)
    noexcept : object_(other.Detach()) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }

    [[nodiscard]] static ComPtr Adopt(T* owned)
    {
        ComPtr result;
        result.object_ = owned;
        return result;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const ComPtr&) const = default;

    /// The pointer is already null while the object dies, in case its destructor calls back.
    void Reset()
    {
        if (T* old = Detach()) old->Release();
    }

    /// Hands the reference over to the caller.
    [[nodiscard]] T* Detach() { return std::exchange(object_, nullptr); }

    /// Empties the owner and offers it as an out argument.
    T** Put()
    {
        Reset();
        return &object_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    /// Gives an out argument a reference of its own, or null.
    template <class U>
    void CopyTo(U** out) const
    {
        *out = ComPtr(*this).Detach();
    }

private:
    T* object_ = nullptr;
};

template <class T>
[[nodiscard]] ComPtr<T> Adopt(T* owned)
{
    return ComPtr<T>::Adopt(owned);
}

/// The interface `T` of an object; null when the object is null or lacks it.
template <class T>
ComPtr<T> Query(IUnknown* object, REFIID iid = __uuidof(T))
{
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &found))) return nullptr;
    return Adopt(static_cast<T*>(found));
}

template <class T, class U>
ComPtr<T> Query(const ComPtr<U>& object, REFIID iid = __uuidof(T))
{
    return Query<T>(object.Get(), iid);
}

} // namespace kvb
