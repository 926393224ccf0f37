// Passes the output on.
#include "engine/core/debug_print.h"

#include "engine/codeunit/code_imp.h"
#include "engine/core/thread_info.h"

#include <korvane/automation.h>

namespace kvb {

void DebugPrint(WideText text)
{
    KV_CodeImp* code = GetSelectedCodeImp();
    if (!code) return;
    if (const ComPtr<IDispatch> callback{code->Callback()})
        CB_DebugPrintW(callback.Get(), code->GetDispatch(), text.c_str());
    if (code->IsSynchronized()) code->HostNotifyAction(Concat(L"!notify_debugprint\r\n", text));
}

void DebugPrintLine(std::wstring_view text) { DebugPrint(Concat(text, L"\r\n")); }

} // namespace kvb
