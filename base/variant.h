// The owners of a VARIANT, a SAFEARRAY and an EXCEPINFO.
#pragma once

#include "base/bstr.h"
#include "base/com_ptr.h"
#include "base/handles.h"
#include "base/variant_freeing.h"

namespace kvb {

/// A VARIANT that clears itself. It adds no field, so an array of them serves as an array of VARIANTs.
class Variant : public VARIANT {
public:
    Variant() : VARIANT{} {}
    explicit Variant(bool value) : Variant(VT_BOOL, Typed{}) { boolVal = ToVariantBool(value); }
    explicit Variant(short value) : Variant(VT_I2, Typed{}) { iVal = value; }
    explicit Variant(int value) : Variant(VT_I4, Typed{}) { lVal = value; }
    explicit Variant(long value) : Variant(VT_I4, Typed{}) { lVal = value; }
    explicit Variant(double value) : Variant(VT_R8, Typed{}) { dblVal = value; }
    explicit Variant(Bstr text) : Variant(VT_BSTR, Typed{}) { bstrVal = text.Detach(); }
    explicit Variant(std::wstring_view text) : Variant(Bstr(text)) {}
    explicit Variant(const wchar_t* text) : Variant(Bstr(text)) {}
    explicit Variant(ComPtr<IDispatch> object) : Variant(VT_DISPATCH, Typed{}) { pdispVal = object.Detach(); }
    explicit Variant(IDispatch* lent) : Variant(ComPtr<IDispatch>(lent)) {}
    explicit Variant(const void*) = delete; // would become a Boolean
    Variant(Variant&& other) noexcept : VARIANT(other.Detach()) {}
    ~Variant() { Reset(); }

    Variant& operator=(Variant other) noexcept
    {
        std::swap<VARIANT>(*this, other);
        return *this;
    }

    [[nodiscard]] static Variant Adopt(const VARIANT& owned)
    {
        Variant result;
        static_cast<VARIANT&>(result) = owned;
        return result;
    }

    /// Becomes a deep copy; a reference stays a reference.
    HRESULT CopyFrom(const VARIANT& source) { return VariantCopy(this, const_cast<VARIANT*>(&source)); }
    /// Becomes a deep copy of what `source` holds or refers to.
    HRESULT CopyValueFrom(const VARIANT& source) { return VariantCopyInd(this, const_cast<VARIANT*>(&source)); }

    void Reset()
    {
        const bool ownsNothing = vt <= VT_DATE || vt == VT_BOOL || (vt & VT_BYREF);
        if (!ownsNothing) FreeVariant(*this);
        vt = VT_EMPTY;
    }

    /// Hands the contents over to the caller.
    [[nodiscard]] VARIANT Detach()
    {
        const VARIANT contents = *this;
        vt = VT_EMPTY;
        return contents;
    }

    /// Empties the owner and offers it as an out argument.
    VARIANT* Put()
    {
        Reset();
        return this;
    }

private:
    struct Typed {};
    Variant(VARTYPE type, Typed) : VARIANT{} { vt = type; }
};
static_assert(sizeof(Variant) == sizeof(VARIANT));

using SafeArray = Unique<SAFEARRAY*, FreeArray>;
/// Owns one lock of an array.
using ArrayLock = Unique<SAFEARRAY*, UnlockArray>;

/// An EXCEPINFO that frees its texts.
class ExcepInfo : public EXCEPINFO, Pinned {
public:
    ExcepInfo() : EXCEPINFO{} {}
    ~ExcepInfo() { Reset(); }

    void Reset()
    {
        const EXCEPINFO old = Detach();
        SysFreeString(old.bstrSource);
        SysFreeString(old.bstrDescription);
        SysFreeString(old.bstrHelpFile);
    }

    /// Hands the contents over to the caller.
    [[nodiscard]] EXCEPINFO Detach() { return std::exchange<EXCEPINFO>(*this, {}); }

    /// Lets a callee that deferred the texts supply them.
    void FillIn()
    {
        if (auto fill = std::exchange(pfnDeferredFillIn, nullptr)) fill(this);
    }
};

} // namespace kvb
