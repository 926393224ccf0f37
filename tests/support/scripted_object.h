// An automation object whose members a test writes as lambdas.
#pragma once

#include "base/com_object.h"
#include "tests/support/texts.h"

#include <deque>
#include <functional>

namespace test {

class ScriptedObject : public kvb::ComObject<IDispatch> {
public:
    struct Call {
        /// The arguments from first to last.
        VARIANT& operator[](UINT index) const { return arguments.rgvarg[arguments.cArgs - 1 - index]; }
        std::string Text(UINT index) const { return TextOf((*this)[index]); }

        WORD flags;
        DISPPARAMS& arguments;
        Variant result;
    };

    /// Adds or replaces a member. DISPIDs count from 1.
    void Define(const wchar_t* name, std::function<void(Call&)> body)
    {
        const DISPID id = Find(name);
        (id == DISPID_UNKNOWN ? members_.emplace_back() : members_[id - 1]) = {name, std::move(body)};
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** type) override { return *type = nullptr, DISP_E_BADINDEX; }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        for (UINT index = 0; index < count; ++index) ids[index] = index == 0 ? Find(names[0]) : DISPID_UNKNOWN;
        return ids[count - 1] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO*,
                        UINT*) override
    {
        if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
        Call call{flags, *arguments};
        const auto body = members_[id - 1].body; // it may replace itself
        body(call);
        if (result) *result = call.result.Detach();
        return S_OK;
    }

private:
    struct Member {
        std::wstring name;
        std::function<void(Call&)> body;
    };

    DISPID Find(const wchar_t* name) const
    {
        for (size_t index = 0; index < members_.size(); ++index)
            if (_wcsicmp(members_[index].name.c_str(), name) == 0) return index + 1;
        return DISPID_UNKNOWN;
    }

    std::deque<Member> members_;
};

} // namespace test
