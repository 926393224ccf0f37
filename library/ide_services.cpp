// The engine's services to the development environment, behind the one header that ide/ may include.
#include "library/ide_services.h"

#include "engine/interop/extensions/references.h"

#include <cstring>

namespace kvb::ide {

namespace {

template <class Unit>
Unit* CopyBounded(Unit* buffer, const Unit* text, int size)
{
    if (!buffer || size < 1) return buffer;
    int length = 0;
    if (text)
        while (length < size - 1 && text[length]) ++length;
    if (length) std::memcpy(buffer, text, length * sizeof(Unit));
    buffer[length] = 0;
    return buffer;
}

const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

} // namespace

wchar_t* CopyStringW(wchar_t* destination, const wchar_t* text)
{
    return destination ? std::wcscpy(destination, OrEmpty(text)) : nullptr;
}

wchar_t* CopyStringBoundedW(wchar_t* buffer, const wchar_t* text, int size) { return CopyBounded(buffer, text, size); }

char* CopyStringBoundedA(char* buffer, const char* text, int size) { return CopyBounded(buffer, text, size); }

int CompareStringsW(const wchar_t* left, const wchar_t* right) { return lstrcmpW(OrEmpty(left), OrEmpty(right)); }

int CompareStringsNoCaseW(const wchar_t* left, const wchar_t* right)
{
    return lstrcmpiW(OrEmpty(left), OrEmpty(right));
}

HRESULT LoadTypeLibFromRegistry(REFGUID library, WORD major, WORD minor, LCID locale, ITypeLib** found)
{
    if (!found) return E_POINTER;
    *found = kvb::LoadTypeLibFromRegistry(library, major, minor, locale).Detach();
    return *found ? S_OK : E_FAIL;
}

} // namespace kvb::ide
