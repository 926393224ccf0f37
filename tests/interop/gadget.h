// The test server, and calling an object by name.
#pragma once

#include "base/com_object.h"
#include "tests/support/host.h"

#include <gadget_interfaces.h>

#include <vector>

namespace test {

/// The file that holds the server's library.
std::string ProgramPath();

/// A type of the server's library.
ComPtr<ITypeInfo> GadgetType(const IID& iid);

// One object is server, connection point container and connection point together, so
// FindConnectionPoint hands out the object itself. Tests steer it through the public fields and
// observe it through them and ListenerCount.
class TestGadget final
    : public kvb::ComObject<IGadget, ISupportErrorInfo, IConnectionPointContainer, IConnectionPoint> {
public:
    // Counts the sinks still connected, not the entries, which stay behind after Unadvise.
    size_t ListenerCount() const;
    // Lends the pointer without adding a reference, so it is good only while the object is held
    // elsewhere.
    IDispatch* AsDispatch() { return this; }

    STDMETHODIMP get_Value(LONG* out) override { return *out = value, S_OK; }
    STDMETHODIMP put_Value(LONG in) override { return value = in, S_OK; }
    STDMETHODIMP Add(LONG first, LONG second, LONG* sum) override { return *sum = first + second, S_OK; }
    STDMETHODIMP Twice(LONG* number, BSTR* text) override;
    STDMETHODIMP Sum(double start, SAFEARRAY* terms, double* sum) override;
    STDMETHODIMP Fail(LONG status, BSTR text) override;
    STDMETHODIMP get_Partner(IGadget** out) override { return partner_.CopyTo(out), S_OK; }
    STDMETHODIMP putref_Partner(IGadget* in) override { return partner_ = ComPtr(in), S_OK; }
    STDMETHODIMP Ping(LONG number, LONG* reply) override;
    // The index is ignored: whatever the position, the answer is the partner.
    STDMETHODIMP get_At(LONG, IGadget** out) override { return get_Partner(out); }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return *count = 1, S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** type) override { return type_.CopyTo(type), S_OK; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // Names are resolved by the same type information that Invoke uses, so the ids given here
        // are the ones it understands.
        return type_->GetIDsOfNames(names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override;
    // Says yes for every interface, which tells a caller that the error object set by Fail belongs
    // to the failing call.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    STDMETHODIMP GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    LONG value = 0;
    // Counts the calls that arrive through Invoke, refused ones included. Calls made straight
    // through the IGadget vtable leave it unchanged.
    int invokeCount = 0;
    /// When set, the next Invoke refuses that argument, as `puArgErr` counts them.
    int refusedArgument = -1;

private:
    // Loaded while the object is being constructed, so the program must carry the library before
    // the first gadget is made.
    ComPtr<ITypeInfo> type_ = GadgetType(__uuidof(IGadget));
    ComPtr<IGadget> partner_;
    // An entry's index is its cookie minus one. Empty entries mark closed or failed connections
    // and must stay, or later cookies would point at the wrong sink.
    std::vector<ComPtr<IDispatch>> listeners_;
};

/// The '#Reference line for the server's library.
std::string GadgetReference();

// When the name lookup fails, only the status is set: the value stays empty and the error number
// 0. A failure inside the member can fill the error number as well.
struct Answer {
    HRESULT status;
    Variant value;
    long errorNumber;

    std::string Text() const { return TextOf(value); }
};

/// The arguments are lent, and given from first to last.
Answer Call(IDispatch* object, const wchar_t* member, std::vector<VARIANT> arguments = {},
            WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET, bool wantResult = true);

// The reference borrows its target, which must outlive the call. Since it refers to a whole
// VARIANT, the callee can change the type as well as the value.
inline VARIANT ReferenceTo(VARIANT& target)
{
    VARIANT reference{};
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = &target;
    return reference;
}

/// What makes a text a class module.
std::string ClassHeader(const std::string& name);

} // namespace test
