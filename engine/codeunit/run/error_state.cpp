// The current error, the error report, and their forms for COM callers.
#include "engine/core/unit/error_state.h"

#include "engine/codeunit/code_imp.h"
#include "engine/core/dump_writer.h"
#include "engine/core/errors.h"
#include "engine/interop/host_objects/host_objects.h"
#include "resources/string_ids.h"

#include <new>

namespace kvb {

namespace {

/// The facility under which BASIC's own error numbers travel in an HRESULT.
constexpr WORD kBasicFacility = 0x800A;

OwnedWString DefaultErrorText(int32_t number)
{
    if (HIWORD(number) == 0) return LoadErrorText(static_cast<Error>(number));
    return TextBuffer().Append(LoadStringResource(ToNumber(StringId::Exception))).AppendHex(number).ToOwnedWString();
}

HRESULT FillExcepInfo(const Errorstate& error, EXCEPINFO* exception)
{
    if (!exception) {
        RaiseComErrorInfo(error.code, error.text, error.source, error.helpfile, error.context);
        return DISP_E_EXCEPTION;
    }
    const auto textOrNull = [](const OwnedWString& text) { return text.empty() ? nullptr : Bstr(text).Detach(); };
    const bool isBasicNumber = HIWORD(error.code) == 0;
    *exception = {};
    exception->wCode = isBasicNumber ? LOWORD(error.code) : 0;
    exception->scode = isBasicNumber ? MAKELONG(error.code, kBasicFacility) : error.code;
    exception->bstrSource = textOrNull(error.source);
    exception->bstrDescription = textOrNull(error.text);
    exception->bstrHelpFile = textOrNull(error.helpfile);
    exception->dwHelpContext = error.context;
    return DISP_E_EXCEPTION;
}

} // namespace

void Errorstate::Set(int32_t number, std::wstring_view origin, std::wstring_view description,
                     std::wstring_view helpFile, int32_t helpContext, _Box* exception)
{
    if (HIWORD(number) == kBasicFacility) number = LOWORD(number);
    if (number == 0) return Clear();
    // Built aside, because the texts may be this record's own. Without memory for them the error keeps its number.
    try {
        *this = {.code = number,
                 .text = description.empty() ? DefaultErrorText(number) : OwnedWString(description),
                 .context = helpContext,
                 .helpfile = OwnedWString(helpFile),
                 .source = OwnedWString(origin),
                 .ex = ComPtr(exception),
                 .lastdllerror = lastdllerror};
    } catch (const std::bad_alloc&) {
        *this = {.code = number, .context = helpContext, .ex = ComPtr(exception), .lastdllerror = lastdllerror};
    }
}

void Errorstate::Clear()
{
    code = 0;
    context = 0;
    text.clear();
    helpfile.clear();
    source.clear();
    ex.Reset();
}

ErrorScope::ErrorScope(CodeUnit& code)
    : code_(code), hidden_(code.error_), outer_(std::exchange(code.errorScope_, this))
{
}

ErrorScope::~ErrorScope()
{
    code_.error_ = std::move(hidden_);
    code_.errorScope_ = outer_;
}

void ErrorScope::Dump(DumpWriter& parent, const Errorstate& current, const ErrorScope* innermost)
{
    DumpWriter section(parent, L"Errorstate");
    section.Field(L"code", current.code);
    section.Field(L"text", current.text);
    section.Field(L"context", current.context);
    section.Field(L"helpfile", current.helpfile);
    section.Field(L"source", current.source);
    section.AddressField(L"ex", current.ex.Get());
    section.Field(L"lastdllerror", current.lastdllerror);
    if (innermost) Dump(section, innermost->hidden_, innermost->outer_);
}

void ErrorScope::DumpOwn(DumpWriter& parent) const
{
    const Errorstate* own = &code_.error_;
    for (const ErrorScope* inner = code_.errorScope_; inner && inner != this; inner = inner->outer_)
        own = &inner->hidden_;
    Dump(parent, *own, nullptr);
}

OwnedWString MarkErrorLine(std::wstring_view line, int offset)
{
    OwnedWString marked(line);
    if (offset >= 0) marked.insert(std::min<size_t>(offset, line.size()), LoadStringResource(ToNumber(StringId::Here)));
    return marked;
}

void Errorreport::Dump(DumpWriter& parent) const
{
    DumpWriter section(parent, L"Errorreport");
    section.Field(L"errordesc", errordesc);
    section.Field(L"errorfile", errorfile);
    section.Field(L"errorhelpcontext", errorhelpcontext);
    section.Field(L"errorhelpfile", errorhelpfile);
    section.Field(L"errorline", errorline);
    section.Field(L"errorlinenum", errorlinenum);
    section.Field(L"errornumber", errornumber);
    section.Field(L"erroroffset", erroroffset);
    section.Field(L"errorsource", errorsource);
}

HRESULT ErrorToExcepInfo(Error error, EXCEPINFO* exception)
{
    Errorstate state;
    state.Set(ToNumber(error), {}, {}, {}, 0, nullptr);
    return FillExcepInfo(state, exception);
}

HRESULT ErrorStateToExcepInfo(CodeUnit& code, EXCEPINFO* exception, bool withLocation)
{
    Errorstate state = code.CurrentError();
    if (state.code == 0) return ReportBasicCallFailed(exception);
    if (withLocation && state.text.find(kLocationStart) == state.text.npos) {
        const OwnedWString& recorded = code.ErrorReport().errorline;
        const OwnedWString line = recorded.empty() ? code.CallersLine(0) : recorded;
        if (!line.empty()) state.text += L"\r\n" + line;
    }
    return FillExcepInfo(state, exception);
}

} // namespace kvb
