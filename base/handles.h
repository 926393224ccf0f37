// Owners of Win32 handles and other resources that one call gives back.
#pragma once

#include "base/platform.h"

#include <utility>

namespace kvb {

/// Owns a `T` that `Close` gives back; the zero value owns nothing.
template <class T, auto Close>
class Unique {
public:
    constexpr Unique() = default;
    explicit Unique(T owned) : handle_(owned) {}
    Unique(Unique&& other) noexcept : handle_(other.Detach()) {}
    ~Unique() { Reset(); }

    Unique& operator=(Unique other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }

    T Get() const { return handle_; }
    T operator->() const { return handle_; }
    explicit operator bool() const { return handle_ != T{}; }

    void Reset(T owned = T{})
    {
        if (T old = std::exchange(handle_, owned)) Close(old);
    }

    /// Hands the resource over to the caller.
    [[nodiscard]] T Detach() { return std::exchange(handle_, T{}); }

    /// Empties the owner and offers it as an out argument.
    T* Put()
    {
        Reset();
        return &handle_;
    }

private:
    T handle_{};
};

using KernelHandle = Unique<HANDLE, CloseHandle>;
using FindHandle = Unique<HANDLE, FindClose>;
using LibraryHandle = Unique<HMODULE, FreeLibrary>;
using RegistryKey = Unique<HKEY, RegCloseKey>;
using GlobalMemory = Unique<HGLOBAL, GlobalFree>;
using WindowHandle = Unique<HWND, DestroyWindow>;
using MenuHandle = Unique<HMENU, DestroyMenu>;
using IconHandle = Unique<HICON, DestroyIcon>;
using HookHandle = Unique<HHOOK, UnhookWindowsHookEx>;
using MemoryDc = Unique<HDC, DeleteDC>;
template <class T>
using GdiObject = Unique<T, DeleteObject>;
template <class T>
using TaskMemory = Unique<T*, CoTaskMemFree>;
template <class T>
using LocalMemory = Unique<T*, LocalFree>;

/// For the file functions, which fail with INVALID_HANDLE_VALUE: `KernelHandle file(ValidOrNull(CreateFileW(...)))`.
inline HANDLE ValidOrNull(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

} // namespace kvb
