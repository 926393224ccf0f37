// The answer to a query: one row of named values.
#pragma once

#include "base/variant.h"
#include "engine/interop/host_objects/dispatch_object.h"

#include <korvane/interfaces.h>

#include <span>
#include <vector>

namespace kvb {

class KV_Result final : public DescribedObject<_Result> {
public:
    /// Splits the command into its word and its arguments, and appends those in the array, which may be null.
    KV_Result(std::wstring_view command, SAFEARRAY* arguments);

    WideText Command() const { return command_; }
    std::span<const Variant> Arguments() const { return arguments_; }
    bool HasItems() const { return !items_.empty(); }
    /// Replaces the value of the key, or adds it at the end.
    HRESULT Put(WideText key, Variant value);
    /// The item at that position, which may be the text; false past the end. `item` may be null.
    bool Fetch(long position, VARIANT* item) const;

    /// The result that `object` is, or null for any other object.
    static KV_Result* Of(IUnknown* object);

    STDMETHODIMP get_Count(short* count) override;
    STDMETHODIMP get_Item(VARIANT key, VARIANT* value) override;
    STDMETHODIMP put_Item(VARIANT key, VARIANT value) override;
    STDMETHODIMP get_Keys(SAFEARRAY** keys) override;
    STDMETHODIMP get_QueryArgs(SAFEARRAY** arguments) override;
    STDMETHODIMP get_QueryCommand(BSTR* command) override { return ReturnText(command_, command); }
    STDMETHODIMP Next(VARIANT_BOOL* moved) override { return ReturnValue(VARIANT_FALSE, moved); }
    STDMETHODIMP Rewind(VARIANT_BOOL* moved) override { return ReturnValue(VARIANT_TRUE, moved); }
    STDMETHODIMP get__NewEnum(IUnknown** enumerator) override;

protected:
    IUnknown* FindInterface(REFIID iid) override;

private:
    struct Item {
        OwnedWString key;
        Variant value;
    };

    void ParseArguments(std::wstring_view text);
    void AppendArguments(SAFEARRAY* array);
    /// The count, when there is no such key.
    size_t IndexOfKey(WideText key) const;
    HRESULT Read(size_t position, VARIANT& value) const;

    OwnedWString command_;
    std::vector<Variant> arguments_;
    std::vector<Item> items_;
};

} // namespace kvb
