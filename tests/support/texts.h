// Texts in checks. Tests write UTF-8, which doctest can print.
#pragma once

#include "base/variant.h"

#include <string>

namespace test {

using kvb::Adopt;
using kvb::Bstr;
using kvb::ComPtr;
using kvb::Variant;

inline std::string Narrow(std::wstring_view text)
{
    std::string bytes(3 * text.size(), 0);
    bytes.resize(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), text.size(), bytes.data(), bytes.size(), nullptr, nullptr));
    return bytes;
}

inline std::wstring Wide(std::string_view bytes)
{
    std::wstring text(bytes.size(), 0);
    text.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), bytes.size(), text.data(), text.size()));
    return text;
}

/// Reads and frees a BSTR.
inline std::string Take(BSTR owned) { return Narrow(Bstr::Adopt(owned).View()); }

/// Reads and frees an ANSI BSTR.
inline std::string TakeBytes(BSTR owned) { return std::string(Bstr::Adopt(owned).Bytes()); }

/// What a VARIANT holds or refers to, as English text.
inline std::string TextOf(const VARIANT& value)
{
    Variant text;
    const HRESULT status = VariantChangeTypeEx(&text, const_cast<VARIANT*>(&value), 1033, VARIANT_ALPHABOOL, VT_BSTR);
    return SUCCEEDED(status) ? Narrow(kvb::BstrView(text.bstrVal)) : "<no text>";
}

inline ULONG ReferenceCountOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

} // namespace test
