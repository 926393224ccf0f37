// Calling a method of the host's callback by its name.
#pragma once

#include "base/variant.h"
#include "engine/core/text.h"

#include <span>
#include <type_traits>

namespace kvb {

class KV_CodeImp;

/// False when the host lacks the method. A call that fails answers an empty result, and is not reported.
class HostMethod {
public:
    HostMethod(KV_CodeImp& code, const wchar_t* name);

    explicit operator bool() const { return id_ != DISPID_UNKNOWN; }
    /// Whether the last call was not made, because there was no memory for a text to pass.
    bool MissedText() const { return missedText_; }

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
        // A text that could not be copied would reach the host as an empty one.
        size_t index = 1;
        missedText_ = (... || LostText(arguments, inOrder[index++]));
        if (!missedText_) Dispatch(inOrder, result);
    }
    template <class Argument>
    static bool LostText(const Argument& source, const Variant& made)
    {
        if constexpr (std::is_convertible_v<const Argument&, std::wstring_view>)
            return made.vt == VT_BSTR && !made.bstrVal && !std::wstring_view(source).empty();
        return false;
    }
    void Dispatch(std::span<Variant> arguments, Variant* result) const;
    static Variant Coerce(Variant value, VARTYPE type);

    /// Held, because the host may install another one during the call.
    ComPtr<IDispatch> callback_;
    IDispatch* unit_;
    DISPID id_;
    mutable bool missedText_ = false;
};

} // namespace kvb
