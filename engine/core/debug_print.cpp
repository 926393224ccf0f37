// Passes the output on.
#include "engine/core/debug_print.h"

#include "engine/core/errors.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"

#include "base/bstr.h"

#include <korvane/automation.h>

namespace kvb {

namespace {

/// False when there was no memory for the text. The text goes whole, NUL characters included.
bool PassToHost(IDispatch* callback, IDispatch* unit, std::wstring_view text)
{
    const DISPID member = OA_GetDispatchIDW(callback, L"DebugPrint");
    if (member == DISPID_UNKNOWN) return true;
    OA_ArgBlock block;
    OA_ArgStart(2, &block);
    OA_ArgAddDisp(&block, unit);
    const Bstr whole = Bstr::Adopt(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    if (!whole) return OA_ArgRelease(&block), false;
    OA_ArgAddBSTRW(&block, whole.Get());
    if (block.error) return OA_ArgRelease(&block), false;
    // What the host's own member answers is its affair.
    OA_Invoke(callback, member, &block, nullptr);
    return true;
}

} // namespace

void DebugPrint(const CodeUnit& unit, WideText text)
{
    UnitHost& host = unit.Host();
    const ComPtr<IDispatch> callback{host.Callback()};
    if (callback && !PassToHost(callback.Get(), host.GetDispatch(), text)) RaiseError(Error::OutOfMemory);
    if (unit.IsSynchronized()) host.HostNotifyAction(Concat(L"!notify_debugprint\r\n", text));
}

void DebugPrintLine(const CodeUnit& unit, std::wstring_view text) { DebugPrint(unit, Concat(text, L"\r\n")); }

} // namespace kvb
