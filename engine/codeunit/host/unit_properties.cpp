// The properties of `_CodeUnit` that tell its settings, its last error and its position, and those of the debugger.
#include "engine/codeunit/host/method_guard.h"
#include "engine/codeunit/name_selection.h"
#include "engine/compiler/parser.h"
#include "engine/core/memory_reserve.h"
#include "engine/core/system_helpers.h"
#include "engine/interop/extensions/special_settings.h"
#include "engine/interop/host_objects/dispatch_object.h"

#include <algorithm>

namespace kvb {

// Settings

STDMETHODIMP KV_Code::get_Callback(IDispatch** result)
{
    return AnswerMethod(*this, L"KV_Code::get_Callback", result, [&] { return ComPtr(imp_->Callback()); });
}

STDMETHODIMP KV_Code::SetCallBack(IDispatch* callback)
{
    return EnterMethod(*this, L"KV_Code::SetCallBack",
                       [&] { imp_->SetCallback(callback ? ComPtr(callback) : defaultCallback_); });
}

STDMETHODIMP KV_Code::get_DefaultCallBack(IDispatch** result)
{
    if (!result) return E_POINTER;
    defaultCallback_.CopyTo(result);
    return S_OK;
}

STDMETHODIMP KV_Code::get_DoEvents(VARIANT_BOOL* result)
{
    return ReturnValue(ToVariantBool(imp_->DoesEvents()), result);
}

STDMETHODIMP KV_Code::put_DoEvents(VARIANT_BOOL value)
{
    imp_->SetDoEvents(value);
    return S_OK;
}

STDMETHODIMP KV_Code::get_Caption(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_Caption", result, [&] { return imp_->Caption(); });
}

STDMETHODIMP KV_Code::put_Caption(BSTR value)
{
    return EnterMethod(*this, L"KV_Code::put_Caption", [&] { imp_->SetCaption(BstrView(value)); });
}

STDMETHODIMP KV_Code::get_HelpFile(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_HelpFile", result, [&] { return imp_->GetHelpFile(); });
}

STDMETHODIMP KV_Code::put_HelpFile(BSTR value)
{
    return EnterMethod(*this, L"KV_Code::put_HelpFile", [&] { imp_->SetHelpFile(BstrView(value)); });
}

STDMETHODIMP KV_Code::get_Version(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_Version", result, [&] { return GetVersionText(); });
}

STDMETHODIMP KV_Code::get_ErrorLimit(short* result)
{
    return AnswerMethod(*this, L"KV_Code::get_ErrorLimit", result, [&] { return imp_->ownParser_->ErrorLimit(); });
}

STDMETHODIMP KV_Code::put_ErrorLimit(short value)
{
    return EnterMethod(*this, L"KV_Code::put_ErrorLimit",
                       [&] { imp_->ownParser_->SetErrorLimit(std::max<int>(value, 1)); });
}

STDMETHODIMP KV_Code::get_BlockedKeywords(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_BlockedKeywords", result,
                        [&] { return imp_->GetBlockedKeywords() + m_remainder; });
}

STDMETHODIMP KV_Code::put_BlockedKeywords(BSTR value)
{
    return EnterMethod(*this, L"KV_Code::put_BlockedKeywords", [&] {
        const std::wstring_view text = BstrView(value);
        const size_t bar = text.find(L'|');
        imp_->SetBlockedKeywords(text.substr(0, bar));
        if (bar != text.npos) m_remainder = text.substr(bar);
    });
}

STDMETHODIMP KV_Code::Special(LONG kind, LONG arg, LONG* result)
{
    const auto setting = static_cast<SpecialKind>(kind);
    const bool anyThread = setting == SpecialKind::SetSynchronized || setting == SpecialKind::GetSynchronized;
    if (!anyThread || IsOwnerThread())
        return AnswerMethod(*this, L"KV_Code::Special", result, [&] { return SpecialSetting(*imp_, setting, arg); });
    // The breakpoints may be touched only by the owner's thread.
    return ReturnValue(SpecialSetting(*imp_, setting, arg == 0 ? kUnsynchronizeKeepingBreaks : arg), result);
}

// The last error

STDMETHODIMP KV_Code::get_ErrorDesc(BSTR* result)
{
    const HRESULT status = AnswerMethod(
        *this, L"KV_Code::get_ErrorDesc", result, [&] { return imp_->ErrorReport().errordesc; }, InShortage::Serve);
    // A shortage may have left no room for the text or for its copy; the text of such an error is set aside.
    if (const int32_t number = imp_->ErrorReport().errornumber;
        result && SysStringLen(*result) == 0 && IsShortageError(number)) {
        SysFreeString(std::exchange(*result, TakeShortageText(number)));
        if (*result) return S_OK;
    }
    return status;
}

STDMETHODIMP KV_Code::get_ErrorLine(BSTR* result)
{
    return AnswerMethod(
        *this, L"KV_Code::get_ErrorLine", result, [&] { return imp_->ErrorReport().errorline; }, InShortage::Serve);
}

STDMETHODIMP KV_Code::get_ErrorLineNum(LONG* result)
{
    return AnswerMethod(
        *this, L"KV_Code::get_ErrorLineNum", result, [&] { return imp_->ErrorReport().errorlinenum; },
        InShortage::Serve);
}

STDMETHODIMP KV_Code::get_ErrorMacroName(BSTR* result)
{
    return AnswerMethod(
        *this, L"KV_Code::get_ErrorMacroName", result, [&] { return imp_->ErrorReport().errorfile; },
        InShortage::Serve);
}

STDMETHODIMP KV_Code::get_ErrorOffset(short* result)
{
    return AnswerMethod(
        *this, L"KV_Code::get_ErrorOffset", result, [&] { return imp_->ErrorReport().erroroffset; }, InShortage::Serve);
}

STDMETHODIMP KV_Code::get_ErrorNumber(LONG* result)
{
    return AnswerMethod(
        *this, L"KV_Code::get_ErrorNumber", result, [&] { return imp_->ErrorReport().errornumber; }, InShortage::Serve);
}

STDMETHODIMP KV_Code::get_ErrorSource(BSTR* result)
{
    return AnswerMethod(
        *this, L"KV_Code::get_ErrorSource", result, [&] { return imp_->ErrorReport().errorsource; }, InShortage::Serve);
}

STDMETHODIMP KV_Code::get_ErrorHelpFile(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_ErrorHelpFile", result,
                        [&] { return imp_->ErrorReport().errorhelpfile; });
}

STDMETHODIMP KV_Code::get_ErrorHelpContext(LONG* result)
{
    return AnswerMethod(*this, L"KV_Code::get_ErrorHelpContext", result,
                        [&] { return imp_->ErrorReport().errorhelpcontext; });
}

STDMETHODIMP KV_Code::put_ErrorDesc(BSTR value)
{
    return EnterMethod(*this, L"KV_Code::put_ErrorDesc", [&] { imp_->SetErrorDesc(BstrView(value)); });
}

// The position

STDMETHODIMP KV_Code::get_CallersLine(short depth, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_CallersLine", result, [&] { return imp_->CallersLine(depth); });
}

STDMETHODIMP KV_Code::get_CurrentLine(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_CurrentLine", result, [&] { return imp_->CallersLine(0); });
}

STDMETHODIMP KV_Code::get_LineNum(LONG* result)
{
    return AnswerMethod(*this, L"KV_Code::get_LineNum", result, [&] { return imp_->GetCurrentLineNum(); });
}

STDMETHODIMP KV_Code::put_LineNum(LONG value)
{
    return EnterMethod(*this, L"KV_Code::put_LineNum", [&] { imp_->SetNextLine(value); });
}

STDMETHODIMP KV_Code::get_MacroName(BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_MacroName", result, [&] { return imp_->NotificationMacroName(); });
}

// The debugger

STDMETHODIMP KV_Code::ToggleBreak(BSTR macroName, LONG lineNum, VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::ToggleBreak", result, [&] {
        if (BstrView(macroName).empty()) {
            imp_->ClearAllBreaks();
            return true;
        }
        const NameSelection selection(*imp_, BstrView(macroName));
        return imp_->ToggleBreak(selection.MacroName(), lineNum, BreakRequest::Toggle) != BreakState::Impossible;
    });
}

STDMETHODIMP KV_Code::get_BreakLineNum(BSTR macroName, short index, LONG* result)
{
    return AnswerMethod(*this, L"KV_Code::get_BreakLineNum", result, [&] {
        const NameSelection selection(*imp_, BstrView(macroName));
        return selection.Get() ? selection.Get()->GetBreakLine(selection.MacroName(), index) : 0;
    });
}

STDMETHODIMP KV_Code::Action(BSTR param, LONG id)
{
    const std::wstring_view text = BstrView(param);
    if (ReportOutOfMemory()) return E_OUTOFMEMORY;
    if (text.empty()) return S_OK;
    if (!imp_->IsSynchronized()) return EnterMethod(*this, L"KV_Code::Action", [&] { DispatchDebugCommand(text, id); });
    Boundary([&] { QueueAction(text, id); });
    return S_OK;
}

STDMETHODIMP KV_Code::get_Evaluating(VARIANT_BOOL* result)
{
    return AnswerMethod(*this, L"KV_Code::get_Evaluating", result, [&] { return imp_->Evaluation() != nullptr; });
}

STDMETHODIMP KV_Code::get_Evaluate(BSTR expr, short depth, BSTR* result)
{
    return AnswerMethod(*this, L"KV_Code::get_Evaluate", result, [&] {
        TraceScope trace(*imp_, L"Evaluate [Get]");
        const std::wstring_view text = BstrView(expr);
        trace.Note(L"rhs=", text);
        trace.NoteNumber(L"depth=", depth);
        OwnedWString value;
        if (StartsWithNoCase(text, KV_CodeImp::kHoverPrefix) || CheckHiddenCode())
            value = imp_->Evaluate(text, depth).value_or(L"");
        trace.ToResults();
        trace.Note(L"Result=", value);
        return value;
    });
}

STDMETHODIMP KV_Code::put_Evaluate(BSTR expr, short depth, BSTR value)
{
    return EnterMethod(*this, L"KV_Code::put_Evaluate", [&] {
        TraceScope trace(*imp_, L"Evaluate [Let]");
        trace.Note(L"lhs=", BstrView(expr));
        trace.Note(L"rhs=", BstrView(value));
        trace.NoteNumber(L"depth=", depth);
        if (CheckHiddenCode()) imp_->Evaluate(BstrView(value), depth, BstrView(expr));
    });
}

STDMETHODIMP KV_Code::get_EvaluateObject(BSTR expr, short depth, IDispatch** result)
{
    return AnswerMethod(*this, L"KV_Code::get_EvaluateObject", result, [&] {
        TraceScope trace(*imp_, L"EvaluateObject [Get]");
        trace.Note(L"rhs=", BstrView(expr));
        trace.NoteNumber(L"depth=", depth);
        ComPtr<IDispatch> object = CheckHiddenCode() ? imp_->EvaluateObject(BstrView(expr), depth) : nullptr;
        trace.ToResults();
        trace.NotePointer(L"Result=", object.Get());
        return object;
    });
}

} // namespace kvb
