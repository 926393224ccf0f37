// The functions that the library allocates with, replaced in its imports by ones that fail when `ShouldFail`, which
// each user of this file defines, says so, and otherwise call the real ones.
#pragma once

#include "tests/support/imports.h"

#include <cstdlib>

namespace test {

// Stands between the library and its allocators so that a test can choose which allocation fails.
// RedirectAllocators puts each Failing function into the library's imports and keeps the address
// it displaced in `real`, through which the Failing function passes on the calls that may succeed.
// ShouldFail is asked once for each call, except for a realloc to size zero, so an implementation
// can count allocations by counting its own calls. A planned failure never reaches the real
// function and gives the result by which that function reports a shortage.
bool ShouldFail();

namespace real {
// These are null until Redirect fills them, so a Failing function can pass a call on only after
// its own redirection. Being inline, they are one set of variables for all sources of a program
// that include this header. Taking the types from the real declarations keeps the signatures and
// calling conventions the same.
inline decltype(&malloc) Malloc;
inline decltype(&calloc) Calloc;
inline decltype(&realloc) Realloc;
inline decltype(&SysAllocString) AllocString;
inline decltype(&SysAllocStringLen) AllocStringLen;
inline decltype(&SysAllocStringByteLen) AllocStringByteLen;
inline decltype(&SysReAllocString) ReAllocString;
inline decltype(&SysReAllocStringLen) ReAllocStringLen;
inline decltype(&SafeArrayAllocData) ArrayAllocData;
inline decltype(&SafeArrayAllocDescriptor) ArrayAllocDescriptor;
inline decltype(&SafeArrayAllocDescriptorEx) ArrayAllocDescriptorEx;
inline decltype(&SafeArrayCopy) ArrayCopy;
inline decltype(&SafeArrayCreateEx) ArrayCreateEx;
inline decltype(&SafeArrayCreateVector) ArrayCreateVector;
inline decltype(&SafeArrayRedim) ArrayRedim;
inline decltype(&CoTaskMemAlloc) TaskMemAlloc;
inline decltype(&GlobalAlloc) GlobalAllocate;
} // namespace real

inline void* __cdecl FailingMalloc(size_t size) { return ShouldFail() ? nullptr : real::Malloc(size); }
inline void* __cdecl FailingCalloc(size_t count, size_t size)
{
    return ShouldFail() ? nullptr : real::Calloc(count, size);
}
// On a planned failure the old block is untouched and still belongs to the caller, as the C
// library promises for realloc.
inline void* __cdecl FailingRealloc(void* block, size_t size)
{
    // Reallocating to nothing frees, which cannot fail.
    return size != 0 && ShouldFail() ? nullptr : real::Realloc(block, size);
}
// A null text gives null from the real function too, without any shortage, yet such a call is
// still put to ShouldFail and counts.
inline BSTR WINAPI FailingAllocString(const OLECHAR* text) { return ShouldFail() ? nullptr : real::AllocString(text); }
inline BSTR WINAPI FailingAllocStringLen(const OLECHAR* text, UINT length)
{
    return ShouldFail() ? nullptr : real::AllocStringLen(text, length);
}
inline BSTR WINAPI FailingAllocStringByteLen(LPCSTR text, UINT length)
{
    return ShouldFail() ? nullptr : real::AllocStringByteLen(text, length);
}
// FALSE leaves *text as it was, so the caller still owns the old string and has to free it.
inline INT WINAPI FailingReAllocString(BSTR* text, const OLECHAR* from)
{
    return ShouldFail() ? FALSE : real::ReAllocString(text, from);
}
inline INT WINAPI FailingReAllocStringLen(BSTR* text, const OLECHAR* from, UINT length)
{
    return ShouldFail() ? FALSE : real::ReAllocStringLen(text, from, length);
}
// The descriptor stays with the caller, who has to destroy it although it got no data.
inline HRESULT WINAPI FailingArrayAllocData(SAFEARRAY* array)
{
    return ShouldFail() ? E_OUTOFMEMORY : real::ArrayAllocData(array);
}
// *array is not written on a planned failure, so the caller has only the HRESULT to go by. The
// same holds for the Ex form and for the copy.
inline HRESULT WINAPI FailingArrayAllocDescriptor(UINT dimensions, SAFEARRAY** array)
{
    return ShouldFail() ? E_OUTOFMEMORY : real::ArrayAllocDescriptor(dimensions, array);
}
inline HRESULT WINAPI FailingArrayAllocDescriptorEx(VARTYPE type, UINT dimensions, SAFEARRAY** array)
{
    return ShouldFail() ? E_OUTOFMEMORY : real::ArrayAllocDescriptorEx(type, dimensions, array);
}
inline HRESULT WINAPI FailingArrayCopy(SAFEARRAY* array, SAFEARRAY** copy)
{
    return ShouldFail() ? E_OUTOFMEMORY : real::ArrayCopy(array, copy);
}
// This function and the vector form return the array itself, so null is the only sign of failure.
inline SAFEARRAY* WINAPI FailingArrayCreateEx(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds, void* extra)
{
    return ShouldFail() ? nullptr : real::ArrayCreateEx(type, dimensions, bounds, extra);
}
inline SAFEARRAY* WINAPI FailingArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count)
{
    return ShouldFail() ? nullptr : real::ArrayCreateVector(type, lowerBound, count);
}
// A planned failure leaves the array with its old bounds and elements.
inline HRESULT WINAPI FailingArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound)
{
    return ShouldFail() ? E_OUTOFMEMORY : real::ArrayRedim(array, bound);
}
// Only calls through the library's own imports arrive here. What oleaut32 allocates inside
// SafeArrayCreateVector, for example, is not counted a second time.
inline void* WINAPI FailingTaskMemAlloc(SIZE_T size) { return ShouldFail() ? nullptr : real::TaskMemAlloc(size); }
inline HGLOBAL WINAPI FailingGlobalAlloc(UINT flags, SIZE_T size)
{
    return ShouldFail() ? nullptr : real::GlobalAllocate(flags, size);
}

// Both function arguments must deduce the same Function, so a replacement with another signature
// or calling convention does not compile.
template <class Function>
inline bool Redirect(const wchar_t* module, const char* name, Function& original, Function replacement)
{
    // A null answer is taken to mean that the import was not found, and leaves `original` null.
    original = reinterpret_cast<Function>(ReplaceImport(module, name, reinterpret_cast<void*>(replacement)));
    return original != nullptr;
}

/// False when the library imports one of them no more: the sweep would then miss what it allocates.
inline bool RedirectAllocators()
{
    const wchar_t* crt = L"msvcrt";
    const wchar_t* ole = L"oleaut32";
    // The chain stops at the first import that is missing: those before it stay redirected and
    // those after it are not touched, so a caller should give up on false. A further allocator
    // needs a pointer in `real`, a Failing function and a line here, and it shifts the number of
    // every allocation counted after its first call.
    return Redirect(crt, "malloc", real::Malloc, FailingMalloc) &&
           Redirect(crt, "calloc", real::Calloc, FailingCalloc) &&
           Redirect(crt, "realloc", real::Realloc, FailingRealloc) &&
           Redirect(ole, "SysAllocString", real::AllocString, FailingAllocString) &&
           Redirect(ole, "SysAllocStringLen", real::AllocStringLen, FailingAllocStringLen) &&
           Redirect(ole, "SysAllocStringByteLen", real::AllocStringByteLen, FailingAllocStringByteLen) &&
           Redirect(ole, "SysReAllocString", real::ReAllocString, FailingReAllocString) &&
           Redirect(ole, "SysReAllocStringLen", real::ReAllocStringLen, FailingReAllocStringLen) &&
           Redirect(ole, "SafeArrayAllocData", real::ArrayAllocData, FailingArrayAllocData) &&
           Redirect(ole, "SafeArrayAllocDescriptor", real::ArrayAllocDescriptor, FailingArrayAllocDescriptor) &&
           Redirect(ole, "SafeArrayAllocDescriptorEx", real::ArrayAllocDescriptorEx, FailingArrayAllocDescriptorEx) &&
           Redirect(ole, "SafeArrayCopy", real::ArrayCopy, FailingArrayCopy) &&
           Redirect(ole, "SafeArrayCreateEx", real::ArrayCreateEx, FailingArrayCreateEx) &&
           Redirect(ole, "SafeArrayCreateVector", real::ArrayCreateVector, FailingArrayCreateVector) &&
           Redirect(ole, "SafeArrayRedim", real::ArrayRedim, FailingArrayRedim) &&
           Redirect(L"ole32", "CoTaskMemAlloc", real::TaskMemAlloc, FailingTaskMemAlloc) &&
           Redirect(L"kernel32", "GlobalAlloc", real::GlobalAllocate, FailingGlobalAlloc);
}

} // namespace test
