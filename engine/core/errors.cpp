// Errors are recorded into the selected code unit: as its run's error, or, while the unit compiles with its error
// output open, as an error of the module's source.
#include "engine/core/errors.h"

#include "base/handles.h"
#include "engine/compiler/parser.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"

#include <korvane/automation.h>

#include <algorithm>
#include <new>

namespace kvb {
namespace {

Error ErrorOfDispatchFailure(HRESULT result)
{
    switch (result) {
    case DISP_E_MEMBERNOTFOUND: return Error::AutomationNoSuchMember;
    case DISP_E_TYPEMISMATCH: return Error::TypeMismatch;
    case DISP_E_OVERFLOW: return Error::Overflow;
    case DISP_E_BADINDEX: return Error::AutomationBadIndex;
    case DISP_E_BADPARAMCOUNT: return Error::AutomationWrongParameterCount;
    case DISP_E_PARAMNOTOPTIONAL: return Error::MissingParameter;
    default: return Error::None;
    }
}

/// On one line.
OwnedWString SystemMessage(HRESULT result)
{
    LocalMemory<wchar_t> buffer;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   result, OA_NlsGetLangID(), reinterpret_cast<wchar_t*>(buffer.Put()), 0, nullptr);
    OwnedWString text{WideText(buffer.Get())};
    std::ranges::replace_if(
        text, [](wchar_t unit) { return unit < L' '; }, L' ');
    text.resize(text.find_last_not_of(L' ') + 1);
    return text;
}

/// Into the caller's buffer, so that running out of memory can be reported without any.
WideText LoadResourceText(UINT id, std::span<wchar_t> buffer)
{
    return OA_NlsLoadStringW(id, buffer.data(), buffer.size()) ? buffer.data() : L"";
}

constexpr size_t kResourceTextCapacity = 256;
constexpr int32_t kErrorHelpContext = 5;

OwnedWString ComposeErrorText(std::wstring_view message, const wchar_t* insert)
{
    OwnedWString text(message);
    if (!insert) return text;
    if (!text.empty() && !text.ends_with(L' ')) text += L' ';
    return Concat(text, L'\'', insert, L'\'');
}

WideText LoadErrorText(Error error, std::span<wchar_t> buffer)
{
    if (error == Error::None) return {};
    WideText text;
    if (error >= Error::ExecutionInterrupted && error < Error::ApplicationSpecific)
        text = LoadResourceText(ToNumber(error), buffer);
    if (text.empty()) text = LoadResourceText(ToNumber(Error::ApplicationSpecific), buffer);
    return text.empty() ? L"Application specific error." : text;
}

} // namespace

void RaiseError(Error error) { RaiseErrorEx(error, nullptr); }

void RaiseErrorEx(Error error, const wchar_t* insert, _Box* exception)
{
    CodeUnit* code = PeekSelectedUnit();
    if (!code || code->IsWritingReport() || code->Parser().IgnoreError()) return;
    wchar_t buffer[kResourceTextCapacity];
    // Raising is part of failing cleanly, so it never throws: without memory for its text the error goes bare.
    try {
        const OwnedWString text = ComposeErrorText(LoadErrorText(error, buffer), insert);
        if (code->IsErrorOutputOpen()) return code->Parser().ReportSyntaxError(error, text);
        code->RaiseRunError(ToNumber(error), {}, text, code->Host().GetHelpFile(), kErrorHelpContext, exception);
    } catch (const std::bad_alloc&) {
        try {
            code->RaiseRunError(ToNumber(error), {}, {}, {}, 0, exception);
        } catch (const std::bad_alloc&) {
            // Not even that: the run loop still finds the shortage itself.
        }
    }
}

void RaiseHResultError(Error error, HRESULT result, _Box* exception)
{
    if (const Error own = ErrorOfDispatchFailure(result); own != Error::None)
        return RaiseErrorEx(own, nullptr, exception);
    RaiseErrorEx(error, SystemMessage(result), exception);
}

void RaiseExpectingToken(Token token) { RaiseErrorEx(Error::Expecting, GetTokenText(token)); }

void RaiseExpectingTokens(std::span<const Token> tokens)
{
    TextBuffer choices;
    for (const Token token : tokens) choices.Append(choices.IsEmpty() ? L"" : L" | ").Append(GetTokenText(token));
    RaiseErrorEx(Error::Expecting, choices.View());
}

bool IsStopRequested()
{
    const CodeUnit* code = PeekSelectedUnit();
    return code && code->StopRequested();
}

bool AreErrorsIgnored()
{
    const CodeUnit* code = PeekSelectedUnit();
    return code && code->Parser().IsIgnoringErrors();
}

bool TryIgnoringErrors(FunctionRef<void()> attempt) { return TryIgnoringErrors(SelectedUnit(), attempt); }

bool TryIgnoringErrors(CodeUnit& code, FunctionRef<void()> attempt)
{
    const TrialParse trial(code.Parser());
    attempt();
    return !trial.Failed();
}

OwnedWString LoadErrorText(Error error)
{
    wchar_t buffer[kResourceTextCapacity];
    return OwnedWString(LoadErrorText(error, buffer));
}

OwnedWString LoadStringResource(UINT id)
{
    wchar_t buffer[kResourceTextCapacity];
    return OwnedWString(LoadResourceText(id, buffer));
}

} // namespace kvb
