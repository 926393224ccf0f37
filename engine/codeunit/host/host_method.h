// Calling a method of the host's callback by its name.
#pragma once

#include "base/variant.h"
#include "engine/core/text.h"

#include <span>

namespace kvb {

class KV_CodeImp;

/// False when the host lacks the method. A call that fails answers an empty result, and is not reported.
class HostMethod {
public:
    HostMethod(KV_CodeImp& code, const wchar_t* name);

    explicit operator bool() const { return id_ != DISPID_UNKNOWN; }

    // The code unit goes before the arguments. Without the method, these do nothing.

    /// Asks for no result, which a method that has none would refuse.
    template <class... Arguments>
    void Call(const Arguments&... arguments) const
    {
        Invoke(nullptr, arguments...);
    }

    /// Empty when the result is not of that type and does not convert to it.
    template <class... Arguments>
    Variant CallFor(VARTYPE type, const Arguments&... arguments) const
    {
        Variant result;
        Invoke(&result, arguments...);
        return Coerce(std::move(result), type);
    }

    template <class... Arguments>
    bool CallForBool(const Arguments&... arguments) const
    {
        const Variant answer = CallFor(VT_BOOL, arguments...);
        return answer.vt == VT_BOOL && answer.boolVal;
    }

    template <class... Arguments>
    OwnedWString CallForText(const Arguments&... arguments) const
    {
        const Variant answer = CallFor(VT_BSTR, arguments...);
        return answer.vt == VT_BSTR ? OwnedWString(BstrView(answer.bstrVal)) : OwnedWString();
    }

private:
    template <class... Arguments>
    void Invoke(Variant* result, const Arguments&... arguments) const
    {
        if (!*this) return;
        Variant inOrder[] = {Variant(unit_), Variant(arguments)...};
        Dispatch(inOrder, result);
    }
    void Dispatch(std::span<Variant> arguments, Variant* result) const;
    static Variant Coerce(Variant value, VARTYPE type);

    /// Held, because the host may install another one during the call.
    ComPtr<IDispatch> callback_;
    IDispatch* unit_;
    DISPID id_;
};

} // namespace kvb
