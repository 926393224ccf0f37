// The owner of one BSTR.
#pragma once

#include "base/platform.h"

#include <string_view>
#include <utility>

namespace kvb {

/// `SysStringByteLen` without the call: the count stands before the text.
inline UINT BstrByteCount(BSTR text) { return text ? reinterpret_cast<const UINT*>(text)[-1] : 0; }

/// The units of a BSTR, embedded zeros included; null counts as empty.
inline std::wstring_view BstrView(BSTR text) { return {text ? text : L"", BstrByteCount(text) / sizeof(wchar_t)}; }

/// The bytes of a BSTR, for those that carry ANSI text or binary data.
inline std::string_view BstrBytes(BSTR text)
{
    return {text ? reinterpret_cast<const char*>(text) : "", BstrByteCount(text)};
}

/// A failed allocation leaves the string null; nothing here throws or raises.
class Bstr {
public:
    constexpr Bstr() = default;
    explicit Bstr(std::wstring_view text) : text_(SysAllocStringLen(text.data(), text.size())) {}
    explicit Bstr(const wchar_t* text) : text_(SysAllocString(text)) {}
    Bstr(Bstr&& other) noexcept : text_(other.Detach()) {}
    ~Bstr() { Reset(); }

    Bstr& operator=(Bstr other) noexcept
    {
        std::swap(text_, other.text_);
        return *this;
    }

    [[nodiscard]] static Bstr Adopt(BSTR owned)
    {
        Bstr result;
        result.text_ = owned;
        return result;
    }
    static Bstr FromBytes(std::string_view bytes) { return Adopt(SysAllocStringByteLen(bytes.data(), bytes.size())); }
    /// A byte-exact copy; null stays null.
    static Bstr Copy(BSTR lent) { return lent ? FromBytes(BstrBytes(lent)) : Bstr(); }

    BSTR Get() const { return text_; }
    /// Terminated text that is never null.
    const wchar_t* Text() const { return text_ ? text_ : L""; }
    std::wstring_view View() const { return BstrView(text_); }
    std::string_view Bytes() const { return BstrBytes(text_); }
    UINT Length() const { return View().size(); }
    bool IsEmpty() const { return BstrByteCount(text_) == 0; }
    explicit operator bool() const { return text_ != nullptr; }

    void Reset()
    {
        if (text_) SysFreeString(Detach());
    }

    /// Writes `bytes` over the text, in the memory that it already has; false, and nothing changed, when there are more
    /// of them than the text has now.
    bool Overwrite(std::string_view bytes)
    {
        if (!text_ || bytes.size() > BstrByteCount(text_)) return false;
        // Behind the text there is always room for a terminating unit.
        char* at = reinterpret_cast<char*>(text_);
        bytes.copy(at, bytes.size());
        at[bytes.size()] = at[bytes.size() + 1] = '\0';
        reinterpret_cast<UINT*>(text_)[-1] = bytes.size();
        return true;
    }

    /// Hands the string over to the caller.
    [[nodiscard]] BSTR Detach() { return std::exchange(text_, nullptr); }

    /// Empties the owner and offers it as an out argument.
    BSTR* Put()
    {
        Reset();
        return &text_;
    }

    /// Offers the string as an in-out argument.
    BSTR* Address() { return &text_; }

private:
    BSTR text_ = nullptr;
};

} // namespace kvb
