// IUnknown for the library's own COM objects.
#pragma once

#include "base/com_ptr.h"

#include <new>
#include <type_traits>

namespace kvb {

/// Counts references, starting at 1, and answers for the listed interfaces. IUnknown, and IDispatch when `First`
/// derives from it, lead to `First`. Override `FindInterface` to answer for more.
template <class First, class... Rest>
class ComObject : public First, public Rest..., Pinned {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        IUnknown* found = FindInterface(iid);
        *out = found;
        if (!found) return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }

    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            references_ = kDying;
            delete this;
        }
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default; // its slots follow those of the interfaces

    /// A lent pointer to the interface, or null.
    virtual IUnknown* FindInterface(REFIID iid)
    {
        const bool isDispatch = std::is_base_of_v<IDispatch, First> && iid == IID_IDispatch;
        if (iid == IID_IUnknown || iid == __uuidof(First) || isDispatch) return static_cast<First*>(this);
        IUnknown* found = nullptr;
        (void)((iid == __uuidof(Rest) && (found = static_cast<Rest*>(this))) || ...);
        return found;
    }

private:
    /// Keeps references that are taken and dropped during destruction from deleting the object again.
    static constexpr LONG kDying = MAXLONG / 2;

    LONG references_ = 1;
};

/// Creates an object whose count starts at 1. Throws `std::bad_alloc`.
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args)
{
    return Adopt(new T(std::forward<Args>(args)...));
}

} // namespace kvb
