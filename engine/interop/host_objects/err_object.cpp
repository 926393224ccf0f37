// The run-time error as a COM object, and the error information that our objects leave for their callers.
#include "engine/codeunit/code.h"
#include "engine/core/variant/access.h"
#include "engine/interop/host_objects/dispatch_object.h"
#include "engine/interop/host_objects/host_objects.h"

namespace kvb {

namespace {

/// The HRESULT of a BASIC error is its number in this facility.
constexpr HRESULT kBasicErrorBase = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 0);

// Builds a fresh error object and makes it the thread's current one, replacing whatever an earlier
// failure left there. The casts are needed because ICreateErrorInfo takes non-const text, although
// it only reads it. The GUID names ErrObject as the interface that the error came from.
void SetThreadErrorInfo(WideText description, WideText source, WideText helpFile, DWORD helpContext)
{
    ComPtr<ICreateErrorInfo> builder;
    if (SUCCEEDED(CreateErrorInfo(builder.Put()))) {
        builder->SetDescription(const_cast<LPOLESTR>(description.c_str()));
        builder->SetSource(const_cast<LPOLESTR>(source.c_str()));
        builder->SetHelpFile(const_cast<LPOLESTR>(helpFile.c_str()));
        builder->SetGUID(IID_ErrObject);
        builder->SetHelpContext(helpContext);
    }
    SetErrorInfo(0, Query<IErrorInfo>(builder).Get());
}

/// An argument that is left out stays zero. False when it cannot be converted.
bool ConvertOptional(VARIANT& argument, VARTYPE type, Variant& converted)
{
    // The chain of references is followed first, so a variable passed by reference converts like a
    // plain value. For a missing argument the conversion is skipped, and Raise then reads a null
    // bstrVal or a zero lVal.
    return VariantIsMissing(argument) || SUCCEEDED(VariantChangeType(&converted, &LastInChain(argument), 0, type));
}

// Shows either a private copy of a saved error or the current error of the code unit. State()
// chooses between them on each access, and the property methods reach their fields through it.
class KV_ErrObject final : public DescribedObject<ErrObject> {
public:
    KV_ErrObject(CodeUnit& code, const Errorstate* saved) : code_(code.Owner())
    {
        // This is a copy, so writing a property here leaves the caller's saved state as it was.
        if (saved) own_ = *saved;
    }

    STDMETHODIMP get_Description(BSTR* text) override { return ReadText(&Errorstate::text, text); }
    STDMETHODIMP put_Description(BSTR text) override { return Write(&Errorstate::text, BstrView(text)); }
    STDMETHODIMP get_HelpContext(LONG* context) override { return ReadNumber(&Errorstate::context, context); }
    STDMETHODIMP put_HelpContext(LONG context) override { return Write(&Errorstate::context, context); }
    STDMETHODIMP get_HelpFile(BSTR* file) override { return ReadText(&Errorstate::helpfile, file); }
    STDMETHODIMP put_HelpFile(BSTR file) override { return Write(&Errorstate::helpfile, BstrView(file)); }
    STDMETHODIMP get_Number(LONG* number) override { return ReadNumber(&Errorstate::code, number); }
    STDMETHODIMP put_Number(LONG number) override { return Write(&Errorstate::code, number); }
    STDMETHODIMP get_Source(BSTR* source) override { return ReadText(&Errorstate::source, source); }
    STDMETHODIMP put_Source(BSTR source) override { return Write(&Errorstate::source, BstrView(source)); }
    STDMETHODIMP get_LastDLLError(LONG* error) override { return ReadNumber(&Errorstate::lastdllerror, error); }

    STDMETHODIMP Clear() override
    {
        if (Errorstate* state = State()) state->Clear();
        return S_OK;
    }

    STDMETHODIMP Raise(LONG number, VARIANT source, VARIANT description, VARIANT helpFile, VARIANT helpContext) override
    {
        // Number zero is no error, so it returns success and leaves the thread's error information
        // untouched.
        if (number == 0 || !code_.Get()) return S_OK;

        Variant sourceText, descriptionText, helpFileText, context;
        // All four must convert. If one fails, the old error information is removed, so that the
        // caller does not pair an earlier description with this number.
        if (ConvertOptional(source, VT_BSTR, sourceText) && ConvertOptional(description, VT_BSTR, descriptionText) &&
            ConvertOptional(helpFile, VT_BSTR, helpFileText) && ConvertOptional(helpContext, VT_I4, context))
            SetThreadErrorInfo(descriptionText.bstrVal, sourceText.bstrVal, helpFileText.bstrVal, context.lVal);
        else
            SetErrorInfo(0, nullptr);
        // A number without facility bits becomes a BASIC error: 5 gives 0x800A0005. One that has
        // them just gains the failure bit: 0x00040005 gives 0x80040005, and 0x80040005 stays as it
        // is.
        return number | (HRESULT_FACILITY(number) ? MAKE_HRESULT(SEVERITY_ERROR, 0, 0) : kBasicErrorBase);
    }

private:
    IUnknown* FindInterface(REFIID iid) override
    {
        return iid == IID_ISupportErrorInfo ? &errorInfo_ : DescribedObject::FindInterface(iid);
    }

    /// Null once the code unit is gone.
    Errorstate* State()
    {
        // The private copy comes first, so the properties of a saved error stay readable after the
        // code unit has gone.
        if (own_) return &*own_;
        const ComPtr<KV_Code> unit = code_.Get();
        return unit ? &unit->Unit().CurrentError() : nullptr;
    }

    HRESULT ReadText(OwnedWString Errorstate::*field, BSTR* text)
    {
        const Errorstate* state = State();
        return state ? ReturnText(state->*field, text) : ReturnValue(nullptr, text);
    }

    template <class Field>
    HRESULT ReadNumber(Field field, LONG* number)
    {
        const Errorstate* state = State();
        return ReturnValue(state ? state->*field : 0, number);
    }

    // A write with no state behind it is dropped and still reports success, as Clear does.
    template <class Field, class Value>
    HRESULT Write(Field field, Value value)
    {
        return Boundary([&] {
            if (Errorstate* state = State()) state->*field = value;
            return S_OK;
        });
    }

    KV_SupportErrorInfo errorInfo_{*this, IID_ErrObject};
    CodeUnitLink code_;
    std::optional<Errorstate> own_;
};

} // namespace

// With a null `saved` the object follows the code unit's current error as it changes. Otherwise it
// keeps a copy from this moment.
ComPtr<IDispatch> CreateErrObject(CodeUnit& code, const Errorstate* saved)
{
    return MakeCom<KV_ErrObject>(code, saved);
}

HRESULT RaiseComErrorInfo(int32_t number, WideText description, WideText source, WideText helpFile, DWORD helpContext)
{
    SetThreadErrorInfo(description, source, helpFile, helpContext);
    // Only a number that fits in the low word is moved into the BASIC facility: 13 gives
    // 0x800A000D. Any other is taken for a finished HRESULT and returned unchanged.
    return HIWORD(number) == 0 ? kBasicErrorBase | number : number;
}

} // namespace kvb
