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

    /// The code unit goes before the arguments. Does nothing without the method.
    template <class... Arguments>
    Variant Call(const Arguments&... arguments) const
    {
        if (!*this) return {};
        Variant inOrder[] = {Variant(unit_), Variant(arguments)...};
        return Invoke(inOrder);
    }

    template <class... Arguments>
    bool CallForBool(const Arguments&... arguments) const
    {
        const Variant answer = Coerce(Call(arguments...), VT_BOOL);
        return answer.vt == VT_BOOL && answer.boolVal;
    }

    template <class... Arguments>
    OwnedWString CallForText(const Arguments&... arguments) const
    {
        const Variant answer = Coerce(Call(arguments...), VT_BSTR);
        return answer.vt == VT_BSTR ? OwnedWString(BstrView(answer.bstrVal)) : OwnedWString();
    }

    /// Empty when the value does not convert.
    static Variant Coerce(Variant value, VARTYPE type);

private:
    Variant Invoke(std::span<Variant> arguments) const;

    /// Held, because the host may install another one during the call.
    ComPtr<IDispatch> callback_;
    IDispatch* unit_;
    DISPID id_;
};

} // namespace kvb
