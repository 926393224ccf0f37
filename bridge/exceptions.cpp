// The exception classes, and their correspondence with the engine's error numbers.
#include "bridge/exceptions.h"

#include "bridge/com_classes.h"

#include <algorithm>

namespace kvb::standin {

namespace {

/// What .NET gives an exception that has no failure code of its own.
constexpr HRESULT kGeneralException = 0x80131500;

// Pairs an engine error with a .NET exception type. kErrorClasses is searched both ways: by type
// when a program constructs an exception, by error when the bridge raises one. Several errors may
// share a type, so the order of rows matters for the search by type.
struct ErrorClass {
    Error error;
    TypeMask type;
};

/// The first error of a type is the one that a new exception of that type stands for.
constexpr ErrorClass kErrorClasses[] = {
    {Error::DivideByZero, kDivideByZeroException},
    {Error::Overflow, kOverflowException},
    {Error::InvalidFloatOperation, kArithmeticException},
    {Error::IndexOutOfRange, kIndexOutOfRangeException},
    {Error::TypeMismatch, kInvalidCastException},
    {Error::OperandTypeMismatch, kInvalidCastException},
    {Error::ObjectIsNothing, kNullReferenceException},
    {Error::AutomationNoSuchMember, kMissingMemberException},
    {Error::AutomationWrongParameterCount, kMissingMemberException},
    {Error::InvalidArgument, kArgumentException},
    {Error::FileOperationFailed, kIOException},
    {Error::CouldNotOpenFile, kIOException},
    {Error::FileNotOpen, kIOException},
    {Error::PastEndOfFile, kIOException},
};

// The included list is expanded under this KV_ERROR into one case per error, and L"" joins with
// each narrow literal to make it wide. A number outside the list gives an empty view.
std::wstring_view EngineText(int32_t number)
{
    switch (number) {
#define KV_ERROR(number, name, text)                                                                                   \
    case number:                                                                                                       \
        return L"" text;
#include "engine/core/error_list.inc"
#undef KV_ERROR
    default: return {};
    }
}

// Maps an error number to an HRESULT. A negative number already is a failure code and passes
// unchanged. 1 to 65535 go into the low word under FACILITY_CONTROL, so 13 becomes 0x800A000D.
// Zero and larger numbers don't fit that scheme and become E_FAIL.
HRESULT FailureOfError(int32_t number)
{
    if (number < 0) return number;
    return number > 0 && number <= UINT16_MAX ? MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, number) : E_FAIL;
}

Value ConstructException(const Invocation& call)
{
    // std::ranges::find stops at the first match, so a new kIOException takes the number of
    // FileOperationFailed, not of the later file errors.
    const auto known = std::ranges::find(kErrorClasses, call.type.mask, &ErrorClass::type);
    const HRESULT failure =
        known == std::end(kErrorClasses) ? kGeneralException : FailureOfError(static_cast<int32_t>(known->error));
    const std::wstring message =
        call.Has(0) ? ToText(call[0]) : L"Exception of type '" + std::wstring(call.type.fullName) + L"' was thrown.";
    const auto exception = std::make_shared<Exception>(call.type, failure, message);
    if (call.Has(1)) exception->inner = ConvertToType(call[1], KV_NETEXCEPTION);
    return exception;
}

} // namespace

std::wstring Exception::ToString() const { return std::wstring(type.fullName) + L": " + message; }

HRESULT Exception::Report() const
{
    ComPtr<ICreateErrorInfo> info;
    // Without an error object the caller still gets the failure code, just no description.
    if (FAILED(CreateErrorInfo(info.Put()))) return result;
    info->SetSource(const_cast<LPOLESTR>(source.c_str()));
    info->SetDescription(const_cast<LPOLESTR>(message.c_str()));
    info->SetHelpFile(const_cast<LPOLESTR>(helpFile.c_str()));
    info->SetHelpContext(helpContext);
    SetErrorInfo(0, Query<IErrorInfo>(info).Get());
    return result;
}

std::shared_ptr<Exception> ExceptionForError(int32_t number, std::wstring_view message)
{
    // A number without a row, such as a macro's own, becomes a kCOMException. Its result still
    // carries the number through FailureOfError.
    const auto known = std::ranges::find(kErrorClasses, static_cast<Error>(number), &ErrorClass::error);
    const Type& type = TypeOf(known == std::end(kErrorClasses) ? kCOMException : known->type);
    return std::make_shared<Exception>(type, FailureOfError(number), message.empty() ? EngineText(number) : message);
}

void Throw(Error error) { throw Thrown{ExceptionForError(static_cast<int32_t>(error))}; }

void Check(HRESULT result)
{
    // Success codes other than S_OK, such as S_FALSE, pass too.
    if (SUCCEEDED(result)) return;
    // Throw is [[noreturn]], so no case falls through to the next. Codes without a case of their
    // own count as a type mismatch.
    switch (result) {
    case E_OUTOFMEMORY: Throw(Error::OutOfMemory);
    case DISP_E_OVERFLOW: Throw(Error::Overflow);
    case DISP_E_DIVBYZERO: Throw(Error::DivideByZero);
    default: Throw(Error::TypeMismatch);
    }
}

HRESULT ReportCurrentException(_Box** out) noexcept
{
    // Must be called from within a catch block, because the bare throw below rethrows the
    // exception being handled. The outer try also covers the inner handler: if NewBox runs out of
    // memory while boxing the exception, that failure is reported as E_OUTOFMEMORY.
    try {
        try {
            throw;
        } catch (const Thrown& thrown) {
            if (out) *out = NewBox(thrown.exception);
            return thrown.exception->Report();
        }
    } catch (const std::exception&) {
        // Clears the thread's error information, so that the caller doesn't read the description
        // of an earlier failure.
        SetErrorInfo(0, nullptr);
        return E_OUTOFMEMORY;
    }
}

BSTR NewBstr(std::wstring_view text)
{
    Bstr copy(text);
    if (!copy) throw std::bad_alloc();
    return copy.Detach();
}

std::span<const Member> ExceptionMembers()
{
    using enum MemberKind;
    using Call = const Invocation&;
    // The constructor takes from zero to two arguments, the message and the inner exception, which
    // ConstructException reads by position. Source is the one property here with a setter.
    static constexpr Member kMembers[] = {
        {L"", Constructor, {}, 0, 2, ConstructException},
        {L"HResult", Property, KV_INT32, 0, 0, [](Call call) { return Value::Integer(call.Self<Exception>().result); }},
        {L"InnerException", Property, KV_NETEXCEPTION, 0, 0, [](Call call) { return call.Self<Exception>().inner; }},
        {L"Message", Property, KV_STR, 0, 0, [](Call call) { return Value::String(call.Self<Exception>().message); }},
        {L"Source", Property, KV_STR, 0, 0, [](Call call) { return Value::String(call.Self<Exception>().source); },
         [](Call call) { call.Self<Exception>().source = ToText(call[0]); }},
    };
    return kMembers;
}

} // namespace kvb::standin
